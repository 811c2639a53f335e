/*
 * Runs the parsers for parenthesised layout values on a live element: size and position pairs,
 * aspect ratios, block feedback words and baud rates. A test hands a value text to a parser and
 * then compares the returned number, the output arguments and the messages that the element
 * collected. A non-negative result means the value was taken, and -1 marks a refusal. Messages
 * pile up on the element, so a test either swaps in a new one through clearMessages() or expects
 * the joined text of everything reported so far.
 */
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace arvella;

namespace {

// A text stimulus of a fresh script, on which the layout parsers run directly with a value text.
class SizeAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        element = script->createElement<Element>(QStringLiteral("t"), QString(), element::text);
    }
    void TearDown() override
    {
        // The raw pointer is cleared before the script that created the element goes, so it never
        // dangles.
        element = nullptr;
        script.reset();
    }

    // Puts one "kind: text" line per message, in the order collected. Without messages the result
    // is empty, which is what the "" entries of the tables compare with.
    QString messages() const
    {
        QStringList texts;
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << runtimeMessageKindName(message.kind()) + QStringLiteral(": ") + message.text();
        return texts.join(u'\n');
    }
    void clearMessages()
    {
        // A fresh element: collected messages belong to the element for its life.
        element =
            script->createElement<Element>(QStringLiteral("t%1").arg(++serial), QString(), element::text);
    }

    // Turns a setting into "text@axis/unit" so that one string comparison covers all three:
    // "50%@0/5" is the text 50% on axis 0 with default unit 5. A pointer that the parser left
    // unset shows as "null".
    static QString describe(const ExpressionSetting* setting)
    {
        if (!setting)
            return QStringLiteral("null");
        return QStringLiteral("%1@%2/%3").arg(setting->text()).arg(setting->axis()).arg(setting->defaultUnit());
    }

    std::unique_ptr<Script> script;
    Element* element = nullptr;
    // Numbers the replacement elements t1, t2 and so on, so none takes the name "t" from SetUp()
    // or that of an earlier replacement.
    int serial = 0;
};

} // namespace

