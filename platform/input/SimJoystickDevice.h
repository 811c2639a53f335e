#pragma once

#include "platform/input/IJoystickDevice.h"

namespace arvella::platform {

// A controller that reads what it was given: deterministic, with its faults on demand (no
// controller attached, reads that fail).
class SimJoystickDevice final : public IJoystickDevice
{
public:
    bool open(qint32 deadZone, QString& error) override;
    void close() override;
    bool read(JoystickState& state) override;
    QString description() const override;

    // What the next reads return.
    void setState(const JoystickState& state) { m_state = state; }
    void setAttached(bool attached) { m_attached = attached; }
    void setReadsFail(bool fail) { m_readsFail = fail; }

    bool isOpen() const { return m_open; }
    qint32 deadZone() const { return m_deadZone; }

private:
    JoystickState m_state;
    bool m_attached = true;
    bool m_readsFail = false;
    bool m_open = false;
    qint32 m_deadZone = 0;
};

// Whether the simulated machine has a game controller: ARVELLA_SIM_JOYSTICK "none" takes it away
// ("attached", the default, keeps it).
bool simulatedJoystickAttached();

} // namespace arvella::platform
