/*
 * Runs the SDK's main loop on a thread of its own and ends it in an orderly way. The owner starts
 * the thread; run stays in the loop until shutdown asks it to quit, then sets the end signal that
 * shutdown waits for. The seat and the ended flag are shared by both threads under one mutex.
 */
#include "tobiiplugin/MainLoopThread.h"

#include "platform/core/PerformanceCounter.h"

#include <QDebug>

namespace tobiiplugin {

namespace {

constexpr qint64 JoinTimeoutMs = 30000;

// Waits on the platform clock until the thread ended or the time-out passed.
bool waitForEnd(QThread& thread, arvella::platform::WaitSignal& ended)
{
    arvella::platform::IClock& clock = arvella::platform::clock();
    // CountsPerSecond / 1000 is the counts in one millisecond; times 30000 it gives the time-out
    // in clock counts.
    if (!clock.waitForSignal(clock.counts() + JoinTimeoutMs * (arvella::platform::CountsPerSecond / 1000),
                             ended))
        return false;
    // The loop has returned: what is left of run() takes no time.
    thread.wait();
    return true;
}

} // namespace

MainLoopThread::MainLoopThread(tobiisdk::Sdk& sdk) : m_loop(sdk.createMainLoop())
{
    setObjectName(QStringLiteral("TobiiMainLoop"));
}

MainLoopThread::~MainLoopThread()
{
    qDebug().noquote() << QStringLiteral("MainLoopThread::~MainLoopThread()");
    shutdown();
}

void MainLoopThread::run()
{
    qDebug().noquote() << QStringLiteral("MainLoopThread::run() - start");
    m_loop->run();
    qDebug().noquote() << QStringLiteral("MainLoopThread::run() - end");
    std::unique_ptr<arvella::platform::IClock::WorkerSeat> seat;
    {
        std::lock_guard lock(m_seatMutex);
        // Set under the same lock that takes the seat: a later shutdown then reserves no seat that
        // this thread would not pick up.
        m_runEnded = true;
        seat = std::move(m_endSeat);
    }
    // Held in a local of run, so it lasts until after the end signal is set.
    const std::unique_ptr<arvella::platform::IClock::WorkerSeat> taken = seat ? seat->take() : nullptr;
    m_ended.set();
}

bool MainLoopThread::shutdown()
{
    qDebug().noquote() << QStringLiteral("MainLoopThread::shutdown()");
    {
        std::lock_guard lock(m_seatMutex);
        // Reserved before quit, because the loop may end right after it. A repeated call keeps the
        // seat it already has.
        if (!m_runEnded && isRunning() && !m_endSeat)
            m_endSeat = arvella::platform::clock().reserveWorker();
    }
    m_loop->quit();
    if (!isRunning())
        return true;
    if (waitForEnd(*this, m_ended))
        return true;
    qWarning().noquote() << QStringLiteral(
        "Tobii eye tracker thread didn't exit in a timely fashion. Waiting once more.");
    return waitForEnd(*this, m_ended);
}

} // namespace tobiiplugin
