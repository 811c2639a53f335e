/*
 * Exercises Counter end to end: a definition text is parsed and built, values are drawn from it,
 * and the results are compared with fixed sequences. The fixture's declare() pins the random
 * generator, so each expected string can be traced by hand with the modulo rule for indices.
 * Values are taken in two ways: select(true), which selects on every call, and select(false) or a
 * read of the selectedvalue property, which follow the trial, block and hold state of the script.
 * That state, the registered properties and the default reset interval are shared by the counters
 * of a test, so the order of setting counts and reading values matters.
 */
#include "engine/selection/Counter.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace arvella {
namespace {

using testing::MessageCaptureTest;

// The expected sequences below were worked out by hand from the selection rules: the generator
// with states (1, 1) draws u = 0.0000376, 0.51664, 0.60644, 0.07659, 0.64502, 0.81974, 0.16323,
// ..., that is round(u * 32767) = 1, 16929, 19871, 2510, 21135, 26860, 5349, 18810, 17335, ...
// The seed generator with states (7, 11) seeds a new counter with the states (11, 22960).

struct Seeds
{
    // Shown in the failure trace, so that a failing table row tells which of the two seedings it
    // ran with.
    const char* name;
    bool explicitStates; // set the counter's states to (1, 1), else seed it from (7, 11)
};
// This setting overwrites the states of a finished counter, while the (7, 11) one goes through the
// seeding of a new counter. Running a table with both covers the two ways to a known sequence.
constexpr Seeds StatesOneOne{"states (1,1)", true};
constexpr Seeds SeedsSevenEleven{"seeds (7,11)", false};

// A stimulus for the tests: a plain text element whose /select picks its own item counter or
// another selector.
class TestStimulus : public Element
{
public:
    explicit TestStimulus(const QString& name) : Element(name, QString(), element::text) {}

    ValueSource* itemSelector() override { return itemSelectorField; }

    // Only /select is handled here; the other attributes go to Element. A negative result of
    // parseSelect counts as a failure and becomes false.
    bool setAttribute(AttributeCommand& command) override
    {
        if (command.code == attr::select)
            return parseSelect(ownCounter, &itemSelectorField, command.value) >= 0;
        return Element::setAttribute(command);
    }

    // Created by the script in declareStimulus() and not deleted here. It stays null until then,
    // so a stimulus made without that helper has no counter to parse into.
    Counter* ownCounter = nullptr;
    // Starts out equal to ownCounter. parseSelect gets its address and may point it at another
    // selector, which is how StimulusSelectPath tells an own counter from a shared one.
    Selector* itemSelectorField = nullptr;
};

// Common ground for the tests: declare() makes counters with known random states, read() goes
// through the property registry as a script would, and text(), selections() and messages() turn
// results into strings that can be compared in one line.
class CounterTest : public MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        // The default interval is set through a free function and not through the script, so a
        // value left by one test would reach the next. It is put to -1 before and after each test.
        setDefaultResetInterval(-1);
    }
    void TearDown() override
    {
        // Restores the default before the base class tears down, in the reverse order of SetUp().
        // DefaultResetIntervalAppliesWithoutOwn depends on this, as it leaves the default at 1.
        setDefaultResetInterval(-1);
        MessageCaptureTest::TearDown();
    }

    // A <counter> declared with the body and built; its generator seeded as the seeds say.
    Counter* declare(const QString& name, const QString& body, const Seeds& seeds = StatesOneOne)
    {
        // This has to come before the counter is created, since a new counter takes its states
        // from the seed generator. Setting it again on each call gives every counter declared with
        // these seeds the same start, however many were declared before.
        if (!seeds.explicitStates)
            setSeedGeneratorStatesForTesting(7, 11);
        Counter* counter = script->createElement<Counter>(name, QString());
        // The explicit states go into the counter's own generator, so they can be set only once
        // the counter exists, and must be set before the first draw.
        if (seeds.explicitStates)
            counter->generator().setStatesForTesting(1, 1);
        // Parsing and building both run with the building flag on. It is cleared before returning,
        // so that the selections of the tests happen in a script that is no longer being built.
        script->setBuilding(true);
        // The closing tag ends the definition text, so the bodies in the tables hold attributes
        // alone. Parsing starts at position 0 of the joined string.
        counter->parseDefinition(body + QStringLiteral("</counter>"), 0);
        counter->build();
        script->setBuilding(false);
        return counter;
    }

    TestStimulus* declareStimulus(const QString& name)
    {
        auto* stimulus = script->createElement<TestStimulus>(name);
        // The counter is bound to the stimulus and named after it, so several stimuli can each
        // have a counter called items without a clash of names.
        stimulus->ownCounter =
            script->createElement<Counter>(static_cast<Element*>(stimulus), QStringLiteral("items"), int(Element::NamedAfterOwner));
        stimulus->itemSelectorField = stimulus->ownCounter;
        return stimulus;
    }

    ExpressionValue read(const QString& qualifiedName)
    {
        // The name is lowered before the lookup, so callers may write it in any case.
        Property* property = script->properties().find(qualifiedName.toLower());
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one. A missing property is reported here and the caller goes on
        // with an empty value.
        EXPECT_NE(property, nullptr) << qualifiedName.toStdString();
        return property ? property->value() : ExpressionValue();
    }

    static std::string text(const ExpressionValue& value) { return valueToString(value).toStdString(); }

    // n selections as text, joined by blanks.
    static std::string selections(Counter* counter, int n)
    {
        QStringList values;
        // Passing true selects on every call, even though the trial count does not move between
        // calls. With false a counter at the default rate would give the same value n times.
        for (int i = 0; i < n; ++i)
            values << valueToString(counter->select(true));
        return values.join(u' ').toStdString();
    }

    static std::string messages(const Element* element)
    {
        QStringList texts;
        // Each message becomes one line of the form "attribute: text". No messages give an empty
        // string, which is what the tests compare with; a message without an attribute starts with
        // the colon.
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << message.attribute() + QStringLiteral(": ") + message.text();
        return texts.join(u'\n').toStdString();
    }
};

// ---- Sequences by mode ----------------------------------------------------------------------

