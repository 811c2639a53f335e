/*
 * Checks how expressions between "<%" and "%>" in plain text are found, compiled, evaluated and
 * replaced by their values. The fixture builds one values element that owns the expressions and
 * supplies the names they read, and it passes one cache to every expansion of a test. Problems are
 * looked for in two places, the messages collected on the element and those recorded by the notify
 * callback. The last two tests call the scanning functions directly and need no script.
 */
#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ValuesElement.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunContext.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;

namespace {

class EmbeddedExpressionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_sent.clear();
        context.setNotifyCallback(&recordMessage);
        // Fixes the decimal separator so that expected texts such as "0.33" hold whatever the
        // regional settings of the machine are.
        setRegionalDecimalSeparatorForTesting(u'.');
        script = Script::create(&context);
        values = script->createElement<Values>();
        values->parseDefinition(QStringLiteral("/score = 12 /word = \"hello\" /third = 1.0 / 3 "
                                               "/loop = \"<% values.score %>\" /half = \"2.50\" /whole = 3.0 "
                                               "/tricky = \"a %> b\"</values>"),
                                0);
        values->build();
    }
    void TearDown() override
    {
        script.reset();
        setRegionalDecimalSeparatorForTesting(QChar());
    }

    // Checks for every expansion that the returned length is that of the output. The cache is
    // shared by all calls within one test, so a second call can meet settings compiled by the
    // first.
    QString expand(const QString& text)
    {
        QString out;
        const int length = expandEmbeddedExpressions(values, text, out, cache);
        EXPECT_EQ(length, out.size());
        return out;
    }

    RunContext context;
    std::unique_ptr<Script> script;
    Values* values = nullptr;
    EmbeddedExpressionCache cache;
};

} // namespace

TEST_F(EmbeddedExpressionsTest, ExpandsEachExpressionToItsValue)
{
    // Numbers appear with at most two decimals and without trailing zeros: 1.0/3 gives 0.33 and
    // 3.0 gives 3. A "%>" ahead of the next "<%" ends the expansion, so the rest of the text is
    // copied as it stands.
    const struct
    {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"a <% 1+1 %> b", "a 2 b"},
        {"<%1.0/3%>", "0.33"},
        {"<% values.third %>", "0.33"},
        {"<% 2.50 %> and <% values.whole %>", "2.5 and 3"},
        {"<% -2.0/3 %>", "-0.67"},
        {"Your score: <% values.score %>!", "Your score: 12!"},
        {"<% VALUES.Score %><%values.score%>", "1212"},
        {"<% values.word %>", "hello"},
        {"<% values.half %>", "2.50"}, // a string is inserted as it is
        {"<% 7 / 0 %>|", "|"},
        {"no expressions", "no expressions"},
        {"", ""},
        // Delimiters out of order, unclosed or overlapping.
        {"x %> y <% 1 %>", "x %> y <% 1 %>"},
        {"<% 1 %> then %> <% 2 %>", "1 then %> <% 2 %>"},
        {"<% without end", "<% without end"},
        {"<% 4 %><%> end", "4<%> end"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expand(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
    }
    // Neither the division by zero nor the misplaced delimiters count as errors, so nothing may be
    // reported.
    EXPECT_TRUE(g_sent.empty());
    EXPECT_TRUE(values->collectedMessages().isEmpty());
}

// Expanding the result again would turn the first text into "[12] 5". In the second, the inserted
// "%>" would stand ahead of the next "<%" and stop the expansion there.
TEST_F(EmbeddedExpressionsTest, InsertedValuesAreNeverExpandedAgain)
{
    // The value holds delimiters itself; it is shown as it is, and the text after it still
    // expands.
    EXPECT_EQ(expand(QStringLiteral("[<% values.loop %>] <% 5 %>")),
              QStringLiteral("[<% values.score %>] 5"));
    // A value that holds a lone "%>" does not end the expansion of what follows.
    EXPECT_EQ(expand(QStringLiteral("<% values.tricky %> <% 6 %>")), QStringLiteral("a %> b 6"));
}

TEST_F(EmbeddedExpressionsTest, TheCacheCompilesEachExpressionOnceAndEvaluatesItAtEachUse)
{
    const QString text = QStringLiteral("<% values.score %> <%VALUES.SCORE%> <% values.score + 1 %>");
    EXPECT_EQ(expand(text), QStringLiteral("12 12 13"));
    // Three expressions make two entries, because the key ignores case and the blanks next to the
    // delimiters.
    EXPECT_EQ(cache.size(), 2);
    ExpressionSetting* setting = cache.find(QStringLiteral("values.score"));
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->owner(), values);
    const ExpressionNode* root = setting->root();

    values->namedValue(QStringLiteral("score"))->setDouble(20.5);
    EXPECT_EQ(expand(text), QStringLiteral("20.5 20.5 21.5"));
    EXPECT_EQ(cache.size(), 2);
    EXPECT_EQ(cache.find(QStringLiteral("values.score")), setting);
    EXPECT_EQ(setting->root(), root); // not compiled again
}

