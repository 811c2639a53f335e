#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <string>

using namespace arvella;

namespace {

// A list of a script being built, whose parsers are called directly.
class ListAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        list = script->createElement<List>(QStringLiteral("l"), QString());
    }
    void TearDown() override { script.reset(); }

    // The texts of the list's item settings, joined by "|".
    std::string itemTexts() const
    {
        QStringList texts;
        for (int i = 0; i < list->itemCount(); ++i)
            texts << list->item(i)->text();
        return texts.join(u'|').toStdString();
    }
    std::string probabilities() const
    {
        QStringList texts;
        for (const double p : list->probabilities())
            texts << QString::number(p);
        return texts.join(u'|').toStdString();
    }
    // The messages collected since the last call, "E:" errors and "W:" warnings; clears them.
    std::string messages()
    {
        QStringList texts;
        for (const RuntimeMessage& message : list->collectedMessages()) {
            const QString prefix = message.kind() == RuntimeMessageKind::ScriptError ? QStringLiteral("E:")
                                                                                    : QStringLiteral("W:");
            texts << prefix + message.text();
        }
        const std::string joined = texts.join(u'\n').toStdString();
        // Collected messages only grow: count from here on.
        seen = list->collectedMessages().size();
        return joined;
    }
    std::string newMessages()
    {
        QStringList texts;
        const auto& all = list->collectedMessages();
        for (qsizetype k = seen; k < all.size(); ++k) {
            const QString prefix = all.at(k).kind() == RuntimeMessageKind::ScriptError ? QStringLiteral("E:")
                                                                                       : QStringLiteral("W:");
            texts << prefix + all.at(k).text();
        }
        seen = all.size();
        return texts.join(u'\n').toStdString();
    }
    void renew()
    {
        script.reset();
        SetUp();
        seen = 0;
    }

    std::unique_ptr<Script> script;
    List* list = nullptr;
    qsizetype seen = 0;
};

TEST_F(ListAttributesTest, ItemsAreCutIntoSettingsAndIntegerRanges)
{
    const struct
    {
        const char* value;
        const char* items;
        const char* messages = "";
    } cases[] = {
        // Quoted items keep their commas; a range expands.
        {R"(("a", "b, c", 1-3))", R"("a"|"b, c"|1|2|3)"},
        // Blanks before a comma or the closing parenthesis add nothing; two commas an empty item.
        {"(1 , 2 )", "1|2"},
        {"(1,,2)", "1||2"},
        {"()", ""},
        {"  (1 2)  ", "1|2"},
        // Ranges count down as well; both bounds are integers with at least one digit each.
        {"(10-2)", "10|9|8|7|6|5|4|3|2"},
        {"(3-1)", "3|2|1"},
        {"(-2-1)", "-2|-1|0|1"},
        {"(4-4)", "4"},
        {"(x-1)", "x-1"},
        // Each side must be an integer and nothing else: these are expressions.
        {"(2*3-4)", "2*3-4"},
        {"(1.5-2)", "1.5-2"},
        {"(10-x)", "10-x"},
        {"(1-)", "1-"},
        {R"(("1-3"))", R"("1-3")"},
        // A parenthesised call and a quoted ")" stay one item each.
        {R"x((max(1, 2), ")"))x", R"x(max(1, 2)|")")x"},
        // The bracketed form: every item ends with ";" outside quotes and braces.
        // Text behind the last ";" is no item, and draws a warning unless blank.
        {"[1;2;3]", "1|2", "W:Setting has invalid text '3'."},
        {" [1; 2; 3 x ] ", "1|2", "W:Setting has invalid text '3 x'."},
        {"[1;2;3;]", "1|2|3"},
        {"[1;2;3;  ]", "1|2|3"},
        {R"([ {a; b}; "x;y" ; ;])", R"({a; b}|"x;y")"},
        {"[1-3;]", "1-3"},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        EXPECT_GE(list->parseListItems(list, value, false), 0) << c.value;
        EXPECT_EQ(messages(), c.messages) << c.value;
        EXPECT_EQ(itemTexts(), c.items) << c.value;
        if (std::string(c.value) == "()") {
            EXPECT_EQ(list->itemCount(), 1) << "() gives one empty item";
        }
        EXPECT_TRUE(list->isPoolOutdated()) << c.value;
        EXPECT_EQ(list->poolSize(), 0) << "the parser leaves the pool to the next build";
        renew();
    }
}