TEST_F(CounterTest, DrawingModesGiveTheirSequences)
{
    struct Case
    {
        const char* select;
        Seeds seeds;
        const char* expected;
    };
    // For noreplace with states (1, 1) the index is taken modulo the items left. 1 mod 4 = 1 gives
    // 2, leaving 1 3 4; 16929 mod 3 = 0 gives 1, leaving 3 4; 19871 mod 2 = 1 gives 4; then 3 is
    // left. The refilled pool starts with 21135 mod 4 = 3, which gives 4.
    const Case cases[] = {
        // Without replacement: a permutation of the pool, then the refilled pool.
        {"noreplace", StatesOneOne, "2 1 4 3 4 2 3 1"},
        {"noreplace", SeedsSevenEleven, "3 1 4 2 4 3 1 2"},
        {"random", StatesOneOne, "2 1 4 3 4 2 3 1"},
        {"noreplacecorrect", StatesOneOne, "2 1 4 3 4 2 3 1"},
        {"noreplaceerror", SeedsSevenEleven, "3 1 4 2 4 3 1 2"},
        {"noreplacenorepeat", StatesOneOne, "2 1 4 3 4 2 3 1"},
        {"noreplacenorepeat", SeedsSevenEleven, "3 1 4 2 4 3 1 2"},
        // With replacement: index round(u * 32767) mod 4.
        {"replace", StatesOneOne, "2 2 4 3 4 1 2 3"},
        {"replace", SeedsSevenEleven, "3 1 4 2 4 3 3 1"},
        // The second 2 is redrawn (16929 mod 4 = 1 is the current index), 19871 gives 4.
        {"replacenorepeat", StatesOneOne, "2 4 3 4 1 2 3 4"},
        {"replacenorepeat", SeedsSevenEleven, "3 1 4 2 4 3 1 3"},
        {"sequence", StatesOneOne, "1 2 3 4 1 2 3 4"},
        {"serial", SeedsSevenEleven, "1 2 3 4 1 2 3 4"},
        {"constant", StatesOneOne, "1 1 1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select) + " " + c.seeds.name);
        // Every row needs a name of its own because the counters of all rows live side by side in
        // the same script.
        Counter* counter = declare(QStringLiteral("c%1").arg(++n),
                                   QStringLiteral("/select = %1 /items = (1, 2, 3, 4)")
                                       .arg(QLatin1String(c.select)),
                                   c.seeds);
        // The number of selections follows from the expected text, so a row can be made longer or
        // shorter without another change. The constant row has three values and is selected three
        // times.
        const int count = int(QString::fromLatin1(c.expected).split(u' ').size());
        EXPECT_EQ(selections(counter, count), c.expected);
        // Checked after the selections, so that messages from selecting are caught as well as
        // those from parsing and building.
        EXPECT_EQ(messages(counter), "");
    }
}

TEST_F(CounterTest, NoRepeatModesNeverRepeatAcrossRefills)
{
    struct Case
    {
        const char* select;
        Seeds seeds;
        const char* expected;
    };
    // Over two items a draw without replacement finds the pool empty every other selection; the
    // refilled pool's first draw must not give the value just selected. replacenorepeat over
    // seeds (7, 11) first draws index 0: before the first selection nothing can repeat, so item 1
    // stands.
    const Case cases[] = {
        {"noreplacenorepeat", StatesOneOne, "2 1 2 1 2 1 2 1 2 1"},
        {"noreplacenorepeat", SeedsSevenEleven, "1 2 1 2 1 2 1 2 1 2"},
        {"replacenorepeat", StatesOneOne, "2 1 2 1 2 1 2 1 2 1"},
        {"replacenorepeat", SeedsSevenEleven, "1 2 1 2 1 2 1 2 1 2"},
    };
    int n = 0;
    // Ten selections over two items cross four refills without replacement, after the second,
    // fourth, sixth and eighth value. Strict alternation is the one outcome without a repeat, so
    // both modes must give the same text for the same first value.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select) + " " + c.seeds.name);
        Counter* counter = declare(QStringLiteral("c%1").arg(++n),
                                   QStringLiteral("/select = %1 /items = (1, 2)").arg(QLatin1String(c.select)),
                                   c.seeds);
        EXPECT_EQ(selections(counter, 10), c.expected);
    }
}

// Checks the property itself and not a fixed order: each run of three draws from three items must
// hold every item once, whatever the generator gives.
TEST_F(CounterTest, NoReplaceYieldsPermutationsOfThePool)
{
    for (const Seeds& seeds : {StatesOneOne, SeedsSevenEleven}) {
        SCOPED_TRACE(seeds.name);
        Counter* counter = declare(seeds.explicitStates ? QStringLiteral("a") : QStringLiteral("b"),
                                   QStringLiteral("/select = noreplace /items = (\"a\", \"b\", \"c\")"), seeds);
        // Four rounds of three draws keep in step with the pool, which is used up and refilled at
        // the end of each round. A refill that came early or late would put a duplicate into one
        // of the sorted rounds.
        for (int round = 0; round < 4; ++round) {
            QStringList drawn;
            for (int i = 0; i < 3; ++i)
                drawn << valueToString(counter->select(true));
            drawn.sort();
            EXPECT_EQ(drawn.join(u' ').toStdString(), "a b c");
        }
    }
    // Here the order is fixed too. 1 mod 3 = 1 gives b, 16929 mod 2 = 1 gives c from a and c, and
    // a is left. After the refill 2510 mod 3 = 2 gives c, 21135 mod 2 = 1 gives b, and a is left
    // again.
    EXPECT_EQ(selections(declare(QStringLiteral("c"), QStringLiteral("/select = noreplace /items = (\"a\", \"b\", \"c\")")), 6),
              "b c a c b a");
}

