#pragma once

#include "platform/core/IClock.h"

#include <atomic>

namespace arvella::platform {

// Simulated performance counter: virtual time at the real counter's rate that moves only when
// someone waits on it. A wait jumps straight to its target, so a ten-minute run takes no real
// time and every reading is reproducible. A loop that only polls counts() never sees time pass:
// waits must go through sleepUntil() or sleepFor().
//
// Safe to use from several threads: time only moves forward, to the latest target any waiter
// asked for.
class SimClock final : public IClock
{
public:
    explicit SimClock(qint64 origin = 0);

    qint64 counts() const override;
    qint64 frequency() const override;
    // Jumps virtual time to target; a target in the past leaves time where it is.
    void sleepUntil(qint64 target) override;

    // Moves virtual time on by duration counts without anyone waiting (tests and drivers of
    // simulated runs). A negative duration does nothing; time stops at the end of the range.
    void advance(qint64 duration);

private:
    std::atomic<qint64> m_now;
};

} // namespace arvella::platform
