#include "platform/core/PerformanceCounter.h"

#include "platform/core/MonotonicClock.h"
#include "platform/core/Platform.h"
#include "platform/core/SimClock.h"

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<IClock*> clockOverride{nullptr};

IClock& processClock()
{
    static MonotonicClock real;
    static SimClock simulated;
    static IClock& chosen = selectedBackend() == Backend::Sim ? static_cast<IClock&>(simulated) : real;
    return chosen;
}

} // namespace

IClock& clock()
{
    if (IClock* installed = clockOverride.load(std::memory_order_acquire))
        return *installed;
    return processClock();
}

void setClockForTesting(IClock* clock)
{
    clockOverride.store(clock, std::memory_order_release);
}

qint64 performanceCounter()
{
    return clock().counts();
}

qint64 performanceFrequency()
{
    return clock().frequency();
}

double countsToMs(qint64 counts)
{
    const qint64 frequency = clock().frequency();
    if (frequency <= 0)
        return 0.0;
    // Whole seconds and the remainder separately: counts * 1000 alone overflows past ~29 years
    // of 100 ns counts, and the split keeps full precision for the sub-second part.
    const qint64 seconds = counts / frequency;
    const qint64 remainder = counts % frequency;
    return double(seconds) * 1000.0 + double(remainder) * 1000.0 / double(frequency);
}

} // namespace arvella::platform