TEST_F(CounterTest, ExclusionsAreHonouredInEveryDrawingMode)
{
    // The excluding counter stands on 2 (and on 3 for the second); a draw of an excluded value is
    // redrawn, and without replacement the refused item goes back into the pool afterwards.
    Counter* two = declare(QStringLiteral("two"), QStringLiteral("/select = 2"));
    // Selecting puts the counter on its constant, so that its current value is the one the other
    // counters must avoid.
    two->select(true);
    Counter* three = declare(QStringLiteral("three"), QStringLiteral("/select = 3"));
    three->select(true);
    struct Case
    {
        const char* body;
        Seeds seeds;
        const char* expected;
    };
    // With replacement and states (1, 1) the first value costs three draws: 1 and 16929 both give
    // index 1, the excluded 2, and 19871 mod 4 = 3 gives 4. With /not = (two, three) the third
    // selection has 2 and 3 left; 2 is refused, then 3 is refused, the pool is empty and the last
    // draw, 3, is kept.
    const Case cases[] = {
        // The fourth selection finds only 2 in the pool: an exhausted pool keeps it.
        {"/select = noreplacenot (two) /items = (1, 2, 3, 4)", StatesOneOne, "1 4 3 2 1 3 4 2"},
        {"/select = noreplacenot (two) /items = (1, 2, 3, 4)", SeedsSevenEleven, "3 1 4 2 4 3 1 2"},
        {"/select = noreplace /items = (1, 2, 3, 4) /not = (two, three)", StatesOneOne, "1 4 3 2 1 4 3 2"},
        {"/select = noreplace /items = (1, 2, 3, 4) /not = (two, three)", SeedsSevenEleven, "1 4 2 3 1 4 3 2"},
        {"/select = replacenot (two) /items = (1, 2, 3, 4)", StatesOneOne, "4 3 4 1 3 4 3 3"},
        {"/select = replacenot (two) /items = (1, 2, 3, 4)", SeedsSevenEleven, "3 1 4 4 3 3 1 3"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + c.seeds.name);
        Counter* counter = declare(QStringLiteral("c%1").arg(++n), QString::fromLatin1(c.body), c.seeds);
        EXPECT_EQ(messages(counter), "");
        EXPECT_EQ(selections(counter, 8), c.expected);
    }
}

TEST_F(CounterTest, SelectionRatesAcrossTrialsAndBlocks)
{
    // Three blocks of two trials; each trial reads selectedvalue twice.
    struct Case
    {
        const char* rate;
        Seeds seeds;
        const char* expected;
    };
    // All rows consume the same sequence at a different pace. For states (1, 1) it starts 2 1 4 3
    // 4 2: a trial rate uses six values in six trials, a block rate three, the experiment rate
    // one, and always uses a new one for each of the twelve reads.
    const Case cases[] = {
        {"", StatesOneOne, "22 11 | 44 33 | 44 22"},
        {"trial", SeedsSevenEleven, "33 11 | 44 22 | 44 33"},
        {"always", StatesOneOne, "21 43 | 42 31 | 42 13"},
        {"always", SeedsSevenEleven, "31 42 | 43 12 | 34 12"},
        {"block", StatesOneOne, "22 22 | 11 11 | 44 44"},
        {"block", SeedsSevenEleven, "33 33 | 11 11 | 44 44"},
        {"experiment", StatesOneOne, "22 22 | 22 22 | 22 22"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.seeds.name);
        const QString name = QStringLiteral("c%1").arg(++n);
        QString body = QStringLiteral("/select = noreplace /items = (1, 2, 3, 4)");
        // An empty rate leaves the attribute out, so the first row tests the default, which moves
        // on once per trial.
        if (*c.rate)
            body += QStringLiteral(" /selectionrate = %1").arg(QLatin1String(c.rate));
        declare(name, body, c.seeds);
        // The counts are left at six trials and three blocks by the row before, so they go back to
        // zero to give each new counter the same course.
        script->setTrialCount(0);
        script->setBlockCount(0);
        QStringList blocks;
        for (int block = 1; block <= 3; ++block) {
            script->setBlockCount(block);
            QStringList trials;
            for (int trial = 0; trial < 2; ++trial) {
                // The trial count runs on across blocks, from 1 to 6, and does not restart in each
                // block.
                script->setTrialCount(script->trialCount() + 1);
                const QString key = QStringLiteral("counter.%1.selectedvalue").arg(name);
                // The first read has its own statement because C++ does not fix the order in which
                // the operands of + are evaluated. With the rate always, two reads in one
                // expression could come out swapped.
                const QString first = valueToString(read(key));
                trials << first + valueToString(read(key));
            }
            blocks << trials.join(u' ');
        }
        EXPECT_EQ(blocks.join(QStringLiteral(" | ")).toStdString(), c.expected);
    }
}

TEST_F(CounterTest, ResetIntervalRefillsThePoolEveryKBlocksCounted)
{
    // One selection per block, each block's first access counting it. With an interval of 2 the
    // pool refills at the first access of blocks 3 and 5.
    struct Case
    {
        const char* body;
        Seeds seeds;
        std::vector<int> blocks; // blocks in which the counter is read
        const char* expected;
    };
    // The seeds (7, 11) make the refill visible: the fourth read gives 1 with an interval of 2,
    // but 2 with an interval of 0 or none. For states (1, 1) the modulo happens to give the same
    // six values either way.
    const Case cases[] = {
        {"/resetinterval = 2", StatesOneOne, {1, 2, 3, 4, 5, 6}, "2 1 4 3 4 2"},
        {"/resetinterval = 2", SeedsSevenEleven, {1, 2, 3, 4, 5, 6}, "3 1 4 1 4 3"},
        {"/resetinterval = 0", SeedsSevenEleven, {1, 2, 3, 4, 5, 6}, "3 1 4 2 4 3"},
        {"", SeedsSevenEleven, {1, 2, 3, 4, 5, 6}, "3 1 4 2 4 3"},
        // Blocks without an access do not count: 1, 5, 9 count as three blocks.
        {"/resetinterval = 2", SeedsSevenEleven, {1, 5, 9, 10, 20, 21}, "3 1 4 1 4 3"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + c.seeds.name);
        const QString name = QStringLiteral("c%1").arg(++n);
        declare(name,
                QStringLiteral("/select = noreplace /selectionrate = block /items = (1, 2, 3, 4) ")
                    + QString::fromLatin1(c.body),
                c.seeds);
        QStringList values;
        for (const int block : c.blocks) {
            // The trial count stays untouched, as the selection rate of these counters is the
            // block. Gaps between the block numbers stand for blocks in which nobody reads the
            // counter.
            script->setBlockCount(block);
            values << valueToString(read(QStringLiteral("counter.%1.selectedvalue").arg(name)));
        }
        EXPECT_EQ(values.join(u' ').toStdString(), c.expected);
    }
}

