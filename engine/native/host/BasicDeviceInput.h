#pragma once

#include "engine/devices/InputDevice.h"

namespace arvella {

class RunContext;

// The device input a run uses while the keyboard, mouse and joystick devices do not exist: it
// answers the run's hot keys (Ctrl+Q and the script's quit command stop the run, Ctrl+B skips the
// block, Ctrl+D opens the debug window) by setting the stop flags of its run context, and leaves
// every other message of the run queue alone. The device input of the devices subsystem takes
// its place.
class BasicDeviceInput final : public DeviceInputBase
{
public:
    // The context must outlive the object.
    explicit BasicDeviceInput(RunContext& context);

    // Nothing to create: true.
    bool initialize(RunWindow* window) override;
    // Nothing buffered.
    void flush() override;
    // Consumes nothing: false.
    bool handleThreadMessage(quint32 message, quintptr wParam, qintptr lParam) override;
    // wParam is the hot key's id (platform::HotKeyId); true for the ids it knows.
    bool handleHotKey(quintptr wParam, qintptr lParam) override;

private:
    RunContext& m_context;
};

} // namespace arvella
