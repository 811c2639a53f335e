/*
 * Tests the record that gathers trials and runs, and the lookup that answers property codes from a
 * pair of such records. Trials go in one by one through addTrial(); mean, median and extremes do
 * not depend on their order, whereas streaks and last values do. The property tests feed two
 * records the same trials and reset just one of them, which is how current and total figures come
 * to differ.
 */
#include "engine/expressions/Statistics.h"
#include "engine/expressions/StatisticsProperties.h"

#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace arvella;

namespace {

struct TrialResult
{
    bool correct;
    qint64 latency;
    bool inWindow;
};

// Adds the trials in the order given and counts no run, so runCount() stays 0 until a test calls
// addRun().
Statistics fed(const std::vector<TrialResult>& trials)
{
    Statistics record;
    for (const TrialResult& trial : trials)
        record.addTrial(trial.correct, trial.latency, trial.inWindow);
    return record;
}

constexpr bool C = true;  // correct
constexpr bool W = false; // wrong
constexpr bool In = true;
constexpr bool Out = false;

TEST(StatisticsTest, LatencySummariesFollowTheTrialsAdded)
{
    struct Case
    {
        const char* what;
        std::vector<TrialResult> trials;
        double mean;
        qint64 median;
        qint64 minimum;
        qint64 maximum;
        double variance;
    };
    // The variance divides by the trials less one: 500 and 700 lie 100 from their mean, so 20000 /
    // 1. For one trial that divisor would be 0, and 0.0 is expected instead. With an even number
    // of trials the median is the middle of the two central ones, 100 and 200 giving 150 in the
    // row with ties.
    const std::vector<Case> cases = {
        {"two trials", {{C, 500, In}, {C, 700, In}}, 600.0, 600, 500, 700, 20000.0},
        {"odd sum rounds the median up", {{C, 500, In}, {C, 701, In}}, 600.5, 601, 500, 701,
         20200.5},
        {"one trial", {{C, 420, In}}, 420.0, 420, 420, 420, 0.0},
        {"odd count takes the middle", {{C, 5, In}, {C, 1, In}, {C, 3, In}}, 3.0, 3, 1, 5, 4.0},
        {"out of order with ties", {{C, 300, In}, {C, 100, In}, {C, 200, In}, {C, 100, In}},
         175.0, 150, 100, 300, 27500.0 / 3.0},
        {"zero latencies", {{W, 0, Out}, {W, 0, Out}}, 0.0, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        const Statistics record = fed(c.trials);
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(record.meanLatency(), c.mean);
        EXPECT_EQ(record.medianLatency(), c.median);
        EXPECT_EQ(record.minLatency(), c.minimum);
        EXPECT_EQ(record.maxLatency(), c.maximum);
        EXPECT_DOUBLE_EQ(record.variance(), c.variance);
        EXPECT_DOUBLE_EQ(record.standardDeviation(), std::sqrt(c.variance));
        EXPECT_EQ(record.trialCount(), qint64(c.trials.size()));
        // The latency added last, whatever its place in the sorted list: 100 in the row with ties,
        // where the maximum is 300.
        EXPECT_EQ(record.lastLatency(), c.trials.back().latency);
        EXPECT_TRUE(std::is_sorted(record.sortedLatencies().begin(),
                                   record.sortedLatencies().end()));
        EXPECT_EQ(record.sortedLatencies().size(), c.trials.size());
    }
    // A written figure, independent of the std::sqrt used for the expected values above: the root
    // of 20000 is about 141.42.
    EXPECT_NEAR(fed({{C, 500, In}, {C, 700, In}}).standardDeviation(), 141.42, 0.005);
}

TEST(StatisticsTest, CountsPercentagesAndStreaks)
{
    struct Case
    {
        const char* what;
        std::vector<TrialResult> trials;
        qint64 correctCount;
        qint64 percentCorrect;
        qint64 inWindowCount;
        qint64 percentInWindow;
        // Streaks come in opposite pairs. A trial lengthens one of a pair and sets the other to 0,
        // so after a trial exactly one of the two is above 0.
        quint64 correctStreak;
        quint64 errorStreak;
        quint64 inWindowStreak;
        quint64 notInWindowStreak;
    };
    // Percentages are cut off, not rounded: 2 of 3 is 66 and 1 of 3 is 33. In the second row the
    // window flags run Out, In, Out, so notInWindowStreak ends at 1 although two trials were
    // outside.
    const std::vector<Case> cases = {
        {"correct, correct, wrong", {{C, 1, In}, {C, 1, In}, {W, 1, In}}, 2, 66, 3, 100, 0, 1, 3,
         0},
        {"wrong, correct, correct", {{W, 1, Out}, {C, 1, In}, {C, 1, Out}}, 2, 66, 1, 33, 2, 0, 0,
         1},
        {"all wrong, none in window", {{W, 1, Out}, {W, 1, Out}, {W, 1, Out}}, 0, 0, 0, 0, 0, 3,
         0, 3},
        {"one correct in window", {{C, 1, In}}, 1, 100, 1, 100, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const Statistics record = fed(c.trials);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(record.correctCount(), c.correctCount);
        EXPECT_EQ(record.percentCorrect(), c.percentCorrect);
        EXPECT_EQ(record.inWindowCount(), c.inWindowCount);
        EXPECT_EQ(record.percentInWindow(), c.percentInWindow);
        EXPECT_EQ(record.correctStreak(), c.correctStreak);
        EXPECT_EQ(record.errorStreak(), c.errorStreak);
        EXPECT_EQ(record.inWindowStreak(), c.inWindowStreak);
        EXPECT_EQ(record.notInWindowStreak(), c.notInWindowStreak);
        EXPECT_EQ(record.lastCorrect(), c.trials.back().correct);
        EXPECT_EQ(record.lastError(), !c.trials.back().correct);
        EXPECT_EQ(record.lastInWindow(), c.trials.back().inWindow);
        EXPECT_EQ(record.runCount(), 0u);
    }
}

TEST(StatisticsTest, EqualLatenciesKeepTheirOrderAndTheListStaysSorted)
{
    Statistics record;
    // Out of order, with repeats and a zero, so that values have to go in at the front, in the
    // middle and at the end of the sorted list.
    const std::vector<qint64> latencies = {900, 100, 500, 500, 100, 1000, 0, 700, 500, 300};
    for (qint64 latency : latencies)
        record.addTrial(true, latency, true);
    std::vector<qint64> expected = latencies;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(record.sortedLatencies(), expected);
    EXPECT_EQ(record.minLatency(), 0);
    EXPECT_EQ(record.maxLatency(), 1000);
    EXPECT_EQ(record.medianLatency(), 500);
    EXPECT_EQ(record.latencySum(), 4600);
}

TEST(StatisticsTest, ResetClearsEveryFieldAndRunsAreCountedApart)
{
    // The last trial is wrong and outside the window, so errorStreak, notInWindowStreak and
    // lastError are set beforehand; otherwise their checks after the reset could not fail.
    Statistics record = fed({{C, 500, In}, {W, 700, Out}});
    record.addRun();
    record.addRun();
    EXPECT_EQ(record.runCount(), 2u);
    EXPECT_EQ(record.trialCount(), 2);

    // Clears the runs as well, so a run that begins with a reset has to be counted after it.
    record.reset();
    EXPECT_EQ(record.runCount(), 0u);
    EXPECT_EQ(record.trialCount(), 0);
    EXPECT_EQ(record.latencySum(), 0);
    EXPECT_EQ(record.meanLatency(), 0.0);
    EXPECT_EQ(record.medianLatency(), 0);
    EXPECT_EQ(record.minLatency(), 0);
    EXPECT_EQ(record.maxLatency(), 0);
    EXPECT_EQ(record.variance(), 0.0);
    EXPECT_EQ(record.standardDeviation(), 0.0);
    EXPECT_EQ(record.errorStreak(), 0u);
    EXPECT_EQ(record.notInWindowStreak(), 0u);
    EXPECT_FALSE(record.lastError());
    EXPECT_EQ(record.lastLatency(), 0);
    EXPECT_TRUE(record.sortedLatencies().empty());

    // A reset record starts over.
    record.addTrial(true, 300, true);
    EXPECT_EQ(record.medianLatency(), 300);
    // The first trial has to set the minimum; a comparison with the 0 read after the reset would
    // keep 0.
    EXPECT_EQ(record.minLatency(), 300);
    EXPECT_EQ(record.correctStreak(), 1u);
}

TEST(StatisticsTest, TheMiddleOfTwoRoundsHalvesUp)
{
    // 1201 / 2 = 600.5 becomes 601 and 1 / 2 becomes 1, where a plain integer division would give
    // 600 and 0.
    EXPECT_EQ(Statistics::middleOf(500, 700), 600);
    EXPECT_EQ(Statistics::middleOf(500, 701), 601);
    EXPECT_EQ(Statistics::middleOf(0, 1), 1);
    EXPECT_EQ(Statistics::middleOf(0, 0), 0);
}

// An event's records: a block that ran twice, with one trial before it began again and three
// since; the total record keeps all four.
class StatisticsPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (Statistics* record : {&current, &total})
            record->addRun();
        addTrial(false, 300, false);
        // The place matters: after the first trial and before the second addRun(). It leaves
        // current with one run and three trials, against two runs and four trials in total.
        current.reset();
        for (Statistics* record : {&current, &total})
            record->addRun();
        addTrial(true, 500, true);
        addTrial(true, 700, false);
        addTrial(false, 600, false);
    }
    void addTrial(bool correct, qint64 latency, bool inWindow)
    {
        current.addTrial(correct, latency, inWindow);
        total.addTrial(correct, latency, inWindow);
    }
    // Uses EXPECT_TRUE because a fatal ASSERT returns without a value and would not compile in a
    // function that returns one.
    ExpressionValue read(PropertyCode code)
    {
        ExpressionValue value;
        EXPECT_TRUE(statisticsPropertyValue(code, current, total, value)) << code;
        return value;
    }

    Statistics current;
    Statistics total;
};

TEST_F(StatisticsPropertiesTest, CurrentAndTotalPropertiesReadTheirRecords)
{
    struct IntegerCase
    {
        PropertyCode code;
        qint64 expected;
    };
    // correct, error, inwindow, notinwindow and latency describe the last trial alone: wrong,
    // outside, 600. totalmedianlatency sorts 300, 500, 600, 700 and takes the middle of 500 and
    // 600, which is 550.
    const std::vector<IntegerCase> integers = {
        {prop::correct, 0},
        {prop::error, 1},
        {prop::inwindow, 0},
        {prop::notinwindow, 1},
        {prop::latency, 600},
        {prop::correctcount, 2},
        {prop::numcorrect, 2},
        {prop::errorcount, 1},
        {prop::inwindowcount, 1},
        {prop::numinwindow, 1},
        {prop::notinwindowcount, 2},
        {prop::trialcount, 3},
        {prop::count, 1},
        {prop::sumlatency, 1800},
        {prop::medianlatency, 600},
        {prop::minlatency, 500},
        {prop::maxlatency, 700},
        {prop::percentcorrect, 66},
        {prop::percentinwindow, 33},
        // The streaks run through the whole run.
        {prop::correctstreak, 0},
        {prop::errorstreak, 1},
        {prop::inwindowstreak, 0},
        {prop::notinwindowstreak, 2},
        {prop::totalcorrectcount, 2},
        {prop::totalnumcorrect, 2},
        {prop::totalerrorcount, 2},
        {prop::totalinwindowcount, 1},
        {prop::totalnuminwindow, 1},
        {prop::totalnotinwindowcount, 3},
        {prop::totaltrialcount, 4},
        {prop::totalcount, 2},
        {prop::totalsumlatency, 2100},
        {prop::totalmedianlatency, 550},
        {prop::totalminlatency, 300},
        {prop::totalmaxlatency, 700},
        {prop::totalpercentcorrect, 50},
        {prop::totalpercentinwindow, 25},
    };
    for (const IntegerCase& c : integers) {
        const ExpressionValue value = read(c.code);
        EXPECT_EQ(value.type(), ExpressionValue::Type::Integer) << propertyKeyword(c.code).toStdString();
        EXPECT_EQ(value.integerValue(), c.expected) << propertyKeyword(c.code).toStdString();
    }

    struct DoubleCase
    {
        PropertyCode code;
        double expected;
    };
    // 500, 700 and 600 lie 100, 100 and 0 from their mean, so 20000 / 2 = 10000. The extra 300
    // moves the total mean to 525, and 50625 + 625 + 30625 + 5625 = 87500 is divided by 3.
    const std::vector<DoubleCase> doubles = {
        {prop::meanlatency, 600.0},
        {prop::varlatency, 10000.0},
        {prop::sdlatency, 100.0},
        {prop::totalmeanlatency, 525.0},
        {prop::totalvarlatency, 87500.0 / 3.0},
        {prop::totalsdlatency, std::sqrt(87500.0 / 3.0)},
    };
    for (const DoubleCase& c : doubles) {
        const ExpressionValue value = read(c.code);
        EXPECT_EQ(value.type(), ExpressionValue::Type::Double) << propertyKeyword(c.code).toStdString();
        EXPECT_DOUBLE_EQ(value.doubleValue(), c.expected) << propertyKeyword(c.code).toStdString();
    }
    // A code added to the engine's list without a row in either table makes the sums differ.
    EXPECT_EQ(integers.size() + doubles.size(), statisticsPropertyCodes().size());
}

TEST_F(StatisticsPropertiesTest, EveryListedCodeIsAnsweredAndNoOther)
{
    std::set<PropertyCode> listed;
    for (PropertyCode code : statisticsPropertyCodes()) {
        ExpressionValue value;
        EXPECT_TRUE(statisticsPropertyValue(code, current, total, value)) << code;
        EXPECT_FALSE(value.isEmpty()) << code;
        EXPECT_TRUE(listed.insert(code).second) << "listed twice: " << code;
    }
    for (PropertyCode code = 0; code < PropertyCount; ++code) {
        if (listed.count(code))
            continue;
        // The 7 is a marker: a refused code must leave value untouched. An element that asks this
        // helper first and its base class second can then pass the same value on.
        ExpressionValue value(qint64(7));
        EXPECT_FALSE(statisticsPropertyValue(code, current, total, value)) << code;
        EXPECT_EQ(value.integerValue(), 7) << code;
    }
}

TEST(StatisticsPropertiesFreshTest, AnEventWithoutTrialsReadsZeroEverywhere)
{
    // No trials means nothing to divide by, yet means, percentages and variances still have to
    // come out as 0.
    const Statistics current;
    const Statistics total;
    for (PropertyCode code : statisticsPropertyCodes()) {
        ExpressionValue value;
        ASSERT_TRUE(statisticsPropertyValue(code, current, total, value));
        EXPECT_EQ(value.toDouble(), 0.0) << propertyKeyword(code).toStdString();
    }
}

} // namespace