TEST_F(CounterTest, DefaultResetIntervalAppliesWithoutOwn)
{
    setDefaultResetInterval(2);
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = noreplace /items = (1, 2)"));
    // A counter without /resetinterval reports the default, while one that has the attribute keeps
    // its own value, as the next counter shows.
    EXPECT_EQ(counter->resetInterval(), 2);
    Counter* own = declare(QStringLiteral("d"), QStringLiteral("/select = noreplace /items = (1, 2) /resetinterval = 5"));
    EXPECT_EQ(own->resetInterval(), 5);
    // Rate block with a default interval of 1 means: never refill by blocks.
    setDefaultResetInterval(1);
    Counter* block = declare(QStringLiteral("e"), QStringLiteral("/select = noreplace /items = (1, 2) /selectionrate = block"));
    // The counter itself holds 0 here, so the default of 1 is no longer consulted and
    // resetInterval() gives 0 as well.
    EXPECT_EQ(block->ownResetInterval(), 0);
    EXPECT_EQ(block->resetInterval(), 0);
}

TEST_F(CounterTest, LinkedModesFollowTheirSelector)
{
    Counter* lead = declare(QStringLiteral("lead"), QStringLiteral("/select = noreplace /items = (1, 2, 3, 4)"));
    Counter* linked = declare(QStringLiteral("follower"),
                              QStringLiteral("/select = linked(lead) /items = (\"a\", \"b\", \"c\", \"d\")"));
    Counter* next = declare(QStringLiteral("nextc"), QStringLiteral("/select = next(lead) /items = (\"w\", \"x\")"));
    Counter* current = declare(QStringLiteral("cur"),
                               QStringLiteral("/select = current(lead) /items = (\"p\", \"q\", \"r\", \"s\")"));
    EXPECT_EQ(messages(linked) + messages(next) + messages(current), "");
    EXPECT_EQ(linked->linkedSelector(), lead);
    // In a linked mode the item count is that of the lead. For next it is 4 although the counter
    // has two items of its own.
    EXPECT_EQ(linked->itemCount(), 4);
    EXPECT_EQ(next->itemCount(), 4);

    // Nothing selected yet by the lead: the current mode yields its start index 0.
    EXPECT_EQ(text(current->select(true)), "p");

    // The lead draws 2 1 4 3: linked takes the item at the lead's index.
    std::string got;
    // The order inside the loop matters. The select(false) of linked makes the lead move on for
    // this trial; next and current then find the lead already selected and use the same index. In
    // trial 1 the lead stands at index 1, which gives b, x and q.
    for (int trial = 1; trial <= 4; ++trial) {
        script->setTrialCount(trial);
        got += text(linked->select(false));
        got += text(next->select(false));
        got += text(current->select(false)) + " ";
    }
    // next has two items: past its own items it takes the lead's value.
    EXPECT_EQ(got, "bxq awp d4s c3r ");
    EXPECT_EQ(text(lead->currentValue()), "3");
    // The count of selected items is likewise that of the lead and not one kept by the follower.
    EXPECT_EQ(linked->selectedCount(), lead->selectedCount());
}

TEST_F(CounterTest, CurrentModeBeforeTheLinkedSequenceStarts)
{
    Counter* lead = declare(QStringLiteral("lead"), QStringLiteral("/select = sequence /items = (1, 2)"));
    Counter* current = declare(QStringLiteral("cur"), QStringLiteral("/select = current(lead) /items = (7, 8)"));
    // A sequence stands before its first item until something is selected, unlike the drawing mode
    // in the test above, which starts at index 0. The current mode does not move its lead, so
    // index -1 gives an empty value.
    EXPECT_EQ(lead->currentIndex(), -1);
    EXPECT_TRUE(current->select(true).isEmpty());
    lead->select(true);
    EXPECT_EQ(text(current->select(true)), "7");
}

TEST_F(CounterTest, ExpressionModeEvaluatesItsSetting)
{
    Counter* lead = declare(QStringLiteral("lead"), QStringLiteral("/select = sequence /items = (10, 20)"));
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = counter.lead.currentitem"));
    EXPECT_EQ(counter->selectionMode(), SelectionModeExpression);
    // The expression is evaluated anew at each selection: once the lead has moved from 10 to 20,
    // the counter follows. Reading currentitem does not move the lead, so the lead has to be
    // selected by hand.
    lead->select(true);
    EXPECT_EQ(text(counter->select(true)), "10");
    lead->select(true);
    EXPECT_EQ(text(counter->select(true)), "20");
    // An expression counter has no list to walk through, so its index stays at 0 however often it
    // selects.
    EXPECT_EQ(counter->currentIndex(), 0);
}

// ---- Edge cases ------------------------------------------------------------------------------

TEST_F(CounterTest, FreshCounterWithoutItems)
{
    declare(QStringLiteral("c"), QStringLiteral("/select = noreplace"));
    // A counter without items still yields a value, the integer 1, while its item count stays 0.
    // Reading selectedvalue gives the same 1.
    EXPECT_EQ(read(QStringLiteral("counter.c.currentitem")).type(), ExpressionValue::Type::Integer);
    EXPECT_EQ(text(read(QStringLiteral("counter.c.currentitem"))), "1");
    EXPECT_EQ(text(read(QStringLiteral("counter.c.itemcount"))), "0");
    EXPECT_EQ(text(read(QStringLiteral("counter.c.selectedvalue"))), "1");
}

TEST_F(CounterTest, SequenceWraps)
{
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = sequence /items = (\"a\", \"b\", \"c\")"));
    EXPECT_EQ(selections(counter, 4), "a b c a");
    counter->reset();
    // A reset puts a sequence back before its first item, so the next selection gives a and not b.
    EXPECT_EQ(counter->currentIndex(), -1);
    EXPECT_EQ(selections(counter, 1), "a");
}

