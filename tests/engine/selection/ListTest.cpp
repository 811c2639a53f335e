/*
 * Tests List from its definition text through selection, properties, item changes and script
 * functions. Most tests build a list from a body string, fix the state of its random generator
 * where exact draws matter, select, and compare the results as plain text. Problems found while
 * building stay with the list, while later ones go to the global g_sent, so the helpers read the
 * two separately. Item changes are checked in three places that must agree: the items, the pool
 * entries made from them, and the registered properties. Table tests replace the script after a
 * row, so that the same list name can be declared again.
 */
#include "engine/selection/List.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/model/PropertyRegistry.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// A value as the text a script shows: one pair of quotes stripped from a string.
QString text(const ExpressionValue& value)
{
    // String values carry their quotes, as script literals do. Stripping them lets a test compare
    // with a instead of "a".
    return stripQuotes(value.toString());
}

// A script whose lists are declared with a body and built as the script's build does; after the
// build the script runs, so that problems are sent at once (g_sent) rather than collected.
class ListTest : public arvella::testing::MessageCaptureTest
{
protected:
    List* build(const QString& body, const QString& name = QStringLiteral("l"))
    {
        // The flag must be set before parsing and cleared after the build. It decides whether
        // problems are collected in the list or sent to g_sent.
        script->setBuilding(true);
        List* list = script->createElement<List>(name, QString());
        // The bodies in the tests leave out the closing tag, which is added here to complete the
        // definition.
        list->parseDefinition(body + QStringLiteral("</list>"), 0);
        list->build();
        script->setBuilding(false);
        return list;
    }

    // A list built from body whose generator starts from the given states.
    List* seeded(const QString& body, qint64 state1, qint64 state2)
    {
        List* list = build(body);
        // Set after the build, so the sequence starts from the given states whatever seeds the
        // list was created with.
        list->generator().setStatesForTesting(state1, state2);
        return list;
    }

    // n selections, each made anew, as texts joined by blanks.
    static std::string draws(List* list, int n)
    {
        QStringList texts;
        for (int k = 0; k < n; ++k)
            texts << text(list->select(true));
        return texts.join(u' ').toStdString();
    }

    // The property under its qualified name, read now; empty when it is not registered.
    ExpressionValue read(const QString& qualifiedName)
    {
        // The name is lowered before the lookup, so tests may write it in mixed case.
        Property* property = script->properties().find(qualifiedName.toLower());
        // An empty result is ambiguous: the property may be absent, or present with an empty
        // value, as currentvalue is before a first selection. Use registered() to tell them apart.
        return property ? property->value() : ExpressionValue();
    }
    bool registered(const QString& qualifiedName) const
    {
        return script->properties().find(qualifiedName.toLower()) != nullptr;
    }

    // An expression of the script, evaluated now.
    static ExpressionValue run(const QString& text)
    {
        ExpressionSetting setting(nullptr, text);
        ExpressionValue out;
        // The outcome of evaluate is dropped. A test that expects a failure has to look at sent()
        // or at the unchanged list.
        setting.evaluate(out);
        return out;
    }

    // The list's pool, entry by entry, as texts joined by blanks.
    static std::string pool(List* list)
    {
        QStringList texts;
        // Empty entries give empty texts, so a pool of two empty entries reads as a single blank.
        for (int p = 0; p < list->poolSize(); ++p)
            texts << text(list->poolValue(p));
        return texts.join(u' ').toStdString();
    }

    // The messages the list collected while it was built, "attribute: text".
    static QStringList collected(const List* list)
    {
        // Reading does not clear these messages, unlike sent(), so they can be compared more than
        // once.
        QStringList texts;
        for (const RuntimeMessage& message : list->collectedMessages())
            texts << message.attribute() + QStringLiteral(": ") + message.text();
        return texts;
    }
    // The messages sent since the last call, "kind attribute: text"; clears them.
    static QStringList sent()
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent)
            texts << message.kindName() + u' ' + message.attribute() + QStringLiteral(": ") + message.text();
        // g_sent is global, so it is emptied after reading. Tests also call sent() just to drop
        // earlier messages before the step they want to observe.
        g_sent.clear();
        return texts;
    }
};

// ---- Selection sequences ------------------------------------------------------------------------

