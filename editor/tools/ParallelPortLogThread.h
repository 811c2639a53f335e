#pragma once

#include "editor/tools/ParallelCapture.h"

#include <QThread>
#include <QWeakPointer>

#include <atomic>

namespace arvella {
class ParallelPort;
}

// The thread of one parallel-port capture (runCapture): it polls the port without pause, keeps
// the samples in memory and reports the end with captureComplete. It asks for the real-time
// scheduling class (SCHED_FIFO) for itself when it starts; where the system refuses (no
// CAP_SYS_NICE, no rtprio limit) it says so in a debug line and runs at its normal priority.
// The samples belong to the thread until captureComplete has been emitted; the GUI thread reads
// them only after that.
class ParallelPortLogThread : public QThread
{
    Q_OBJECT

public:
    ParallelPortLogThread(const QWeakPointer<arvella::ParallelPort>& port, const CaptureSettings& settings,
                          CaptureClock clock = performanceClock());
    ~ParallelPortLogThread() override;

    // Asks the loop to end after its current pass; any thread.
    void requestStop() { m_stop.store(true); }
    const CaptureSamples& samples() const { return m_samples; }
    const CaptureSettings& settings() const { return m_settings; }

signals:
    void captureComplete(bool success);

protected:
    void run() override;

private:
    QWeakPointer<arvella::ParallelPort> m_port;
    CaptureSamples m_samples;
    CaptureSettings m_settings;
    CaptureClock m_clock;
    std::atomic<bool> m_stop{false};
};