TEST_F(CounterTest, NoSelectionWhileHeld)
{
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = noreplace /items = (1, 2, 3, 4)"));
    script->setTrialCount(1);
    EXPECT_EQ(text(read(QStringLiteral("counter.c.selectedvalue"))), "2");
    struct Hold
    {
        const char* name;
        std::function<void(bool)> set;
    };
    // Each entry switches one condition on and off. The four items matter: the first read and the
    // three holds make four selections, which is one full pool, so the selected count can rise to
    // 4 without a refill.
    const Hold holds[] = {
        {"recording", [&](bool on) { script->setRecordingInProgress(on); }},
        {"debug window", [&](bool on) { context.setDebugWindowShowing(on); }},
        {"pending steps", [&](bool on) { script->setPendingStepCount(on ? 2 : 0); }},
    };
    int trial = 1;
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        script->setTrialCount(++trial);
        hold.set(true);
        // The trial is new, so without the hold this read would select. It has to give the value
        // of the trial before and leave the selected count as it was.
        EXPECT_EQ(text(read(QStringLiteral("counter.c.selectedvalue"))), text(counter->currentValue()));
        EXPECT_EQ(counter->selectedCount(), trial - 1);
        hold.set(false);
        // Read again in the same trial after the hold has ended. The held read did not use up the
        // selection of the trial, so this one makes it and the count catches up with the trial
        // number.
        read(QStringLiteral("counter.c.selectedvalue"));
        EXPECT_EQ(counter->selectedCount(), trial);
    }
}

TEST_F(CounterTest, PendingStepsHoldEvenTheLinkedModes)
{
    Counter* lead = declare(QStringLiteral("lead"), QStringLiteral("/select = sequence /items = (1, 2)"));
    Counter* linked = declare(QStringLiteral("l"), QStringLiteral("/select = linked(lead) /items = (5, 6)"));
    script->setTrialCount(1);
    EXPECT_EQ(text(linked->select(false)), "5");
    // The linked modes select while the recorder writes; their lead does not.
    script->setTrialCount(2);
    script->setRecordingInProgress(true);
    // The linked counter selects again, but its lead is held at index 0, so the value is 5 once
    // more.
    EXPECT_EQ(text(linked->select(false)), "5");
    EXPECT_EQ(lead->currentIndex(), 0);
    script->setRecordingInProgress(false);
    // Pending steps hold every mode.
    script->setPendingStepCount(1);
    EXPECT_EQ(text(linked->select(false)), "5");
    EXPECT_EQ(lead->currentIndex(), 0);
    script->setPendingStepCount(0);
    // Still trial 2: neither the recording nor the pending steps used up the lead's selection for
    // it. The lead now moves to index 1 and the linked counter gives 6.
    EXPECT_EQ(text(linked->select(false)), "6");
}

TEST_F(CounterTest, SelectionModeWriteKeepsTheDrawingFlags)
{
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = noreplace /items = (1, 2, 3, 4)"));
    Property* mode = script->properties().find(QStringLiteral("counter.c.selectionmode"));
    ASSERT_NE(mode, nullptr);
    // Writing the property changes the mode code but leaves the replacement flag alone. Compare
    // SetSelectionModeFlags, where setSelectionMode(12) on a counter in a script being built turns
    // replacement on.
    mode->setValue(ExpressionValue(qint32(12)));
    EXPECT_EQ(text(mode->value()), "12");
    EXPECT_FALSE(counter->replace());
    // Still without replacement: a permutation, as noreplace draws it.
    EXPECT_EQ(selections(counter, 4), "2 1 4 3");
}

