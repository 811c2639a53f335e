/*
 * Wraps one platform serial connection and turns its failures into a stored text plus a false
 * result. Opening creates the connection, applies the line settings and only then marks the port
 * open; closing drops the connection and the mark together. Reads and writes need both, while
 * purge, flush and the settings step need just the connection.
 */
#include "engine/devices/ComPortHandle.h"

#include "engine/devices/DeviceDebug.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/ports/ISerialPorts.h"
#include "platform/ports/SerialPorts.h"


namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

const QLatin1String NoDevice{"Arvella can not initialize serial without specifying a device!"};

} // namespace

ComPortHandle::ComPortHandle(const SerialPortInfo& info, quint32 baudRate) : m_info(info), m_baudRate(baudRate) {}

// A destructor has nobody to report to, so a failure to close is dropped.
ComPortHandle::~ComPortHandle()
{
    if (m_connection) {
        platform::SerialFailure ignored;
        m_connection->close(ignored);
    }
}

QString ComPortHandle::systemErrorText(qint32 code, const QString& text, qint32 line)
{
    // Code 0 means no system code, and the passed text is left out of the message.
    if (code == 0)
        return QStringLiteral("Unknown system error. \nLine %1, File %2").arg(line).arg(Source);
    return QStringLiteral("System error %1: %2\nLine %3, File %4").arg(code).arg(text.trimmed()).arg(line).arg(Source);
}

// Returns false in every case so that callers can store the failure and return in one statement;
// line is the caller's own, taken from __LINE__.
bool ComPortHandle::storeFailure(const platform::SerialFailure& failure, qint32 line)
{
    m_lastError = systemErrorText(failure.code, failure.text, line);
    return false;
}

platform::IClock& ComPortHandle::deviceClock() const
{
    return m_connection ? m_connection->deviceClock() : platform::clock();
}

bool ComPortHandle::open()
{
    m_lastError.clear();
    // If closing the old connection fails, open stops here with that error kept. The handle is
    // already marked closed by then, so a further call starts afresh.
    if (m_open && !close())
        return false;
    if (m_info.portName.isEmpty() || m_info.devicePath.isEmpty()) {
        notifyExecutionError(QString(NoDevice));
        return false;
    }

    platform::SerialFailure failure;
    m_connection = platform::serialPorts().open(m_info.devicePath, failure);
    bool opened = false;
    if (!m_connection)
        storeFailure(failure, __LINE__);
    else
        opened = applyLineSettings();
    if (opened) {
        m_open = true;
        return true;
    }
    // Logged before the clean-up below, while the connection still shows whether the port opened
    // or its settings were refused.
    deviceDebug(QStringLiteral("Error Opening COM port:\"%1\" hCom=%2 lastError=\"%3\"")
                              .arg(m_info.devicePath)
                              .arg(m_connection ? QStringLiteral("open") : QStringLiteral("none"))
                              .arg(m_lastError));
    if (m_connection) {
        // A separate failure object keeps a closing error from replacing the text that explains
        // why open failed.
        platform::SerialFailure ignored;
        m_connection->close(ignored);
        m_connection.reset();
    }
    return false;
}

// Tests the connection and not m_open, because open calls this before setting the flag. The
// setters merely store values, so changing an open port takes another call to this method.
bool ComPortHandle::applyLineSettings()
{
    if (!m_connection)
        return false;
    platform::SerialLineSettings settings;
    settings.baudRate = m_baudRate;
    settings.dataBits = m_dataBits;
    settings.stopBits = m_stopBits;
    settings.parity = m_parity;
    settings.flowControl = m_flowControl;
    platform::SerialFailure failure;
    if (!m_connection->applyLineSettings(settings, failure))
        return storeFailure(failure, __LINE__);
    if (m_flowControl == 2)
        deviceDebug(QStringLiteral("%1 (%2): flow control 2, the DTR handshake with RTS toggle, is not available on "
                                   "Linux: DTR is held asserted instead")
                        .arg(m_info.portName, m_info.devicePath));
    return true;
}

bool ComPortHandle::close()
{
    if (!m_open)
        return false;
    m_lastError.clear();
    if (m_connection) {
        platform::SerialFailure failure;
        if (!m_connection->close(failure))
            storeFailure(failure, __LINE__);
        // Released even when closing failed, so the handle never stays half open; the stored text
        // then makes the result false.
        m_connection.reset();
    }
    m_open = false;
    return m_lastError.isEmpty();
}

bool ComPortHandle::purge()
{
    m_lastError.clear();
    if (!m_connection)
        return true;
    platform::SerialFailure failure;
    if (!m_connection->purge(failure))
        return storeFailure(failure, __LINE__);
    return true;
}

bool ComPortHandle::flush()
{
    m_lastError.clear();
    if (!m_connection)
        return true;
    platform::SerialFailure failure;
    if (!m_connection->drain(failure))
        return storeFailure(failure, __LINE__);
    return true;
}

bool ComPortHandle::write(const char* bytes, qint64 count, qint64& written)
{
    // Zeroed first, so a closed port reports no bytes written. Unlike open or purge, write and
    // read leave an earlier error text in place when they succeed.
    written = 0;
    if (!m_open || !m_connection)
        return false;
    platform::SerialFailure failure;
    if (!m_connection->write(bytes, count, written, failure))
        return storeFailure(failure, __LINE__);
    return true;
}

bool ComPortHandle::read(char* buffer, qint64 count, qint64& read)
{
    read = 0;
    if (!m_open || !m_connection)
        return false;
    platform::SerialFailure failure;
    if (!m_connection->read(buffer, count, read, failure))
        return storeFailure(failure, __LINE__);
    return true;
}

} // namespace arvella