// Each sequence follows the draw rules by hand with the generator's random numbers. States (1, 1)
// give the numbers 1, 16929, 19871, 2510, 21135, 26860, 5349, 18810, 17335, 13501, 3902, ...;
// states (12345, 6789) give 11752, 29785, 16316, 992, 16485, 22662, 704, 2004, 15690, 23411,
// 21058, .... A draw among m candidates takes the number modulo m; without replacement the
// candidates are the unflagged entries in pool order.
TEST_F(ListTest, SequencesFollowTheDrawRulesForTwoGeneratorStates)
{
    const struct
    {
        const char* body;
        qint64 state1;
        qint64 state2;
        // The expected selections, joined by blanks. Their number also sets how many draws the row
        // makes.
        const char* expected;
    } cases[] = {
        // Without replacement: 1 % 3 = b, 16929 % 2 = c, a; refill, 2510 % 3 = c, 21135 % 2 = b, a;
        // refill, 5349 % 3 = a, 18810 % 2 = b, c.
        {R"( /items = ("a", "b", "c"))", 1, 1, "b c a c b a a b c"},
        {R"( /items = ("a", "b", "c"))", 12345, 6789, "b c a c b a c a b"},
        // With replacement: each number modulo 3.
        {R"( /items = ("a", "b", "c") /replace = true)", 1, 1, "b a c c a b a a b"},
        {R"( /items = ("a", "b", "c") /replace = true)", 12345, 6789, "b b c c a a c a a"},
        // Sequence: the pool in order, whatever the generator.
        {R"( /items = ("a", "b", "c") /selectionmode = sequence)", 1, 1, "a b c a b c a"},
        {R"( /items = ("a", "b", "c") /selectionmode = sequence)", 12345, 6789, "a b c a b c a"},
        // Expression: the position the index expression gives.
        {R"( /items = ("a", "b", "c") /selectionmode = 2)", 1, 1, "b b b"},
        // A run of at most one: the values alternate, also across every refill of the pool.
        {" /items = (1, 2) /maxrunsize = 1", 1, 1, "2 1 2 1 2 1 2 1 2 1"},
        {" /items = (1, 2) /maxrunsize = 1", 12345, 6789, "1 2 1 2 1 2 1 2 1 2"},
        // When only the repeated value is left the run limit is relaxed for that draw.
        {" /items = (1, 1, 2) /maxrunsize = 1", 1, 1, "1 2 1 2 1 1 2 1 1 2"},
        {" /items = (1, 1, 2) /maxrunsize = 1", 12345, 6789, "1 2 1 2 1 1 2 1 1 2"},
        // 2 is excluded: once only 2 is unflagged, the run limit and then replacement are
        // relaxed, and the draw with replacement among 1, 2, 3 refuses 2 again. The pool never
        // refills (2 is never flagged), so every later draw is one with replacement.
        {" /items = (1, 2, 3) /not = (2)", 1, 1, "3 1 1 1 1 1 1 3 1"},
        {" /items = (1, 2, 3) /not = (2)", 12345, 6789, "3 1 1 1 3 1 3 3 3"},
    };
    for (const auto& c : cases) {
        // In the first /not row, 1 % 3 = 1 points at the excluded 2, which is refused. The next
        // number chooses between the two candidates left, 1 and 3: 16929 % 2 = 1 gives 3, the
        // first expected value.
        List* list = seeded(QString::fromUtf8(c.body), c.state1, c.state2);
        EXPECT_TRUE(list->collectedMessages().isEmpty()) << c.body;
        // One more than the number of blanks: "b b b" has two blanks and asks for three draws.
        const int n = int(QString::fromLatin1(c.expected).count(u' ')) + 1;
        // In the run limit row with (12345, 6789) the fifth number, 16485 % 2 = 1, points at 2
        // right after a 2. The limit has to refuse it, so 1 is expected.
        EXPECT_EQ(draws(list, n), c.expected) << c.body << " states " << c.state1 << "," << c.state2;
        // The old script is destroyed before the new one is created. A plain assignment would
        // create the new one while the old one still lives on the same context.
        script.reset();
        script = Script::create(&context);
    }
}

TEST_F(ListTest, RandomDrawsCoverThePoolBeforeRefilling)
{
    List* list = build(R"( /items = ("a", "b", "c", "d"))");
    for (int cycle = 0; cycle < 5; ++cycle) {
        QStringList seen;
        for (int k = 0; k < 4; ++k)
            seen << text(list->select(true));
        // The order within a cycle is random. Only the set of four values is fixed, so the texts
        // are sorted before comparing.
        seen.sort();
        EXPECT_EQ(seen.join(u' ').toStdString(), "a b c d") << "cycle " << cycle;
        // The pool stays empty after its last entry is drawn. The refill waits for the next draw,
        // which opens the next cycle.
        EXPECT_EQ(list->unselectedCount(), 0);
    }
    // Twenty draws were made, but the refill at the seventeenth cleared the earlier ones, leaving
    // the four of the last cycle.
    EXPECT_EQ(list->history().size(), 4) << "without a run limit a refill clears the history";
}

// The refill of an exhausted pool used to clear the history, so a run could continue across it:
// states (12345, 6789) then drew 1 2 1 2 2 1.
TEST_F(ListTest, RunLimitHoldsAcrossTheAutomaticRefillButNotAcrossAnExplicitReset)
{
    List* list = seeded(" /items = (1, 2) /maxrunsize = 1", 12345, 6789);
    EXPECT_EQ(draws(list, 4), "1 2 1 2");
    EXPECT_EQ(list->history().size(), 3) << "the refill kept the last value only: 2, then 1 2";
    for (int seed = 1; seed <= 30; ++seed) {
        // Only the generator is changed here. Pool flags and history carry over from the previous
        // seed, and thirteen draws from a pool of two mean that successive seeds begin at
        // different points of the pool.
        list->generator().setStatesForTesting(seed, 7 * seed);
        QString previous = text(list->select(true));
        for (int k = 0; k < 12; ++k) {
            const QString next = text(list->select(true));
            // Stops at the first repeat, because later draws would only report consequences of the
            // same break.
            ASSERT_NE(next, previous) << "seed " << seed << " draw " << k;
            previous = next;
        }
    }
    // Unlike the automatic refill, an explicit reset drops the history too, so the first value
    // after it has no predecessor to differ from.
    list->reset();
    EXPECT_TRUE(list->history().isEmpty());
    EXPECT_TRUE(list->currentValue().isEmpty());
    EXPECT_EQ(list->currentIndex(), -1);
}

// /not excluding every item: each draw without replacement relaxes the run limit, then draws
// with replacement, which refuses every position and leaves the last refused value selected (the
// exclusions themselves are never relaxed on this path). Such a selection joins no history.
TEST_F(ListTest, ExcludingEveryItemEndsWithTheLastRefusedValue)
{
    for (const auto& [state1, state2, expected] :
         {std::tuple{1, 1, "2 1 1"}, std::tuple{12345, 6789, "2 2 2"}}) {
        List* list = seeded(" /items = (1, 2) /not = (1, 2)", state1, state2);
        // A value is still returned although both items are excluded. Code that selects from such
        // a list cannot take a non-empty result as proof that the exclusions were met.
        EXPECT_EQ(draws(list, 3), expected);
        EXPECT_TRUE(list->history().isEmpty());
        EXPECT_EQ(list->selectedCount(), 0) << "refused positions go back into the pool";
        script.reset();
        script = Script::create(&context);
    }
}

TEST_F(ListTest, ExclusionsAreEvaluatedAtEachDraw)
{
    script->setBuilding(true);
    List* other = script->createElement<List>(QStringLiteral("other"), QString());
    // A sequence, so that its selections are known in advance: 2 first, then 3.
    other->parseDefinition(QStringLiteral(" /items = (2, 3) /selectionmode = sequence</list>"), 0);
    other->build();
    script->setBuilding(false);
    List* list = build(" /items = (1, 2, 3) /not = (list.other.currentvalue)");
    // The reference counts as one exclusion, whatever value it has at the time of a draw.
    EXPECT_EQ(list->exclusionCount(), 1);
    for (const QString& excluded : {QStringLiteral("2"), QStringLiteral("3")}) {
        // An assertion that stops the test, since the draws below mean nothing unless the other
        // list has really moved to the value they must avoid.
        ASSERT_EQ(text(other->select(true)), excluded);
        for (int k = 0; k < 12; ++k)
            EXPECT_NE(text(list->select(true)), excluded) << "draw " << k;
    }
}

