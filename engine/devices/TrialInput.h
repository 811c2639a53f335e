#pragma once

#include "engine/responses/InputEventRecord.h"

namespace arvella::platform {
struct RunMessage;
}

namespace arvella {

struct GazeSample;

// What the device input needs of response collection while a trial collects its response: the
// trial's record of the mouse and gaze positions, and the running trial's own handling of run-
// thread messages (survey pages and questions take their controls' messages). Response collection
// implements it and hands it to the device input for the run; without it nothing reaches a trial.
class TrialInput
{
public:
    virtual ~TrialInput() = default;

    // A mouse message of the run window, as a mouse event (code -1 for messages that are not one
    // of the eleven events).
    virtual void recordMousePosition(const InputEventRecord& event) = 0;
    // A gaze sample, before the eye tracker gets it.
    virtual void applyGazeSample(const GazeSample& sample) = 0;
    // Offers a run-thread message that a wait did not wait for to the running trial; true when the
    // trial consumed it.
    virtual bool offerMessage(const platform::RunMessage& message) = 0;
    // The serial number of the response window open now, or 0 while none is: each window gets a
    // new one, so that a simulated response meant for an earlier window can be told apart.
    virtual quint64 responseWindowSerial() const { return 0; }
};

} // namespace arvella
