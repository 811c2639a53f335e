#include "platform/core/MonotonicClock.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/window/RunQueue.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QThread>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

using namespace arvella::platform;
using namespace std::chrono_literals;

namespace {

constexpr qint64 CountsPerMs = CountsPerSecond / 1000;

// A clock under the contract, with the way a thread other than the run thread works on it.
class IdleClock
{
public:
    virtual ~IdleClock() = default;
    virtual std::string name() const = 0;
    virtual IClock& clock() = 0;
    // Runs work on a thread of its own whose waits on the clock take part in the run's time.
    virtual std::thread startWorker(std::function<void()> work) = 0;
    // Whether an idle wait ends exactly at the instant it should (virtual time), or at it or a
    // little later (real time).
    virtual bool exact() const = 0;
};

class RealIdleClock final : public IdleClock
{
public:
    std::string name() const override { return "Monotonic"; }
    IClock& clock() override { return m_clock; }
    std::thread startWorker(std::function<void()> work) override { return std::thread(std::move(work)); }
    bool exact() const override { return false; }

private:
    MonotonicClock m_clock;
};

// On virtual time another thread's post arrives when the clock knows of it: the thread is a
// participant, so its wait is an event of the clock and the run's idle wait stops there.
class SimIdleClock final : public IdleClock
{
public:
    std::string name() const override { return "Sim"; }
    IClock& clock() override { return m_clock; }
    std::thread startWorker(std::function<void()> work) override
    {
        return std::thread([work = std::move(work), reservation = m_clock.reserveParticipant()]() mutable {
            SimClock::Participant participant(std::move(reservation));
            work();
        });
    }
    bool exact() const override { return true; }

private:
    SimClock m_clock{1'000'000};
};

// How the run thread waits for the queue: in its Qt event loop, or (no run thread registered)
// on the queue's condition.
enum class WakePath
{
    EventLoop,
    Condition
};

using IdleClockFactory = std::unique_ptr<IdleClock> (*)();

// The run thread's two idle waits: until a deadline to meet, and between two looks at devices.
enum class IdleWait
{
    UntilDeadline,
    BetweenPolls
};

void idle(IClock& clock, IdleWait wait, qint64 deadline, IIdleWake* wake)
{
    if (wait == IdleWait::UntilDeadline)
        clock.idleUntil(deadline, wake);
    else
        clock.idleBetweenPolls(deadline, wake);
}

// A wake that counts how often the clock asks it, passing the question on to the run queue.
class CountingWake final : public IIdleWake
{
public:
    explicit CountingWake(RunQueue& queue) : m_queue(queue) {}
    bool waitForWake(qint64 timeoutNs) override
    {
        ++calls;
        return m_queue.waitForWake(timeoutNs);
    }
    int calls = 0;

private:
    RunQueue& m_queue;
};

// Every case runs on the real and on the simulated clock, the run thread waiting in its event
// loop or on the queue's condition, with each of the two idle waits.
class IdleWaitContract : public ::testing::TestWithParam<std::tuple<IdleClockFactory, WakePath, IdleWait>>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        m_backend = std::get<0>(GetParam())();
        if (std::get<1>(GetParam()) == WakePath::EventLoop)
            queue.setRunThread(QThread::currentThread());
    }

    IClock& clock() { return m_backend->clock(); }
    IdleClock& backend() { return *m_backend; }
    // The wait under test.
    void idleUntil(qint64 deadline, IIdleWake* wake)
    {
        idle(clock(), std::get<2>(GetParam()), deadline, wake);
    }

    RealTimeWatchdog watchdog{60s, QStringLiteral("an idle wait")};
    RunQueue queue;

private:
    std::unique_ptr<IdleClock> m_backend;
};

