#include "platform/core/IClock.h"

#include "platform/core/WaitSignal.h"

#include <algorithm>
#include <limits>

namespace arvella::platform {

void IClock::idleUntil(qint64 deadline, IIdleWake*)
{
    sleepUntil(deadline);
}

void IClock::idleBetweenPolls(qint64 deadline, IIdleWake* wake)
{
    idleUntil(deadline, wake);
}

void IClock::spinUntil(qint64 target)
{
    sleepUntil(target);
}

bool IClock::waitForSignal(qint64 deadline, WaitSignal& signal)
{
    constexpr qint64 Step = CountsPerSecond / 1000;
    for (qint64 now = counts(); now < deadline; now = counts()) {
        if (signal.isSet())
            return true;
        sleepUntil(deadline - now > Step ? now + Step : deadline);
    }
    return signal.isSet();
}

std::unique_ptr<IClock::WorkerSeat> IClock::reserveWorker()
{
    return nullptr;
}

bool IClock::canStillWake() const
{
    return true;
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
