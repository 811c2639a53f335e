#pragma once

#include "platform/core/IClock.h"

namespace arvella::platform {

// The real performance counter: CLOCK_MONOTONIC, the clock of vblank, ALSA and evdev timestamps,
// read in 100 ns counts. Its origin is the system's boot.
class MonotonicClock final : public IClock
{
public:
    // The idle wait's spin margin: how long before its deadline an idle wait stops blocking and
    // spins on the counter instead. A blocked thread wakes late by the kernel's timer slack (50 µs
    // for an ordinary thread) plus its scheduling latency, usually well under 200 µs on an idle
    // core, so the last 200 µs are spun to end the wait on time; the processor is held for that
    // fraction of a millisecond only, not for the whole wait.
    static constexpr qint64 IdleSpinMargin = 2'000; // counts: 200 µs

    qint64 counts() const override;
    qint64 frequency() const override;
    // Sleeps on the same clock with an absolute deadline, so signals cannot stretch the wait.
    void sleepUntil(qint64 target) override;
    // Blocks in wake (in sleepUntil without one) until IdleSpinMargin before the deadline, then
    // spins up to it. Returns as soon as wake reports a wake while blocked; a wake-up without
    // cause blocks again. What arrives while it spins waits for the deadline.
    void idleUntil(qint64 deadline, IIdleWake* wake) override;
    // Blocks in wake (in sleepUntil without one) for the whole wait and returns as soon as wake
    // reports a wake; a wake-up without cause blocks again.
    void idleBetweenPolls(qint64 deadline, IIdleWake* wake) override;
    // Reads the counter in a tight loop until it reaches target.
    void spinUntil(qint64 target) override;
    // Blocks on the signal until the deadline (the wake-up comes late by the kernel's timer slack
    // and scheduling latency, as a sleeping thread's does).
    bool waitForSignal(qint64 deadline, WaitSignal& signal) override;
};

} // namespace arvella::platform
