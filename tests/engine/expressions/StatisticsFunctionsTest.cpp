/*
 * Checks the functions that combine a statistics property over several elements, such as
 * meanlatency(block.a, block.b). Test events feed their trials into two records, one cleared when
 * a block begins again and one that keeps the totals. An expression finds the events by name in
 * the script, reads their properties and joins them by a sum, an extreme or a weighted figure,
 * depending on the keyword. An event therefore has to be created before an expression naming it is
 * evaluated.
 */
#include "engine/expressions/StatisticsFunctions.h"

#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/Statistics.h"
#include "engine/expressions/StatisticsProperties.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// An event as far as statistics go: two records, its statistics properties registered and
// answered through the shared helpers.
class StatisticsEvent : public Element
{
public:
    using Element::Element;

    void registerProperties() override
    {
        Element::registerProperties();
        addStatisticsProperties(*this, defaultPropertyCode());
    }
    // The statistics helper returns false for a code it does not handle and leaves value as it
    // was, so the base class can then answer into the same value.
    bool getProperty(Property& property, ExpressionValue& value) override
    {
        return statisticsPropertyValue(property.code(), current, total, value)
               || Element::getProperty(property, value);
    }

    void run()
    {
        current.addRun();
        total.addRun();
    }
    // A block beginning again.
    void begin() { current.reset(); }
    // Both records get the same trial. As begin() resets current alone, total holds all trials
    // added and current those since the last begin().
    void addTrial(bool correct, qint64 latency, bool inWindow)
    {
        current.addTrial(correct, latency, inWindow);
        total.addTrial(correct, latency, inWindow);
    }

    Statistics current;
    Statistics total;
};

// addTrial() takes a bool on each side of the latency, and the compiler would accept them swapped;
// the names make the order visible in the calls.
constexpr bool C = true;
constexpr bool W = false;
constexpr bool In = true;
constexpr bool Out = false;

// The statistics keywords, each bound to the callback of its own keyword.
const std::vector<FunctionCode>& statisticsCodes()
{
    // Built once, on the first call, by asking for a callback for each function code in ascending
    // order. The tests thus loop over the engine's own mapping; the written list in
    // EveryStatisticsKeywordHasItsOwnCallback keeps a keyword from dropping out of it unnoticed.
    static const std::vector<FunctionCode> codes = [] {
        std::vector<FunctionCode> list;
        for (FunctionCode code = 0; code < FunctionCount; ++code) {
            if (statisticsFunctionCallback(code))
                list.push_back(code);
        }
        return list;
    }();
    return codes;
}

class StatisticsFunctionsTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        // The script registers its built-ins; these are registered here when it has not (yet).
        for (FunctionCode code : statisticsCodes()) {
            if (!script->functions().find(functionKeyword(code)))
                script->addFunction(std::make_unique<Function>(
                    script.get(), code, statisticsFunctionCallback(code), true));
        }
    }

    // The element type is block, which is why expressions reach the event as block.a.
    StatisticsEvent* event(const QString& name)
    {
        return script->createElement<StatisticsEvent>(name, QString(), element::block);
    }

    // Block a ran once with a trial, began again, ran and got three trials; block b ran twice
    // with three trials; block c never ran.
    void feedThreeBlocks()
    {
        // After begin(), current holds one run and the latencies 500, 700 and 600, while total has
        // two runs and the 300 as well.
        StatisticsEvent* a = event(QStringLiteral("a"));
        a->run();
        a->addTrial(W, 300, Out);
        a->begin();
        a->run();
        a->addTrial(C, 500, In);
        a->addTrial(C, 700, Out);
        a->addTrial(W, 600, Out);

        // Two runs here against one in a's current record make count 1 + 2 = 3, while trialcount
        // is 3 + 3 = 6.
        StatisticsEvent* b = event(QStringLiteral("b"));
        b->run();
        b->run();
        b->addTrial(C, 800, In);
        b->addTrial(C, 1000, In);
        b->addTrial(C, 900, In);

        event(QStringLiteral("c"));
    }

    struct Outcome
    {
        bool ok = false;
        ExpressionError code = 0;
        ExpressionValue value;
    };
    // Evaluates the text once, without an owner. The outcome is returned by value and stays usable
    // after the setting is gone.
    Outcome run(const QString& text)
    {
        ExpressionSetting setting(nullptr, text);
        Outcome outcome;
        outcome.ok = setting.evaluate(outcome.value);
        outcome.code = setting.lastError();
        return outcome;
    }
};