// ---- Due selections -------------------------------------------------------------------------------

TEST_F(ListTest, SelectionRatesDecideWhenANewSelectionIsDue)
{
    const struct
    {
        const char* rate;
        // Selections seen by nextvalue at (trial, block): (0,0) twice, (1,0), (2,1), (2,1).
        const char* expected;
    } cases[] = {
        {"", "1 1 2 3 3"},
        {" /selectionrate = trial", "1 1 2 3 3"},
        {" /selectionrate = block", "1 1 1 2 2"},
        {" /selectionrate = experiment", "1 1 1 1 1"},
        {" /selectionrate = always", "1 2 3 4 5"},
    };
    for (const auto& c : cases) {
        // Sequence mode over 1 to 5 makes the value read equal to the number of selections made so
        // far.
        build(QStringLiteral(" /items = (1, 2, 3, 4, 5) /selectionmode = sequence")
              + QString::fromLatin1(c.rate));
        QStringList seen;
        // Pairs of trial and block. With the block rate the step to (1, 0) changes just the trial
        // and keeps 1, while (2, 1) changes the block and gives 2. With the trial rate the same
        // steps give 2 and 3.
        const int steps[][2] = {{0, 0}, {0, 0}, {1, 0}, {2, 1}, {2, 1}};
        for (const auto& step : steps) {
            script->setTrialCount(step[0]);
            script->setBlockCount(step[1]);
            seen << text(read(QStringLiteral("list.l.nextvalue")));
            // This read follows each nextvalue read. With the rate always, a currentvalue that
            // selected would already have moved on to the next item.
            EXPECT_EQ(text(read(QStringLiteral("list.l.currentvalue"))), seen.last())
                << "currentvalue never selects";
        }
        EXPECT_EQ(seen.join(u' ').toStdString(), c.expected) << c.rate;
        script.reset();
        script = Script::create(&context);
    }
}

TEST_F(ListTest, NoNewSelectionWhileTheRecorderWritesOrTheDebugWindowShows)
{
    // With the rate always, a read of nextvalue would normally advance, so a value that stays at 1
    // can only come from the two conditions set below.
    List* list = build(" /items = (1, 2, 3) /selectionmode = sequence /selectionrate = always");
    EXPECT_EQ(read(QStringLiteral("list.l.nextvalue")).toInteger(), 1);
    script->setRecordingInProgress(true);
    EXPECT_EQ(read(QStringLiteral("list.l.nextvalue")).toInteger(), 1);
    // Cleared before the next condition is set, so that the recorder and the debug window are
    // tested separately.
    script->setRecordingInProgress(false);
    context.setDebugWindowShowing(true);
    EXPECT_EQ(read(QStringLiteral("list.l.nextvalue")).toInteger(), 1);
    context.setDebugWindowShowing(false);
    // A list has no pending-step rule.
    script->setPendingStepCount(3);
    EXPECT_EQ(read(QStringLiteral("list.l.nextvalue")).toInteger(), 2);
    EXPECT_EQ(list->select(true).toInteger(), 3) << "an explicit advance always selects";
}

TEST_F(ListTest, ResetIntervalRefillsAtPropertyAccessAndIgnoresTheDefaults)
{
    List* list = build(" /items = (1, 2, 3) /resetinterval = 2");
    EXPECT_EQ(list->resetInterval(), 2);
    // This first property access, in block 0, is where the count of blocks begins.
    read(QStringLiteral("list.l.nextvalue"));
    EXPECT_EQ(list->selectedCount(), 1);
    script->setBlockCount(1);
    // itemcount selects nothing itself. It is read because a property access is what checks the
    // interval.
    read(QStringLiteral("list.l.itemcount"));
    EXPECT_EQ(list->selectedCount(), 1) << "one block since the first access";
    script->setBlockCount(2);
    read(QStringLiteral("list.l.itemcount"));
    // Block 2 minus block 0 reaches the interval of 2, so the drawn entry goes back to the pool.
    // At block 1 the difference was still too small.
    EXPECT_EQ(list->selectedCount(), 0) << "two blocks: refilled";
    EXPECT_TRUE(list->history().isEmpty());

    List* plain = build(" /items = (1, 2)", QStringLiteral("plain"));
    EXPECT_EQ(plain->resetInterval(), 0) << "a list without its own interval never refills by blocks";
}

// ---- Pool shares and the pool build --------------------------------------------------------------

