#pragma once

#include "engine/model/ScriptObject.h"
#include "platform/input/JoystickState.h"

namespace arvella {

using JoystickState = platform::JoystickState;

// The script object "joystick": the last state the run read of the game controller (joystick.x ..
// joystick.rz, joystick.slider.1 and .2, joystick.pov.1 to .4, joystick.button.1 to .32). Read only.
// In the simulated run modes it also makes the controller's states: simulateControl builds the
// state that reports one control.
class Joystick : public ScriptObject
{
public:
    Joystick();

    ElementTypeCode elementType() const override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    virtual void setState(const JoystickState& state);
    // Clears the state and moves the control of code (an index of JoystickControlKeywords) away
    // from rest by a random amount of 250, 500, 750 or 1000; "change" picks a named control at
    // random, "0" leaves the state cleared.
    virtual void simulateControl(int code);

    const JoystickState& state() const { return m_state; }

private:
    JoystickState m_state;
};

} // namespace arvella
