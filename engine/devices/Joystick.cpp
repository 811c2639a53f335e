/*
 * Exposes a stored controller state as read-only script properties and can replace that state with
 * a simulated one. Registration and reading share the same count constants, so each registered
 * index has a slot behind it. Real and simulated input both end up in the one state that
 * getProperty reads.
 */
#include "engine/devices/Joystick.h"

#include "engine/devices/JoystickEvents.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"

#include <cmath>

namespace arvella {

namespace {

constexpr int IndexedProperties[][2] = {{prop::slider, JoystickState::SliderCount},
                                        {prop::pov, JoystickState::HatCount},
                                        {prop::button, JoystickState::ButtonCount}};

qint32 roundHalfAway(double value)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return qint32(std::lround(value));
}

} // namespace

Joystick::Joystick() : ScriptObject(QStringLiteral("joystick"))
{
    // Virtual dispatch does not reach derived classes during construction, so the qualified call
    // states which version runs.
    Joystick::registerProperties();
}

ElementTypeCode Joystick::elementType() const
{
    return element::joystick;
}

bool Joystick::getProperty(Property& property, ExpressionValue& value)
{
    const int index = property.index();
    switch (property.code()) {
    case prop::x:
    case prop::y:
    case prop::z:
    case prop::rx:
    case prop::ry:
    case prop::rz: {
        // The order must match the state's axes array, since the position found here is its index.
        static constexpr PropertyCode Axes[] = {prop::x, prop::y, prop::z, prop::rx, prop::ry, prop::rz};
        for (int i = 0; i < JoystickState::AxisCount; ++i) {
            if (Axes[i] == property.code())
                value.setInt(m_state.axes[i]);
        }
        return true;
    }
    case prop::slider:
        if (index < 1 || index > JoystickState::SliderCount)
            return false;
        // Script indices start at 1 and the array at 0, so slider 1 reads sliders[0].
        value.setInt(m_state.sliders[index - 1]);
        return true;
    case prop::pov: {
        if (index < 1 || index > JoystickState::HatCount)
            return false;
        const quint32 hat = m_state.hats[index - 1];
        // A centred hat reads as -1, which keeps it apart from a direction of 0.
        value.setInt(JoystickState::isCentred(hat) ? -1 : qint64(hat));
        return true;
    }
    case prop::button:
        if (index < 1 || index > JoystickState::ButtonCount)
            return false;
        value.setInt(m_state.buttons[index - 1]);
        return true;
    default:
        return false;
    }
}

bool Joystick::setProperty(Property&, const ExpressionValue&)
{
    return false;
}

void Joystick::registerProperties()
{
    for (PropertyCode code : {prop::x, prop::y, prop::z, prop::rx, prop::ry, prop::rz})
        addProperty(code, true, -1, -1);
    for (const auto& [code, count] : IndexedProperties) {
        for (int index = 1; index <= count; ++index)
            addProperty(code, true, index, -1);
    }
}

void Joystick::setState(const JoystickState& state)
{
    m_state = state;
}

void Joystick::simulateControl(int code)
{
    // Cleared first so that just the simulated control is away from rest.
    m_state.clear();
    RandomGenerator generator;
    if (code == joystickcontrol::Change) {
        // One of the 65 named controls; "change" itself draws again.
        do {
            // A draw of 0.5 gives 32 + 1 = 33. Rounding gives the first and last codes half the
            // share of the others.
            code = roundHalfAway(generator.uniform() * 64.0) + 1;
        } while (code == joystickcontrol::Change);
    }
    const int percent = roundHalfAway(generator.uniform() * 100.0);
    // Thresholds apply to the rounded percentage: a draw of 0.249 becomes 25 and so gives 500, not
    // 250.
    const qint32 amount = percent < 25 ? 250 : percent < 50 ? 500 : percent < 75 ? 750 : 1000;
    applySimulatedControl(m_state, code, amount);
}

} // namespace arvella