TEST_F(ListTest, PoolSharesFollowPoolSizeAndProbabilities)
{
    const struct
    {
        // The rows vary pool size, probabilities and mode, and these together fix how many entries
        // an item gets.
        const char* body;
        // Entries in pool order. Normal shares for five items follow 1 4 6 4 1, whose sum is 16,
        // so a pool size of 16 is met exactly and gives no message.
        const char* pool;
        const char* message; // collected while the list was built; empty for none
    } cases[] = {
        {R"( /items = ("a", "b", "c"))", "a b c", ""},
        // 10 / 3 rounds to 3 each.
        {R"( /items = ("a", "b", "c") /poolsize = 10)", "a a a b b b c c c",
         "poolsize: In order to more precisely satisfy the probabilities specified in "
         "/itemsprobabilities, the size of the selection pool was adjusted from 10 to 9."},
        // 5 / 2 = 2.5 rounds half up: 3 each.
        {R"( /items = ("a", "b") /poolsize = 5)", "a a a b b b",
         "poolsize: In order to more precisely satisfy the probabilities specified in "
         "/itemsprobabilities, the size of the selection pool was adjusted from 5 to 6."},
        {" /items = (1, 2, 3, 4, 5) /itemprobabilities = normal /poolsize = 16",
         "1 2 2 2 2 3 3 3 3 3 3 4 4 4 4 5", ""},
        {" /items = (1, 2, 3) /itemprobabilities = uniform /poolsize = 6", "1 1 2 2 3 3", ""},
        {" /items = (1, 2, 3) /itemprobabilities = (0.5, 0.3, 0.2) /poolsize = 10",
         "1 1 1 1 1 2 2 2 3 3", ""},
        // A share below 1 gives no entry.
        {" /items = (1, 2, 3) /itemprobabilities = (0.9, 0.06, 0.04) /poolsize = 10",
         "1 1 1 1 1 1 1 1 1 2", ""},
        // Sums within 0.01 of 1 pass.
        {" /items = (1, 2, 3) /itemprobabilities = (0.5, 0.3, 0.195) /poolsize = 4", "1 1 2 3", ""},
        // Sequence and expression modes repeat the items up to the pool size.
        {" /items = (1, 2, 3) /selectionmode = sequence /poolsize = 7", "1 2 3 1 2 3 1", ""},
        // Without items the pool holds empty entries.
        {" /poolsize = 2", " ", ""},
    };
    for (const auto& c : cases) {
        List* list = build(QString::fromUtf8(c.body));
        // Compared as a whole, so a row with an empty message also proves that the build reported
        // nothing.
        EXPECT_EQ(collected(list).join(u'\n').toStdString(), c.message) << c.body;
        // With probabilities 0.9, 0.06 and 0.04 of a pool of 10 the shares are 9, 0.6 and 0.4.
        // They round to 9, 1 and 0, so the third item has no entry and the total is still 10.
        EXPECT_EQ(pool(list), c.pool) << c.body;
        // The property gives the real size after rounding: 9 for the row that asks for 10.
        EXPECT_EQ(read(QStringLiteral("list.l.poolsize")).toInteger(), list->poolSize()) << c.body;
        script.reset();
        script = Script::create(&context);
    }
}

// The binomial shares once used 32-bit factorials, which overflow from 13! on: with 14 items or
// more the shares were wrong. They are C(N - 1, i) * 0.5^(N - 1) of the pool size.
TEST_F(ListTest, NormalSharesStayBinomialForManyItems)
{
    for (const int count : {5, 13, 14, 20, 30}) {
        // The lists stay in one script for the whole loop, so each needs a name of its own.
        List* list = script->createElement<List>(QStringLiteral("big%1").arg(count), QString());
        // The range text stands for the numbers from 1 to count, which saves writing out up to
        // thirty items.
        list->parseListItems(list, QStringLiteral("(1-%1)").arg(count), false);
        list->setProbabilityKind(List::ProbabilityNormal);
        // 2^(N - 1) cancels the factor 0.5^(N - 1), so a share is exactly the binomial and needs
        // no rounding. Five items give a pool of 16 and shares 1 4 6 4 1. The largest count, 30,
        // gives 2^29, which still fits an int.
        const int poolSize = 1 << (count - 1);
        list->setPoolSizeSetting(poolSize);
        ASSERT_EQ(list->itemCount(), count);
        qint64 binomial = 1; // C(count - 1, i), exactly in 64 bits
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(list->itemShare(i), binomial) << count << " items, item " << i;
            // Multiplying before dividing keeps the division exact. For five items: 1 * 4 / 1 = 4,
            // 4 * 3 / 2 = 6, 6 * 2 / 3 = 4, 4 * 1 / 4 = 1.
            binomial = binomial * (count - 1 - i) / (i + 1);
        }
    }
}

TEST_F(ListTest, ProbabilityErrorsAreReportedAtValidationAndAgainAtEachSelection)
{
    const struct
    {
        const char* body;
        // The message without its attribute. The same text is expected at the build and at later
        // selections, with a different prefix.
        const char* text;
    } cases[] = {
        {" /items = (1, 2, 3) /itemprobabilities = (0.5, 0.3, 0.2)",
         "The /itemsprobabilities command requires that /poolsize command is specified."},
        {" /items = (1, 2, 3) /itemprobabilities = normal",
         "The /itemsprobabilities command requires that /poolsize command is specified."},
        {" /items = (1, 2, 3) /itemprobabilities = (0.5, 0.5) /poolsize = 10",
         "The number of /itemsprobabilities is not equal to the the number of /items."},
        {" /items = (1, 2, 3) /itemprobabilities = (0.5, 0.3, 0.18) /poolsize = 10",
         "The sum of the probabilities must be 1. The current sum is 0.98."},
    };
    for (const auto& c : cases) {
        List* list = build(QString::fromUtf8(c.body));
        // The last row sums to 0.98, which is 0.02 away from 1 and outside the tolerance of 0.01,
        // while a sum of 0.995 passes in the pool test above.
        EXPECT_EQ(collected(list).join(u'\n').toStdString(), std::string("itemprobabilities: ") + c.text);
        EXPECT_EQ(list->poolSize(), 0);
        // Drops whatever was sent so far, so that the loop sees the messages of its own
        // selections.
        sent();
        // Two selections show that the error is not reported just once. The pool stays outdated
        // after a failure, so the second selection meets the same problem.
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(list->select(true).isEmpty()) << c.body;
            EXPECT_EQ(sent().join(u'\n').toStdString(),
                      std::string("ExecutionError itemprobabilities: ") + c.text)
                << c.body << " selection " << k;
            EXPECT_TRUE(list->isPoolOutdated());
        }
        script.reset();
        script = Script::create(&context);
    }
}

