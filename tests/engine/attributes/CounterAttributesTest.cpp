/*
 * Runs a Counter's value parsers on attribute texts and compares the return value, the state left
 * in the counter and the messages it collected. Counters under test come from fresh(), so items,
 * links and messages of one case cannot reach the next, while the elements that values may name
 * are created once in SetUp. A refused value returns -1 and an accepted one a position in the
 * text. Two tests take the longer way through parseDefinition and build, where several attributes
 * act together.
 */
#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>

namespace arvella {
namespace {

using testing::MessageCaptureTest;

// The parsers of /select, /items and /not, run on counters of a script being built.
class CounterAttributesTest : public MessageCaptureTest
{
protected:
    // Provides two kinds of target: othercounter, which is a selector itself, and pic, a plain
    // text element without items. The constant 2 of othercounter is what later tests read back
    // when an expression names it.
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        script->setBuilding(true);
        other = script->createElement<Counter>(QStringLiteral("othercounter"), QString());
        other->setConstant(ExpressionValue(qint32(2)));
        stimulus = script->createElement<Element>(QStringLiteral("pic"), QString(), element::text);
    }

    // Raises m_count first, so the names run c1, c2 and so on within a test. GoogleTest makes a
    // new fixture object for each test, which starts the count over.
    Counter* fresh()
    {
        return script->createElement<Counter>(QStringLiteral("c%1").arg(++m_count), QString());
    }

    // The counter's items as text, joined by blanks, doubles marked with "d".
    static std::string items(const Counter* counter)
    {
        // The "d" tells how an item came about: a single number in a /select list is stored as a
        // double and shows as "1d", a number from a range as an integer and shows as "4". An empty
        // item adds an empty text, hence the two blanks in "1  2" for (1,,2).
        QStringList texts;
        for (const ExpressionValue& value : counter->items())
            texts << valueToString(value)
                         + (value.type() == ExpressionValue::Type::Double ? QStringLiteral("d") : QString());
        return texts.join(u' ').toStdString();
    }

    // Joins the texts in the order they were collected; an empty result means that nothing was
    // reported. The kind of a message is left out, so errors and warnings look alike here.
    static std::string messages(const Element* element)
    {
        QStringList texts;
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << message.text();
        return texts.join(u'\n').toStdString();
    }

