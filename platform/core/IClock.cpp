#include "platform/core/IClock.h"

#include <algorithm>
#include <limits>

namespace arvella::platform {

void IClock::idleUntil(qint64 deadline, IIdleWake*)
{
    sleepUntil(deadline);
}

void IClock::spinUntil(qint64 target)
{
    sleepUntil(target);
}

void IClock::sleepFor(qint64 duration)
{
    const qint64 now = counts();
    duration = std::max<qint64>(duration, 0);
    const qint64 target = duration > std::numeric_limits<qint64>::max() - now
                              ? std::numeric_limits<qint64>::max()
                              : now + duration;
    sleepUntil(target);
}

} // namespace arvella::platform