TEST_F(StatisticsFunctionsTest, EveryStatisticsKeywordHasItsOwnCallback)
{
    const QStringList expected = {
        "correctcount",       "correctstreak",     "count",
        "errorcount",         "errorstreak",       "inwindowcount",
        "inwindowstreak",     "maxlatency",        "meanlatency",
        "medianlatency",      "minlatency",        "notinwindowcount",
        "notinwindowstreak",  "percentcorrect",    "percentinwindow",
        "sdlatency",          "selectedcount",     "sumlatency",
        "totalcorrectcount",  "totalcount",        "totalerrorcount",
        "totalinwindowcount", "totalmaxlatency",   "totalmeanlatency",
        "totalmedianlatency", "totalminlatency",   "totalnotinwindowcount",
        "totalnumcorrect",    "totalpercentcorrect", "totalpercentinwindow",
        "totalsdlatency",     "totalsumlatency",   "totaltrialcount",
        "totalvarlatency",    "trialcount",        "unselectedcount",
        "varlatency"};
    QStringList found;
    std::vector<FunctionCallback> callbacks;
    for (FunctionCode code : statisticsCodes()) {
        found << functionKeyword(code);
        const FunctionCallback callback = statisticsFunctionCallback(code);
        // Two keywords sharing a callback would mean that one of them answers with the other's
        // property.
        EXPECT_EQ(std::count(callbacks.begin(), callbacks.end(), callback), 0)
            << functionKeyword(code).toStdString();
        callbacks.push_back(callback);
    }
    // Sorted because the codes need not follow the alphabet, and joined so that a failure prints
    // both lists as plain text.
    found.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(found.join(QLatin1Char(' ')).toStdString(), sorted.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(statisticsFunctionCallback(fn::abs), nullptr);
    EXPECT_EQ(statisticsFunctionCallback(-1), nullptr);
    EXPECT_EQ(statisticsFunctionCallback(FunctionCount), nullptr);
}

TEST_F(StatisticsFunctionsTest, EachFunctionCombinesItsPropertyOverTheBlocks)
{
    feedThreeBlocks();
    // One row per keyword, with the value expected over a, b and c. For totalmedianlatency that is
    // the middle of a's median 550 counted four times and b's 900 counted three times, which is
    // 550; the middle of the seven latencies themselves would be 700.
    struct Case
    {
        const char* function;
        double expected;
        // Can differ from the type of the property read: minlatency is an Integer on a single
        // event, yet the function answers a Double.
        ExpressionValue::Type type;
    };
    using T = ExpressionValue::Type;
    // Percentages are weighted by trials and start from the truncated properties: (3 * 66 + 3 *
    // 100) / 6 = 83. The variance adds the squared deviations from each block's own mean and
    // divides by all trials less one: (20000 + 20000) / 5 = 8000. The distance between the block
    // means stays out; with it the result would be 35000.
    const std::vector<Case> cases = {
        {"correctcount", 5, T::Integer},
        {"correctstreak", 3, T::Integer},
        {"count", 3, T::Integer},
        {"errorcount", 1, T::Integer},
        {"errorstreak", 1, T::Integer},
        {"inwindowcount", 4, T::Integer},
        {"inwindowstreak", 3, T::Integer},
        {"maxlatency", 1000.0, T::Double},
        {"meanlatency", 750.0, T::Double},
        {"medianlatency", 750, T::Integer},
        {"minlatency", 500.0, T::Double},
        {"notinwindowcount", 2, T::Integer},
        {"notinwindowstreak", 2, T::Integer},
        {"percentcorrect", 83.0, T::Double},
        {"percentinwindow", 66.5, T::Double},
        {"sdlatency", std::sqrt(8000.0), T::Double},
        {"selectedcount", 0, T::Integer},
        {"sumlatency", 4500, T::Integer},
        {"totalcorrectcount", 5, T::Integer},
        {"totalcount", 4, T::Integer},
        {"totalerrorcount", 2, T::Integer},
        {"totalinwindowcount", 4, T::Integer},
        {"totalmaxlatency", 1000.0, T::Double},
        {"totalmeanlatency", 4800.0 / 7.0, T::Double},
        {"totalmedianlatency", 550, T::Integer},
        {"totalminlatency", 300.0, T::Double},
        {"totalnotinwindowcount", 3, T::Integer},
        {"totalnumcorrect", 5, T::Integer},
        {"totalpercentcorrect", 500.0 / 7.0, T::Double},
        {"totalpercentinwindow", 400.0 / 7.0, T::Double},
        {"totalsdlatency", std::sqrt(107500.0 / 6.0), T::Double},
        {"totalsumlatency", 4800, T::Integer},
        {"totaltrialcount", 7, T::Integer},
        {"totalvarlatency", 107500.0 / 6.0, T::Double},
        {"trialcount", 6, T::Integer},
        {"unselectedcount", 0, T::Integer},
        {"varlatency", 8000.0, T::Double},
    };
    // Catches a keyword that has a callback but no row above.
    ASSERT_EQ(cases.size(), statisticsCodes().size());
    for (const Case& c : cases) {
        // The order must not matter. Block c, which has no trials, stands last and then first, so
        // its minimum of 0 would be noticed if it won.
        for (const char* arguments : {"block.a, block.b, block.c", "block.c, block.b, block.a"}) {
            const QString text = QStringLiteral("%1(%2)").arg(QLatin1String(c.function),
                                                              QLatin1String(arguments));
            const Outcome outcome = run(text);
            ASSERT_TRUE(outcome.ok) << text.toStdString() << " code " << outcome.code;
            EXPECT_EQ(outcome.value.type(), c.type) << text.toStdString();
            EXPECT_DOUBLE_EQ(outcome.value.toDouble(), c.expected) << text.toStdString();
        }
    }
    EXPECT_TRUE(g_sent.empty());
}

// Over one element each function answers the element's property of its own name: nothing reads
// a neighbour's property.
TEST_F(StatisticsFunctionsTest, OverOneElementAFunctionAnswersThatElementsOwnProperty)
{
    feedThreeBlocks();
    for (const char* block : {"block.a", "block.b", "block.c"}) {
        for (FunctionCode code : statisticsCodes()) {
            const QString keyword = functionKeyword(code);
            // These two are not among the statistics properties that a StatisticsEvent registers,
            // so there is no property of the block to compare with.
            if (code == fn::selectedcount || code == fn::unselectedcount)
                continue;
            const QString call = QStringLiteral("%1(%2)").arg(keyword, QLatin1String(block));
            const QString read = QStringLiteral("%1.%2").arg(QLatin1String(block), keyword);
            const Outcome combined = run(call);
            const Outcome own = run(read);
            ASSERT_TRUE(combined.ok && own.ok) << call.toStdString();
            // Compared as doubles because function and property may differ in type. With one
            // element the weighting cancels out: 3 * 66 / 3 is 66 again.
            EXPECT_DOUBLE_EQ(combined.value.toDouble(), own.value.toDouble())
                << call.toStdString();
        }
    }
}

TEST_F(StatisticsFunctionsTest, MeansAreWeightedByTrialsAndMinimaPassOverEventsThatNeverRan)
{
    StatisticsEvent* early = event(QStringLiteral("early"));
    StatisticsEvent* late = event(QStringLiteral("late"));
    for (int i = 0; i < 10; ++i)
        early->addTrial(true, 500, true);
    for (int i = 0; i < 20; ++i)
        late->addTrial(true, 800, true);
    // (10 * 500 + 20 * 800) / 30 = 700, where a plain average of the two means would be 650. No
    // run was counted for either event, so the weight comes from the trials.
    EXPECT_DOUBLE_EQ(run("meanlatency(block.early, block.late)").value.toDouble(), 700.0);
    EXPECT_DOUBLE_EQ(run("totalmeanlatency(block.early, block.late)").value.toDouble(), 700.0);
    // 10 trials at 500 and 20 at 800: the pooled median lies among the late ones.
    EXPECT_EQ(run("medianlatency(block.early, block.late)").value.integerValue(), 800);

    // Gets no trials; it exists so that block.none can be resolved.
    StatisticsEvent* none = event(QStringLiteral("none"));
    StatisticsEvent* slow = event(QStringLiteral("slow"));
    StatisticsEvent* quick = event(QStringLiteral("quick"));
    slow->addTrial(true, 450, true);
    quick->addTrial(true, 300, true);
    struct Case
    {
        const char* text;
        double expected;
    };
    // An event without trials has a minimum of 0, which must not beat a real latency, wherever the
    // event stands among the arguments. If no argument has trials, the result is 0. The variance
    // of slow and quick is 0 although they differ by 150, because each has a single trial lying on
    // its own mean.
    const std::vector<Case> cases = {
        {"minlatency(block.none, block.slow, block.quick)", 300.0},
        {"minlatency(block.slow, block.none, block.quick)", 300.0},
        {"minlatency(block.none)", 0.0},
        {"minlatency(block.none, block.none)", 0.0},
        {"maxlatency(block.none, block.slow, block.quick)", 450.0},
        {"totalminlatency(block.none, block.quick)", 300.0},
        {"meanlatency(block.none)", 0.0},
        {"medianlatency(block.none, block.none)", 0.0},
        {"medianlatency(block.slow, block.quick)", 375.0},
        {"varlatency(block.slow, block.quick)", 0.0},
        {"sdlatency(block.slow)", 0.0},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QLatin1String(c.text));
        ASSERT_TRUE(outcome.ok) << c.text;
        EXPECT_DOUBLE_EQ(outcome.value.toDouble(), c.expected) << c.text;
    }
    (void)none;
}

