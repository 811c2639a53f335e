/*
 * Runs one capture on a thread of its own: run() asks for real-time scheduling, lets runCapture
 * fill m_samples until it finishes or m_stop ends it, and emits the outcome last, when the samples
 * are complete.
 */
#include "editor/tools/ParallelPortLogThread.h"

#include "engine/devices/ParallelPort.h"

#include <QDebug>
#include <QSharedPointer>

#include <cstring>

#include <pthread.h>
#include <sched.h>

namespace {

// The time-critical priority of the capture: the real-time class for the calling thread.
void raiseToRealTime()
{
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
    const int result = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
    if (result != 0)
        qDebug() << "Parallel capture runs at normal priority: real-time scheduling refused:"
                 << std::strerror(result);
}

} // namespace

ParallelPortLogThread::ParallelPortLogThread(const QWeakPointer<arvella::ParallelPort>& port,
                                             const CaptureSettings& settings, CaptureClock clock)
    : m_port(port), m_settings(settings), m_clock(std::move(clock))
{
}

ParallelPortLogThread::~ParallelPortLogThread() = default;

void ParallelPortLogThread::run()
{
    raiseToRealTime();
    bool success = false;
    {
        // The strong reference lives only in this block, so this thread has let go of the port
        // before captureComplete tells others that the capture is over.
        const QSharedPointer<arvella::ParallelPort> port = m_port.toStrongRef();
        success = runCapture(port.data(), m_settings, m_clock, m_stop, m_samples);
    }
    emit captureComplete(success);
}
