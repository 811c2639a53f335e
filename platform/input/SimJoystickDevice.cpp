#include "platform/input/SimJoystickDevice.h"

namespace arvella::platform {

bool SimJoystickDevice::open(qint32 deadZone, QString& error)
{
    if (!m_attached) {
        error = QStringLiteral("No game controller is attached.");
        return false;
    }
    m_deadZone = deadZone;
    m_open = true;
    return true;
}

void SimJoystickDevice::close()
{
    m_open = false;
}

bool SimJoystickDevice::read(JoystickState& state)
{
    if (!m_open || m_readsFail)
        return false;
    state = m_state;
    return true;
}

QString SimJoystickDevice::description() const
{
    return QStringLiteral("simulated game controller");
}

} // namespace arvella::platform
