/*
 * Plays a game controller by handing back the state it was last given, and reads from the
 * environment whether one counts as attached. Reads succeed only between open and close. The class
 * does not consult the environment itself: its attached flag changes only through setAttached.
 */
#include "platform/input/SimJoystickDevice.h"

#include "platform/core/EnvironmentSetting.h"

namespace arvella::platform {

bool simulatedJoystickAttached()
{
    constexpr char variable[] = "ARVELLA_SIM_JOYSTICK";
    const QByteArray value = environmentSetting(variable).trimmed();
    const QByteArray word = value.toLower();
    if (word.isEmpty() || word == "attached")
        return true;
    if (word == "none")
        return false;
    // Gets the value before lowercasing, so that the message shows the user's own spelling.
    warnAboutEnvironmentSetting(variable, value,
                                QStringLiteral("Arvella: %1 has the value \"%2\"; use \"attached\" or \"none\". "
                                               "The simulated game controller stays attached."));
    return true;
}

bool SimJoystickDevice::open(qint32 deadZone, QString& error)
{
    if (!m_attached) {
        error = QStringLiteral("No game controller is attached.");
        return false;
    }
    // Only recorded for deadZone(): read returns the state without applying it.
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
    // On failure the caller's state keeps its former content.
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
