// Text handed to a page travels as a JSON value: whatever it holds comes out of the script's
// argument unchanged, and nothing of it can end the argument or the page's script element.

#include "platform/webview/WebViewScript.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantList>

#include <cctype>
#include <string>

using namespace arvella::platform;

namespace {

// One text for the parameterised test, with a short label that caseName turns into part of the
// test's name.
struct TextCase
{
    const char* what;
    QString text;
};

class JsonArgumentTest : public ::testing::TestWithParam<TextCase>
{
};

// The argument is a JSON array with the text as its one element. Parsing it back proves that
// nothing was lost; the searches then prove that line separators, line feeds and "</" appear only
// in escaped form, since any of them in raw form could break the script or end its element.
TEST_P(JsonArgumentTest, CarriesTheTextUnchangedAndCannotEndAScript)
{
    const QString text = GetParam().text;
    const QString argument = jsonArgument(text);
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(argument.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(argument);
    ASSERT_TRUE(parsed.isArray());
    ASSERT_EQ(parsed.array().size(), 1);
    EXPECT_EQ(parsed.array().at(0).toString(), text);
    EXPECT_FALSE(argument.contains(QChar(0x2028)));
    EXPECT_FALSE(argument.contains(QChar(0x2029)));
    EXPECT_FALSE(argument.contains(QLatin1String("</")));
    EXPECT_FALSE(argument.contains(QLatin1Char('\n')));
}

const TextCase Texts[] = {
    {"empty", QString()},
    {"quotes", QStringLiteral("say \"hi\" and 'bye'")},
    {"backslashes", QStringLiteral("C:\\data\\\"x\\\\")},
    {"line separators", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029) + QStringLiteral("c")},
    {"script end", QStringLiteral("</script><script>alert(1)</script>")},
    {"line breaks and controls", QStringLiteral("one\ntwo\r\tthree") + QChar(0x1)},
    {"closing the call", QStringLiteral("\"]); document.title = 'x'; ([\"")},
};

// Test names may not hold spaces, so every character other than a letter or digit becomes an
// underscore: "script end" gives "script_end". Labels must stay distinct after this change,
// because gtest refuses duplicate names.
std::string caseName(const ::testing::TestParamInfo<TextCase>& info)
{
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonArgumentTest, ::testing::ValuesIn(Texts), caseName);

TEST(WebViewScriptTest, SetBodyScriptHoldsTheTextOnlyAsItsArgument)
{
    const QString text = QStringLiteral("\"); evil(); (\"");
    const QString script = setBodyHtmlScript(text);
    // The script must close with the encoded argument in parentheses. Together with the count of
    // one below, this shows that the text isn't pasted in anywhere else.
    EXPECT_TRUE(script.endsWith(QStringLiteral("(%1)").arg(jsonArgument(text))));
    EXPECT_EQ(script.count(QLatin1String("evil()")), 1);
}

TEST(WebViewScriptTest, BodyResultIsOneTextOrNothing)
{
    QString html;
    EXPECT_TRUE(bodyHtmlResult(QVariantList{QStringLiteral("<p>x</p>")}, html));
    EXPECT_EQ(html, QStringLiteral("<p>x</p>"));
    // An empty body still arrives as a list with one element and counts as success. An invalid
    // value, an empty list or a bare false means that no body was read.
    EXPECT_TRUE(bodyHtmlResult(QVariantList{QString()}, html));
    EXPECT_EQ(html, QString());
    EXPECT_FALSE(bodyHtmlResult(QVariant(), html));
    EXPECT_FALSE(bodyHtmlResult(QVariantList{}, html));
    EXPECT_FALSE(bodyHtmlResult(QVariant(false), html));
}

} // namespace
