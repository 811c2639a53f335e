#pragma once

#include "engine/host/RunClock.h"

#include <QtGlobal>

namespace arvella {

// A stopwatch on the performance counter (platform::clock()): milliseconds since its start count,
// or, while that is 0, since the counter's origin. The run manager keeps two: the run's, started
// when the first event is about to run and read as the run's elapsed time, and the trace
// stopwatch, never started, which element start stamps and the response trace read.
class Stopwatch final : public RunClock
{
public:
    // Reads the counter's frequency; the start count is 0.
    Stopwatch();

    // Start count := the counter now.
    void start();
    qint64 startCount() const { return m_startCount; }
    qint64 frequency() const { return m_frequency; }
    double msPerCount() const { return m_msPerCount; }

    // Milliseconds from the start count to now (truncated); also remembers now as the last count.
    qint64 elapsedMs() override;
    // The same in fractions of a millisecond.
    double elapsedMsExact();

private:
    double m_msPerCount = 0.0;
    qint64 m_frequency = 0;
    qint64 m_lastCount = 0;
    qint64 m_startCount = 0;
};

} // namespace arvella