TEST_F(ListTest, ValidationRefusesRunLimitsAndReplaceFalseOutsideRandomMode)
{
    // The last two rows are the accepted counterparts: in sequence mode replace may be true and a
    // run size of 0 passes, and in random mode both settings are allowed.
    const struct
    {
        const char* body;
        const char* messages;
    } cases[] = {
        {" /items = (1, 2) /selectionmode = sequence /maxrunsize = 1",
         "maxrunsize: This attribute is invalid when selectionmode is set to 'sequence'."},
        {" /items = (1, 2) /selectionmode = sequence /replace = false",
         "replace: Can not be 'false' when the selectionmode is 'sequence'."},
        {" /items = (1, 2) /selectionmode = values.pick /replace = false",
         "replace: Can not be 'false' when the selectionmode is 'expression'."},
        {" /items = (1, 2) /selectionmode = sequence /replace = true /maxrunsize = 0", ""},
        {" /items = (1, 2) /replace = false /maxrunsize = 1", ""},
    };
    for (const auto& c : cases) {
        // No element named values exists in the script, yet that row expects just the message on
        // replace. Validation checks the combination of settings here, not whether the index
        // expression can be evaluated.
        List* list = build(QString::fromUtf8(c.body));
        EXPECT_EQ(collected(list).join(u'\n').toStdString(), c.messages) << c.body;
        script.reset();
        script = Script::create(&context);
    }
}

// ---- Properties ----------------------------------------------------------------------------------

TEST_F(ListTest, PropertiesReadAndWrite)
{
    // A pool of 4 over three items in sequence repeats the first one, which is why poolitems.4
    // reads a.
    List* list = build(R"( /items = ("a", "b", "c") /selectionmode = sequence /poolsize = 4)");
    const struct
    {
        const char* name;
        // Values of a list that has not selected yet. A run size or rate that was not given reads
        // -1, and currentindex reads 0 because the property counts from 1.
        const char* value;
    } fresh[] = {
        {"itemcount", "3"},   {"poolsize", "4"},       {"maxrunsize", "-1"},      {"replace", "0"},
        {"selectionmode", "1"}, {"selectionrate", "-1"}, {"selectedcount", "0"},  {"unselectedcount", "4"},
        {"currentindex", "0"}, {"items.2", "b"},        {"2", "b"},                {"items.4", ""},
        {"poolitems.4", "a"},  {"currentvalue", ""},    {"name", "l"},             {"typename", "list"},
    };
    for (const auto& c : fresh) {
        EXPECT_EQ(text(read(QStringLiteral("list.l.") + QLatin1String(c.name))).toStdString(), c.value)
            << c.name;
    }
    // The table above reads items.4 as empty. This check shows that the reason is a missing
    // property and not an item without a value.
    EXPECT_FALSE(registered(QStringLiteral("list.l.items.4")));
    EXPECT_FALSE(registered(QStringLiteral("list.l.poolitems.5")));

    // Reading nextindex makes the selection that is due, so the two reads below already see item a
    // as drawn.
    EXPECT_EQ(read(QStringLiteral("list.l.nextindex")).toInteger(), 1);
    EXPECT_EQ(text(read(QStringLiteral("list.l.currentvalue"))), QStringLiteral("a"));
    EXPECT_EQ(read(QStringLiteral("list.l.selectedcount")).toInteger(), 1);

    // Writes.
    EXPECT_EQ(text(run(QStringLiteral("list.l.items.2 = \"x\""))), QStringLiteral("x"));
    EXPECT_EQ(text(list->valueAt(1)), QStringLiteral("x"));
    EXPECT_EQ(text(list->poolValue(1)), QStringLiteral("x")) << "pool entries follow the item";
    // A write to an item changes its pool entries at once but also marks the pool for a rebuild at
    // a later selection.
    EXPECT_TRUE(list->isPoolOutdated());
    // Writing to items without an index appends, so the value becomes item 4 and the existing
    // items stay as they are.
    run(QStringLiteral("list.l.items = \"d\""));
    EXPECT_EQ(list->itemCount(), 4);
    EXPECT_EQ(text(read(QStringLiteral("list.l.items.4"))), QStringLiteral("d"));
    run(QStringLiteral("list.l.maxrunsize = 2"));
    // Replacement is turned on together with random mode because the two settings combine: random
    // with replace true is reported as SelectionModeReplace below.
    run(QStringLiteral("list.l.replace = 1"));
    run(QStringLiteral("list.l.selectionmode = 0"));
    run(QStringLiteral("list.l.selectionrate = 0"));
    run(QStringLiteral("list.l.poolsize = 8"));
    EXPECT_EQ(list->maxRunSize(), 2);
    EXPECT_EQ(list->replaceSetting(), List::ReplaceTrue);
    EXPECT_EQ(list->modeCode(), List::ModeRandom);
    EXPECT_EQ(list->selectionMode(), SelectionModeReplace);
    EXPECT_EQ(list->selectionRate(), SelectionRateAlways);
    EXPECT_EQ(list->poolSizeSetting(), 8);
    list->select(true);
    // Four items share the 8 entries, two each, so the size needs no adjustment.
    EXPECT_EQ(list->poolSize(), 8) << "the next selection rebuilt the pool";
    EXPECT_FALSE(list->isPoolOutdated());

    // itemprobabilities.2 exists with the items, but there are no probabilities to write.
    sent();
    run(QStringLiteral("list.l.itemprobabilities.2 = 0.5"));
    EXPECT_FALSE(sent().isEmpty()) << "a write outside the probabilities fails";
    EXPECT_TRUE(list->probabilities().isEmpty());
}

TEST_F(ListTest, ItemProbabilitiesProperty)
{
    List* list = build(" /items = (1, 2) /itemprobabilities = (0.25, 0.75) /poolsize = 4");
    // 0.25 of 4 is one entry and 0.75 of 4 is three.
    EXPECT_EQ(pool(list), "1 2 2 2");
    EXPECT_DOUBLE_EQ(read(QStringLiteral("list.l.itemprobabilities.2")).toDouble(), 0.75);
    EXPECT_TRUE(read(QStringLiteral("list.l.itemprobabilities.3")).isEmpty());
    // After this write the probabilities sum to 1.5. That does no harm, since the sum is 1 again
    // before select rebuilds the pool. A selection between the two writes would meet the wrong
    // sum.
    run(QStringLiteral("list.l.itemprobabilities.1 = 0.75"));
    run(QStringLiteral("list.l.itemprobabilities.2 = 0.25"));
    EXPECT_TRUE(list->isPoolOutdated());
    list->select(true);
    EXPECT_EQ(pool(list), "1 1 1 2");
}

