#pragma once

#include "platform/input/JoystickState.h"

#include <QList>

#include <array>

namespace arvella {

// Codes of the joystick controls: indexes in JoystickControlKeywords (ResponseValues.h).
namespace joystickcontrol {
inline constexpr int None = 0; // "0"
inline constexpr int Back = 1;
inline constexpr int Change = 34;
inline constexpr int Down = 35;
inline constexpr int Forward = 36;
inline constexpr int Left = 37;
inline constexpr int Pov1Back = 38; // then pov1forward, pov1left, pov1right; pov2 42..45 ...
inline constexpr int RBack = 54;
inline constexpr int RDown = 55;
inline constexpr int RForward = 56;
inline constexpr int Right = 57;
inline constexpr int RLeft = 58;
inline constexpr int RRight = 59;
inline constexpr int RUp = 60;
inline constexpr int Slider1Left = 61;
inline constexpr int Slider1Right = 62;
inline constexpr int Slider2Left = 63;
inline constexpr int Slider2Right = 64;
inline constexpr int Up = 65;

// The code of button 1..32.
int button(int number);
// The code of hat 1..4 pointing at angle (hundredths of degrees): forward, right, back or left,
// or -1 for a value that points nowhere (above 36000 and not centred).
int hatDirection(int hat, quint32 angle);
} // namespace joystickcontrol

// Turns successive controller states into control events: a control that is armed and leaves its
// rest position queues its event and is disarmed; a control back at rest is armed again; a control
// away from rest and not armed queues nothing. So a control held when a response window opens
// fires only after it has come back to rest and moved again.
class JoystickEventDetector
{
public:
    JoystickEventDetector();

    // Every control armed, the last state cleared (hats centred).
    void reset();
    // Arms exactly the controls at rest in state (the others cannot fire until they return).
    void rearmFrom(const platform::JoystickState& state);
    // When state differs from the last state: remembers it, appends the events of the controls it
    // moved and then "change", and answers true. Otherwise false and nothing appended.
    bool update(const platform::JoystickState& state, QList<int>& queue);

    const platform::JoystickState& lastState() const { return m_last; }
    void setLastState(const platform::JoystickState& state) { m_last = state; }
    // Armed flag of the control at byte position (0..79).
    bool isArmed(int position) const { return m_armed[std::size_t(position)] != 0; }

private:
    void detect(const platform::JoystickState& state, QList<int>& queue);

    platform::JoystickState m_last;
    std::array<quint8, sizeof(platform::JoystickState)> m_armed{};
};

// Moves one control of a cleared state as the simulated controller does: an axis or slider to
// -amount or +amount, a hat to its direction, a button pressed. "0", "change" and unknown codes
// change nothing.
void applySimulatedControl(platform::JoystickState& state, int code, qint32 amount);

} // namespace arvella
