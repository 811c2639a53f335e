#include "platform/window/RunQueue.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

using namespace arvella::platform;
using namespace std::chrono_literals;

namespace {

// A payload that counts how many of its kind are alive, so a test sees every one freed.
struct Tracked
{
    static inline std::atomic<int> alive{0};
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    Tracked(Tracked&& other) noexcept : value(other.value) { ++alive; }
    ~Tracked() { --alive; }
};

std::unique_ptr<MessagePayload> tracked(int value)
{
    return makePayload(Tracked(value));
}

RunMessage mouseMove(int x, int y)
{
    RunMessage message;
    message.id = RunMessageId::MouseMove;
    message.windowInput = true;
    message.lParam = packPoint(x, y);
    return message;
}

struct InstalledClock
{
    explicit InstalledClock(IClock* clock) { setClockForTesting(clock); }
    ~InstalledClock() { setClockForTesting(nullptr); }
};

} // namespace

TEST(RunQueue, TakesInArrivalOrderWithinTheAskedRange)
{
    struct Step
    {
        quint32 first;
        quint32 last;
        quint32 expectedId; // 0: nothing taken
        quint64 expectedWParam;
    };
    RunQueue queue;
    const quint32 posted[][2] = {{RunMessageId::GazeSample, 1},   {RunMessageId::HotKey, 2},
                                 {RunMessageId::SurveyButton, 3}, {RunMessageId::LeftButtonDown, 4},
                                 {RunMessageId::GazeSample, 5},   {RunMessageId::VoiceKeyBuffer, 6}};
    for (const auto& [id, wParam] : posted)
        ASSERT_TRUE(queue.post(id, wParam));
    const Step steps[] = {
        {RunMessageId::HotKey, RunMessageId::HotKey, RunMessageId::HotKey, 2},
        {RunMessageId::HotKey, RunMessageId::HotKey, 0, 0},
        {RunMessageId::MouseFirst, RunMessageId::MouseLast, RunMessageId::LeftButtonDown, 4},
        {RunMessageId::LikertButton, RunMessageId::SurveyButton, RunMessageId::SurveyButton, 3},
        {0, 0, RunMessageId::GazeSample, 1}, // any: the oldest
        {0, 0, RunMessageId::GazeSample, 5},
        {0, 0, RunMessageId::VoiceKeyBuffer, 6},
        {0, 0, 0, 0},
    };
    for (const Step& step : steps) {
        std::optional<RunMessage> message = queue.take(step.first, step.last);
        if (step.expectedId == 0) {
            EXPECT_FALSE(message.has_value()) << step.first << ".." << step.last;
            continue;
        }
        ASSERT_TRUE(message.has_value()) << step.first << ".." << step.last;
        EXPECT_EQ(message->id, step.expectedId);
        EXPECT_EQ(message->wParam, step.expectedWParam);
    }
}

TEST(RunQueue, StampsMessagesWithTheCounterUnlessTheyCarryTheirOwn)
{
    SimClock clock(1000);
    InstalledClock installed(&clock);
    RunQueue queue;
    queue.post(RunMessageId::GazeSample);
    clock.advance(500);
    RunMessage input = mouseMove(1, 1);
    input.stamp = 42; // the event's own time
    queue.post(std::move(input), true);
    queue.post(RunMessageId::SimulatedResponse);
    EXPECT_EQ(queue.take()->stamp, 1000);
    EXPECT_EQ(queue.take()->stamp, 42);
    EXPECT_EQ(queue.take()->stamp, 1500);
}

