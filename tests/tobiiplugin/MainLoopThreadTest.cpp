/*
 * Runs a MainLoopThread on a loop that ignores quit and on the simulated SDK's loop, and checks
 * what shutdown returns, how long it waits and what it logs. The thread obtains its loop from the
 * Sdk it is given, and shutdown asks that loop to quit before waiting on the installed clock.
 * Clock and message handler are process-wide, so a test puts both back before its local clock goes
 * out of scope.
 */
#include "tobiiplugin/MainLoopThread.h"

#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/core/WaitSignal.h"
#include "platform/tobii/SimTobiiSdk.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <mutex>

namespace {

// A main loop that ends only when the test lets it, whatever quit() says.
class StubbornLoop final : public tobiisdk::MainLoop
{
public:
    void run() override
    {
        // Set before blocking, so the test can tell that the thread is inside the loop.
        running.set();
        // The cast makes the product, 60,000,000,000, a 64-bit one; in 32-bit int it would
        // overflow. The limit lets the thread end even if the test stops before setting release.
        release.waitFor(qint64(60) * 1000 * 1000 * 1000);
    }
    void quit() override { ++quits; }

    arvella::platform::WaitSignal running;
    arvella::platform::WaitSignal release;
    // Atomic because quit comes from outside the thread that is inside run.
    std::atomic<int> quits{0};
};

// Hands out the loop made by the test, which keeps its own pointer to it and so can still release
// it later.
class LoopSdk final : public tobiisdk::Sdk
{
public:
    explicit LoopSdk(tobiisdk::MainLoop::pointer_t loop) : m_loop(std::move(loop)) {}
    void initialize() override {}
    tobiisdk::MainLoop::pointer_t createMainLoop() override { return m_loop; }
    tobiisdk::EyeTrackerBrowser::pointer_t createBrowser(tobiisdk::MainLoop&) override { return nullptr; }
    tobiisdk::EyeTrackerFactory::pointer_t createFactory(const QString&) override { return nullptr; }

private:
    tobiisdk::MainLoop::pointer_t m_loop;
};

// Time that passes only by waiting, and at once: no thread is ever waited for, so a thread that
// never ends cannot hold it up (on a simulated clock the wait for it would wait for ever).
class JumpingClock final : public arvella::platform::IClock
{
public:
    qint64 counts() const override { return m_now.load(); }
    qint64 frequency() const override { return arvella::platform::CountsPerSecond; }
    // Moves time forward only. A failed exchange reloads now, so the loop ends once this call has
    // stored the target or another thread has already reached it; a target in the past changes
    // nothing.
    void sleepUntil(qint64 target) override
    {
        qint64 now = m_now.load();
        while (now < target && !m_now.compare_exchange_weak(now, target)) {
        }
    }

private:
    std::atomic<qint64> m_now{0};
};

QStringList g_warnings;
// A message handler can be called from several threads at once, so the list is touched only under
// this lock.
std::mutex g_warningsMutex;

void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtWarningMsg)
        return;
    std::lock_guard lock(g_warningsMutex);
    g_warnings.append(text);
}

TEST(MainLoopThreadTest, AThreadThatDoesNotEndIsWaitedForTwiceOnTheClockAndNeverTerminated)
{
    arvella::platform::RealTimeWatchdog watchdog(std::chrono::seconds(60),
                                                 QStringLiteral("main-loop thread test"));
    JumpingClock clock;
    arvella::platform::setClockForTesting(&clock);
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    {
        std::lock_guard lock(g_warningsMutex);
        g_warnings.clear();
    }

    auto loop = std::make_shared<StubbornLoop>();
    LoopSdk sdk(loop);
    auto thread = std::make_unique<tobiiplugin::MainLoopThread>(sdk);
    thread->start();
    // Without this wait, shutdown could come before the loop runs, and the test would not meet a
    // busy loop.
    ASSERT_TRUE(loop->running.waitFor(qint64(30) * 1000 * 1000 * 1000));
    EXPECT_FALSE(thread->shutdown());
    EXPECT_EQ(clock.counts(), 60 * arvella::platform::CountsPerSecond) << "two waits of 30 s on the clock";
    EXPECT_TRUE(thread->isRunning()) << "not terminated";
    // The second wait does not ask the loop to quit again.
    EXPECT_EQ(loop->quits.load(), 1);

    // Once the loop returns, the thread ends (a set-up wait in real time: this clock waits for
    // no thread), and a shutdown then finds it ended.
    loop->release.set();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(30000)));
    EXPECT_TRUE(thread->shutdown());
    EXPECT_TRUE(thread->isFinished());
    // Destroyed while the handler is still installed, so a warning from the destructor would be
    // counted below.
    thread.reset();

    qInstallMessageHandler(previous);
    arvella::platform::setClockForTesting(nullptr);
    std::lock_guard lock(g_warningsMutex);
    // One warning covers both waits, and the later, successful shutdown adds none.
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join(u'\n').toStdString();
    EXPECT_TRUE(g_warnings.first().startsWith(
        QStringLiteral("Tobii eye tracker thread didn't exit in a timely fashion.")));
}

TEST(MainLoopThreadTest, ALoopThatEndsInTimeEndsItsThreadWithoutAWarning)
{
    arvella::platform::RealTimeWatchdog watchdog(std::chrono::seconds(60),
                                                 QStringLiteral("main-loop thread test"));
    arvella::platform::SimClock clock;
    arvella::platform::setClockForTesting(&clock);
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    {
        std::lock_guard lock(g_warningsMutex);
        g_warnings.clear();
    }
    tobiisdk::SimTobiiSdk sdk({});
    {
        tobiiplugin::MainLoopThread thread(sdk);
        thread.start();
        // Called straight after start, so it may arrive before the loop is running and must still
        // succeed.
        EXPECT_TRUE(thread.shutdown());
        EXPECT_TRUE(thread.isFinished());
    }
    qInstallMessageHandler(previous);
    arvella::platform::setClockForTesting(nullptr);
    std::lock_guard lock(g_warningsMutex);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}

} // namespace
