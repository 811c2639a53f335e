#pragma once

#include "platform/core/IClock.h"

namespace arvella::platform {

// The process's performance counter: SimClock when selectedBackend() is Sim, else MonotonicClock.
// The choice is made on the first call and kept for the life of the process, so time never jumps
// between clocks during a run. Thread-safe.
IClock& clock();

// Puts clock in place of the process's clock until called again; nullptr restores the process's
// own. The caller keeps ownership and must keep clock alive while it is installed.
void setClockForTesting(IClock* clock);

// clock().counts() and clock().frequency().
qint64 performanceCounter();
qint64 performanceFrequency();

// counts of clock() in milliseconds, counts * 1000 / frequency evaluated so that no intermediate
// product overflows for any 64-bit count. 0 when the clock reports no positive frequency.
double countsToMs(qint64 counts);

} // namespace arvella::platform
