#include "platform/core/MonotonicClock.h"

#include <cerrno>
#include <ctime>

namespace arvella::platform {

namespace {

constexpr qint64 NanosecondsPerCount = 1'000'000'000 / CountsPerSecond;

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

} // namespace arvella::platform
