#pragma once

#include <QtGlobal>

#include <array>
#include <cstring>

namespace arvella::platform {

// One reading of a game controller, 80 bytes: six axes x, y, z, rx, ry, rz and two sliders
// (-1000..1000, 0 at rest), four point-of-view hats (hundredths of degrees clockwise from forward;
// low 16 bits 0xFFFF when centred), 32 buttons (bit 7 set while pressed). The byte offset of a
// control is its position: axes and sliders 0, 4, ..., 28, hats 32..44, buttons 48..79.
struct JoystickState
{
    static constexpr quint32 Centred = 0xFFFFFFFFu;
    static constexpr quint8 Pressed = 0x80;
    static constexpr int AxisCount = 6;
    static constexpr int SliderCount = 2;
    static constexpr int HatCount = 4;
    static constexpr int ButtonCount = 32;

    std::array<qint32, AxisCount> axes{};
    std::array<qint32, SliderCount> sliders{};
    std::array<quint32, HatCount> hats{Centred, Centred, Centred, Centred};
    std::array<quint8, ButtonCount> buttons{};

    // Axes, sliders and buttons 0, hats centred.
    void clear() { *this = JoystickState(); }
    static bool isCentred(quint32 hat) { return (hat & 0xFFFFu) == 0xFFFFu; }

    bool operator==(const JoystickState& other) const
    {
        return std::memcmp(this, &other, sizeof(JoystickState)) == 0;
    }
    bool operator!=(const JoystickState& other) const { return !(*this == other); }
};
static_assert(sizeof(JoystickState) == 80, "the joystick state record is 80 bytes");

// An axis reading of a device (raw value within [minimum, maximum]) on the scale -1000..1000 with
// a dead zone around the centre in ten-thousandths of the half range (0..10000): inside it the axis
// reads 0, outside it the rest of the travel is stretched over the full range, so the value
// grows from 0 at the zone's edge to +-1000 at the end of the travel.
qint32 scaleAxis(qint32 value, qint32 minimum, qint32 maximum, qint32 deadZone);

// A hat of a device from its two axes (ABS_HATnX and ABS_HATnY: -1, 0 or +1; y negative is
// forward): hundredths of degrees clockwise from forward, or JoystickState::Centred.
quint32 hatAngle(qint32 x, qint32 y);

} // namespace arvella::platform
