#pragma once

namespace arvella {

class Trial;
class ValidResponseValues;
struct InputDeviceSetting;

// Who answers trials in the simulated run modes (monkey and fast runs): it chooses a response the
// trial can accept, waits a simulated latency and then delivers it to the run thread as the
// trial's device would (a simulated response message). The run's monkey implements it and
// registers itself in the run context (RunContext::simulatedResponder); response collection asks
// it for at most one outstanding response per response window. Run thread only, except that the
// delivery itself may come from a thread of the responder's own.
class SimulatedResponder
{
public:
    virtual ~SimulatedResponder() = default;

    // Schedules one simulated response for the trial (null: an instruction page without one) on
    // its input device, chosen from the valid values (null: none given). A response that the
    // responder cannot choose is not scheduled; isPending then stays false.
    virtual void scheduleResponse(Trial* trial, const InputDeviceSetting& inputDevice,
                                  ValidResponseValues* validValues) = 0;
    // True from scheduleResponse until that response has been delivered (posted to the run
    // thread) or cancelled.
    virtual bool isPending() const = 0;
    // Cancels a response that has not been delivered yet and waits until its delivery can no
    // longer happen; nothing when none is pending.
    virtual void cancelPending() = 0;
};

} // namespace arvella
