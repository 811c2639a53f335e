// Numbers that a script writes (literals, extents, sizes, positions, font heights, constants) mean
// the same in every region: "." is their one decimal separator, so "1,5" is no number even where
// the comma is the region's separator. Each script is built in the C locale and in a German one,
// and both builds must agree.

#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <string>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// Switches the process to a region whose decimal separator is the comma for as long as it lives:
// Qt's default locale always, the C library's numeric locale when the system has a German one.
class GermanRegion
{
public:
    GermanRegion() : m_previous(QLocale())
    {
        if (const char* current = std::setlocale(LC_ALL, nullptr))
            m_previousC = current;
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name))
                break;
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanRegion()
    {
        QLocale::setDefault(m_previous);
        std::setlocale(LC_ALL, m_previousC.c_str());
    }
    GermanRegion(const GermanRegion&) = delete;
    GermanRegion& operator=(const GermanRegion&) = delete;

private:
    QLocale m_previous;
    std::string m_previousC = "C";
};

// What one build gave: whether it succeeded, the messages, and the probed values as text.
struct BuildResult
{
    bool ok = false;
    QStringList messages;
    QStringList values;
};

// Builds text in a fresh script and reads each probe expression afterwards.
BuildResult buildAndProbe(const QString& text, const QStringList& probes)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("numbers.arx"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    file.close();

    arvella::testing::MessageCapture capture;
    capture.script->createBuiltInElements();
    BuildResult result;
    result.ok = capture.script->buildScript(path, text);
    for (const RuntimeMessage& message : g_sent) {
        if (message.kind() == RuntimeMessageKind::ScriptError ||
            message.kind() == RuntimeMessageKind::ScriptWarning)
            result.messages << message.text();
    }
    for (const QString& probe : probes) {
        ExpressionSetting setting(nullptr, probe);
        ExpressionValue value;
        setting.evaluate(value);
        // The type too: an extent and a number of the same text are different results.
        result.values
            << QStringLiteral("%1:%2")
                   .arg(int(value.type()))
                   .arg(value.type() == ExpressionValue::Type::Extent
                            ? QStringLiteral("%1 %2").arg(value.extent().value).arg(value.extent().unit)
                            : QString::number(value.toDouble()));
    }
    return result;
}

TEST(ScriptNumbersTest, ScriptNumbersReadTheSameInEveryRegion)
{
    struct Case
    {
        const char* what;
        const char* script;
        QStringList probes;
        bool builds;
        // The probes' values as "type:value", extents as "type:value unit".
        const char* values;
    };
    const Case cases[] = {
        {"decimal literals and extents",
         "<values>\n/half = 1.5\n/share = 12.5pct\n/percent = 7.5%\n/big = 2.5e1\n/neg = "
         "-0.25cm\n</values>\n",
         {"values.half", "values.share", "values.percent", "values.big", "values.neg"},
         true,
         "2:1.5 7:12.5 3 7:7.5 3 2:25 7:-0.25 0"},
        {"a comma is no decimal separator in a literal", "<values>\n/bad = 1,5\n</values>\n", {}, false, ""},
        {"nor in an extent", "<values>\n/bad = 1,5pct\n</values>\n", {}, false, ""},
        {"nor in an expression", "<values>\n/bad = 2 * 1,5cm\n</values>\n", {}, false, ""},
        {"sizes, positions and fonts of a stimulus",
         "<text t>\n/items = (\"x\")\n/position = (12.5%, 50.5%)\n/size = (10.5pct, 20)\n"
         "/fontstyle = (\"Arial\", 2.5pct, true)\n</text>\n",
         {},
         true,
         ""},
        {"a counter's constant", "<counter c>\n/select = 2.5\n</counter>\n", {"c"}, true, "2:2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = QString::fromLatin1(c.script);
        const BuildResult neutral = buildAndProbe(text, c.probes);
        BuildResult german;
        {
            GermanRegion region;
            ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
            german = buildAndProbe(text, c.probes);
        }
        EXPECT_EQ(neutral.ok, c.builds) << neutral.messages.join(u'\n').toStdString();
        EXPECT_EQ(neutral.values.join(u' ').toStdString(), std::string(c.values));
        EXPECT_EQ(german.ok, neutral.ok) << german.messages.join(u'\n').toStdString();
        EXPECT_EQ(german.messages.join(u'\n').toStdString(), neutral.messages.join(u'\n').toStdString());
        EXPECT_EQ(german.values.join(u' ').toStdString(), neutral.values.join(u' ').toStdString());
    }
}

TEST(ScriptNumbersTest, ExtentsParseWithThePointOnlyInEveryRegion)
{
    GermanRegion region;
    struct Case
    {
        const char* text;
        bool ok;
        double number;
        qint32 unit;
    };
    const Case cases[] = {
        {"1.5pct", true, 1.5, ARExtent::Pct},  {"12.5%", true, 12.5, ARExtent::Pct},
        {"-16pt", true, -16, ARExtent::Pt},    {"1,5", false, 0, ARExtent::NoUnit},
        {"1,5pct", false, 0, ARExtent::Pct},   {"1.500,5px", false, 0, ARExtent::Px},
        {"1.2.3", false, 0, ARExtent::NoUnit},
    };
    for (const Case& c : cases) {
        double number = -1;
        qint32 unit = -2;
        EXPECT_EQ(ARExtent::parse(QString::fromLatin1(c.text), number, unit), c.ok) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
    }
    // A text turned into an extent at run time is read the same way.
    EXPECT_EQ(ExpressionValue(QStringLiteral("2.5cm")).toExtent(), ARExtent(2.5, ARExtent::Cm));
    EXPECT_EQ(ExpressionValue(QStringLiteral("2,5cm")).toExtent().value, 0.0);
}

// Every text reads as the C locale reads it, the plain decimals that settings nearly always are
// included: the same double to the last bit, the sign of zero kept, the same refusals.
TEST(ScriptNumbersTest, ScriptNumbersReadAsTheCLocaleReadsThem)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
    const char* const texts[] = {
        "0", "-0", "007", "33", "-12.25", "0.1", "0.30000000000000004", "9007199254740993",
        "123456789012345678901234567890.5", "1234567890123456789012345678901234567890.5", "1.", ".5", "-.5",
        "1e3", "+5", " 5", "5 ", "-", "", "1.2.3", "1,5", "1,000", "--1", "1-", "١٢",
    };
    for (const char* text : texts) {
        const QString string = QString::fromUtf8(text);
        bool expectedOk = false;
        const double expected = c.toDouble(string, &expectedOk);
        double number = -1;
        EXPECT_EQ(readScriptNumber(string, number), expectedOk) << text;
        EXPECT_EQ(number, expectedOk ? expected : 0.0) << text;
        EXPECT_EQ(std::signbit(number), expectedOk && std::signbit(expected)) << text;
    }
}

// Values met at run time (a typed answer, a text read from a file) still follow the region:
// only what the script itself writes is fixed.
TEST(ScriptNumbersTest, TextsConvertedAtRunTimeFollowTheRegion)
{
    GermanRegion region;
    arvella::testing::MessageCapture capture;
    EXPECT_EQ(ExpressionValue(QStringLiteral("1,5")).toDouble(), 1.5);
    EXPECT_EQ(ExpressionValue(QStringLiteral("1.5")).toDouble(), 1.5);
    double number = 0;
    EXPECT_FALSE(readScriptNumber(QStringLiteral("1,5"), number));
    EXPECT_TRUE(readScriptNumber(QStringLiteral("1.5"), number));
    EXPECT_EQ(number, 1.5);
}

} // namespace
