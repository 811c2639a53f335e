/*
 * Measures time as the distance between two counter readings; both elapsed methods go through the
 * exact one, which stores the new last count before converting the difference.
 */
#include "engine/native/host/Stopwatch.h"

#include "platform/core/PerformanceCounter.h"

namespace arvella {

Stopwatch::Stopwatch() : m_frequency(platform::performanceFrequency())
{
    m_msPerCount = m_frequency > 0 ? 1000.0 / double(m_frequency) : 0.0;
}

void Stopwatch::start()
{
    m_startCount = platform::performanceCounter();
    m_lastCount = m_startCount;
}

double Stopwatch::elapsedMsExact()
{
    m_lastCount = platform::performanceCounter();
    return platform::countsToMs(m_lastCount - m_startCount);
}

qint64 Stopwatch::elapsedMs()
{
    // The cast drops the fraction: 12.9 ms gives 12.
    return qint64(elapsedMsExact());
}

} // namespace arvella