TEST_F(CounterTest, SetSelectionModeFlags)
{
    struct Case
    {
        int code;
        bool replace;
        bool allowRepeats;
        bool error;
    };
    // Codes 8 and 13 are the two in the table that forbid repeats. The codes that report an error,
    // 10, 11, 16 and 40, end up drawing without replacement and with repeats allowed.
    const Case cases[] = {
        {0, true, true, false},   {1, true, true, false},   {2, true, true, false},
        {3, true, true, false},   {4, true, true, false},   {5, false, true, false},
        {6, false, true, false},  {7, false, true, false},  {8, false, false, false},
        {9, false, true, false},  {10, false, true, true},  {11, false, true, true},
        {12, true, true, false},  {13, true, false, false}, {14, true, true, false},
        {15, true, true, false},  {16, false, true, true},  {40, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto* counter = script->createElement<Counter>(QStringLiteral("m%1").arg(c.code), QString());
        // The mode is set while the script counts as being built, which is the situation in which
        // a definition sets it.
        script->setBuilding(true);
        counter->setSelectionMode(c.code);
        script->setBuilding(false);
        // The code is stored as given even when it is reported as invalid, so selectionMode() can
        // return a value such as 40.
        EXPECT_EQ(counter->selectionMode(), c.code);
        EXPECT_EQ(counter->replace(), c.replace);
        EXPECT_EQ(counter->allowRepeats(), c.allowRepeats);
        // The message has no attribute, which leaves the colon at the start of the expected text.
        EXPECT_EQ(messages(counter), c.error ? ": Invalid selection mode." : "");
        // Code 15 is the sequence mode, which has to stand before its first item until the first
        // selection.
        if (c.code == 15)
            EXPECT_EQ(counter->currentIndex(), -1);
    }
}

TEST_F(CounterTest, InvalidModeLeavesTheValue)
{
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = noreplace /items = (1, 2)"));
    counter->select(true);
    const std::string before = text(counter->currentValue());
    // The mode is changed after building and after a first draw. The next select(true) then
    // returns the value already there and draws no new one.
    counter->setSelectionMode(SelectionModeRandom);
    EXPECT_EQ(text(counter->select(true)), before);
}

TEST_F(CounterTest, CorrectAndErrorModesPutTheItemBack)
{
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = noreplacecorrect /items = (1, 2, 3)"));
    counter->select(true);
    EXPECT_EQ(counter->unselectedCount(), 2);
    // Puts the item just drawn back into the pool, so the unselected count goes from 2 to 3 again.
    // The index is zero-based and is that of the item in the full list.
    counter->unselect(counter->currentIndex());
    EXPECT_EQ(counter->unselectedCount(), 3);
    counter->unselect(7); // outside the counts: ignored
    EXPECT_EQ(counter->unselectedCount(), 3);
}

// ---- Mended faults ---------------------------------------------------------------------------

TEST_F(CounterTest, SetItemInALinkedModeStaysWithinOwnItems)
{
    Counter* lead = declare(QStringLiteral("lead"), QStringLiteral("/select = noreplace /items = (1, 2, 3, 4, 5)"));
    Counter* linked = declare(QStringLiteral("l"), QStringLiteral("/select = linked(lead) /items = (7, 8)"));
    // The count comes from the lead, so it is larger than the two items the counter holds. Code
    // that uses itemCount() as the bound of the counter's own list would run past its end.
    EXPECT_EQ(linked->itemCount(), 5);
    // Index 3 lies within the lead's five items but outside the counter's own two, so the write is
    // ignored: the list does not grow and no item.4 property appears. Index 1 is an own item and
    // is replaced.
    linked->setItem(3, ExpressionValue(qint32(9)));
    linked->setItem(1, ExpressionValue(qint32(6)));
    EXPECT_EQ(linked->items().size(), 2);
    EXPECT_EQ(text(linked->valueAt(1)), "6");
    Property* item4 = script->properties().find(QStringLiteral("counter.l.item.4"));
    EXPECT_EQ(item4, nullptr);
    EXPECT_EQ(lead->itemCount(), 5);
}

TEST_F(CounterTest, ImpossibleRedrawsEnd)
{
    Counter* two = declare(QStringLiteral("two"), QStringLiteral("/select = 2"));
    two->select(true);
    struct Case
    {
        const char* body;
        const char* expected;
    };
    // In each row no draw can satisfy the rule, so the loop must give up by itself. An accepted
    // value that breaks the rule is the intended end and leaves no message.
    const Case cases[] = {
        // A single item that may not repeat: accepted after one draw.
        {"/select = replacenorepeat /items = (7)", "7 7 7"},
        {"/select = noreplacenorepeat /items = (7)", "7 7 7"},
        {"/select = replace /allowrepeats = false /items = (5, 5)", "5 5 5"},
        // Every item excluded: the n-th draw is accepted (n = 2 here).
        {"/select = replacenot (two) /items = (2, 2)", "2 2 2"},
        {"/select = noreplacenot (two) /items = (2, 2)", "2 2 2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Counter* counter = declare(QStringLiteral("c%1").arg(++n), QString::fromLatin1(c.body));
        EXPECT_EQ(selections(counter, 3), c.expected);
        EXPECT_EQ(messages(counter), "");
    }

    // Every one of three items excluded by three counters: draws end after three, replacement;
    // without replacement the pool runs dry and the refused items go back.
    Counter* a = declare(QStringLiteral("xa"), QStringLiteral("/select = 1"));
    Counter* b = declare(QStringLiteral("xb"), QStringLiteral("/select = 2"));
    Counter* c = declare(QStringLiteral("xc"), QStringLiteral("/select = 3"));
    for (Counter* x : {a, b, c})
        x->select(true);
    Counter* replace = declare(QStringLiteral("r"), QStringLiteral("/select = replace /items = (1, 2, 3, 4)"));
    replace->addNotCounter(a);
    replace->addNotCounter(b);
    replace->addNotCounter(c);
    // The index is zero-based, so this drops item 4. The three items left are then the very values
    // the three counters exclude.
    replace->removeItem(3);
    // u draws 1, 16929, 19871 give indices 1, 0, 2 (mod 3): the third draw, 3, is accepted.
    EXPECT_EQ(selections(replace, 1), "3");
    // A second generator with the same states, advanced by three draws, shows that the counter
    // took exactly three: one more or one fewer would leave its state at another point of the
    // sequence.
    RandomGenerator threeDraws(1, 1);
    for (int i = 0; i < 3; ++i)
        threeDraws.uniform();
    EXPECT_EQ(replace->generator().state1(), threeDraws.state1());
    Counter* pool = declare(QStringLiteral("p"), QStringLiteral("/select = noreplace /items = (1, 2, 3)"));
    for (Counter* x : {a, b, c})
        pool->addNotCounter(x);
    // Draws 2 (refused), then from {1, 3}: 16929 mod 2 = 1 gives 3 (refused), then 1: kept.
    EXPECT_EQ(selections(pool, 1), "1");
    EXPECT_EQ(pool->selectedCount(), 1);
    // The kept item counts as selected, and the two refused ones are back in the pool.
    EXPECT_EQ(pool->unselectedCount(), 2);
}

TEST_F(CounterTest, RemovingAMiddleItemDropsTheLastIndexedProperty)
{
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = sequence /items = (\"a\", \"b\", \"c\")"));
    counter->removeItem(1);
    // The values move up while the numbered names stay dense: c takes over item.2, and the last
    // number disappears. Each item is registered twice, as item.N and as plain N, and both forms
    // have to follow.
    EXPECT_EQ(text(read(QStringLiteral("counter.c.item.1"))), "a");
    EXPECT_EQ(text(read(QStringLiteral("counter.c.item.2"))), "c");
    EXPECT_EQ(text(read(QStringLiteral("counter.c.2"))), "c");
    EXPECT_EQ(script->properties().find(QStringLiteral("counter.c.item.3")), nullptr);
    EXPECT_EQ(script->properties().find(QStringLiteral("counter.c.3")), nullptr);
    EXPECT_EQ(text(read(QStringLiteral("counter.c.itemcount"))), "2");
    EXPECT_EQ(selections(counter, 3), "a c a");
}

TEST_F(CounterTest, LinkToAList)
{
    // A selector that is not a counter: the link is a Selector, never cast to a counter.
    class FakeList : public Selector
    {
    public:
        // The name given here is the one the definition below uses in linked(fake).
        FakeList() : Selector(QStringLiteral("fake"), QString(), element::list) {}
        int resetInterval() const override { return -1; }
        void setConstant(const ExpressionValue&) override {}
        void reset() override {}
        int itemCount() override { return 3; }
        // The text carries its own quotes, as a string constant in an expression does;
        // valueToString gives it back as plain z.
        ExpressionValue currentValue() const override { return ExpressionValue(QStringLiteral("\"z\"")); }
        int currentIndex() const override { return index; }
        // Offers no item by index, so the counter cannot get a value this way and has to take the
        // current value of the list.
        bool itemAt(int, ExpressionValue&) override { return false; }
        void setItem(int, const ExpressionValue&) override {}
        void removeItem(int) override {}
        void appendItemValue(const ExpressionValue&) override {}
        void insertItemValue(int, const ExpressionValue&) override {}
        void removeItemAt(int) override {}
        void insertItem(int, const ExpressionValue&) override {}
        void appendItem(const ExpressionValue&) override {}
        ExpressionValue select(bool) override
        {
            // The index starts at -1 and rises before the value is returned, so the first
            // selection stands at 0. It does not wrap, which lets the third selection reach index
            // 2, past the two items of the counter.
            ++index;
            return currentValue();
        }
        void setSelectionMode(int) override {}
        int selectionMode() const override { return 0; }
        void unselect(int) override {}
        void setSelectionRate(int) override {}
        int selectionRate() const override { return -1; }
        int selectedCount() override { return 1; }
        int unselectedCount() override { return 2; }
        void clearItems() override {}
        void setItemRange(qint64, qint64) override {}
        Selector* linkedSelector() const override { return nullptr; }
        void setExpression(const QString&) override {}
        int index = -1;
    };
    auto* list = script->createElement<FakeList>();
    Counter* counter = declare(QStringLiteral("c"), QStringLiteral("/select = linked(fake) /items = (10, 11)"));
    EXPECT_EQ(messages(counter), "");
    EXPECT_EQ(counter->linkedSelector(), list);
    EXPECT_EQ(text(counter->select(true)), "10");
    EXPECT_EQ(text(counter->select(true)), "11");
    EXPECT_EQ(text(counter->select(true)), "z"); // index 2: past the counter's own items
    EXPECT_EQ(counter->itemCount(), 3);
    // This is the 1 that the list returns for its selected count, although three selections were
    // made through the counter.
    EXPECT_EQ(counter->selectedCount(), 1);
}

// Up to 32767 items the index is round(u * 32767) mod n. That rule has no result above 32767, so
// for larger lists the index is floor(u * n), which reaches every item.
TEST_F(CounterTest, IndexRuleBeyond32767Items)
{
    struct Case
    {
        double u;
        int n;
        int expected;
    };
    // The last row is the smallest list under the second rule: 0.9 * 32768 = 29491.2 gives 29491,
    // where the first rule would round 29490.3 to 29490.
    const Case cases[] = {
        {0.0, 4, 0},
        {0.00004, 4, 1},                // round(1.31)
        {0.0001, 4, 3},                 // round(3.28)
        {1.0 - 1e-12, 4, 32767 % 4},    // 32767 mod 4 = 3
        {32766.9 / 32767.0, 32767, 0},  // rounds to 32767, which wraps to 0
        {0.999999, 40000, 39999},       // floor(u * n)
        {0.5, 40000, 20000},
        {0.9, 32768, 29491},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Counter::indexForUniform(c.u, c.n), c.expected);
    }
}