TEST(RunQueue, EveryPayloadIsFreedWhetherTakenRemovedReplacedRefusedOrDrained)
{
    Tracked::alive = 0;
    {
        RunQueue queue;
        for (int i = 0; i < 10; ++i)
            queue.post(RunMessageId::GazeSample, 0, 0, tracked(i));
        queue.post(RunMessageId::SpeechResult, 0, 0, tracked(100));
        EXPECT_EQ(Tracked::alive, 11);

        // Taken: the receiver owns it now and frees it with the message.
        {
            std::optional<RunMessage> message =
                queue.take(RunMessageId::GazeSample, RunMessageId::GazeSample);
            ASSERT_TRUE(message.has_value());
            ASSERT_NE(message->payloadAs<Tracked>(), nullptr);
            EXPECT_EQ(message->payloadAs<Tracked>()->value, 0);
            EXPECT_EQ(message->payloadAs<int>(), nullptr) << "a payload of another type is not handed out";
        }
        EXPECT_EQ(Tracked::alive, 10);

        EXPECT_EQ(queue.remove(RunMessageId::SpeechResult, RunMessageId::SpeechResult), 1);
        EXPECT_EQ(Tracked::alive, 9);

        // A mouse move right behind a mouse move replaces it; anything between keeps both.
        RunMessage first = mouseMove(1, 1);
        first.payload = tracked(200);
        queue.post(std::move(first));
        RunMessage second = mouseMove(2, 2);
        second.payload = tracked(201);
        queue.post(std::move(second));
        EXPECT_EQ(Tracked::alive, 10);
        EXPECT_EQ(queue.size(), 10);

        // A full queue refuses and frees.
        while (queue.size() < RunQueue::Capacity)
            queue.post(RunMessageId::SurveyButton);
        EXPECT_FALSE(queue.post(RunMessageId::GazeSample, 0, 0, tracked(300)));
        EXPECT_EQ(queue.refusedCount(), 1u);
        EXPECT_EQ(Tracked::alive, 10);

        EXPECT_EQ(queue.drain(), RunQueue::Capacity);
        EXPECT_EQ(Tracked::alive, 0);

        // What is left when the queue itself goes is freed too.
        queue.post(RunMessageId::GazeSample, 0, 0, tracked(400));
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(RunQueue, PostersOnManyThreadsLoseNothingAndKeepTheirOrder)
{
    RealTimeWatchdog watchdog(60s, QStringLiteral("posting threads"));
    Tracked::alive = 0;
    RunQueue queue;
    constexpr int Threads = 4;
    constexpr int PerThread = 2000;
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&queue, t] {
            for (int i = 0; i < PerThread; ++i) {
                // Never more than the capacity waits: the reader keeps up or the poster retries.
                while (!queue.post(RunMessageId::GazeSample, quint64(t), i, tracked(i)))
                    std::this_thread::yield();
            }
        });
    }
    std::vector<int> next(Threads, 0);
    int received = 0;
    while (received < Threads * PerThread) {
        std::optional<RunMessage> message = queue.take();
        if (!message) {
            std::this_thread::yield();
            continue;
        }
        const int thread = int(message->wParam);
        ASSERT_EQ(message->lParam, next[thread]) << "thread " << thread;
        ASSERT_EQ(message->payloadAs<Tracked>()->value, next[thread]);
        ++next[thread];
        ++received;
    }
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(RunQueue, APostWakesTheRunThreadOutOfItsEventLoop)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    RealTimeWatchdog watchdog(60s, QStringLiteral("a run thread waiting for a post"));
    RunQueue queue;
    queue.setRunThread(QThread::currentThread());
    EXPECT_EQ(queue.runThread(), QThread::currentThread());
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    // Nothing else is pending: without the post's wake-up this would wait for ever.
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
    std::thread poster([&queue] { queue.post(RunMessageId::InstructButton, 7); });
    while (queue.isEmpty())
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    poster.join();
    EXPECT_EQ(queue.take()->wParam, 7u);
    queue.setRunThread(nullptr);
}

namespace {

// The run thread's two ways of waiting for a post: in its Qt event loop when it is the queue's
// run thread, else on the queue's condition.
struct WaitMode
{
    const char* what;
    bool inEventLoop;
};
const WaitMode waitModes[] = {{"in the event loop", true}, {"on the condition", false}};

constexpr qint64 AnHourNs = qint64(3600) * 1'000'000'000;

} // namespace