// A list's bare name in an expression is a selector reference: it reads the selected value,
// selecting when a selection is due, as list.l.nextvalue does.
TEST_F(ListTest, ListNameReadsTheSelectionInExpressions)
{
    List* list = build(" /items = (10, 20, 30) /selectionmode = sequence");
    // Kept as a setting of its own rather than going through run(), so that compiling can be
    // checked apart from evaluating.
    ExpressionSetting bare(nullptr, QStringLiteral("l"));
    ASSERT_EQ(bare.compile(), exprerr::NoError);
    ExpressionValue value;
    ASSERT_TRUE(bare.evaluate(value));
    // The result refers to the list, and resolved() turns it into the selected value before the
    // conversion to a number.
    EXPECT_EQ(value.resolved().toInteger(), 10);
    EXPECT_EQ(run(QStringLiteral("l + 1")).toInteger(), 11) << "the same trial: no new selection";
    // Moving to another trial makes a new selection due. The two nextvalue reads below share it,
    // so the second one does not advance.
    script->setTrialCount(1);
    EXPECT_EQ(run(QStringLiteral("list.l.nextvalue")).toInteger(), 20);
    EXPECT_EQ(run(QStringLiteral("list.l.nextvalue")).toInteger(), 20) << "read twice in one trial";
    EXPECT_EQ(run(QStringLiteral("list.l.currentindex")).toInteger(), 2);
    EXPECT_EQ(run(QStringLiteral("list.l.3")).toInteger(), 30) << "items is the default property";
    // Neither reading the third item nor reading currentindex has moved the selection away from
    // 20.
    EXPECT_EQ(list->currentValue().toInteger(), 20);
}

// ---- Items and pool entries ----------------------------------------------------------------------

// Removing a middle item used to unregister the index behind it (items.3 when removing item 2),
// so items.2 read nothing while the list still had a second item.
TEST_F(ListTest, RemovingAnItemUnregistersTheOldLastIndex)
{
    List* list = build(" /items = (1, 2, 3, 4) /itemprobabilities = (0.125, 0.125, 0.25, 0.5) /poolsize = 8");
    // The probabilities times 8 give 1, 1, 2 and 4 entries, so the items can be told apart by how
    // many entries leave with them.
    EXPECT_EQ(pool(list), "1 2 3 3 4 4 4 4");
    // The index counts from 0, so this removes the item with value 2. The later items move down
    // one place, and items.2 then reads 3.
    list->removeItem(1);
    EXPECT_EQ(list->itemCount(), 3);
    const struct
    {
        const char* name;
        const char* value; // null: no longer registered
    } properties[] = {
        {"items.2", "3"}, {"2", "3"}, {"items.3", "4"}, {"3", "4"}, {"items.4", nullptr}, {"4", nullptr},
        {"itemprobabilities.2", "0.25"}, {"itemprobabilities.3", "0.5"}, {"itemprobabilities.4", nullptr},
        {"poolitems.2", "3"}, {"poolitems.7", "4"}, {"poolitems.8", nullptr},
    };
    for (const auto& c : properties) {
        const QString name = QStringLiteral("list.l.") + QLatin1String(c.name);
        // Tested first because comparing a string with a null character pointer is undefined.
        if (c.value == nullptr) {
            EXPECT_FALSE(registered(name)) << c.name;
        } else {
            ASSERT_TRUE(registered(name)) << c.name;
            EXPECT_EQ(text(read(name)).toStdString(), c.value) << c.name;
        }
    }
    // Only the single entry of the removed item is gone. The other items keep their counts, and
    // the pool shrinks to 7 instead of being filled up to 8 again.
    EXPECT_EQ(pool(list), "1 3 3 4 4 4 4");

    list->removeItemAt(0);
    EXPECT_EQ(pool(list), "3 3 4 4 4 4");
    EXPECT_TRUE(registered(QStringLiteral("list.l.poolitems.1")));
    EXPECT_TRUE(registered(QStringLiteral("list.l.poolitems.6")));
    // The removed item had one entry, so the pool goes from 7 to 6 and the last poolitems index
    // disappears with it.
    EXPECT_FALSE(registered(QStringLiteral("list.l.poolitems.7")));
}

TEST_F(ListTest, ItemOperationsKeepItemsPoolAndPropertiesTogether)
{
    List* list = build(R"( /items = ("a", "b"))");
    EXPECT_EQ(pool(list), "a b");

    // The value carries its own quotes, as a string literal in a script does.
    list->appendItemValue(ExpressionValue(QStringLiteral("\"c\"")));
    EXPECT_EQ(pool(list), "a b c") << "an appended item gets its pool share at once";
    EXPECT_FALSE(list->isPoolOutdated());

    // The position counts from 0 here, so the new item becomes the second one and is read as
    // items.2.
    list->insertItemValue(1, ExpressionValue(QStringLiteral("\"x\"")));
    EXPECT_EQ(text(read(QStringLiteral("list.l.items.2"))), QStringLiteral("x"));
    EXPECT_TRUE(registered(QStringLiteral("list.l.items.4")));
    EXPECT_EQ(pool(list), "a x b c") << "its entries go to pool position 1";
    list->insertItemValue(7, ExpressionValue(qint64(1)));
    list->insertItemValue(-1, ExpressionValue(qint64(1)));
    // Positions 7 and -1 lie outside the list, and both inserts are ignored without changing the
    // four items.
    EXPECT_EQ(list->itemCount(), 4);

    // insertItem and appendItem work on the pool alone, in contrast to insertItemValue and
    // appendItemValue, which add an item together with its entries.
    list->insertItem(0, ExpressionValue(QStringLiteral("\"p\"")));
    list->appendItem(ExpressionValue(QStringLiteral("\"q\"")));
    EXPECT_EQ(pool(list), "p a x b c q");
    EXPECT_EQ(list->itemCount(), 4) << "pool entries of their own are no items";
    list->setPoolItem(1, ExpressionValue(qint64(5)));
    EXPECT_EQ(pool(list), "p 5 x b c q");
    // Overwriting a pool entry does not reach back to the item it came from, although writing an
    // item does change its entries.
    EXPECT_EQ(text(list->valueAt(0)), QStringLiteral("a"));

    // Both ends belong to the range, so three entries follow the six already there and the last is
    // poolitems.9.
    list->setItemRange(7, 9);
    EXPECT_EQ(pool(list), "p 5 x b c q 7 8 9");
    EXPECT_EQ(read(QStringLiteral("list.l.poolitems.9")).toInteger(), 9);

    list->clearItems();
    EXPECT_EQ(list->itemCount(), 0);
    EXPECT_EQ(list->poolSize(), 0);
    EXPECT_FALSE(registered(QStringLiteral("list.l.items.1")));
    EXPECT_FALSE(registered(QStringLiteral("list.l.poolitems.1")));
    // The property without an index must survive the clearing, since writing to it is how a script
    // appends an item.
    EXPECT_TRUE(registered(QStringLiteral("list.l.items"))) << "appending stays possible";
}