// ---- Items and properties --------------------------------------------------------------------

TEST_F(CounterTest, PropertiesThroughTheRegistry)
{
    Counter* counter = declare(QStringLiteral("c"),
                               QStringLiteral("/select = sequence /items = (\"a\", \"b\", \"c\") /selectionrate = always"));
    struct Case
    {
        const char* property;
        const char* expected;
    };
    counter->select(true);
    counter->select(true);
    // None of these reads may move the counter, since with the rate always a selecting read would
    // shift the rows after it. Item numbers in properties count from 1, so index 1 reads as 2,
    // whereas valueAt() counts from 0.
    const Case cases[] = {
        {"currentitem", "b"},  {"currentitemnumber", "2"}, {"selectedindex", "2"},
        {"itemcount", "3"},    {"selectedcount", "2"},     {"unselectedcount", "1"},
        {"selectionmode", "15"}, {"selectionrate", "0"},   {"item", "b"},
        {"item.1", "a"},       {"item.3", "c"},            {"3", "c"},
        {"name", "c"},         {"typename", "counter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(text(read(QStringLiteral("counter.c.") + QLatin1String(c.property))), c.expected);
    }
    // This read does select, going from b to c. It therefore stands after the table, whose rows
    // expect b.
    EXPECT_EQ(text(read(QStringLiteral("counter.c.selectedvalue"))), "c");

    // Writes.
    Property* item2 = script->properties().find(QStringLiteral("counter.c.item.2"));
    ASSERT_NE(item2, nullptr);
    EXPECT_TRUE(counter->setProperty(*item2, ExpressionValue(qint32(42))));
    EXPECT_EQ(text(counter->valueAt(1)), "42");
    Property* item = script->properties().find(QStringLiteral("counter.c.item"));
    ASSERT_NE(item, nullptr);
    // Reading item gives the current item, but writing to it appends a new one: the count rises to
    // 4 and item.4 comes into being.
    EXPECT_TRUE(counter->setProperty(*item, ExpressionValue(qint32(5))));
    EXPECT_EQ(counter->itemCount(), 4);
    EXPECT_EQ(text(read(QStringLiteral("counter.c.item.4"))), "5");
    Property* rate = script->properties().find(QStringLiteral("counter.c.selectionrate"));
    rate->setValue(ExpressionValue(qint32(1)));
    EXPECT_EQ(counter->selectionRate(), 1);
    // Out of range: empty on read.
    EXPECT_TRUE(counter->valueAt(9).isEmpty());
}

TEST_F(CounterTest, ItemOperations)
{
    auto* counter = script->createElement<Counter>(QStringLiteral("c"), QString());
    counter->appendItem(ExpressionValue(qint32(1)));
    counter->insertItem(0, ExpressionValue(qint32(0)));
    // An index equal to the item count is allowed and appends, giving 0 1 2. Index 9 lies beyond
    // the end and changes nothing.
    counter->insertItem(2, ExpressionValue(qint32(2)));
    counter->insertItem(9, ExpressionValue(qint32(9))); // ignored
    EXPECT_EQ(counter->itemCount(), 3);
    EXPECT_EQ(text(read(QStringLiteral("counter.c.item.3"))), "2");
    // Replaces the three items by the range 5 6 7 with both ends included. The new values are of
    // type Double although the bounds are integers, yet they print without a decimal point.
    counter->setItemRange(5, 7);
    EXPECT_EQ(counter->itemCount(), 3);
    EXPECT_EQ(counter->valueAt(0).type(), ExpressionValue::Type::Double);
    EXPECT_EQ(text(counter->valueAt(2)), "7");
    // Switches the mode and leaves the constant as the single item, which the range call after it
    // must not touch.
    counter->setConstant(ExpressionValue(qint32(4)));
    EXPECT_EQ(counter->selectionMode(), SelectionModeConstant);
    counter->setItemRange(1, 9); // no effect in constant mode
    EXPECT_EQ(counter->itemCount(), 1);
    EXPECT_EQ(text(counter->select(true)), "4");
    counter->clearItems();
    EXPECT_EQ(script->properties().find(QStringLiteral("counter.c.item.1")), nullptr);
    // With its items cleared the counter falls back to 1, the same value a counter declared
    // without items gives.
    EXPECT_EQ(text(counter->select(true)), "1");
}

TEST_F(CounterTest, CounterNamesInExpressions)
{
    declare(QStringLiteral("c"), QStringLiteral("/select = sequence /items = (3, 4)"));
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // All four expressions run in the same trial. The first one makes the selection, and the ones
    // after it see the same 3, so the sequence does not move on from row to row.
    const Case cases[] = {
        {"c", "3"},
        {"c + 10", "13"},
        {"counter.c.selectedvalue", "3"},
        {"counter.c.item.2 * 2", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        ExpressionSetting setting(nullptr, QString::fromLatin1(c.expression));
        ExpressionValue value;
        EXPECT_TRUE(setting.evaluate(value));
        // The result is resolved before it is compared, because the bare name of a counter may
        // still stand for the counter and not yet for its value.
        EXPECT_EQ(text(value.resolved()), c.expected);
    }
    // The bare name stands for the selection: in the next trial it has moved on.
    script->setTrialCount(1);
    ExpressionSetting reference(nullptr, QStringLiteral("c"));
    ExpressionValue value;
    reference.evaluate(value);
    EXPECT_EQ(text(value.resolved()), "4");
}

// ---- Validation ------------------------------------------------------------------------------

TEST_F(CounterTest, Validation)
{
    struct Case
    {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"/select = sequence /items = (1, 2) /allowrepeats = false",
         "allowrepeats: /allowrepeats = false has no meaning with the selection mode 'sequence'."},
        {"/select = 3 /allowrepeats = false",
         "allowrepeats: /allowrepeats = false has no meaning with the selection mode 'constant'."},
        {"/select = replace /items = (1, 2) /allowrepeats = false", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Counter* counter = declare(QStringLiteral("v%1").arg(++n), QString::fromLatin1(c.body));
        EXPECT_EQ(messages(counter), c.expected);
    }

    // A chain of links that comes back: a -> b -> a.
    auto* a = script->createElement<Counter>(QStringLiteral("a"), QString());
    auto* b = script->createElement<Counter>(QStringLiteral("b"), QString());
    script->setBuilding(true);
    a->parseDefinition(QStringLiteral("/select = linked(b)</counter>"), 0);
    b->parseDefinition(QStringLiteral("/select = next(a)</counter>"), 0);
    a->build();
    b->build();
    script->setBuilding(false);
    // a was validated before b's link existed; b, the counter that closes the cycle, reports it.
    EXPECT_EQ(messages(a), "");
    EXPECT_EQ(messages(b), "select: Can not link to an element that links back to this element.");
    script->setBuilding(true);
    // Validating a again, now that b points back to it, finds the cycle from this side as well.
    a->validate();
    script->setBuilding(false);
    EXPECT_EQ(messages(a), "select: Can not link to an element that links back to this element.");
    // Following the cycle at run time ends.
    EXPECT_EQ(a->itemCount(), 0);
    // There is no value to check; the call merely has to return and not follow the links for ever.
    a->select(true);

    // A chain into a cycle that does not include this counter ends without a report.
    auto* d = script->createElement<Counter>(QStringLiteral("d"), QString());
    script->setBuilding(true);
    // The chain from d runs to a, b and back to a without meeting d again. It must be cut off by
    // other means than a comparison with d, and the report is left to the counters within the
    // cycle.
    d->parseDefinition(QStringLiteral("/select = current(a)</counter>"), 0);
    d->build();
    script->setBuilding(false);
    EXPECT_EQ(messages(d), "");
}

TEST_F(CounterTest, OwnerBoundCounters)
{
    auto* owner = script->createElement<Element>(QStringLiteral("t"), QString(), element::text);
    auto* counter = script->createElement<Counter>(owner, QStringLiteral("items"), int(Element::NamedAfterOwner));
    // The name is put together from the type of the owner, the name of the owner and the name of
    // the counter.
    EXPECT_EQ(counter->name(), "text_t_items");
    EXPECT_EQ(counter->selectionMode(), SelectionModeNoReplace);
    EXPECT_EQ(counter->selector(), counter);
    // A counter may have neither owner nor name. It is usable without parsing or building once it
    // has a mode and an item.
    auto* inlineCounter = script->createElement<Counter>(static_cast<Element*>(nullptr), QString(), int(Element::Unnamed));
    inlineCounter->setSelectionMode(SelectionModeSequence);
    inlineCounter->appendItem(ExpressionValue(qint32(4)));
    EXPECT_EQ(text(inlineCounter->select(true)), "4");
}

TEST_F(CounterTest, StimulusSelectPath)
{
    Counter* shared = declare(QStringLiteral("shared"), QStringLiteral("/select = sequence /items = (1, 2)"));
    TestStimulus* other = declareStimulus(QStringLiteral("other"));
    struct Case
    {
        const char* value;
        const char* expected; // what the item selector is, then the own counter's mode
    };
    // A constant or an expression goes into the own counter, which changes to code 0 or 2. When
    // the value names another counter or stimulus, the own counter is left at its default, code 5.
    // A stimulus name stands for the item selector of that stimulus, here the own counter of
    // other.
    const Case cases[] = {
        {"3", "own 0"},
        {"values.index", "own 2"},
        {"shared", "shared 5"},
        {"other", "other 5"},
        {"noreplace (1, 2)", "own 5"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TestStimulus* stimulus = declareStimulus(QStringLiteral("s%1").arg(++n));
        AttributeCommand command;
        command.code = attr::select;
        command.name = QStringLiteral("select");
        command.value = QString::fromLatin1(c.value);
        script->setBuilding(true);
        stimulus->setAttribute(command);
        script->setBuilding(false);
        // Any pointer that is none of the three expected ones becomes a question mark, so the
        // comparison fails with readable text and not with bare addresses.
        const std::string which = stimulus->itemSelectorField == stimulus->ownCounter ? "own"
                                  : stimulus->itemSelectorField == shared            ? "shared"
                                  : stimulus->itemSelectorField == other->ownCounter ? "other"
                                                                                     : "?";
        EXPECT_EQ(which + " " + std::to_string(stimulus->ownCounter->selectionMode()), c.expected);
        EXPECT_EQ(messages(stimulus), "");
    }
}

} // namespace
} // namespace arvella
