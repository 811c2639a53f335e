#include "platform/core/MonotonicClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"
#include "platform/core/SimClock.h"
#include "platform/core/WaitSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <csignal>
#include <ctime>
#include <limits>
#include <sys/time.h>
#include <thread>
#include <vector>

using namespace arvella::platform;

namespace {

constexpr qint64 MaxCounts = std::numeric_limits<qint64>::max();

// A clock standing still at a chosen reading and rate, for the conversions.
class FixedClock final : public IClock
{
public:
    FixedClock(qint64 counts, qint64 frequency) : m_counts(counts), m_frequency(frequency) {}
    qint64 counts() const override { return m_counts; }
    qint64 frequency() const override { return m_frequency; }
    void sleepUntil(qint64) override {}

private:
    qint64 m_counts;
    qint64 m_frequency;
};

struct InstalledClock
{
    explicit InstalledClock(IClock* clock) { setClockForTesting(clock); }
    ~InstalledClock() { setClockForTesting(nullptr); }
};

} // namespace

TEST(SimClock, TimeMovesOnlyForwardAndOnlyWhenWaitedOn)
{
    enum class Op
    {
        Read,
        SleepUntil,
        SleepFor,
        Advance
    };
    struct Step
    {
        Op op;
        qint64 argument;
        qint64 expectedAfter;
    };
    const Step steps[] = {
        {Op::Read, 0, 5},           // the origin
        {Op::Read, 0, 5},           // reading alone never moves time
        {Op::SleepUntil, 100, 100}, // a wait jumps to its target
        {Op::SleepUntil, 50, 100},  // a target in the past is no reason to go back
        {Op::SleepFor, 25, 125},
        {Op::SleepFor, 0, 125},
        {Op::SleepFor, -10, 125},
        {Op::Advance, 10, 135},
        {Op::Advance, -5, 135}, // advancing backwards does nothing
        {Op::SleepUntil, MaxCounts - 3, MaxCounts - 3},
        {Op::SleepFor, 100, MaxCounts}, // held at the end of the range, never wrapped
        {Op::Advance, 100, MaxCounts},
        {Op::SleepFor, MaxCounts, MaxCounts},
    };
    SimClock clock(5);
    EXPECT_EQ(clock.frequency(), 10'000'000);
    for (const Step& step : steps) {
        switch (step.op) {
        case Op::Read:
            break;
        case Op::SleepUntil:
            clock.sleepUntil(step.argument);
            break;
        case Op::SleepFor:
            clock.sleepFor(step.argument);
            break;
        case Op::Advance:
            clock.advance(step.argument);
            break;
        }
        EXPECT_EQ(clock.counts(), step.expectedAfter) << "after op " << int(step.op) << " " << step.argument;
    }
}

