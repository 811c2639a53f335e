#pragma once

#include "platform/input/JoystickState.h"

#include <QString>

#include <memory>

namespace arvella::platform {

// The game controller of a run: the last one attached, read as a JoystickState on demand.
class IJoystickDevice
{
public:
    virtual ~IJoystickDevice() = default;

    // Opens the controller with the axes' dead zone (0..10000, ten-thousandths of the half range);
    // false with a reason in error when there is none or it cannot be read.
    virtual bool open(qint32 deadZone, QString& error) = 0;
    virtual void close() = 0;
    // The controller's state now; false (state unchanged) when it cannot be read.
    virtual bool read(JoystickState& state) = 0;
    // For the log: the controller's name and node.
    virtual QString description() const = 0;
};

// The evdev controller on the real platform, the simulated one on the simulated platform.
std::unique_ptr<IJoystickDevice> createJoystickDevice();

} // namespace arvella::platform