    Counter* other = nullptr;
    Element* stimulus = nullptr;

private:
    int m_count = 0;
};

TEST_F(CounterAttributesTest, SelectOfACounter)
{
    struct Case
    {
        const char* value;
        int result;   // -1, or 1 for any position
        // Expected for refused values too: linked(nothing) returns -1 and yet leaves the counter
        // in SelectionModeLinked.
        int mode;
        const char* items;
        const char* message;
    };
    // Being accepted does not mean that items were read: (-1, 2) and the falling range (6-4) pass
    // without a message and give none. The separator matters as well: (1, x) is accepted and keeps
    // 1, while (1 x) is refused and keeps nothing, although (3 4, 7) shows that a blank may part
    // two numbers.
    const Case cases[] = {
        {"noreplace", 1, SelectionModeNoReplace, "", ""},
        {"random", 1, SelectionModeNoReplace, "", ""},
        {"SERIAL", 1, SelectionModeSequence, "", ""},
        {"replacenorepeat", 1, SelectionModeReplaceNoRepeat, "", ""},
        {"sequence (1, 2.5, 4-6)", 1, SelectionModeSequence, "1d 2.5d 4 5 6", ""},
        {"noreplace (-1, 2)", 1, SelectionModeNoReplace, "", ""},
        {"replace (3 4, 7)", 1, SelectionModeReplace, "3d 4d 7d", ""},
        {"replace (6-4)", 1, SelectionModeReplace, "", ""},
        // A range that would fill memory is refused.
        {"replace (1-5000000000)", -1, SelectionModeReplace, "",
         "'replace (1-5000000000)' is not a valid setting."},
        // A list ends at the first text that reads as no number.
        {"replace (1, x)", 1, SelectionModeReplace, "1d", ""},
        {"replace (1 x)", -1, SelectionModeReplace, "", "'replace (1 x)' is not a valid setting."},
        {"replace (2-x)", -1, SelectionModeReplace, "", "'replace (2-x)' is not a valid setting."},
        {"replace (1, 2", -1, SelectionModeReplace, "", "Missing ')'"},
        {"3", 1, SelectionModeConstant, "3d", ""},
        {"2.5", 1, SelectionModeConstant, "2.5d", ""},
        {"values.index", 1, SelectionModeExpression, "", ""},
        // On a counter element another selector's name is an expression too.
        {"othercounter", 1, SelectionModeExpression, "", ""},
        {"linked(othercounter)", 1, SelectionModeLinked, "", ""},
        {"current( OtherCounter )", 1, SelectionModeCurrent, "", ""},
        {"next(pic)", 1, SelectionModeNext, "", ""},
        {"linked(nothing)", -1, SelectionModeLinked, "", "Could not locate element 'nothing'."},
        {"linked(othercounter x)", -1, SelectionModeLinked, "", "'x)' is not a valid setting."},
        {"linked othercounter", -1, SelectionModeLinked, "", "Missing '('"},
        {"linked(othercounter", -1, SelectionModeLinked, "", "Missing ')'"},
        {"not (othercounter)", 1, SelectionModeNoReplaceNot, "", ""},
        {"replacenot (othercounter)", 1, SelectionModeReplaceNot, "", ""},
        {"not (nobody)", -1, SelectionModeNoReplaceNot, "", "Could not locate element 'nobody'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Counter* counter = fresh();
        const int result = counter->parseSelect(counter, nullptr, QString::fromLatin1(c.value));
        // The table does not give the end position of accepted values, so a result of 0 or more is
        // enough here.
        if (c.result < 0)
            EXPECT_EQ(result, -1);
        else
            EXPECT_GE(result, 0);
        EXPECT_EQ(counter->selectionMode(), c.mode);
        EXPECT_EQ(items(counter), c.items);
        EXPECT_EQ(messages(counter), c.message);
    }
}

// Follows what a name in the value turns into. A counter as target is reachable both as
// linkedSelector and as linkedCounter, whereas pic is found only through linkedStimulus. A bare
// name becomes an expression that keeps its text and is worked out by select().
TEST_F(CounterAttributesTest, SelectLinksAndExpressions)
{
    Counter* linked = fresh();
    linked->parseSelect(linked, nullptr, QStringLiteral("linked(othercounter)"));
    EXPECT_EQ(linked->linkedSelector(), other);
    EXPECT_EQ(linked->linkedCounter(), other);

    Counter* toStimulus = fresh();
    toStimulus->parseSelect(toStimulus, nullptr, QStringLiteral("next(pic)"));
    EXPECT_EQ(toStimulus->linkedStimulus(), stimulus);
    EXPECT_EQ(toStimulus->linkedSelector(), nullptr); // a plain element has no item selector

    Counter* expression = fresh();
    expression->parseSelect(expression, nullptr, QStringLiteral("othercounter"));
    ASSERT_NE(expression->expression(), nullptr);
    EXPECT_EQ(expression->expression()->text().toStdString(), "othercounter");
    // Evaluating the name othercounter yields that counter's constant, 2.
    EXPECT_EQ(valueToString(expression->select(true)).toStdString(), "2");

    // Stray text behind the value is a warning.
    Counter* stray = fresh();
    EXPECT_GE(stray->parseSelect(stray, nullptr, QStringLiteral("noreplace junk")), 0);
    EXPECT_EQ(messages(stray), "Setting has invalid text 'junk'.");
}

// Items are expressions here, unlike the number lists of /select: (10-2) gives the single item 8
// and (othercounter) gives 2. Blanks and commas both part items, but not inside quotes or inner
// parentheses, so ("a", "b, c") gives two items and ((1 + 1) 5) gives 2 and 5.
TEST_F(CounterAttributesTest, CounterItems)
{
    struct Case
    {
        const char* value;
        int result;
        const char* items;
        const char* message;
    };
    const Case cases[] = {
        {"(1, 2, 3)", 1, "1 2 3", ""},
        {"(10-2)", 1, "8", ""}, // no ranges: a subtraction
        {"(\"a\", \"b, c\")", 1, "a b, c", ""},
        {"((1 + 1) 5)", 1, "2 5", ""},
        {"(1 , 2 )", 1, "1 2", ""},
        {"(1,,2)", 1, "1  2", ""},
        {"()", 1, "", ""},
        {"1, 2", -1, "", "Missing '('"},
        {"(1, 2", -1, "", "Missing ')'"},
        {"(othercounter)", 1, "2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Counter* counter = fresh();
        const int result = counter->parseCounterItems(counter, QString::fromLatin1(c.value));
        // Success means that the text was read to its end: "(1 , 2 )" has to return 8, its full
        // length with both parentheses.
        if (c.result < 0)
            EXPECT_EQ(result, -1);
        else
            EXPECT_EQ(result, int(qstrlen(c.value)));
        EXPECT_EQ(items(counter), c.items);
        EXPECT_EQ(messages(counter), c.message);
    }
    // "()" gives one empty item.
    Counter* empty = fresh();
    empty->parseCounterItems(empty, QStringLiteral("()"));
    // The joined text would be "" for no items as well as for one empty item, so the size is
    // checked instead.
    ASSERT_EQ(empty->items().size(), 1);
    EXPECT_TRUE(empty->items().at(0).isEmpty());
    // Earlier items stay.
    Counter* twice = fresh();
    twice->parseCounterItems(twice, QStringLiteral("(1)"));
    twice->parseCounterItems(twice, QStringLiteral("(2)"));
    // Item lists add up, in contrast to parseSelectValue, whose list takes the place of the items
    // before it.
    EXPECT_EQ(items(twice), "1 2");
}

// The pool has to hold more items than there are exclusions, counters and plain elements taken
// together. Two exclusions pass with 3 items because 3 > 2, but fail with 2 items because 2 > 2
// does not hold.
TEST_F(CounterAttributesTest, CounterExclusions)
{
    auto* list = script->createElement<Counter>(QStringLiteral("helper"), QString());
    list->setSelectionMode(SelectionModeSequence);
    struct Case
    {
        const char* value;
        // Number of items put into the pool before the value is parsed.
        int itemCount;
        int result;
        // Exclusions are sorted by kind: selectors such as othercounter and helper count here, a
        // plain element such as pic under elements.
        int counters;
        int elements;
        const char* message;
    };
    const Case cases[] = {
        {"(othercounter)", 3, 1, 1, 0, ""},
        {"(othercounter, pic)", 3, 1, 1, 1, ""},
        {"(othercounter pic helper)", 3, -1, 2, 1, "Selection pool size must be greater than number of excluded items."},
        {"(othercounter, pic)", 2, -1, 1, 1, "Selection pool size must be greater than number of excluded items."},
        {"(nobody)", 3, -1, 0, 0, "Could not locate element 'nobody'."},
        {"othercounter", 3, -1, 0, 0, "Missing '('"},
        {"(othercounter", 3, -1, 0, 0, "Missing ')'"},
        {"(othercounter) junk", 3, 1, 1, 0, "Setting has invalid text 'junk'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Counter* counter = fresh();
        // Has to come before the parsing, which compares the exclusions with the items present at
        // that moment.
        for (int i = 0; i < c.itemCount; ++i)
            counter->appendItem(ExpressionValue(qint32(i + 1)));
        const int result = counter->parseCounterExclusions(counter, QString::fromLatin1(c.value), 0);
        if (c.result < 0)
            EXPECT_EQ(result, -1);
        else
            EXPECT_GE(result, 0);
        // A pool that is too small refuses the value but keeps the exclusions read, so these
        // counts can be above 0 beside a result of -1. An unknown name or a missing parenthesis
        // leaves both lists empty in these cases.
        EXPECT_EQ(counter->notCounters().size(), c.counters);
        EXPECT_EQ(counter->notElements().size(), c.elements);
        EXPECT_EQ(messages(counter), c.message);
    }
    // Start -1: nothing to read.
    Counter* none = fresh();
    none->appendItem(ExpressionValue(qint32(1)));
    // The text does hold a "(", but a negative start is treated as if none had been found, with
    // the message that goes with it.
    EXPECT_EQ(none->parseCounterExclusions(none, QStringLiteral("(othercounter)"), -1), -1);
    EXPECT_EQ(messages(none), "Missing '('");
}

TEST_F(CounterAttributesTest, ExclusionsBeforeItemsAreCheckedWhenValidated)
{
    // /select is applied before /items, so its exclusions are counted against the pool later.
    Counter* counter = fresh();
    // One exclusion against two items is fine, since 2 > 1. The second counter has a single item
    // for its one exclusion, and 1 > 1 fails, so the message turns up there even though /select
    // was read while the pool was still empty.
    counter->parseDefinition(QStringLiteral("/select = not (othercounter) /items = (1, 2)</counter>"), 0);
    counter->build();
    EXPECT_EQ(messages(counter), "");
    EXPECT_EQ(counter->notCounters().size(), 1);

    Counter* tooFew = fresh();
    tooFew->parseDefinition(QStringLiteral("/select = not (othercounter) /items = (2)</counter>"), 0);
    tooFew->build();
    EXPECT_EQ(messages(tooFew), "Selection pool size must be greater than number of excluded items.");
}

// The last argument is the position where the search for the list starts. For "noreplace" it is 9,
// the length of the word, so nothing is left to read.
TEST_F(CounterAttributesTest, SelectValueWithoutParenthesis)
{
    Counter* counter = fresh();
    counter->appendItem(ExpressionValue(qint32(9)));
    // No "(": -1 without a message, and the items stay.
    EXPECT_EQ(counter->parseSelectValue(counter, QStringLiteral("noreplace"), 9), -1);
    EXPECT_EQ(counter->parseSelectValue(counter, QString(), 0), -1);
    EXPECT_EQ(items(counter), "9");
    EXPECT_EQ(messages(counter), "");
    const QString value = QStringLiteral("replace (1, 2)");
    // Position 7 lies just behind "replace"; the result is 14, the length of the whole value. The
    // list then replaces the item 9 added above.
    EXPECT_EQ(counter->parseSelectValue(counter, value, 7), value.size());
    EXPECT_EQ(items(counter), "1d 2d");
}

// A refused attribute does not stop the definition: after 'maybe' the parser goes on to 'hourly',
// and each leaves one message in script order. The refused rate reads back as -1.
TEST_F(CounterAttributesTest, RefusedScalarValues)
{
    Counter* counter = fresh();
    counter->parseDefinition(QStringLiteral("/select = replace /allowrepeats = maybe /selectionrate = hourly</counter>"), 0);
    counter->build();
    EXPECT_EQ(messages(counter), "'maybe' is not a valid setting.\n'hourly' is not a valid setting.");
    EXPECT_EQ(counter->selectionRate(), -1);
}

} // namespace
} // namespace arvella
