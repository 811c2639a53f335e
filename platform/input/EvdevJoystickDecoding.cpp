/*
 * Turns the state that libevdev holds for a game controller into a JoystickState. The list from
 * joystickButtonCodes() sets the button numbers by position, so joystickStateOf() must get the
 * same list for each reading if the numbers are to stay put. No events are read here; the caller
 * does that beforehand.
 */
#include "platform/input/EvdevJoystickDecoding.h"

#include <libevdev/libevdev.h>

namespace arvella::platform {

namespace {

constexpr unsigned int AxisCodes[JoystickState::AxisCount] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ};
constexpr unsigned int SliderCodes[JoystickState::SliderCount] = {ABS_THROTTLE, ABS_RUDDER};

qint32 scaledAxis(const libevdev* device, unsigned int code, qint32 deadZone)
{
    if (!libevdev_has_event_code(device, EV_ABS, code))
        return 0;
    // The check above is needed because libevdev gives a null pointer here for an axis the device
    // lacks.
    const input_absinfo* info = libevdev_get_abs_info(device, code);
    return scaleAxis(libevdev_get_event_value(device, EV_ABS, code), info->minimum, info->maximum, deadZone);
}

} // namespace

QList<unsigned int> joystickButtonCodes(const libevdev* device)
{
    QList<unsigned int> buttons;
    // The limit is tested before each code, so on a device with too many buttons the ranges added
    // first keep their places.
    const auto addButtons = [&](unsigned int first, unsigned int last) {
        for (unsigned int code = first; code <= last && buttons.size() < JoystickState::ButtonCount; ++code) {
            if (libevdev_has_event_code(device, EV_KEY, code))
                buttons.append(code);
        }
    };
    addButtons(BTN_JOYSTICK, BTN_GAMEPAD + 0x0F); // joystick and gamepad buttons
    addButtons(BTN_TRIGGER_HAPPY, BTN_TRIGGER_HAPPY40);
    addButtons(BTN_MISC, BTN_MISC + 0x0F);
    return buttons;
}

JoystickState joystickStateOf(const libevdev* device, const QList<unsigned int>& buttonCodes, qint32 deadZone)
{
    JoystickState reading;
    for (int i = 0; i < JoystickState::AxisCount; ++i)
        reading.axes[std::size_t(i)] = scaledAxis(device, AxisCodes[i], deadZone);
    for (int i = 0; i < JoystickState::SliderCount; ++i)
        reading.sliders[std::size_t(i)] = scaledAxis(device, SliderCodes[i], deadZone);
    for (int i = 0; i < JoystickState::HatCount; ++i) {
        // Each hat has two neighbouring codes, X and then Y: for i = 1 this is ABS_HAT0X + 2,
        // which is ABS_HAT1X, and its Y is one further.
        const unsigned int x = ABS_HAT0X + 2 * unsigned(i);
        if (!libevdev_has_event_code(device, EV_ABS, x))
            continue;
        reading.hats[std::size_t(i)] =
            hatAngle(libevdev_get_event_value(device, EV_ABS, x), libevdev_get_event_value(device, EV_ABS, x + 1));
    }
    for (int i = 0; i < buttonCodes.size() && i < JoystickState::ButtonCount; ++i)
        reading.buttons[std::size_t(i)] =
            libevdev_get_event_value(device, EV_KEY, buttonCodes[i]) != 0 ? JoystickState::Pressed : 0;
    return reading;
}

} // namespace arvella::platform
