#pragma once

namespace arvella::platform {
struct RunMessage;
}

namespace arvella {

// The voice key as the device input reads it: the wave-input blocks (or a simulated trigger)
// posted to the run thread, and whether the voice key has triggered. The voice-key engine
// implements it; without one the voice key never triggers.
class VoiceKeyInput
{
public:
    virtual ~VoiceKeyInput() = default;
    // A wave-input block or simulated trigger (message 960).
    virtual void handleBuffer(const platform::RunMessage& message) = 0;
    // The voice key has triggered since it was opened.
    virtual bool isTriggered() = 0;
};

} // namespace arvella