TEST_F(StatisticsFunctionsTest, ArgumentsThatAreNoStatisticsElementsContributeNothing)
{
    feedThreeBlocks();
    auto* counter = script->createElement<Counter>(QStringLiteral("c1"), QString());
    for (int i = 1; i <= 3; ++i)
        counter->appendItem(ExpressionValue(qint64(i)));
    counter->select(true);

    struct Case
    {
        const char* text;
        // Evaluated as an expression too, so a row can refer to the counter's own property instead
        // of a fixed number.
        const char* sameAs;
    };
    // trialcount stays at a's 3: a quoted name is text and not a reference, or b's trials would
    // make it 6. An element named twice counts twice.
    const std::vector<Case> cases = {
        {"trialcount(block.a, 5, \"block.b\")", "3"},
        {"meanlatency(block.a, 2.5, counter.c1)", "600.0"},
        {"meanlatency(1, 2)", "0.0"},
        {"medianlatency(block.b, counter.c1)", "900"},
        {"sumlatency(counter.c1)", "0"},
        {"selectedcount(counter.c1, block.a)", "counter.c1.selectedcount"},
        {"unselectedcount(counter.c1, counter.c1)", "counter.c1.unselectedcount * 2"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(QLatin1String(c.text));
        const Outcome expected = run(QLatin1String(c.sameAs));
        ASSERT_TRUE(outcome.ok && expected.ok) << c.text;
        EXPECT_DOUBLE_EQ(outcome.value.toDouble(), expected.value.toDouble()) << c.text;
    }
    // If the count were 0, the doubled row above would hold trivially.
    EXPECT_GT(run("unselectedcount(counter.c1)").value.toInteger(), 0);
}

// A reference to a counter's selection names the counter; reading the counter's counts through
// it draws nothing.
TEST_F(StatisticsFunctionsTest, ASelectorReferenceNamesItsCounterWithoutSelecting)
{
    auto* counter = script->createElement<Counter>(QStringLiteral("c2"), QString());
    for (int i = 1; i <= 4; ++i)
        counter->appendItem(ExpressionValue(qint64(i)));
    counter->select(true);
    const qint64 selected = run("counter.c2.selectedcount").value.toInteger();
    const qint64 unselected = run("counter.c2.unselectedcount").value.toInteger();

    ExpressionValue reference;
    reference.setSelector(counter->selector());
    ExpressionValue result;
    // Repeated because a read that drew an item could change the counts for the next round.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(statisticsFunctionCallback(fn::selectedcount)(nullptr, nullptr, {reference},
                                                                result),
                  exprerr::NoError);
        EXPECT_EQ(result.integerValue(), selected);
        ASSERT_EQ(statisticsFunctionCallback(fn::unselectedcount)(nullptr, nullptr,
                                                                  {reference, reference}, result),
                  exprerr::NoError);
        EXPECT_EQ(result.integerValue(), 2 * unselected);
    }
    EXPECT_EQ(run("counter.c2.selectedcount").value.toInteger(), selected);
}