// An item's several pool entries are inserted and removed together, at once; every other entry
// keeps its place in order and whether it was drawn.
TEST_F(ListTest, AnItemsEntriesComeAndGoTogetherAndTheOthersKeepTheirFlags)
{
    List* list = build(R"( /items = ("a", "b") /poolsize = 6)");
    EXPECT_EQ(pool(list), "a a a b b b");
    // The two draws flag two of the six entries. Which ones is left to the generator, so the test
    // records the flags instead of assuming them.
    list->select(true);
    list->select(true);
    std::vector<bool> drawn;
    for (int p = 0; p < list->poolSize(); ++p)
        drawn.push_back(list->isPoolFlagged(p));
    // Reads the flags anew at each call, so that it can be compared with drawn after an insertion
    // and after a removal.
    const auto flags = [list] {
        std::vector<bool> now;
        for (int p = 0; p < list->poolSize(); ++p)
            now.push_back(list->isPoolFlagged(p));
        return now;
    };

    // Its share of 6 among three items is two entries, at pool position 1.
    list->insertItemValue(1, ExpressionValue(QStringLiteral("\"x\"")));
    EXPECT_EQ(pool(list), "a x x a a b b b");
    // Applies the same change to the recorded flags: two undrawn entries at position 1, with
    // everything behind them moved up by two.
    drawn.insert(drawn.begin() + 1, 2, false);
    EXPECT_EQ(flags(), drawn);
    EXPECT_EQ(list->selectedCount(), 2);
    // Eight entries now, of which the same two are drawn, leaves six.
    EXPECT_EQ(list->unselectedCount(), 6);
    EXPECT_EQ(text(read(QStringLiteral("list.l.poolitems.8"))), QStringLiteral("b"));

    list->removeItem(0);
    EXPECT_EQ(pool(list), "x x b b b");
    // a's entries were at 0, 3 and 4.
    drawn.erase(drawn.begin() + 4);
    // The positions are erased from the highest down, because erasing a lower one first would
    // shift those still to come.
    drawn.erase(drawn.begin() + 3);
    drawn.erase(drawn.begin());
    EXPECT_EQ(flags(), drawn);
    // Some of the drawn entries may have belonged to a, so the expected number is counted from the
    // remaining flags and not fixed.
    EXPECT_EQ(list->selectedCount(), int(std::count(drawn.begin(), drawn.end(), true)));
    EXPECT_EQ(list->unselectedCount(), 5 - list->selectedCount());
    EXPECT_TRUE(registered(QStringLiteral("list.l.poolitems.5")));
    EXPECT_FALSE(registered(QStringLiteral("list.l.poolitems.6")));
    // The former last index is checked as well as the first free one: three entries left, so 6 to
    // 8 must all be unregistered, not just one of them.
    EXPECT_FALSE(registered(QStringLiteral("list.l.poolitems.8")));
}

TEST_F(ListTest, SelectionModeCodesMapToListModes)
{
    List* list = build(" /items = (1, 2)");
    const struct
    {
        int code;
        int mode;
        int replace;
        // What selectionMode() answers afterwards. It is not always the code that was set: the
        // constant code comes back as the expression code, and the code that has no list mode as
        // -1.
        int reported;
    } cases[] = {
        {SelectionModeNoReplace, List::ModeRandom, List::ReplaceFalse, SelectionModeNoReplace},
        {SelectionModeReplace, List::ModeRandom, List::ReplaceTrue, SelectionModeReplace},
        {SelectionModeSequence, List::ModeSequence, List::ReplaceTrue, SelectionModeSequence},
        {SelectionModeConstant, List::ModeExpression, List::ReplaceTrue, SelectionModeExpression},
        {SelectionModeExpression, List::ModeExpression, List::ReplaceTrue, SelectionModeExpression},
        {SelectionModeNoReplaceNot, List::ModeInvalid, List::ReplaceTrue, -1},
    };
    for (const auto& c : cases) {
        // The rows reuse one list, and the last one leaves it in the invalid mode that the
        // selection after the loop relies on. A new row must therefore go before it.
        list->setSelectionMode(c.code);
        EXPECT_EQ(list->modeCode(), c.mode) << c.code;
        EXPECT_EQ(list->replaceSetting(), c.replace) << c.code;
        EXPECT_EQ(list->selectionMode(), c.reported) << c.code;
    }
    sent();
    list->select(true);
    EXPECT_TRUE(sent().isEmpty()) << "an invalid mode selects nothing and says nothing";

    list->setConstant(ExpressionValue(qint64(2)));
    EXPECT_EQ(list->select(true).toInteger(), 2);
    list->setExpression(QStringLiteral("1 + 2"));
    EXPECT_TRUE(list->select(true).isEmpty()) << "position 3 lies outside the pool";
    // The expression counts from 1 and the index from 0, so position 3 is index 2. The index is
    // kept even though the pool of two has no such entry.
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(list->linkedSelector(), nullptr);
}

// ---- Functions -----------------------------------------------------------------------------------

