#pragma once

#include "platform/core/IClock.h"

namespace arvella::platform {

// The real performance counter: CLOCK_MONOTONIC, the clock of vblank, ALSA and evdev timestamps,
// read in 100 ns counts. Its origin is the system's boot.
class MonotonicClock final : public IClock
{
public:
    qint64 counts() const override;
    qint64 frequency() const override;
    // Sleeps on the same clock with an absolute deadline, so signals cannot stretch the wait.
    void sleepUntil(qint64 target) override;
};

} // namespace arvella::platform
