#include "platform/core/MonotonicClock.h"

#include "platform/core/WaitSignal.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace arvella::platform {

namespace {

constexpr qint64 NanosecondsPerCount = 1'000'000'000 / CountsPerSecond;

// counts as nanoseconds, held at the end of the range.
qint64 countsToNanoseconds(qint64 counts)
{
    constexpr qint64 Largest = std::numeric_limits<qint64>::max() / NanosecondsPerCount;
    return counts > Largest ? std::numeric_limits<qint64>::max() : counts * NanosecondsPerCount;
}

} // namespace

qint64 MonotonicClock::counts() const
{
    timespec now{};
    // CLOCK_MONOTONIC exists on every Linux; the call cannot fail with a valid clock id.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * CountsPerSecond + qint64(now.tv_nsec) / NanosecondsPerCount;
}

qint64 MonotonicClock::frequency() const
{
    return CountsPerSecond;
}

void MonotonicClock::sleepUntil(qint64 target)
{
    if (target <= counts())
        return;
    timespec deadline{};
    deadline.tv_sec = time_t(target / CountsPerSecond);
    deadline.tv_nsec = long((target % CountsPerSecond) * NanosecondsPerCount);
    // The deadline is absolute: a wait interrupted by a signal resumes towards the same instant.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void MonotonicClock::idleUntil(qint64 deadline, IIdleWake* wake)
{
    // A deadline ahead of the counter is positive, so deadline - IdleSpinMargin cannot wrap.
    for (qint64 now = counts(); now < deadline; now = counts()) {
        const qint64 spinFrom = deadline - IdleSpinMargin;
        if (now >= spinFrom) {
            spinUntil(deadline);
            return;
        }
        if (wake == nullptr)
            sleepUntil(spinFrom);
        else if (wake->waitForWake(countsToNanoseconds(spinFrom - now)))
            return;
    }
}

void MonotonicClock::idleBetweenPolls(qint64 deadline, IIdleWake* wake)
{
    if (wake == nullptr) {
        sleepUntil(deadline);
        return;
    }
    for (qint64 now = counts(); now < deadline; now = counts()) {
        if (wake->waitForWake(countsToNanoseconds(deadline - now)))
            return;
    }
}

bool MonotonicClock::waitForSignal(qint64 deadline, WaitSignal& signal)
{
    for (qint64 now = counts(); now < deadline; now = counts()) {
        if (signal.waitFor(countsToNanoseconds(deadline - now)))
            return true;
    }
    return signal.isSet();
}

void MonotonicClock::spinUntil(qint64 target)
{
    while (counts() < target) {
    }
}

} // namespace arvella::platform