// The warning about text behind the last ";" comes with its position; probabilities warn alike.
TEST_F(ListAttributesTest, TextBehindTheLastSemicolonIsDroppedWithAWarning)
{
    EXPECT_EQ(list->parseListItems(list, QStringLiteral("[1;2;3]"), false), 5);
    EXPECT_EQ(list->parseListItems(list, QStringLiteral("  [ 4 ;  5 ]"), false), 9);
    EXPECT_EQ(list->parseListItems(list, QStringLiteral("[0.25; 0.75; 1]"), true), 13);
    EXPECT_EQ(itemTexts(), "1|2|4");
    EXPECT_EQ(probabilities(), "0.25|0.75");
    EXPECT_EQ(messages(), "W:Setting has invalid text '3'.\n"
                          "W:Setting has invalid text '5'.\n"
                          "W:Setting has invalid text '1'.");
}

// /monkeyresponse: each value makes a new list of the element, drawn with replacement; the
// earlier list stays alive with the script.
TEST_F(ListAttributesTest, MonkeyResponseMakesAReplacingListOfItsOwn)
{
    Element* trial = script->createElement<Element>(QStringLiteral("t"), QString(), element::trial);
    List* monkey = nullptr;
    EXPECT_EQ(trial->parseMonkeyResponse(QStringLiteral(R"(("a", "b", 1-3))"), monkey), 15);
    ASSERT_NE(monkey, nullptr);
    EXPECT_EQ(monkey->owner(), trial);
    EXPECT_TRUE(monkey->name().endsWith(QStringLiteral("monkeyResponse")));
    EXPECT_EQ(monkey->selectionMode(), int(SelectionModeReplace));
    EXPECT_EQ(monkey->itemCount(), 5);
    EXPECT_EQ(monkey->item(4)->text().toStdString(), "3");

    List* first = monkey;
    EXPECT_EQ(trial->parseMonkeyResponse(QStringLiteral("[\"x\";]"), monkey), 6);
    ASSERT_NE(monkey, first);
    EXPECT_EQ(monkey->name(), first->name());
    EXPECT_EQ(monkey->itemCount(), 1);
    EXPECT_EQ(monkey->item(0)->text().toStdString(), "\"x\"");
    // The first list is still whole.
    EXPECT_EQ(first->itemCount(), 5);

    // A refused item list leaves the new, empty list in place.
    EXPECT_EQ(trial->parseMonkeyResponse(QStringLiteral("(1, 2"), monkey), -1);
    EXPECT_EQ(monkey->itemCount(), 0);
    EXPECT_EQ(monkey->selectionMode(), int(SelectionModeReplace));
    QStringList texts;
    for (const RuntimeMessage& message : trial->collectedMessages())
        texts << message.text();
    EXPECT_EQ(texts.join(u'\n').toStdString(), "Missing ')'");
}

TEST_F(ListAttributesTest, ItemRangesAreConstantIntegers)
{
    ASSERT_GE(list->parseListItems(list, QStringLiteral("(2-4)"), false), 0);
    ExpressionValue value;
    ASSERT_TRUE(list->itemAt(1, value));
    EXPECT_EQ(value.type(), ExpressionValue::Type::Integer);
    EXPECT_EQ(value.integerValue(), 3);
    EXPECT_EQ(list->valueAt(3).type(), ExpressionValue::Type::Empty);
    // Each item is registered as items.n with the list.
    EXPECT_NE(script->properties().find(QStringLiteral("list.l.items.3")), nullptr);
    EXPECT_NE(script->properties().find(QStringLiteral("list.l.itemprobabilities.3")), nullptr);
}

// A range that would fill memory is refused; the items before it stay.
TEST_F(ListAttributesTest, HugeRangesAreRefused)
{
    ASSERT_GE(list->parseListItems(list, QStringLiteral("(7, 1-2000000000, 8)"), false), 0);
    EXPECT_EQ(messages(), "E:'1-2000000000' is not a valid setting.");
    EXPECT_EQ(itemTexts(), "7|8");
}

TEST_F(ListAttributesTest, MalformedItemListsAreRefused)
{
    const struct
    {
        const char* value;
        const char* message;
        const char* items; // what was added before the error
    } cases[] = {
        {"1, 2", "E:Missing '('", ""},
        {"(1, 2", "E:Missing ')'", ""},
        {"(1, 2) x", "E:Missing ')'", ""},
        {"[1; 2;", "E:Missing ']'", ""},
        {"", "E:Missing '('", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list->parseListItems(list, QString::fromUtf8(c.value), false), -1) << c.value;
        EXPECT_EQ(messages(), c.message) << c.value;
        EXPECT_EQ(itemTexts(), c.items) << c.value;
        renew();
    }
}