TEST_F(EmbeddedExpressionsTest, FailuresAreReportedAndLeaveThePlaceEmpty)
{
    script->setBuilding(false);
    EXPECT_EQ(expand(QStringLiteral("[<% nosuchname %>] [<%%>] [<% 1 %>]")), QStringLiteral("[] [] [1]"));
    // The unknown name: the compile and the setting; the empty expression likewise.
    const QList<RuntimeMessage>& reports = values->collectedMessages();
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports[0].text(), QStringLiteral("Expression 'nosuchname' is invalid. Expression "
                                                "contains an unknown element or property name."));
    EXPECT_EQ(reports[1].text(), QStringLiteral("Error evaluating 'nosuchname': Expression "
                                                "contains an unknown element or property name."));
    EXPECT_EQ(reports[3].text(), QStringLiteral("Error evaluating '': Expression is empty."));
    // The empty expression is not kept.
    EXPECT_EQ(cache.find(QString()), nullptr);
    // The two entries are "nosuchname" and "1": an expression that failed to compile keeps its
    // place in the cache.
    EXPECT_EQ(cache.size(), 2);
}

TEST_F(EmbeddedExpressionsTest, WorksWithoutAScript)
{
    script.reset();
    // The element belonged to the script that was just reset, so the pointer must not be used any
    // more.
    values = nullptr;
    EmbeddedExpressionCache loose;
    QString out;
    EXPECT_EQ(expandEmbeddedExpressions(nullptr, QStringLiteral("<% 2 * 21 %>"), out, loose), 2);
    EXPECT_EQ(out, QStringLiteral("42"));
}

// Only the presence of both delimiters counts. "<%>" qualifies because the two may share the
// percent sign.
TEST(EmbeddedExpressions, HasEmbeddedExpressions)
{
    const struct
    {
        const char* text;
        bool has;
    } cases[] = {
        {"a <% x %> b", true},     {"x %> y <% z", true}, // the order is not looked at
        {"<% without end", false}, {"end only %>", false}, {"", false}, {"<%>", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasEmbeddedExpressions(QString::fromUtf8(c.text)), c.has) << c.text;
}

TEST(EmbeddedExpressions, FindEmbeddedExpression)
{
    // The result is the position just after the closing "%>", or the text length when no
    // expression is found from start on. In the first case "%>" occupies positions 12 and 13,
    // which gives 14. A negative start comes back unchanged, and a start beyond the end gives the
    // length.
    const struct
    {
        const char* text;
        int start;
        int result;
        const char* expression; // "-" for unchanged
    } cases[] = {
        {"a <%  x + 1 %> b", 0, 14, "x + 1"},
        {"a <% x %> b <% y %>", 9, 19, "y"},
        {"a <% x %> b", 3, 11, "-"},
        {"no expression", 0, 13, "-"},
        {"<% unclosed", 0, 11, "-"},
        {"%> <% y %>", 0, 10, "y"},
        {"<%>", 0, 3, "-"},
        {"<% x %>", -1, -1, "-"},
        {"<% x %>", 50, 7, "-"},
    };
    for (const auto& c : cases) {
        // The preset mark shows whether the function left its output untouched, which an empty
        // string could not tell from an empty expression.
        QString expression = QStringLiteral("-");
        EXPECT_EQ(findEmbeddedExpression(QString::fromUtf8(c.text), c.start, expression), c.result) << c.text;
        EXPECT_EQ(expression, QString::fromUtf8(c.expression)) << c.text;
    }
}
