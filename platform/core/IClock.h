#pragma once

#include <QtGlobal>

namespace arvella::platform {

// Every clock of the engine counts in units of 100 ns: 10,000,000 counts per second, the rate of
// the usual Windows performance counter. The engine's "counts * 1000 / frequency" in 64-bit
// integers then stays clear of overflow for about 29 years of uptime.
inline constexpr qint64 CountsPerSecond = 10'000'000;

// The performance counter: a monotonic count and its rate, and the only way to wait. Waiting
// through the clock (never sleep() or a timer on real time) is what lets simulated runs move
// virtual time instead of stalling.
class IClock
{
public:
    virtual ~IClock() = default;

    // Counts since the clock's origin; never decreases.
    virtual qint64 counts() const = 0;
    // Counts per second.
    virtual qint64 frequency() const = 0;
    // Returns once counts() has reached target; at once when it already has.
    virtual void sleepUntil(qint64 target) = 0;

    // Waits duration counts from now (a negative duration waits nothing). A target past the end
    // of the 64-bit range is held at its end instead of wrapping into the past.
    void sleepFor(qint64 duration);
};

} // namespace arvella::platform
