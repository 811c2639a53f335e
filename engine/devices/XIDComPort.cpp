/*
 * Lets a serial port object read key presses from an XID response pad. open finds a pad, prepares
 * it if it is not yet open, resets its timers and counts itself as a user; read then takes one
 * event at a time with its reaction time, and close gives up the use. The pad may be shared by
 * several ports, so the use count kept in the device decides when it is really reset.
 */
#include "engine/devices/XIDComPort.h"

#include "engine/devices/ComPortHandle.h"
#include "engine/devices/XIDDetection.h"
#include "engine/devices/XIDDevice.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

const QLatin1String NamedNotFound{"XID device '%1' not found. Besure the device is plugged in, turned on (if "
                                  "necessary), and the appropriate driver installed."};
const QLatin1String NoneCompatible{"No XID compatible devices found. Besure the device is plugged in, turned on (if "
                                   "necessary), and the appropriate driver installed."};
const QLatin1String NoneFound{"No XID devices found. Besure the device is plugged in, turned on (if necessary), and "
                              "the appropriate driver installed."};
const QLatin1String OpenFailed{"Failed to open XID serial device: %1"};
const QLatin1String SetupFailed{"Failed to setup XID device."};
const QLatin1String TimerFailed{"Failed to reset the reaction timer of XID device: %1"};
const QLatin1String ReadFailed{"Error reading from %1: %2"};

} // namespace

XIDComPort::XIDComPort(const QString& name) : SerialPort(name) {}

XIDComPort::~XIDComPort()
{
    if (m_open)
        close();
}

bool XIDComPort::reportEngineFailure(const QString& detail, qint32 line)
{
    return reports::reportEngineError(detail, line, Source);
}

bool XIDComPort::open()
{
    // A second open changes nothing; above all it does not raise the use count, which close lowers
    // only once.
    if (m_open)
        return true;
    const QList<std::shared_ptr<XIDDevice>> devices = findXIDDevices(m_name);
    if (devices.isEmpty()) {
        // A named device that is missing is an execution error, while finding nothing without a
        // name is only a script warning.
        if (!m_name.isEmpty())
            notifyExecutionError(QString(NamedNotFound), m_name);
        else
            notifyScriptWarning(QString(NoneCompatible));
        return false;
    }
    // The first pad, whichever port the name asked for.
    const std::shared_ptr<XIDDevice> pad = findResponsePad(devices);
    if (!pad) {
        if (m_name.isEmpty())
            notifyExecutionError(QString(NoneFound));
        else
            notifyExecutionError(QString(NamedNotFound), m_name);
        return false;
    }
    // Looked up when called, so it gives the error of the step that has just failed; without a
    // port the text is empty.
    const auto portText = [&pad] { return pad->port() ? pad->port()->lastError() : QString(); };
    // A pad that is already open, perhaps through another port object, is not opened and
    // identified again.
    if (!pad->isOpen() || !pad->port() || !pad->port()->isOpen()) {
        if (!pad->open())
            return reportEngineFailure(QString(OpenFailed).arg(portText()), __LINE__);
        if (!pad->identify())
            return reportEngineFailure(QString(SetupFailed), __LINE__);
    }
    if (!pad->resetBaseTimer() || !pad->resetReactionTimer())
        return reportEngineFailure(QString(TimerFailed).arg(portText()), __LINE__);
    // Counted only after every step has succeeded, so a failed open leaves no use behind that
    // close would have to take back.
    pad->setUseCount(pad->useCount() + 1);
    m_device = pad;
    m_handle = pad->port();
    m_open = true;
    clearAccessError();
    return true;
}

bool XIDComPort::close()
{
    bool keptOpen = false;
    if (m_open && m_device) {
        m_device->setUseCount(m_device->useCount() - 1);
        // Only the last user resets the device. With two ports open, the first close lowers the
        // count from 2 to 1 and returns true, the second brings it to 0, resets the device and
        // returns false.
        if (m_device->useCount() <= 0) {
            m_device->reset();
            m_device->setUseCount(0);
        } else {
            keptOpen = true;
        }
    }
    m_device.reset();
    m_handle.reset();
    m_open = false;
    return keptOpen;
}

bool XIDComPort::read(quint8& byte)
{
    if (m_open && m_device) {
        // A real event goes before the simulated byte, even in a simulated run.
        if (m_device->readEvent()) {
            byte = m_device->lastEvent();
            m_responseTime = m_device->lastReactionTime();
            return true;
        }
        if (isSimulatedRun()) {
            byte = m_simulated;
            m_responseTime = SimulatedReactionTime;
            // Byte 0 stands for no simulated response. The stored byte is not cleared by reading,
            // so it is returned again until setSimulatedByte changes it.
            return byte != 0;
        }
        return false;
    }
    reportAccessError(QString(ReadFailed));
    return false;
}

void XIDComPort::setSimulatedByte(quint8 byte)
{
    m_simulated = byte;
}

void XIDComPort::resetTimer()
{
    if (m_open && m_device)
        m_device->resetReactionTimer();
}

} // namespace arvella
