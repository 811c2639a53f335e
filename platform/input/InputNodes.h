#pragma once

#include <QStringList>

namespace arvella::platform {

// The event device nodes ("/dev/input/eventN") of every input device udev marks with the property
// (ID_INPUT_KEYBOARD, ID_INPUT_JOYSTICK...) set to 1, in the order udev lists them; empty when
// udev cannot be reached.
QStringList inputEventNodes(const char* property);

} // namespace arvella::platform