TEST(RunQueue, AWaitForAWakeEndsWithAWaitingMessageOrItsTimeout)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    // A wait that missed its message would sit out the hour.
    RealTimeWatchdog watchdog(60s, QStringLiteral("waits for a wake"));
    struct Case
    {
        bool messageWaits;
        qint64 timeoutNs;
        bool woken;
    };
    const Case cases[] = {
        {true, AnHourNs, true},     {true, 0, true},         {false, 0, false},
        {false, -5, false},         {false, 300'000, false}, // under a millisecond
        {false, 20'000'000, false},
    };
    for (const WaitMode& mode : waitModes) {
        for (const Case& c : cases) {
            RunQueue queue;
            queue.setRunThread(mode.inEventLoop ? QThread::currentThread() : nullptr);
            if (c.messageWaits)
                queue.post(RunMessageId::GazeSample);
            EXPECT_EQ(queue.waitForWake(c.timeoutNs), c.woken)
                << mode.what << ", message " << c.messageWaits << ", timeout " << c.timeoutNs;
            EXPECT_EQ(queue.size(), c.messageWaits ? 1 : 0) << "a wait takes nothing";
        }
    }
}

TEST(RunQueue, NoPostIsMissedByTheThreadWaitingForIt)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    // A lost wake-up leaves the waiter in its hour-long wait until the watchdog ends the test.
    RealTimeWatchdog watchdog(60s, QStringLiteral("a run thread waiting for each post"));
    constexpr int Rounds = 20000;
    for (const WaitMode& mode : waitModes) {
        RunQueue queue;
        queue.setRunThread(mode.inEventLoop ? QThread::currentThread() : nullptr);
        std::atomic<int> taken{0};
        // Each post comes once the previous one is taken, after a delay that sweeps from nothing to
        // longer than the waiter takes to fall asleep, so that posts land at every point of its way
        // there, the narrow gap between looking at the queue and sleeping included.
        std::thread poster([&queue, &taken] {
            [[maybe_unused]] volatile int delay = 0; // written on each turn, so the loop stays
            for (int i = 0; i < Rounds; ++i) {
                while (taken.load() < i) {
                }
                for (int spin = 0; spin < (i * 7) % 4000; ++spin)
                    delay = spin;
                queue.post(RunMessageId::GazeSample, quint64(i));
            }
        });
        for (int i = 0; i < Rounds; ++i) {
            while (!queue.waitForWake(AnHourNs)) {
            }
            std::optional<RunMessage> message = queue.take();
            ASSERT_TRUE(message.has_value()) << mode.what << ": woken without a message, round " << i;
            EXPECT_EQ(message->wParam, quint64(i)) << mode.what;
            taken = i + 1;
        }
        poster.join();
    }
}

TEST(RunQueue, TheRunThreadDeliversQtEventsWhileItWaitsForAPost)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    RealTimeWatchdog watchdog(60s, QStringLiteral("a Qt event during a wait"));
    RunQueue queue;
    queue.setRunThread(QThread::currentThread());
    // Window input reaches the queue while Qt delivers it; a timer stands in for it here.
    QTimer::singleShot(20ms, [&queue] { queue.post(RunMessageId::KeyDown, 65); });
    EXPECT_TRUE(queue.waitForWake(AnHourNs));
    EXPECT_EQ(queue.take()->wParam, 65u);
}

