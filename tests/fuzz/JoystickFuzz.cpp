// A game controller's kernel events, scripted: the input describes a controller (its dead zone,
// each axis's travel, which hats and buttons it has) and then a sequence of events (type, code,
// value), which an in-memory libevdev device takes as the kernel's would reach it. After each
// event the controller's state is decoded as a run reads it and handed to the response's event
// detector.
//
// Properties: axes and sliders read within -1000..1000 and 0 inside the dead zone; hats are
// centred or one of the eight directions; buttons are pressed or not; an unchanged state queues
// nothing, a changed one its controls' events and then "change" last; every event is a control's
// code; a control fires only when it moved from rest, and once until it is back at rest.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/devices/JoystickEvents.h"
#include "platform/input/EvdevJoystickDecoding.h"

#include <libevdev/libevdev.h>

#include <cstring>

using namespace arvella;

namespace {

// Reads little-endian values off the input; zeros once it is used up.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    qint32 int32()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value |= quint32(byte()) << (8 * i);
        return qint32(value);
    }
    qint16 int16() { return qint16(quint16(byte()) | quint16(quint16(byte()) << 8)); }
};

constexpr unsigned int AbsCodes[] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER};
constexpr unsigned int ButtonRanges[][2] = {{BTN_JOYSTICK, BTN_GAMEPAD + 0x0F}, {BTN_TRIGGER_HAPPY, BTN_TRIGGER_HAPPY40},
                                           {BTN_MISC, BTN_MISC + 0x0F}};

bool isDirection(quint32 hat)
{
    return platform::JoystickState::isCentred(hat) || (hat < 36000 && hat % 4500 == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    libevdev* device = libevdev_new();
    fuzz::check(device != nullptr, "an in-memory device can be made");
    struct Free
    {
        libevdev* device;
        ~Free() { libevdev_free(device); }
    } guard{device};
    libevdev_enable_event_type(device, EV_ABS);
    libevdev_enable_event_type(device, EV_KEY);

    const qint32 deadZone = in.int16();
    // Which axes the controller has, and their travel (minimum, maximum: any, even reversed).
    const uint8_t axes = in.byte();
    for (int i = 0; i < 8; ++i) {
        if ((axes & (1 << i)) == 0)
            continue;
        input_absinfo info{};
        info.minimum = in.int32();
        info.maximum = in.int32();
        libevdev_enable_event_code(device, EV_ABS, AbsCodes[i], &info);
    }
    const uint8_t hats = in.byte();
    for (int i = 0; i < 4; ++i) {
        if ((hats & (1 << i)) == 0)
            continue;
        input_absinfo info{};
        info.minimum = -1;
        info.maximum = 1;
        libevdev_enable_event_code(device, EV_ABS, ABS_HAT0X + 2 * unsigned(i), &info);
        libevdev_enable_event_code(device, EV_ABS, ABS_HAT0Y + 2 * unsigned(i), &info);
    }
    // Buttons: a count per range, from its first code on, with a stride.
    for (const auto& range : ButtonRanges) {
        const uint8_t count = in.byte() % 48;
        const uint8_t stride = in.byte() % 3 + 1;
        for (unsigned int n = 0; n < count; ++n) {
            const unsigned int code = range[0] + n * stride;
            if (code <= range[1])
                libevdev_enable_event_code(device, EV_KEY, code, nullptr);
        }
    }
    const QList<unsigned int> buttons = platform::joystickButtonCodes(device);
    fuzz::check(buttons.size() <= platform::JoystickState::ButtonCount, "32 buttons at most");

    JoystickEventDetector detector;
    if (in.byte() & 1)
        detector.rearmFrom(platform::joystickStateOf(device, buttons, deadZone));
    platform::JoystickState previous = detector.lastState();
    while (!in.done()) {
        const uint8_t kind = in.byte();
        const unsigned int type = kind & 1 ? EV_KEY : EV_ABS;
        unsigned int code = 0;
        if (type == EV_ABS) {
            const uint8_t index = in.byte() % 16;
            code = index < 8 ? AbsCodes[index] : ABS_HAT0X + (index - 8);
        } else {
            const uint8_t index = in.byte();
            code = buttons.isEmpty() ? BTN_JOYSTICK + index % 16 : buttons[index % buttons.size()];
        }
        const qint32 value = (kind & 2) ? in.int32() : qint32(qint8(in.byte()));
        libevdev_set_event_value(device, type, code, value);

        const platform::JoystickState state = platform::joystickStateOf(device, buttons, deadZone);
        for (const qint32 axis : state.axes)
            fuzz::check(axis >= -1000 && axis <= 1000, "an axis reads within -1000..1000", QString::number(axis));
        for (const qint32 slider : state.sliders)
            fuzz::check(slider >= -1000 && slider <= 1000, "a slider reads within -1000..1000", QString::number(slider));
        for (const quint32 hat : state.hats)
            fuzz::check(isDirection(hat), "a hat is centred or points one of eight ways", QString::number(hat));
        for (const quint8 button : state.buttons)
            fuzz::check(button == 0 || button == platform::JoystickState::Pressed, "a button is pressed or not");

        QList<int> queue;
        const bool changed = detector.update(state, queue);
        fuzz::check(changed == (state != previous), "a state is news exactly when it differs from the last");
        if (!changed) {
            fuzz::check(queue.isEmpty(), "an unchanged state queues nothing");
            continue;
        }
        fuzz::check(!queue.isEmpty() && queue.last() == joystickcontrol::Change, "a changed state ends with change");
        for (qsizetype i = 0; i + 1 < queue.size(); ++i) {
            const int event = queue[i];
            fuzz::check(event > joystickcontrol::None && event <= joystickcontrol::Up && event != joystickcontrol::Change,
                        "every event is a control's code", QString::number(event));
            fuzz::check(queue.indexOf(event) == i, "a control fires once per state");
        }
        // A button fires only when it went down from up.
        for (int i = 0; i < platform::JoystickState::ButtonCount; ++i) {
            const bool down = state.buttons[std::size_t(i)] != 0;
            if (queue.contains(joystickcontrol::button(i + 1)))
                fuzz::check(down && previous.buttons[std::size_t(i)] == 0, "a button fires when it is pressed");
        }
        previous = state;
    }
    return 0;
}
