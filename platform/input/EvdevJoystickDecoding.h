#pragma once

#include "platform/input/JoystickState.h"

#include <QList>

struct libevdev;

namespace arvella::platform {

// The codes of a controller's buttons in the order they are numbered: its joystick and gamepad
// buttons in code order, then its extra ones, then its miscellaneous ones; 32 at most.
QList<unsigned int> joystickButtonCodes(const libevdev* device);

// The controller's state as libevdev holds it after the events read so far: axes ABS_X, ABS_Y,
// ABS_Z, ABS_RX, ABS_RY, ABS_RZ and the sliders ABS_THROTTLE and ABS_RUDDER scaled to -1000..1000
// with the dead zone, hats from ABS_HAT0X/Y to ABS_HAT3X/Y, buttons as buttonCodes numbers them.
// A control the device lacks reads as at rest.
JoystickState joystickStateOf(const libevdev* device, const QList<unsigned int>& buttonCodes, qint32 deadZone);

} // namespace arvella::platform