TEST(SimClock, RacingWaitersEndAtTheLatestTargetAndNoneReturnsEarly)
{
    SimClock clock;
    constexpr int Threads = 8;
    constexpr int Waits = 2000;
    std::vector<std::thread> waiters;
    std::vector<int> earlyReturns(Threads, 0);
    for (int t = 0; t < Threads; ++t) {
        waiters.emplace_back([&clock, &earlyReturns, t] {
            for (int i = 0; i < Waits; ++i) {
                const qint64 target = qint64(i) * Threads + t;
                clock.sleepUntil(target);
                if (clock.counts() < target)
                    ++earlyReturns[t];
                clock.advance(1);
            }
        });
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(earlyReturns[t], 0) << "thread " << t;
    // Every advance moved time by one count from some point at or after the last target.
    EXPECT_GE(clock.counts(), qint64(Waits - 1) * Threads + (Threads - 1) + 1);
}

TEST(MonotonicClock, CountsAreCLOCK_MONOTONICIn100NanosecondUnits)
{
    MonotonicClock clock;
    EXPECT_EQ(clock.frequency(), 10'000'000);
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const qint64 reading = clock.counts();
    clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_GE(reading, qint64(before.tv_sec) * 10'000'000 + before.tv_nsec / 100);
    EXPECT_LE(reading, qint64(after.tv_sec) * 10'000'000 + after.tv_nsec / 100);

    qint64 previous = clock.counts();
    for (int i = 0; i < 10000; ++i) {
        const qint64 now = clock.counts();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

namespace {
void ignoreAlarm(int) {}
} // namespace

TEST(MonotonicClock, SleepUntilNeverReturnsBeforeItsTargetEvenWhenSignalled)
{
    MonotonicClock clock;
    // Signals without SA_RESTART interrupt the sleep several times on the way.
    struct sigaction action
    {
    };
    struct sigaction previousAction
    {
    };
    action.sa_handler = ignoreAlarm;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &previousAction), 0);
    itimerval every2ms{{0, 2000}, {0, 2000}};
    itimerval stopped{};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every2ms, nullptr), 0);

    for (qint64 wait : {qint64(0), qint64(-5), qint64(150'000), qint64(50'000)}) {
        const qint64 target = clock.counts() + wait;
        clock.sleepUntil(target);
        EXPECT_GE(clock.counts(), target) << "wait " << wait;
    }
    const qint64 start = clock.counts();
    clock.sleepFor(100'000);
    EXPECT_GE(clock.counts(), start + 100'000);

    setitimer(ITIMER_REAL, &stopped, nullptr);
    sigaction(SIGALRM, &previousAction, nullptr);
}

// A timed call on either clock: it runs once its deadline is reached (a deadline already reached
// at once), seeing the clock at or past it, and never once its stop signal came first; it has
// ended either way after join. The simulated clock runs it as its own event, at its instant.
TEST(ClockTimedCall, RunsAtItsDeadlineUnlessStoppedFirst)
{
    struct Case
    {
        const char* what;
        qint64 delay; // counts from now to the deadline
        bool stopFirst;
        bool runs;
    };
    const Case cases[] = {
        {"due later", 20'000, false, true},
        {"due already", -5, false, true},
        {"stopped before its deadline", 20'000, true, false},
    };
    MonotonicClock real;
    SimClock sim(1'000);
    for (IClock* clock : {static_cast<IClock*>(&real), static_cast<IClock*>(&sim)}) {
        SCOPED_TRACE(clock == &sim ? "simulated" : "real");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            WaitSignal stop;
            std::atomic<qint64> ranAt{-1};
            const qint64 now = clock->counts();
            const qint64 deadline = now + c.delay;
            std::unique_ptr<IClock::TimedCall> call =
                clock->callAt(deadline, stop, [clock, &ranAt] { ranAt = clock->counts(); });
            if (c.stopFirst) {
                stop.set();
            } else if (clock == &sim) {
                // The idle wait of the run thread stops at the call's instant and runs it there.
                EXPECT_EQ(sim.advanceToNextEvent(deadline + 1'000'000), std::max(deadline, now));
                EXPECT_TRUE(call->hasEnded());
            }
            call->join();
            EXPECT_TRUE(call->hasEnded());
            EXPECT_EQ(ranAt.load() >= 0, c.runs);
            if (c.runs)
                EXPECT_GE(ranAt.load(), deadline);
            if (clock == &sim && c.runs)
                EXPECT_EQ(ranAt.load(), std::max(deadline, now));
        }
    }
    EXPECT_EQ(sim.pendingEventCount(), 0) << "a stopped call leaves no event behind";
}

TEST(PerformanceCounter, ProcessClockFollowsTheBackendAndTestsCanReplaceIt)
{
    IClock& own = arvella::platform::clock();
    if (selectedBackend() == Backend::Sim)
        EXPECT_NE(dynamic_cast<SimClock*>(&own), nullptr);
    else
        EXPECT_NE(dynamic_cast<MonotonicClock*>(&own), nullptr);
    EXPECT_EQ(&arvella::platform::clock(), &own) << "the process keeps one clock";

    {
        FixedClock fixed(1234, 1000);
        InstalledClock installed(&fixed);
        EXPECT_EQ(&arvella::platform::clock(), &fixed);
        EXPECT_EQ(performanceCounter(), 1234);
        EXPECT_EQ(performanceFrequency(), 1000);
    }
    EXPECT_EQ(&arvella::platform::clock(), &own);
    EXPECT_EQ(performanceFrequency(), 10'000'000);
}

TEST(PerformanceCounter, CountsToMsIsExactToTheDoubleAcrossTheWholeRange)
{
    struct Case
    {
        qint64 counts;
        qint64 frequency;
        double expectedMs;
    };
    const Case cases[] = {
        {0, 10'000'000, 0.0},
        {1, 10'000'000, 0.0001},
        {10'000, 10'000'000, 1.0},
        {-15'000, 10'000'000, -1.5},
        {36'000'000'000, 10'000'000, 3'600'000.0},
        // counts * 1000 overflows 64 bits from here on.
        {MaxCounts, 10'000'000, double(static_cast<long double>(MaxCounts) / 10'000.0L)},
        {std::numeric_limits<qint64>::min(), 10'000'000,
         double(static_cast<long double>(std::numeric_limits<qint64>::min()) / 10'000.0L)},
        {MaxCounts, 1'000'000'000, double(static_cast<long double>(MaxCounts) / 1'000'000.0L)},
        {1, 3, 1000.0 / 3.0},
        {MaxCounts, 3, double(static_cast<long double>(MaxCounts) * 1000.0L / 3.0L)},
        // A clock without a rate converts to nothing rather than dividing by zero.
        {500, 0, 0.0},
        {500, -1, 0.0},
    };
    for (const Case& c : cases) {
        FixedClock fixed(0, c.frequency);
        InstalledClock installed(&fixed);
        EXPECT_DOUBLE_EQ(countsToMs(c.counts), c.expectedMs) << c.counts << " at " << c.frequency;
    }
}
