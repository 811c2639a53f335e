#include "platform/present/SimVBlank.h"

#include "platform/core/IClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arvella::platform {

namespace {

// One second in counts, times 1000: blank k lies k * CountsTimesThousand / mHz counts after the
// phase.
constexpr qint64 CountsTimesThousand = CountsPerSecond * 1000;

// floor(a / b) for b > 0, also for negative a.
__int128 floorDivide(__int128 a, __int128 b)
{
    __int128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

qint64 clampToInt64(__int128 value)
{
    if (value > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (value < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace

SimVBlank::SimVBlank(IClock& clock, double refreshRate, qint64 phase) : m_clock(clock), m_phase(phase)
{
    setRefreshRate(refreshRate);
}

void SimVBlank::setRefreshRate(double hz)
{
    if (!(hz > 0.0) || !std::isfinite(hz)) {
        m_milliHz = 0;
        return;
    }
    const double milliHz = std::round(hz * 1000.0);
    m_milliHz = milliHz >= double(CountsTimesThousand) ? CountsTimesThousand
                                                       : std::max<qint64>(qint64(milliHz), 1);
}

qint64 SimVBlank::vblankTime(qint64 index) const
{
    if (m_milliHz <= 0)
        return m_phase;
    const __int128 offset = floorDivide(__int128(index) * CountsTimesThousand, m_milliHz);
    return clampToInt64(__int128(m_phase) + offset);
}

qint64 SimVBlank::nextVBlankAfter(qint64 time) const
{
    if (m_milliHz <= 0)
        return -1;
    // An estimate from the inverse of vblankTime, then corrected by the exact rule: the floors
    // of the two directions may disagree by one.
    qint64 index = qint64(floorDivide((__int128(time) - m_phase) * m_milliHz, CountsTimesThousand));
    while (vblankTime(index) > time)
        --index;
    while (vblankTime(index) <= time) {
        // Blank times stop at the end of the clock's range; no later blank exists there.
        if (vblankTime(index) == std::numeric_limits<qint64>::max())
            return index;
        ++index;
    }
    return index;
}

qint64 SimVBlank::waitFor(qint64 index)
{
    const qint64 at = vblankTime(index);
    m_clock.sleepUntil(at);
    return at;
}

qint64 SimVBlank::wait()
{
    if (m_milliHz <= 0)
        return -1;
    const qint64 index = nextVBlankAfter(m_clock.counts());
    waitFor(index);
    return index;
}

} // namespace arvella::platform