TEST_P(IdleWaitContract, WithNothingArrivingTheWaitEndsAtItsDeadline)
{
    struct Case
    {
        const char* what;
        IIdleWake* wake;
        qint64 wait; // counts
    };
    const Case cases[] = {
        {"woken by the run queue", &queue, 30 * CountsPerMs},
        {"without a wake", nullptr, 30 * CountsPerMs},
        {"within the spin margin", &queue, MonotonicClock::IdleSpinMargin / 4},
        {"a whole millisecond and a fraction", &queue, 14'000},
    };
    for (const Case& c : cases) {
        const qint64 deadline = clock().counts() + c.wait;
        idleUntil(deadline, c.wake);
        if (backend().exact()) {
            EXPECT_EQ(clock().counts(), deadline) << c.what;
        } else {
            EXPECT_GE(clock().counts(), deadline) << c.what;
        }
        EXPECT_TRUE(queue.isEmpty()) << c.what;
    }
}

TEST_P(IdleWaitContract, AMessagePostedFromAnotherThreadEndsTheWaitLongBeforeItsDeadline)
{
    const qint64 start = clock().counts();
    const qint64 deadline = start + 10'000 * CountsPerMs;
    qint64 postedAt = 0;
    std::thread worker = backend().startWorker([&] {
        clock().sleepFor(50 * CountsPerMs);
        postedAt = clock().counts();
        queue.post(RunMessageId::GazeSample, 7);
    });
    idleUntil(deadline, &queue);
    const qint64 returnedAt = clock().counts();
    worker.join();

    // The post happened before the wait ended, and the wait did not end before it.
    ASSERT_FALSE(queue.isEmpty()) << "the wait ended without the message";
    EXPECT_EQ(queue.take()->wParam, 7u);
    EXPECT_GE(returnedAt, postedAt);
    EXPECT_LT(returnedAt, deadline) << "the post did not end the wait";
    if (backend().exact()) {
        EXPECT_EQ(returnedAt, start + 50 * CountsPerMs) << "the wait ends at the instant of the post";
    }
}

TEST_P(IdleWaitContract, ADeadlineAlreadyReachedWaitsForNothing)
{
    for (const qint64 offset : {qint64(0), qint64(-1), -10'000 * CountsPerMs}) {
        CountingWake wake(queue);
        const qint64 before = clock().counts();
        idleUntil(before + offset, &wake);
        EXPECT_EQ(wake.calls, 0) << "offset " << offset;
        if (backend().exact()) {
            EXPECT_EQ(clock().counts(), before) << "offset " << offset;
        }
    }
}

std::unique_ptr<IdleClock> realClock()
{
    return std::make_unique<RealIdleClock>();
}

std::unique_ptr<IdleClock> simClock()
{
    return std::make_unique<SimIdleClock>();
}

std::string contractName(const ::testing::TestParamInfo<IdleWaitContract::ParamType>& info)
{
    return std::get<0>(info.param)()->name() +
           (std::get<1>(info.param) == WakePath::EventLoop ? "InEventLoop" : "OnCondition") +
           (std::get<2>(info.param) == IdleWait::UntilDeadline ? "UntilDeadline" : "BetweenPolls");
}

INSTANTIATE_TEST_SUITE_P(Clocks, IdleWaitContract,
                         ::testing::Combine(::testing::Values(&realClock, &simClock),
                                            ::testing::Values(WakePath::EventLoop, WakePath::Condition),
                                            ::testing::Values(IdleWait::UntilDeadline,
                                                              IdleWait::BetweenPolls)),
                         contractName);

qint64 threadCpuNs()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
}

} // namespace

// Processor time is not a race against the wall clock: a slow or busy machine stretches the wait,
// not the time the waiting thread runs. A spinning wait uses all 100 ms; an idle one uses its spin
// margin and a few wake-ups. The limit is a quarter of the wait, so the sanitizers, a loaded
// machine's cache misses and the event loop's first-use set-up (done by a warm-up wait before
// measuring) never reach it while a spin always does.
TEST(MonotonicClockIdle, AHundredMillisecondIdleWaitLeavesTheProcessorFree)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    RealTimeWatchdog watchdog(60s, QStringLiteral("idle waits of 100 ms"));
    constexpr qint64 CpuLimitNs = 25'000'000;
    struct Case
    {
        const char* what;
        bool runThread; // the queue's run thread: waits in the Qt event loop
        bool withWake;
        IdleWait wait;
    };
    const Case cases[] = {
        {"in the event loop", true, true, IdleWait::UntilDeadline},
        {"on the queue's condition", false, true, IdleWait::UntilDeadline},
        {"without a wake", false, false, IdleWait::UntilDeadline},
        {"between polls, in the event loop", true, true, IdleWait::BetweenPolls},
        {"between polls, on the queue's condition", false, true, IdleWait::BetweenPolls},
    };
    MonotonicClock clock;
    for (const Case& c : cases) {
        RunQueue queue;
        queue.setRunThread(c.runThread ? QThread::currentThread() : nullptr);
        idle(clock, c.wait, clock.counts() + 5 * CountsPerMs, c.withWake ? &queue : nullptr);
        const qint64 deadline = clock.counts() + 100 * CountsPerMs;
        const qint64 cpuBefore = threadCpuNs();
        idle(clock, c.wait, deadline, c.withWake ? &queue : nullptr);
        const qint64 cpuUsed = threadCpuNs() - cpuBefore;
        EXPECT_GE(clock.counts(), deadline) << c.what;
        EXPECT_LT(cpuUsed, CpuLimitNs) << c.what << ": " << cpuUsed / 1000 << " µs of processor time";
    }
}
