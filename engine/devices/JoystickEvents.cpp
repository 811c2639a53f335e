/*
 * Turns successive controller snapshots into a queue of control codes and, in the other direction,
 * writes a simulated control into a snapshot. update drops a snapshot equal to the last one;
 * otherwise detect walks axes and sliders, hats and buttons in that order, and a change code
 * closes the batch. What fires depends on the armed flags, not on a comparison with the last
 * state. Both directions rely on AxisEvents and on the order of the hat codes, so a change to
 * either affects both.
 */
#include "engine/devices/JoystickEvents.h"

#include "engine/language/KeywordLookup.h"
#include "engine/responses/ResponseValues.h"

namespace arvella {

using platform::JoystickState;

namespace {

// Byte positions of the controls in the state record.
constexpr int AxisPosition = 0;     // six axes then two sliders, 4 bytes each
constexpr int HatPosition = 32;     // four hats, 4 bytes each
// Eight axes and sliders fill bytes 0 to 31, the hats 32 to 47 and the buttons 48 to 79. The armed
// flags use the same positions, and a control's flag sits at its first byte.
constexpr int ButtonPosition = 48;  // 32 buttons, 1 byte each

// The negative and positive event of each axis and slider, in state order.
constexpr int AxisEvents[8][2] = {
    {joystickcontrol::Left, joystickcontrol::Right},           {joystickcontrol::Forward, joystickcontrol::Back},
    {joystickcontrol::Up, joystickcontrol::Down},              {joystickcontrol::RLeft, joystickcontrol::RRight},
    {joystickcontrol::RForward, joystickcontrol::RBack},       {joystickcontrol::RUp, joystickcontrol::RDown},
    {joystickcontrol::Slider1Left, joystickcontrol::Slider1Right}, {joystickcontrol::Slider2Left, joystickcontrol::Slider2Right},
};

qint32& axisOrSlider(JoystickState& state, int i)
{
    return i < JoystickState::AxisCount ? state.axes[std::size_t(i)] : state.sliders[std::size_t(i - JoystickState::AxisCount)];
}

qint32 axisOrSlider(const JoystickState& state, int i)
{
    return i < JoystickState::AxisCount ? state.axes[std::size_t(i)] : state.sliders[std::size_t(i - JoystickState::AxisCount)];
}

} // namespace

namespace joystickcontrol {

int button(int number)
{
    return lookupKeyword(QStringLiteral("button%1").arg(number), JoystickControlKeywords, JoystickControlCount);
}

int hatDirection(int hat, quint32 angle)
{
    // Within each hat the codes run back, forward, left, right.
    const int first = Pov1Back + 4 * (hat - 1);
    // The tests depend on their order, since each later one assumes the earlier ones failed: 4500
    // misses the first and gives right, while 31500 is caught by the first and gives forward.
    if (angle <= 2250 || (angle > 29250 && angle <= 36000))
        return first + 1;
    if (angle <= 11250)
        return first + 3;
    if (angle <= 20250)
        return first;
    if (angle <= 29250)
        return first + 2;
    return -1;
}

} // namespace joystickcontrol

JoystickEventDetector::JoystickEventDetector()
{
    reset();
}

void JoystickEventDetector::reset()
{
    m_last.clear();
    m_armed.fill(1);
}

// Leaves m_last alone, so the next update still compares with the earlier snapshot.
void JoystickEventDetector::rearmFrom(const JoystickState& state)
{
    m_armed.fill(0);
    for (int i = 0; i < 8; ++i)
        m_armed[std::size_t(AxisPosition + 4 * i)] = axisOrSlider(state, i) == 0;
    for (int i = 0; i < JoystickState::HatCount; ++i)
        m_armed[std::size_t(HatPosition + 4 * i)] = JoystickState::isCentred(state.hats[std::size_t(i)]);
    for (int i = 0; i < JoystickState::ButtonCount; ++i)
        m_armed[std::size_t(ButtonPosition + i)] = (state.buttons[std::size_t(i)] & JoystickState::Pressed) == 0;
}

bool JoystickEventDetector::update(const JoystickState& state, QList<int>& queue)
{
    if (state == m_last)
        return false;
    m_last = state;
    detect(state, queue);
    queue.append(joystickcontrol::Change);
    return true;
}

void JoystickEventDetector::detect(const JoystickState& state, QList<int>& queue)
{
    for (int i = 0; i < 8; ++i) {
        quint8& armed = m_armed[std::size_t(AxisPosition + 4 * i)];
        const qint32 value = axisOrSlider(state, i);
        // Only an exact 0 counts as rest. An axis that swings from -500 to 500 with no 0 snapshot
        // in between queues just its negative event.
        if (value == 0) {
            armed = 1;
        } else if (armed) {
            queue.append(AxisEvents[i][value < 0 ? 0 : 1]);
            armed = 0;
        }
    }
    for (int i = 0; i < JoystickState::HatCount; ++i) {
        quint8& armed = m_armed[std::size_t(HatPosition + 4 * i)];
        const quint32 hat = state.hats[std::size_t(i)];
        if (JoystickState::isCentred(hat)) {
            armed = 1;
            continue;
        }
        // A hat turned from forward to right without centring queues nothing more. A value without
        // a direction gives -1 and keeps the flag set, so the next real direction can still fire.
        const int code = joystickcontrol::hatDirection(i + 1, hat);
        if (armed && code >= 0) {
            queue.append(code);
            armed = 0;
        }
    }
    for (int i = 0; i < JoystickState::ButtonCount; ++i) {
        quint8& armed = m_armed[std::size_t(ButtonPosition + i)];
        if ((state.buttons[std::size_t(i)] & JoystickState::Pressed) == 0) {
            armed = 1;
        } else if (armed) {
            queue.append(joystickcontrol::button(i + 1));
            armed = 0;
        }
    }
}

void applySimulatedControl(JoystickState& state, int code, qint32 amount)
{
    for (int i = 0; i < 8; ++i) {
        if (AxisEvents[i][0] == code)
            axisOrSlider(state, i) = -amount;
        else if (AxisEvents[i][1] == code)
            axisOrSlider(state, i) = amount;
    }
    for (int hat = 1; hat <= JoystickState::HatCount; ++hat) {
        // Each angle must map back to its own code in hatDirection. For hat 2, first is 42, so
        // code 43 stores 0, which hatDirection reads as forward, 43 again.
        static constexpr quint32 Angles[4] = {18000, 0, 27000, 9000}; // back, forward, left, right
        const int first = joystickcontrol::Pov1Back + 4 * (hat - 1);
        if (code >= first && code < first + 4)
            state.hats[std::size_t(hat - 1)] = Angles[code - first];
    }
    for (int number = 1; number <= JoystickState::ButtonCount; ++number) {
        if (joystickcontrol::button(number) == code)
            state.buttons[std::size_t(number - 1)] = JoystickState::Pressed;
    }
}

} // namespace arvella
