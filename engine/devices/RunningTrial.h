#pragma once

#include <QtGlobal>

namespace arvella {

// What response collection asks of a trial's run while the response window is open, beyond the
// trial's settings: the response interrupt that takes the trial's stimuli off the screen when a
// response arrives, and the frame time with which feedback shown during the window is stamped.
// The trial run implements it on the trial (response collection finds it on the attached trial).
// Without it a response interrupts nothing during the window and feedback onsets are stamped with
// the trial's own stopwatch.
class RunningTrial
{
public:
    virtual ~RunningTrial() = default;

    // Erases the trial's stimuli as its /responseinterrupt says (once per run of the trial); with
    // present the result is shown at once.
    virtual void applyResponseInterrupt(bool present) = 0;
    // ms since the trial's frame origin.
    virtual qint64 elapsedMs() const = 0;
};

} // namespace arvella