TEST_F(ListAttributesTest, ItemProbabilities)
{
    const struct
    {
        const char* value;
        int kind;
        const char* probabilities;
        const char* message;
    } cases[] = {
        {"normal", List::ProbabilityNormal, "", ""},
        {"Normal (whatever follows)", List::ProbabilityNormal, "", ""},
        {"uniform", List::ProbabilityNone, "", ""},
        {"(0.5, 0.3, 0.2)", List::ProbabilityExplicit, "0.5|0.3|0.2", ""},
        // Each probability is evaluated at once.
        {"(1/4, (0.5 + 0.25))", List::ProbabilityExplicit, "0.25|0.75", ""},
        {"[0.5; 0.5;]", List::ProbabilityExplicit, "0.5|0.5", ""},
        // The other distribution names are no probability list.
        {"poisson", List::ProbabilityExplicit, "", "E:Missing '('"},
    };
    for (const auto& c : cases) {
        const int result = list->parseItemProbabilities(list, QString::fromUtf8(c.value));
        EXPECT_EQ(result >= 0, std::string(c.message).empty()) << c.value;
        EXPECT_EQ(messages(), c.message) << c.value;
        EXPECT_EQ(list->probabilityKind(), c.kind) << c.value;
        EXPECT_EQ(probabilities(), c.probabilities) << c.value;
        EXPECT_EQ(list->itemCount(), 0) << "probabilities are no items";
        renew();
    }
}

TEST_F(ListAttributesTest, SelectionModeKeywordsOrIndexExpression)
{
    const struct
    {
        const char* value;
        int mode;
        const char* expression;
        const char* message;
    } cases[] = {
        {"random", List::ModeRandom, "0", ""},
        {"SEQUENCE", List::ModeSequence, "0", ""},
        {"sequence x", List::ModeSequence, "0", "W:Setting has invalid text 'x'."},
        {"values.pick", List::ModeExpression, "values.pick", ""},
        {"  values.pick + 1 ", List::ModeExpression, "values.pick + 1", ""},
        {"noreplace", List::ModeExpression, "noreplace", ""},
    };
    for (const auto& c : cases) {
        EXPECT_GE(list->parseSelectionMode(list, QString::fromUtf8(c.value)), 0) << c.value;
        EXPECT_EQ(messages(), c.message) << c.value;
        EXPECT_EQ(list->modeCode(), c.mode) << c.value;
        EXPECT_EQ(list->indexExpression().text().toStdString(), c.expression) << c.value;
        renew();
    }
}

TEST_F(ListAttributesTest, ExcludedItemsBecomeExpressions)
{
    EXPECT_GE(list->parseExcludedItems(list, QStringLiteral("(1, values.x, \"a, b\")")), 0);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(list->exclusionCount(), 3);
    EXPECT_EQ(list->parseExcludedItems(list, QStringLiteral("values.x")), -1);
    EXPECT_EQ(newMessages(), "E:Missing '('");
    EXPECT_EQ(list->parseExcludedItems(list, QStringLiteral("(1, 2")), -1);
    EXPECT_EQ(newMessages(), "E:Missing ')'");
    EXPECT_EQ(list->exclusionCount(), 3);
    EXPECT_EQ(list->itemCount(), 0);
}

// The parsers as the list's attributes: an element body read and built.
TEST_F(ListAttributesTest, AttributesOfADeclaredList)
{
    list->parseDefinition(QStringLiteral(" /items = (1-3) /itemprobabilities = (0.2, 0.2, 0.6)"
                                         " /poolsize = 5 /not = (2) /maxrunsize = 2 /replace = true"
                                         " /selectionrate = block /resetinterval = 3</list>"),
                          0);
    list->build();
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(itemTexts(), "1|2|3");
    EXPECT_EQ(probabilities(), "0.2|0.2|0.6");
    EXPECT_EQ(list->poolSizeSetting(), 5);
    EXPECT_EQ(list->exclusionCount(), 1);
    EXPECT_EQ(list->maxRunSize(), 2);
    EXPECT_EQ(list->replaceSetting(), List::ReplaceTrue);
    EXPECT_EQ(list->selectionRate(), 1);
    EXPECT_EQ(list->resetInterval(), 3);
    EXPECT_EQ(list->poolSize(), 5) << "validation built the pool";
    EXPECT_FALSE(list->isPoolOutdated());
}

TEST_F(ListAttributesTest, RefusedScalarValuesKeepWhatWasSet)
{
    list->parseDefinition(QStringLiteral(" /items = (1, 2) /replace = true /replace = maybe"
                                         " /selectionrate = trial /selectionrate = sometimes</list>"),
                          0);
    list->build();
    EXPECT_EQ(messages(), "E:'maybe' is not a valid setting.\nE:'sometimes' is not a valid setting.");
    EXPECT_EQ(list->replaceSetting(), List::ReplaceTrue);
    EXPECT_EQ(list->selectionRate(), 3);
}

} // namespace
