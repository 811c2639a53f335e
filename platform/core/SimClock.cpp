#include "platform/core/SimClock.h"

#include <limits>

namespace arvella::platform {

SimClock::SimClock(qint64 origin) : m_now(origin) {}

qint64 SimClock::counts() const
{
    return m_now.load(std::memory_order_acquire);
}

qint64 SimClock::frequency() const
{
    return CountsPerSecond;
}

void SimClock::sleepUntil(qint64 target)
{
    // Only ever forward: of two waiters racing, the later target wins.
    qint64 now = m_now.load(std::memory_order_acquire);
    while (now < target && !m_now.compare_exchange_weak(now, target, std::memory_order_acq_rel)) {
    }
}

void SimClock::advance(qint64 duration)
{
    if (duration <= 0)
        return;
    qint64 now = m_now.load(std::memory_order_acquire);
    for (;;) {
        const qint64 target = duration > std::numeric_limits<qint64>::max() - now
                                  ? std::numeric_limits<qint64>::max()
                                  : now + duration;
        if (m_now.compare_exchange_weak(now, target, std::memory_order_acq_rel))
            return;
    }
}

} // namespace arvella::platform