TEST_F(ListTest, FunctionsCheckTheirArgumentsAndChangeNothingOnError)
{
    List* list = build(R"( /items = ("a", "b", "c"))");
    // Returns the error code and passes the value on only when a result is asked for, so that the
    // refused calls can ignore it.
    auto call = [&](FunctionCode code, const ExpressionValueList& arguments, ExpressionValue* result = nullptr) {
        ExpressionValue value;
        const qint32 error = list->callFunction(code, arguments, value);
        if (result)
            *result = value;
        return error;
    };
    const ExpressionValue x(QStringLiteral("\"x\""));
    auto n = [](qint64 v) { return ExpressionValue(v); };
    // Positions in script functions count from 1. For three items insertitem takes 1 to 4, where 4
    // adds at the end, so 5 is refused. The functions item, removeitem and setitem stop at 3, so 4
    // is refused there.
    const struct
    {
        FunctionCode code;
        ExpressionValueList arguments;
        qint32 error;
    } refused[] = {
        {fn::appenditem, {}, exprerr::WrongArgumentCount},
        {fn::appenditem, {x, x}, exprerr::WrongArgumentCount},
        {fn::insertitem, {x}, exprerr::WrongArgumentCount},
        {fn::insertitem, {x, n(0)}, exprerr::OutOfRange},
        {fn::insertitem, {x, n(5)}, exprerr::OutOfRange},
        {fn::item, {}, exprerr::WrongArgumentCount},
        {fn::item, {n(0)}, exprerr::OutOfRange},
        {fn::item, {n(4)}, exprerr::OutOfRange},
        {fn::removeitem, {n(1), n(2)}, exprerr::WrongArgumentCount},
        {fn::removeitem, {n(4)}, exprerr::OutOfRange},
        {fn::setitem, {x}, exprerr::WrongArgumentCount},
        {fn::setitem, {x, n(0)}, exprerr::OutOfRange},
        {fn::setitem, {x, n(4)}, exprerr::OutOfRange},
        {fn::selectedcount, {}, exprerr::NotSupported},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(call(c.code, c.arguments), c.error) << functionKeyword(c.code).toStdString();
        // Checked after each refused call, which also lets the rows share one list: a row that
        // changed something would show up here.
        EXPECT_EQ(pool(list), "a b c") << functionKeyword(c.code).toStdString();
    }

    ExpressionValue result;
    EXPECT_EQ(call(fn::item, {n(2)}, &result), exprerr::NoError);
    EXPECT_EQ(text(result), QStringLiteral("b"));
    EXPECT_EQ(call(fn::insertitem, {x, n(4)}), exprerr::NoError);
    EXPECT_EQ(call(fn::setitem, {n(7), n(1)}), exprerr::NoError);
    EXPECT_EQ(call(fn::removeitem, {n(2)}), exprerr::NoError);
    EXPECT_EQ(call(fn::appenditem, {n(9)}), exprerr::NoError);
    // Starting from a b c, the calls give a b c x, then 7 b c x, then 7 c x, and finally 7 c x 9.
    EXPECT_EQ(pool(list), "7 c x 9");

    list->select(true);
    EXPECT_EQ(list->selectedCount(), 1);
    // Puts the drawn entry back and clears the current value, while the items stay. The plain
    // reset below restores the items as well.
    EXPECT_EQ(call(fn::resetselection, {}), exprerr::NoError);
    EXPECT_EQ(list->selectedCount(), 0);
    EXPECT_TRUE(list->currentValue().isEmpty());

    // reset goes back to the definition.
    EXPECT_EQ(call(fn::reset, {}), exprerr::NoError);
    EXPECT_EQ(list->itemCount(), 3);
    // The pool is read after a selection, so that it has been brought up to date with the restored
    // items.
    list->select(true);
    EXPECT_EQ(pool(list), "a b c");
    EXPECT_EQ(call(fn::clearitems, {}), exprerr::NoError);
    EXPECT_EQ(list->itemCount(), 0);
}

TEST_F(ListTest, FunctionsAreCalledFromExpressions)
{
    build(R"( /items = ("a", "b") /selectionmode = sequence)");
    EXPECT_EQ(text(run(QStringLiteral("list.l.item(2)"))), QStringLiteral("b"));
    // The inner quotes belong to the script expression, which passes a string to the function.
    run(QStringLiteral("list.l.appenditem(\"c\")"));
    EXPECT_EQ(run(QStringLiteral("list.l.itemcount")).toInteger(), 3);
    sent();
    // Position 0 is out of range because script positions begin at 1. The error shows up as a sent
    // message, and the item read below must still be a.
    run(QStringLiteral("list.l.setitem(\"z\", 0)"));
    const QString messages = sent().join(u'\n');
    EXPECT_TRUE(messages.contains(expressionErrorText(exprerr::OutOfRange))) << messages.toStdString();
    EXPECT_EQ(text(run(QStringLiteral("list.l.item(1)"))), QStringLiteral("a"));
}

// ---- Construction ---------------------------------------------------------------------------------

TEST_F(ListTest, OwnerBoundListAndGeneratorSeeds)
{
    setSeedGeneratorStatesForTesting(1, 1);
    RandomGenerator expected;
    // The seed generator is put back to the same states after the first draws, so that the list is
    // seeded by the same numbers as the generator it is compared with.
    setSeedGeneratorStatesForTesting(1, 1);
    // This list is created directly and owned here, not by a script, and build() is not called on
    // it.
    std::unique_ptr<List> list = makeElement<List>(nullptr, QStringLiteral("monkeyResponse"),
                                                   int(Element::Generated));
    EXPECT_EQ(list->generator().state1(), expected.state1()) << "seeded by two seed-generator draws";
    EXPECT_EQ(list->generator().state2(), expected.state2());
    EXPECT_TRUE(list->isImplicit());
    EXPECT_EQ(list->selectionMode(), SelectionModeNoReplace);
    // The default index expression is the text 0, present even though random mode is the default.
    EXPECT_EQ(list->indexExpression().text(), QStringLiteral("0"));
    list->setSelectionMode(SelectionModeReplace);
    // A result below zero means that the items could not be parsed, and the draws would then be
    // pointless.
    ASSERT_GE(list->parseListItems(list.get(), QStringLiteral("(\"a\", \"b\", \"c\")"), false), 0);
    list->generator().setStatesForTesting(1, 1);
    // With replacement each number is taken modulo 3: 1 gives b, 16929 gives a, 19871 and 2510
    // give c. These are the first four values of the matching row in the sequence test.
    EXPECT_EQ(draws(list.get(), 4), "b a c c");
}

} // namespace