TEST(RunQueue, AWakeWithoutAMessageEndsOneWait)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    // A wake that went missing leaves the waiter in its hour until the watchdog ends the test.
    RealTimeWatchdog watchdog(60s, QStringLiteral("waits ended by a wake"));
    enum class Wake
    {
        BeforeTheWait,
        FromAnotherThread,
        DrainedBeforeTheWait,
    };
    struct Case
    {
        const char* what;
        Wake wake;
        qint64 timeoutNs;
        bool woken;
    };
    const Case cases[] = {
        {"a wake before the wait ends it at once", Wake::BeforeTheWait, AnHourNs, true},
        {"a wake before a look", Wake::BeforeTheWait, 0, true},
        {"a wake from another thread ends the wait", Wake::FromAnotherThread, AnHourNs, true},
        {"the run's end drains a wake", Wake::DrainedBeforeTheWait, 300'000, false},
    };
    for (const WaitMode& mode : waitModes) {
        for (const Case& c : cases) {
            RunQueue queue;
            queue.setRunThread(mode.inEventLoop ? QThread::currentThread() : nullptr);
            std::thread waker;
            if (c.wake == Wake::FromAnotherThread) {
                waker = std::thread([&queue] {
                    std::this_thread::sleep_for(20ms);
                    queue.wake();
                });
            } else {
                queue.wake();
                if (c.wake == Wake::DrainedBeforeTheWait)
                    queue.drain();
            }
            EXPECT_EQ(queue.waitForWake(c.timeoutNs), c.woken) << mode.what << ": " << c.what;
            if (waker.joinable())
                waker.join();
            EXPECT_TRUE(queue.isEmpty()) << mode.what << ": " << c.what << ": a wake is no message";
            // The wait took the wake: the next one waits for its own.
            EXPECT_FALSE(queue.waitForWake(300'000)) << mode.what << ": " << c.what;
        }
    }
}

// A key source on the X connection stamps its keys while the run thread's event loop delivers
// them, and wakes the queue; the wait is the event loop's however short it is, so not even a wait
// of a fraction of a millisecond (the response collection's wait ends every millisecond) leaves a
// key unread until after it.
TEST(RunQueue, TheRunThreadDeliversQtEventsInAWaitOfAnyLength)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    RealTimeWatchdog watchdog(60s, QStringLiteral("Qt events during waits"));
    RunQueue queue;
    queue.setRunThread(QThread::currentThread());
    for (const qint64 timeoutNs : {qint64(300'000), qint64(20'000'000), AnHourNs}) {
        bool delivered = false;
        // Stands for the key source: an event the loop delivers, which wakes the queue.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&queue, &delivered] {
                delivered = true;
                queue.wake();
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(queue.waitForWake(timeoutNs)) << "timeout " << timeoutNs << " ns";
        EXPECT_TRUE(delivered) << "timeout " << timeoutNs << " ns";
        QCoreApplication::processEvents();
    }
    queue.setRunThread(nullptr);
}

// A Qt event handler may wait on the queue while a wait of the run thread delivers it. The inner
// wait keeps its own deadline, and the outer one's deadline, passing meanwhile, does not end every
// round of the inner wait (which would then spin through it: processor time is not a race against
// the wall clock, and the limit is a quarter of the inner wait, as for the idle waits).
TEST(RunQueue, AWaitNestedInAnotherKeepsItsOwnDeadlineWithoutSpinning)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    RealTimeWatchdog watchdog(60s, QStringLiteral("nested waits"));
    RunQueue queue;
    queue.setRunThread(QThread::currentThread());
    constexpr qint64 InnerNs = 100'000'000;
    bool innerWoken = true;
    qint64 innerNs = 0;
    qint64 innerCpuNs = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            const auto start = std::chrono::steady_clock::now();
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            const qint64 cpuBefore = qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
            innerWoken = queue.waitForWake(InnerNs);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            innerCpuNs = qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec - cpuBefore;
            innerNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count();
        },
        Qt::QueuedConnection);
    // The outer wait of a millisecond delivers the handler; its deadline passes during the inner wait.
    EXPECT_FALSE(queue.waitForWake(1'000'000));
    EXPECT_FALSE(innerWoken);
    EXPECT_GE(innerNs, InnerNs) << "the inner wait ended before its deadline";
    EXPECT_LT(innerCpuNs, InnerNs / 4) << innerCpuNs / 1000 << " µs of processor time";
    queue.setRunThread(nullptr);
}

TEST(RunMessage, PointsPackAsSigned16BitHalves)
{
    struct Case
    {
        int x;
        int y;
        qint64 packed;
    };
    const Case cases[] = {
        {0, 0, 0},
        {10, 20, (20 << 16) | 10},
        {639, 479, (479 << 16) | 639},
        {-1, 5, (5 << 16) | 0xFFFF},
        {3, -2, qint64(0xFFFE0003u)},
        {-32768, 32767, qint64((32767u << 16) | 0x8000u)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packPoint(c.x, c.y), c.packed) << c.x << "," << c.y;
        EXPECT_EQ(pointX(c.packed), c.x);
        EXPECT_EQ(pointY(c.packed), c.y);
    }
}
