/*
 * Parses attribute values that begin with a word, such as switches, alignments, the data format,
 * encryption and latency distributions, and checks the stored value, the messages and the returned
 * position. Most tests create an element, hand it a value with apply and then read element->values
 * and element->results, both indexed by attribute code; parseKeyword and parseEncrypt are also
 * called directly to see their exact results. A parse returns a position in the value text, or -1
 * after an error. The last two tests check what the parsers rest on: the keyword tables, and the
 * rules that pick a parser by element type and attribute.
 */
#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/InputDevice.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "tests/support/ElementTestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

using namespace arvella;

namespace {

using KeywordElement = arvella::testing::ScalarAttributeElement;

class KeywordAttributesTest : public arvella::testing::ScalarAttributeTest
{
};

TEST_F(KeywordAttributesTest, SwitchAndKeywordAttributesStoreTheirCode)
{
    struct Case
    {
        ElementTypeCode type;
        QString attribute;
        QString value;
        int expected; // the flag as 0 or 1 for parseBoolean attributes, else the keyword code
        QStringList messages;
    };
    const std::vector<Case> cases = {
        // parseBoolean: only the word true, in any case, sets the flag.
        {element::text, "italic", " TRUE", 1, {}},
        {element::data, "audit", " True ", 1, {}},
        {element::video, "loop", " false", 0, {}},
        {element::counter, "allowrepeats", " yes", 0, {invalid("yes")}},
        {element::trial, "recorddata", " true junk", 1, {"W:Setting has invalid text 'junk'."}},
        {element::checkboxes, "required", " true", 1, {}},
        {element::likert, "mouse", " true", 1, {}},
        {element::html, "showscrollbars", " 1", 0, {invalid("1")}},
        // parseKeyword with the switch table: the code, -1 when refused.
        {element::instruct, "mouse", " true", 1, {}},
        {element::survey, "showprogressbar", " False", 0, {}},
        {element::surveypage, "screencapture", " maybe", -1, {invalid("maybe")}},
        {element::block, "showmousecursor", " true", 1, {}},
        {element::list, "replace", " false", 0, {}},
        // The other value-name tables.
        {element::expt, "groupassignment", " SubjectNumber", GroupAssignmentSubjectNumber, {}},
        {element::batch, "groupassignment", " groupnumber", GroupAssignmentGroupNumber, {}},
        {element::variables, "groupassignment", " random", GroupAssignmentRandom, {}},
        {element::picture, "halign", " right", HorizontalRight, {}},
        {element::defaults, "valign", " top", VerticalTop, {}},
        {element::text, "vjustify", " bottom", VerticalBottom, {}},
        {element::text, "hjustify", " middle", -1, {invalid("middle")}},
        {element::trial, "responseinterrupt", " immediate", ResponseInterruptImmediate, {}},
        {element::likert, "responseinterrupt", " frames", ResponseInterruptFrames, {}},
        {element::clock, "mode", " timer", ClockModeTimer, {}},
        {element::response, "mode", " window", ResponseModeWindow, {}},
        {element::response, "mode", " anykey", ResponseModeAnyKey, {}},
        {element::clock, "resetrate", " block", SelectionRateBlock, {}},
        {element::sound, "selectionrate", " experiment", SelectionRateExperiment, {}},
        {element::list, "selectionrate", " always", SelectionRateAlways, {}},
        {element::port, "subport", " status", SubportStatus, {}},
        {element::response, "srsignal", " utterance", 5, {}},
        {element::shape, "shape", " triangle", ShapeTriangle, {}},
        {element::shape, "shape", " square", -1, {invalid("square")}},
        {element::textbox, "orientation", " vertical", OrientationVertical, {}},
        {element::survey, "orientation", " Horizontal", OrientationHorizontal, {}},
        {element::radiobuttons, "order", " noreplacenorepeat", SelectionModeNoReplaceNoRepeat, {}},
        {element::dropdown, "order", " serial", SelectionModeSerial, {}},
        // A value of blanks has an empty word.
        {element::clock, "mode", " ", -1, {invalid("")}},
        // A word ends at a delimiter; what follows is checked as text behind the value.
        {element::shape, "shape", " circle(2)", ShapeCircle, {"W:Setting has invalid text '(2)'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 /%2 =%3").arg(elementTypeKeyword(c.type), c.attribute, c.value).toStdString());
        KeywordElement* element = create(c.type);
        apply(element, c.attribute, c.value);
        const AttributeCode code = lookupKeyword(c.attribute, AttributeKeywords, AttributeCount);
        const ScalarAttributeRule* rule = findScalarAttributeRule(c.type, code);
        ASSERT_NE(rule, nullptr);
        const ScalarAttributeValue& value = element->values[code];
        // A Boolean rule fills flag and the other rules here fill integer, so a refused word looks
        // different: "yes" for allowrepeats gives 0, the same as false, while "maybe" for
        // screencapture stores -1. For a flag, the message and the result are what tell a refused
        // word from false.
        EXPECT_EQ(rule->parser == ScalarParser::Boolean ? int(value.flag) : value.integer, c.expected);
        EXPECT_EQ(messages(element), c.messages);
        // An error makes the result -1; a warning leaves the value in force.
        const bool error = !c.messages.filter(QRegularExpression("^E:")).isEmpty();
        // Compared as two truth values, so the check fails both when an error returns a position
        // and when a value with no message or only a warning returns -1. " true junk" draws a W:
        // message and must not give -1.
        EXPECT_EQ(element->results[code] == -1, error);
    }
}

TEST_F(KeywordAttributesTest, MessagesCarryTheElementAndTheAttribute)
{
    KeywordElement* element = create(element::counter);
    apply(element, "allowrepeats", " perhaps");
    ASSERT_EQ(element->collectedMessages().size(), 1);
    const RuntimeMessage& message = element->collectedMessages().first();
    EXPECT_EQ(message.elementType(), element::counter);
    EXPECT_EQ(message.elementName(), "e");
    EXPECT_EQ(message.attribute(), "allowrepeats");
}

TEST_F(KeywordAttributesTest, ParseKeywordPositions)
{
    KeywordElement* element = create(element::shape);
    int code = 7;
    // Behind the word, blanks before it skipped.
    EXPECT_EQ(element->parseKeyword("  Rectangle  x", 0, ShapeKeywords, code), 11);
    // Two blanks and nine letters end at 11. The two blanks behind the word are left for the
    // caller, and the capital R makes no difference to the lookup.
    EXPECT_EQ(code, ShapeRectangle);
    // The start offset moves only where reading begins; the result still counts from the start of
    // the text. The blank at 2 is skipped, triangle covers 3 to 10, and 11 is also the text's
    // length.
    EXPECT_EQ(element->parseKeyword("a, triangle", 2, ShapeKeywords, code), 11);
    EXPECT_EQ(code, ShapeTriangle);
    EXPECT_TRUE(element->collectedMessages().isEmpty());

    // A start behind the end reports the whole value text.
    EXPECT_EQ(element->parseKeyword("circle", 9, ShapeKeywords, code), -1);
    // The variable held ShapeTriangle from the call before, so a refused parse overwrites it with
    // -1 and does not leave the old code standing.
    EXPECT_EQ(code, -1);
    EXPECT_EQ(messages(element), QStringList{invalid("circle")});
}

TEST_F(KeywordAttributesTest, DataFormatSetsTheDelimiter)
{
    struct Case
    {
        QString value;
        int code;
        QString delimiter;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {" comma", DataFormatComma, ",", {}},
        {" FIXED", DataFormatFixed, "\t",
         {"W:Fixed format data is no longer supported. Data will be saved in tab delimited format."}},
        {" free", DataFormatFree, " ", {}},
        {" tab", DataFormatTab, "\t", {}},
        // An unknown word leaves the delimiter as it was.
        {" csv", -1, "|", {invalid("csv")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        KeywordElement* element = create(element::data);
        element->values[attr::format].text = "|";
        apply(element, "format", c.value);
        // One value fills two fields, integer with the code and text with the delimiter. They need
        // not agree: FIXED keeps the code DataFormatFixed although its delimiter becomes a tab, as
        // for DataFormatTab.
        EXPECT_EQ(element->values[attr::format].integer, c.code);
        EXPECT_EQ(element->values[attr::format].text, c.delimiter);
        EXPECT_EQ(messages(element), c.messages);
    }
}

TEST_F(KeywordAttributesTest, EncryptModesAndPasswords)
{
    struct Case
    {
        QString value;
        int mode;
        QString password; // "<default>" for the default file password
        int result;       // -2: the text's length
        QStringList messages;
    };
    const QString previous = "previous";
    // With a password, the result is the index of the closing parenthesis: in " TRUE("s3cret")"
    // everything before it takes 0 to 13, which gives 14. Without a password, or with an empty
    // one, the text behind is checked too, so the result is the length, or the start of the
    // invalid text: 7 for the j in " false junk".
    const std::vector<Case> cases = {
        {" false", 0, previous, -2, {}},
        {" true", 1, "<default>", -2, {}},
        {" true  \r\n", 1, "<default>", -2, {}},
        {" TRUE(\"s3cret\")", 1, "s3cret", 14, {}},
        // A password is taken literally between the quotes, parentheses included.
        {" true (\"a)b\")", 1, "a)b", 12, {}},
        // An empty password keeps the previous one and checks the rest.
        {" true(\"\") x", 1, previous, -3, {"W:Setting has invalid text 'x'."}},
        {" true(\"\")", 1, previous, -2, {}},
        {" true(s3cret)", 1, previous, -1, {"E:Missing double quotes."}},
        {" true \"s3cret\"", 1, previous, -1, {"E:Missing '('"}},
        {" true(\"s3cret\"", 1, previous, -1, {"E:Missing ')'"}},
        {" yes", -1, previous, -1, {invalid(" yes")}},
        {" false junk", 0, previous, 7, {"W:Setting has invalid text 'junk'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        KeywordElement* element = create(element::survey);
        int mode = 5;
        QString password = previous;
        const int result = element->parseEncrypt(c.value, mode, password);
        // The mode is settled even when the password is refused: " true(s3cret)" returns -1 for
        // its missing quotes, yet the mode is 1 and the password is unchanged. Among these cases
        // only the unknown word makes the mode itself -1, and its message quotes the whole value
        // with the leading blank.
        EXPECT_EQ(mode, c.mode);
        // The default password is never printed.
        if (c.password == "<default>")
            EXPECT_TRUE(password == defaultFilePassword());
        else
            EXPECT_EQ(password, c.password);
        if (c.result == -2)
            EXPECT_EQ(result, c.value.size());
        else if (c.result == -3)
            EXPECT_EQ(result, c.value.indexOf('x'));
        else
            EXPECT_EQ(result, c.result);
        EXPECT_EQ(messages(element), c.messages);
    }
}

TEST_F(KeywordAttributesTest, EncryptThroughTheDataElement)
{
    KeywordElement* element = create(element::data);
    apply(element, "encrypt", " true(\"k\")");
    EXPECT_EQ(element->values[attr::encrypt].integer, 1);
    EXPECT_EQ(element->values[attr::encrypt].text, "k");
    EXPECT_TRUE(element->collectedMessages().isEmpty());
}

TEST_F(KeywordAttributesTest, MonkeyLatencyDistribution)
{
    struct Case
    {
        QString value;
        // Written as kind, constant or mean, standard deviation, uniform minimum, uniform maximum.
        // A 9 means that the parse must not touch that number, while -1 in a number means that the
        // value lacked it: " normal(500)" stores 500 and a deviation of -1.
        LatencyDistribution expected;
        QStringList messages;
    };
    // Preset: kind -1 and 9 in every number, so that what a parse leaves is visible.
    const std::vector<Case> cases = {
        {" normal(500, 100)", {DistributionNormal, 500, 100, 9, 9}, {}},
        {" Constant (300)", {DistributionConstant, 300, 9, 9, 9}, {}},
        {" uniform(100;900)", {DistributionUniform, 9, 9, 100, 900}, {}},
        {" uniform( -5 ,, 7 )", {DistributionUniform, 9, 9, -5, 7}, {}},
        {" constant()", {DistributionConstant, -1, 9, 9, 9}, {}},
        {" normal(500)", {DistributionNormal, 500, -1, 9, 9}, {}},
        {" normal(500, 100) x", {DistributionNormal, 500, 100, 9, 9}, {"W:Setting has invalid text 'x'."}},
        {" poisson(3)", {DistributionPoisson, 9, 9, 9, 9}, {invalid(" poisson(3)")}},
        {" exponential(3)", {DistributionExponential, 9, 9, 9, 9}, {invalid(" exponential(3)")}},
        // An unknown word: the keyword error, then the missing parenthesis.
        {" gauss(1)", {-1, 9, 9, 9, 9}, {invalid("gauss"), "E:Missing '('"}},
        {" constant 300", {DistributionConstant, 9, 9, 9, 9}, {"E:Missing '('"}},
        {" uniform(100, 900", {DistributionUniform, 9, 9, 9, 9}, {"E:Missing ')'"}},
        // A number beyond 32 bits is refused, not cut to the limit.
        {" constant(99999999999)", {DistributionConstant, 9, 9, 9, 9}, {invalid("99999999999")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        KeywordElement* element = create(element::monkey);
        element->values[attr::latencydistribution].distribution = {-1, 9, 9, 9, 9};
        apply(element, "latencydistribution", c.value);
        const LatencyDistribution& d = element->values[attr::latencydistribution].distribution;
        // The kind is stored even when the rest is refused, so " constant 300" and " poisson(3)"
        // end in an error with the kind set and all four numbers still 9.
        EXPECT_EQ(d.kind, c.expected.kind);
        EXPECT_EQ(d.constantOrMean, c.expected.constantOrMean);
        EXPECT_EQ(d.standardDeviation, c.expected.standardDeviation);
        EXPECT_EQ(d.uniformMinimum, c.expected.uniformMinimum);
        EXPECT_EQ(d.uniformMaximum, c.expected.uniformMaximum);
        EXPECT_EQ(messages(element), c.messages);
    }
}

// lookupKeyword finds a word only in a sorted table; a table out of order or with a typo loses
// words silently.
TEST(KeywordAttributeTables, EveryWordFindsItsOwnCode)
{
    struct Table
    {
        const char* const* words;
        int count;
    };
// A macro, because std::size needs the array itself; once stored in words it is a bare pointer
// that no longer knows its length.
#define TABLE(t) Table{t, int(std::size(t))}
    const Table tables[] = {
        TABLE(SwitchKeywords),           TABLE(DataFormatKeywords),          TABLE(ComparisonOperatorKeywords),
        TABLE(DistributionKeywords),     TABLE(GroupAssignmentKeywords),     TABLE(HorizontalAlignmentKeywords),
        TABLE(VerticalAlignmentKeywords), TABLE(ResponseInterruptKeywords),  TABLE(ClockModeKeywords),
        TABLE(SelectionRateKeywords),    TABLE(SubportKeywords),             TABLE(ResponseModeKeywords),
        TABLE(SpeechSignalKeywords),     TABLE(ShapeKeywords),               TABLE(OrientationKeywords),
        TABLE(SelectionModeKeywords),    TABLE(InputDeviceKeywords),
    };
#undef TABLE
    for (const Table& table : tables) {
        for (int i = 0; i < table.count; ++i) {
            // A word's index is its code, so a word inserted in a table raises the codes of the
            // words behind it, and constants such as ShapeCircle must move with it. Looking up the
            // upper case form also checks that case is ignored.
            EXPECT_EQ(lookupKeyword(QString::fromLatin1(table.words[i]).toUpper(), table.words, table.count), i)
                << table.words[i];
        }
    }
    // The two tables must grow together; the check compares their lengths, not which text stands
    // beside which word.
    EXPECT_EQ(std::size(ComparisonOperatorTexts), std::size(ComparisonOperatorKeywords));
    EXPECT_EQ(std::size(SelectionModeKeywords), 17u);
    EXPECT_EQ(inputDeviceType("Keyboard"), InputDeviceKeyboard);
    EXPECT_EQ(inputDeviceType("gamepad"), InputDeviceNone);
    EXPECT_EQ(inputDeviceKeyword(InputDeviceXid), "xid");
}

// Each rule must name an attribute its element type has, or the attribute never reaches it.
TEST(KeywordAttributeTables, RulesOnlyForAttributesOfTheType)
{
    // Kept although the schema does not give these types the attribute.
    const std::vector<std::pair<ElementTypeCode, AttributeCode>> outsideSchema = {
        {element::instruct, attr::mouse},
        {element::defaults, attr::fontquality},
        {element::text, attr::fontquality},
    };
    // Counts the rules found, since the loops skip every pair without one: if the lookup found
    // nothing at all, no check inside would run, and only the comparison behind the loops would
    // fail.
    int rules = 0;
    for (ElementTypeCode type = 0; type < ElementTypeCount; ++type) {
        for (AttributeCode code = 0; code < AttributeCount; ++code) {
            if (!findScalarAttributeRule(type, code))
                continue;
            ++rules;
            // A rule outside the schema passes only when type and attribute match a listed pair
            // together; an entry for one type excuses no other type.
            const bool exception =
                std::find(outsideSchema.begin(), outsideSchema.end(), std::make_pair(type, code)) != outsideSchema.end();
            EXPECT_TRUE(elementSchema(type).acceptsAttribute(code) || exception)
                << elementTypeKeyword(type).toStdString() << " /" << attributeKeyword(code).toStdString();
        }
    }
    EXPECT_GT(rules, 0);
    // Groups reach every member that has the attribute, and no other type.
    EXPECT_NE(findScalarAttributeRule(element::namingtrial, attr::recorddata), nullptr);
    EXPECT_NE(findScalarAttributeRule(element::xid, attr::selectionrate), nullptr);
    // The clock has a rule for resetrate, as the first test shows, but none for the similar
    // selectionrate.
    EXPECT_EQ(findScalarAttributeRule(element::clock, attr::selectionrate), nullptr);
    EXPECT_EQ(findScalarAttributeRule(element::caption, attr::required), nullptr);
    EXPECT_EQ(findScalarAttributeRule(element::slider, attr::labels), nullptr);
    EXPECT_EQ(findScalarAttributeRule(element::clock, attr::format), nullptr);
    // One attribute, two parsers by type.
    EXPECT_EQ(findScalarAttributeRule(element::counter, attr::resetinterval)->parser, ScalarParser::IntegerSetting);
    EXPECT_EQ(findScalarAttributeRule(element::picture, attr::resetinterval)->parser, ScalarParser::IntegerInRange);
    EXPECT_EQ(findScalarAttributeRule(element::likert, attr::mouse)->parser, ScalarParser::Boolean);
    // The parser decides where the value lands: mouse goes to flag for likert but to integer for
    // instruct, where a refused word can be told from false by its -1. Code that reads the
    // attribute must use the field that belongs to the type.
    EXPECT_EQ(findScalarAttributeRule(element::instruct, attr::mouse)->parser, ScalarParser::Keyword);
}

} // namespace