TEST_F(StatisticsFunctionsTest, ACallWithoutArgumentsFailsWithTheWrongNumberOfArguments)
{
    for (FunctionCode code : statisticsCodes()) {
        const QString text = functionKeyword(code) + QStringLiteral("()");
        const Outcome outcome = run(text);
        EXPECT_FALSE(outcome.ok) << text.toStdString();
        EXPECT_EQ(outcome.code, exprerr::WrongArgumentCount) << text.toStdString();
    }

    // The callbacks themselves, without an expression around them.
    ExpressionValue result;
    // With an empty argument list the callback has to refuse before it reads an argument; the
    // first two parameters are null here.
    for (FunctionCode code : statisticsCodes())
        EXPECT_EQ(statisticsFunctionCallback(code)(nullptr, nullptr, {}, result),
                  exprerr::WrongArgumentCount);
}

TEST_F(StatisticsFunctionsTest, StatisticsFollowTheEventsAsTheyRun)
{
    StatisticsEvent* block = event(QStringLiteral("live"));
    // Packs two functions into one integer, errors in the thousands and runs below: two errors and
    // one run give 2 * 1000 + 1 = 2001. The same setting is evaluated before and after the trials,
    // so a value kept from the first time would show.
    ExpressionSetting setting(nullptr, QStringLiteral("errorcount(block.live) * 1000 + count(block.live)"));
    ExpressionValue value;
    ASSERT_TRUE(setting.evaluate(value));
    EXPECT_EQ(value.toInteger(), 0);
    block->run();
    block->addTrial(false, 400, true);
    block->addTrial(false, 420, true);
    ASSERT_TRUE(setting.evaluate(value));
    EXPECT_EQ(value.toInteger(), 2001);
}

} // namespace
