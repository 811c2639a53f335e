/*
 * Takes the recursive mutex by trying it, and sleeps on the platform clock between tries.
 */
#include "engine/native/display/RendererLock.h"

#include "platform/core/PerformanceCounter.h"

#include <algorithm>

namespace arvella {

void RendererLock::lock()
{
    if (m_mutex.try_lock())
        return;
    platform::IClock& clock = platform::clock();
    // At least one count: a clock of 1,000 counts per second would otherwise give a step of 0.
    const qint64 step = std::max<qint64>(clock.frequency() / 10'000, 1); // 0.1 ms
    while (!m_mutex.try_lock())
        clock.sleepFor(step);
}

} // namespace arvella
