/*
 * Runs the number parsers of an element on short attribute texts and compares three things: the
 * value left behind, the returned position and the messages collected. The table tests take a new
 * element per row, since messages gather on an element and would otherwise mix between rows.
 * Attribute tests go through apply(), which leaves the parsed value in values and the parser's
 * return in results, both indexed by attribute code. The other tests call one parser directly, so
 * its return value can be checked without the end check for stray text.
 */
#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/NumberFormat.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "tests/support/ElementTestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

using namespace arvella;

namespace {

using NumberElement = arvella::testing::ScalarAttributeElement;

class NumberAttributesTest : public arvella::testing::ScalarAttributeTest
{
protected:
    // Expected error for an attribute with both limits. range(9, 0, 5) gives "E:9 is invalid.
    // Value must be an integer from 0 to 5.", where "E:" marks an error and "W:" a warning.
    static QString range(int value, int minimum, int maximum)
    {
        return QStringLiteral("E:%1 is invalid. Value must be an integer from %2 to %3.").arg(value).arg(minimum).arg(maximum);
    }
    // Expected error for an attribute that has a lower limit only.
    static QString above(int value, int minimum)
    {
        return QStringLiteral("E:%1 is invalid. Value must greater than %2.").arg(value).arg(minimum);
    }
};

// One row of the attribute tables, shared by the limit, input mask and expression tests.
struct IntegerCase
{
    ElementTypeCode type;
    QString attribute;
    // The text behind "=", with its leading space. Returned positions count that space too.
    QString value;
    // What the element must hold afterwards, also when the value was refused.
    int stored;
    // The complete list in order; an empty list demands that nothing was reported.
    QStringList messages;
};

TEST_F(NumberAttributesTest, IntegerAttributesWithinTheirLimits)
{
    // A text without a number reads as -1, and that -1 is then judged like a written value: " abc"
    // for numframes stores -1 and reports -1 as below 1. Stray text behind a good number only
    // warns, so " 12 chars" still stores 12.
    const std::vector<IntegerCase> cases = {
        // Lower limit 1, no upper limit.
        {element::trial, "numframes", " 0", 0, {above(0, 1)}},
        {element::trial, "numframes", " abc", -1, {above(-1, 1)}},
        {element::trial, "numframes", " 2147483647", 2147483647, {}},
        {element::surveypage, "numframes", " 3", 3, {}},
        {element::defaults, "refreshrate", " 60", 60, {}},
        {element::defaults, "com1baudrate", " 9600", 9600, {}},
        {element::likert, "numpoints", " 7", 7, {}},
        {element::openended, "charlimit", " 12 chars", 12, {"W:Setting has invalid text 'chars'."}},
        {element::openended, "numlines", " -4", -4, {above(-4, 1)}},
        {element::eyetracker, "aoihitcountthreshold", " 0", 0, {above(0, 1)}},
        // Lower limit 0, no upper limit.
        {element::instruct, "wait", " 2000", 2000, {}},
        {element::picture, "resetinterval", " -3", -3, {above(-3, 0)}},
        {element::defaults, "resetinterval", " 0", 0, {}},
        {element::eyetracker, "aoidurationthreshold", " 0", 0, {}},
        // Bounded ranges; a refused value stays stored.
        {element::text, "fontquality", " 9", 9, {range(9, 0, 5)}},
        {element::defaults, "fontquality", " 5", 5, {}},
        {element::defaults, "joystickthreshold", " 101", 101, {range(101, 0, 100)}},
        {element::defaults, "voicekeythreshold", " 100", 100, {}},
        {element::tcpiplistener, "port", " 32767", 32767, {}},
        {element::tcpiplistener, "port", " 32768", 32768, {range(32768, 0, 32767)}},
        {element::xid, "pulseduration", " -1", -1, {range(-1, 0, 255)}},
        {element::monkey, "percentcorrect", " 50", 50, {}},
        {element::likert, "numpoints", " 100", 100, {}},
        {element::likert, "numpoints", " 101", 101, {range(101, 1, 100)}},
        {element::likert, "numpoints", " 0", 0, {range(0, 1, 100)}},
        {element::likert, "numpoints", " 2147483647", 2147483647, {range(2147483647, 1, 100)}},
        // "+" is no part of a number.
        {element::monkey, "percentcorrect", " +5", -1, {range(-1, 0, 100)}},
        // Digits beyond 32 bits are refused rather than cut to the limit.
        {element::trial, "numframes", " 99999999999", 2147483647, {invalid("99999999999")}},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 /%2 =%3").arg(elementTypeKeyword(c.type), c.attribute, c.value).toStdString());
        NumberElement* element = create(c.type);
        apply(element, c.attribute, c.value);
        // The code found for the attribute name is the index into both values and results.
        const AttributeCode code = lookupKeyword(c.attribute, AttributeKeywords, AttributeCount);
        EXPECT_EQ(element->values[code].integer, c.stored);
        EXPECT_EQ(messages(element), c.messages);
        // The result must be -1 exactly when the first message is an error. A row with only a
        // warning, such as " 12 chars", must return something else.
        EXPECT_EQ(element->results[code] == -1, !c.messages.isEmpty() && c.messages.first().startsWith("E:"));
    }
}

TEST_F(NumberAttributesTest, IntegerInRangePositions)
{
    NumberElement* element = create(element::trial);
    int value = 0;
    // The position behind the number, not the end check.
    EXPECT_EQ(element->parseIntegerInRange(" 12 34", 0, 0, 100, value), 3);
    EXPECT_EQ(value, 12);
    // Continues from the position the first call returned: the blank at 3 is skipped, the digits
    // stand at 4 and 5, so the result is 6.
    EXPECT_EQ(element->parseIntegerInRange(" 12 34", 3, 0, 100, value), 6);
    EXPECT_EQ(value, 34);
    // Start -1 judges the value the caller set.
    value = 4;
    // With start -1 the text is not read. 4 lies within 0 to 5, so the result is 3, the length of
    // "abc".
    EXPECT_EQ(element->parseIntegerInRange("abc", -1, 0, 5, value), 3);
    value = 7;
    EXPECT_EQ(element->parseIntegerInRange("abc", -1, 0, 5, value), -1);
    // A refused value of the caller is kept, unlike the start behind the end below, which sets -1.
    EXPECT_EQ(value, 7);
    // One message for both calls on this element proves that the accepted 4 reported nothing.
    EXPECT_EQ(messages(element), QStringList{range(7, 0, 5)});
    // A start behind the end: the whole value text.
    element = create(element::trial);
    EXPECT_EQ(element->parseIntegerInRange("12", 5, 0, 100, value), -1);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(messages(element), QStringList{invalid("12")});
}

TEST_F(NumberAttributesTest, IntegerInBaseConvertsTheWholeText)
{
    struct Case
    {
        QString text;
        int base;
        int maximum;
        // The return value also when the text is refused: 0 if it does not convert as a whole,
        // otherwise the converted number, even outside the limits. Nine binary ones give 511, not
        // 255.
        int result;
        // Needed beside the result, because the returned number alone does not tell whether the
        // text was refused.
        bool reported;
    };
    const std::vector<Case> cases = {
        {"00000011", 2, 255, 3, false},
        {"11111111", 2, 255, 255, false},
        {"111111111", 2, 255, 511, true},
        {"00200011", 2, 255, 0, true},
        {"", 2, 255, 0, true},
        {"-1", 2, 255, -1, true},
        {"ff", 16, 255, 255, false},
        {"0x1F", 16, 255, 31, false},
        {"1F", 10, 255, 0, true},
        {" 42 ", 10, 100, 42, false},
        {"4 2", 10, 100, 0, true},
        // Beyond 32 bits: the nearest limit, refused.
        {"1111111111111111111111111111111111111111", 2, 255, 2147483647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        NumberElement* element = create(element::port);
        EXPECT_EQ(element->parseIntegerInBase(c.text, c.base, c.maximum), c.result);
        // The message quotes the text as passed in, not the converted number.
        EXPECT_EQ(messages(element), c.reported ? QStringList{invalid(c.text)} : QStringList{});
    }
}

TEST_F(NumberAttributesTest, InputMaskIsABinaryByte)
{
    // Quoted digits are read in base 2, so "11110000" is 240. Nine ones convert to 511, are
    // reported, and leave 511 & 255 = 255 in the mask.
    const std::vector<IntegerCase> cases = {
        {element::trial, "inputmask", " \"00000011\"", 3, {}},
        {element::trial, "inputmask", " \"11110000\" ", 240, {}},
        {element::likert, "inputmask", " \"1\"", 1, {}},
        // The low 8 bits of what was converted, after the message.
        {element::trial, "inputmask", " \"111111111\"", 255, {invalid("111111111")}},
        {element::trial, "inputmask", " \"00200011\"", 0, {invalid("00200011")}},
        // Without quotes the mask keeps its value.
        {element::trial, "inputmask", " 00000011", 77, {"E:Missing double quotes."}},
        {element::trial, "inputmask", " \"0101\" x", 5, {"W:Setting has invalid text 'x'."}},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        NumberElement* element = create(c.type);
        // No row converts to 77, so finding it afterwards shows that the parser did not write to
        // the mask.
        element->values[attr::inputmask].integer = 77;
        apply(element, c.attribute, c.value);
        EXPECT_EQ(element->values[attr::inputmask].integer, c.stored);
        EXPECT_EQ(messages(element), c.messages);
    }
}

TEST_F(NumberAttributesTest, IntegerSettingsAreEvaluatedOnce)
{
    // The stored integer is the outcome of the expression: (10 - 1) / 3 leaves 3.
    const std::vector<IntegerCase> cases = {
        {element::list, "poolsize", " 2 * 3", 6, {}},
        {element::list, "maxrunsize", " 4", 4, {}},
        {element::counter, "resetinterval", " (10 - 1) / 3", 3, {}},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        NumberElement* element = create(c.type);
        apply(element, c.attribute, c.value);
        const AttributeCode code = lookupKeyword(c.attribute, AttributeKeywords, AttributeCount);
        EXPECT_EQ(element->values[code].integer, c.stored);
        // No end check: the result is the text's length.
        EXPECT_EQ(element->results[code], c.value.size());
        EXPECT_EQ(messages(element), c.messages);
    }

    // A failing expression is reported by the setting; the parser itself adds nothing.
    NumberElement* element = create(element::list);
    apply(element, "poolsize", " 1 +");
    // Only the presence of a message is checked; its wording belongs to the expression setting.
    EXPECT_FALSE(element->collectedMessages().isEmpty());
    // " 1 +" has four characters. A failed expression still returns the length, not -1, so the
    // failure shows in the messages alone.
    EXPECT_EQ(element->results[attr::poolsize], 4);
}

TEST_F(NumberAttributesTest, NumberAt)
{
    NumberElement* element = create(element::trial);
    double value = 0;
    // The blank is skipped and 0.25 fills positions 1 to 4, so reading stops at 5. The "x" behind
    // it is left to the caller without a warning.
    EXPECT_EQ(element->parseNumberAt(" 0.25 x", 0, value), 5);
    EXPECT_DOUBLE_EQ(value, 0.25);
    // Reading starts at the blank behind "a"; a sign and a missing leading zero are both accepted.
    EXPECT_EQ(element->parseNumberAt("a -.5", 1, value), 5);
    EXPECT_DOUBLE_EQ(value, -0.5);
    // No number: -1.0 and no message.
    EXPECT_EQ(element->parseNumberAt("abc", 0, value), 0);
    // A written -1 would give the same value. What tells them apart is the position, which stays
    // at the start when no number is found.
    EXPECT_DOUBLE_EQ(value, -1.0);
    EXPECT_TRUE(element->collectedMessages().isEmpty());
    // Start 3 lies behind the two characters. Unlike a missing number, this is an error and
    // returns -1.
    EXPECT_EQ(element->parseNumberAt("12", 3, value), -1);
    EXPECT_EQ(messages(element), QStringList{invalid("12")});
}

TEST_F(NumberAttributesTest, LegacyConditionsBecomeExpressionText)
{
    struct Case
    {
        QString value;
        QString expression; // "-" when it stays unchanged
        int result;         // position behind the number, or -1
        QStringList messages;
    };
    // The left side is copied as written, the operator word is translated in any case, and the
    // number is rewritten with six decimals, so 0.1234567 is rounded to 0.123457. In "(latency lt
    // 500)" the number ends before position 15, where the ")" stands.
    const std::vector<Case> cases = {
        {"(latency lt 500)", "latency < 500.000000", 15, {}},
        {"(correct eq 1)", "correct == 1.000000", 13, {}},
        {"( meanlatency GE 250.5 ) x", "meanlatency >= 250.500000", 22, {}},
        {"(trial.t1.correctcount, ne, -2)", "trial.t1.correctcount != -2.000000", 30, {}},
        {"(a le 0.1234567)", "a <= 0.123457", 15, {}},
        {"(a gt 7)", "a > 7.000000", 7, {}},
        // A missing number reads as -1 without a message.
        {"(correct eq )", "correct == -1.000000", 12, {}},
        // An unknown operator: two errors, the position behind ")", nothing written.
        {"(correct is 1) x", "-", 14, {invalid("is"), invalid("(correct is 1) x")}},
        {"correct eq 1)", "-", -1, {"E:Missing '('"}},
        {"(correct eq 1", "-", -1, {"E:Missing ')'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        NumberElement* element = create(element::trial);
        // A marker no condition produces, so a refused one can be seen to leave the caller's text
        // alone.
        QString expression = "-";
        EXPECT_EQ(element->parseCondition(c.value, expression), c.result);
        EXPECT_EQ(expression, c.expression);
        EXPECT_EQ(messages(element), c.messages);
    }
}

// Regions that write decimals with a comma must not change generated expression text: the
// expression parser reads only ".".
TEST_F(NumberAttributesTest, ConditionNumbersUseAPointInEveryRegion)
{
    // Kept for the end of the test, because the default locale is shared by the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setRegionalDecimalSeparatorForTesting(u',');

    NumberElement* element = create(element::trial);
    QString expression;
    EXPECT_EQ(element->parseCondition("(2.5 lt 2.75)", expression), 12);
    // 2.5 is copied as text while 2.75 is formatted anew, so the second number is the one a comma
    // region could spoil.
    EXPECT_EQ(expression, "2.5 < 2.750000");
    // Feeds the generated text back to the expression parser: 2.5 < 2.75 must come out true
    // without a message.
    ExpressionSetting setting(element, expression);
    ExpressionValue value;
    EXPECT_TRUE(setting.evaluate(value));
    EXPECT_TRUE(value.isTrue());
    EXPECT_TRUE(element->collectedMessages().isEmpty());

    // Both settings must be put back or later tests in this process would run with the comma. The
    // checks above are EXPECT, not ASSERT, so a failed one does not leave the test before these
    // lines.
    setRegionalDecimalSeparatorForTesting(QChar());
    QLocale::setDefault(previous);
}

} // namespace