// Sizes and positions: the separating comma and the closing parenthesis lie outside nested
// parentheses and quotes; new settings get their axis and default unit (px 5, pct 3).
TEST_F(SizeAttributesTest, SizeAndPositionSplitAtTheTopLevelComma)
{
    struct Case
    {
        // Picks the parser: true runs parsePosition(), false runs parseSize().
        bool position;
        const char* value;
        int result; // -2: the length of the value
        const char* first;
        const char* second;
        const char* messages;
    };
    // A size may be split by a blank as well, so "(200 100)" passes, but a position insists on the
    // comma and refuses "(10 20)". Text after the closing parenthesis only warns: in "(1, 2)
    // extra" the pair takes 6 characters and the blank one more, so the result 7 is the index of
    // "extra". The refused values leave both settings null.
    const Case cases[] = {
        {false, "(50%, 20%)", -2, "50%@0/5", "20%@1/5", ""},
        {false, " (200 100)", -2, "200@0/5", "100@1/5", ""},
        {false, "(max(1,2), 3)", -2, "max(1,2)@0/5", "3@1/5", ""},
        {false, "(min(a, b) max(c, d))", -2, "min(a, b)@0/5", "max(c, d)@1/5", ""},
        {false, "(\"a,b\" + x, (3))", -2, "\"a,b\" + x@0/5", "(3)@1/5", ""},
        {false, "(200)", -1, "null", "null", "ScriptError: Missing ','"},
        {false, "200, 100", -1, "null", "null", "ScriptError: Missing '('"},
        {false, "(max(1, 2), 3", -1, "null", "null", "ScriptError: Missing ')'"},
        {false, "(1, 2) extra", 7, "1@0/5", "2@1/5", "ScriptWarning: Setting has invalid text 'extra'."},
        {true, "(10, 20)", -2, "10@0/3", "20@1/3", ""},
        {true, "(10 20)", -1, "null", "null", "ScriptError: Missing ','"},
        {true, "(values.x + max(1, 2), 5mm)", -2, "values.x + max(1, 2)@0/3", "5mm@1/3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        clearMessages();
        // Both pointers start null, so the accepted cases also show that the parser creates the
        // settings itself.
        std::unique_ptr<ExpressionSetting> first;
        std::unique_ptr<ExpressionSetting> second;
        const QString value = QString::fromUtf8(c.value);
        // Only parseSize() is told the default unit; the unit 3 of a position comes from
        // parsePosition() itself.
        const int result = c.position ? element->parsePosition(value, first, second)
                                      : element->parseSize(value, first, second, ARExtent::Px);
        // The value -2 can't be confused with the results in the table. It counts leading blanks
        // too: " (200 100)" must return 10.
        EXPECT_EQ(result, c.result == -2 ? int(value.size()) : c.result);
        EXPECT_EQ(describe(first.get()).toStdString(), c.first);
        EXPECT_EQ(describe(second.get()).toStdString(), c.second);
        EXPECT_EQ(messages().toStdString(), c.messages);
    }
}

// A setting that is already there is reused: it takes the new text but keeps its own unit, so
// width reads 30@0/3 although Px is passed. The missing height is created with the passed unit and
// reads 40@1/5.
TEST_F(SizeAttributesTest, ExistingSettingsKeepTheirAxisAndUnit)
{
    auto width = std::make_unique<ExpressionSetting>(element, QStringLiteral("1"), ExpressionSetting::Horizontal,
                                                     ARExtent::Pct);
    std::unique_ptr<ExpressionSetting> height;
    // Remembers the address, because an equal but newly made setting would pass the text
    // comparison alone.
    ExpressionSetting* kept = width.get();
    EXPECT_GE(element->parseSize(QStringLiteral("(30, 40)"), width, height, ARExtent::Px), 0);
    EXPECT_EQ(width.get(), kept);
    EXPECT_EQ(describe(width.get()).toStdString(), "30@0/3");
    EXPECT_EQ(describe(height.get()).toStdString(), "40@1/5");
}

TEST_F(SizeAttributesTest, AspectRatioReadsTwoNumbers)
{
    struct Case
    {
        const char* value;
        bool accepted;
        double width;
        double height;
        const char* messages;
    };
    // A comma, a blank or a semicolon may part the numbers. One number alone and words instead of
    // numbers are refused with the whole value quoted, and both outputs must then be 0.
    const Case cases[] = {
        {"(4, 3)", true, 4.0, 3.0, ""},
        {"(16 9)", true, 16.0, 9.0, ""},
        {"(1.5;1)", true, 1.5, 1.0, ""},
        {"(4)", false, 0.0, 0.0, "ScriptError: Invalid syntax '(4)'."},
        {"(a, b)", false, 0.0, 0.0, "ScriptError: Invalid syntax '(a, b)'."},
        {"4, 3", false, 0.0, 0.0, "ScriptError: Missing '('"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        clearMessages();
        double width = 0.0;
        double height = 0.0;
        const int result = element->parseAspectRatio(QString::fromUtf8(c.value), width, height);
        EXPECT_EQ(result >= 0, c.accepted);
        // Exact comparison works here because the expected numbers, 1.5 included, have exact
        // binary forms.
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(messages().toStdString(), c.messages);
    }
}

TEST_F(SizeAttributesTest, BlockFeedbackOnlySetsFlags)
{
    BlockFeedback flags;
    // Set beforehand to show that the parser only adds flags: the list below doesn't name window,
    // yet it must stay true.
    flags.window = true;
    EXPECT_GE(element->parseBlockFeedback(QStringLiteral("(Latency; CORRECT)"), flags), 0);
    EXPECT_TRUE(flags.latency);
    EXPECT_TRUE(flags.correct);
    EXPECT_TRUE(flags.window);
    EXPECT_FALSE(flags.medianLatency);
    EXPECT_EQ(messages().toStdString(), "");

    // Words take effect one by one, so medianlatency is already set when 'speed' stops the parse;
    // a refusal doesn't undo it.
    EXPECT_EQ(element->parseBlockFeedback(QStringLiteral("(medianlatency speed window)"), flags), -1);
    EXPECT_TRUE(flags.medianLatency);
    EXPECT_EQ(messages().toStdString(), "ScriptError: 'speed' is not a valid setting.");

    // Without a new element the 'speed' error would still stand in the text compared below.
    clearMessages();
    EXPECT_EQ(element->parseBlockFeedback(QStringLiteral("(latency"), flags), -1);
    EXPECT_EQ(messages().toStdString(), "ScriptError: Missing ')'");
}

TEST_F(SizeAttributesTest, BaudRatesStayInsideTheTable)
{
    // The vector's size sets the range: with four entries com1 to com4 map to indexes 0 to 3,
    // while com5 and com0 fall outside.
    std::vector<qint32> rates(4, 0);
    EXPECT_EQ(element->parseBaudRates(QStringLiteral("(com4 = 57600)"), rates), 14);
    EXPECT_EQ(rates[3], 57600);
    EXPECT_EQ(element->parseBaudRates(QStringLiteral("(com5 = 9600)"), rates), -1);
    EXPECT_EQ(element->parseBaudRates(QStringLiteral("(com0 = 9600)"), rates), -1);
    // The port is valid here but the number is missing, so entry 0 must keep its old value.
    EXPECT_EQ(element->parseBaudRates(QStringLiteral("(com1 = )"), rates), -1);
    EXPECT_EQ(rates, (std::vector<qint32>{0, 0, 0, 57600}));
    // Messages were not cleared between the calls, so the three refusals appear in call order, and
    // the accepted value added nothing.
    EXPECT_EQ(messages().toStdString(),
              "ScriptError: 'com5' is not a valid setting.\n"
              "ScriptError: 'com0' is not a valid setting.\n"
              "ScriptError: 'com1 =' is not a valid setting.");
}
