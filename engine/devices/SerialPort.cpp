/*
 * Finds a serial port by the script's name for it, then opens it and moves single bytes through a
 * ComPortHandle. open looks the name up in the enumerated ports and makes the handle; read, write
 * and flush work only after it has succeeded. Reads and writes share one error flag: the first
 * failure reports and sets it, and a later success or a new open clears it. One stored simulated
 * byte stands in for input when a simulated run reads nothing.
 */
#include "engine/devices/SerialPort.h"

#include "engine/devices/DeviceDebug.h"
#include "engine/devices/ComPortHandle.h"
#include "engine/devices/SerialPortInfo.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"


namespace arvella {

namespace {

const QLatin1String NoPorts{"No serial/COM ports detected!"};
const QLatin1String DeviceNotFound{"Unable to find the '%1' serial device."};
const QLatin1String OpenFailed{"Error opening %1: %2"};
const QLatin1String ReadFailed{"Error reading from %1: %2"};
const QLatin1String WriteFailed{"Error writing to %1: %2"};
const QLatin1String FlushFailed{"Error flushing %1"};
const QLatin1String NoAccess{"Arvella can not access port COM%1. Verify that this is a valid port on this machine."};

} // namespace

SerialPort::SerialPort(const QString& name) : m_name(name) {}

// Virtual dispatch in a destructor stops at this class, so this runs SerialPort::close even for a
// derived port.
SerialPort::~SerialPort()
{
    if (m_open)
        close();
    m_handle.reset();
}

bool SerialPort::isSimulatedRun()
{
    const RunContext* context = RunContext::current();
    return context != nullptr && context->isSimulatedRun();
}

// COM numbers count from 1 and the list from 0: COM3 takes entry 2. A port whose name gives no COM
// number arrives here as 0 and gets 0, as does a number past the end of the list or an entry that
// is not positive.
quint32 SerialPort::defaultBaudRate(qint32 comNumber)
{
    const Script* script = Script::current();
    const Defaults* defaults = script != nullptr ? script->defaults() : nullptr;
    if (defaults == nullptr || comNumber < 1 || comNumber > qint32(defaults->baudRates().size()))
        return 0;
    const qint32 rate = defaults->baudRates()[std::size_t(comNumber - 1)];
    return rate > 0 ? quint32(rate) : 0;
}

// Opening an open port succeeds without touching it, so callers may repeat the call.
bool SerialPort::open()
{
    if (m_open)
        return true;
    if (m_name.isEmpty())
        return false;
    // found points into this list, so the list must outlive the making of the handle below.
    const QList<SerialPortInfo> ports = enumerateSerialPorts();
    if (ports.isEmpty()) {
        notifyScriptWarning(QString(NoPorts));
        return false;
    }
    // The last record that answers to the name.
    const SerialPortInfo* found = nullptr;
    for (qsizetype i = ports.size() - 1; i >= 0; --i) {
        if (ports[i].compare(m_name)) {
            found = &ports[i];
            break;
        }
    }
    if (found == nullptr) {
        notifyExecutionError(QString(DeviceNotFound), m_name);
        return false;
    }
    deviceDebug(QStringLiteral("Found \"%1\" devicePath=\"%2\"").arg(m_name, found->devicePath));
    m_handle = std::make_shared<ComPortHandle>(*found, defaultBaudRate(found->comNumber()));
    // The purge belongs to opening: bytes that were waiting before the run must not count as
    // responses, so a port that cannot be purged counts as not opened.
    if (m_handle->open() && m_handle->purge()) {
        m_open = true;
        m_accessErrorReported = false;
        return true;
    }
    // Reported before the handle is dropped, because both the path and the error text come from
    // it.
    if (!m_handle->lastError().isEmpty())
        notifyExecutionError(QString(OpenFailed), m_handle->devicePath(), m_handle->lastError());
    m_handle->close();
    m_handle.reset();
    return false;
}

// The handle stays after closing, so accessName can still give the port's number; the next
// successful lookup in open replaces it. A second close returns false.
bool SerialPort::close()
{
    const bool result = m_open && m_handle && m_handle->close();
    m_open = false;
    return result;
}

QString SerialPort::accessName() const
{
    if (m_handle && m_handle->info().comNumber() > 0)
        return QString::number(m_handle->info().comNumber());
    if (m_handle)
        return m_handle->portName();
    return m_name;
}

void SerialPort::reportAccessError(const QString& failureFormat)
{
    if (m_accessErrorReported)
        return;
    // Set before the messages go out, so that a failing port polled many times in a window reports
    // only once.
    m_accessErrorReported = true;
    if (m_handle && !m_handle->lastError().isEmpty())
        notifyExecutionError(failureFormat, m_handle->devicePath(), m_handle->lastError());
    notifyExecutionError(QString(NoAccess), accessName());
}

// False means either that nothing arrived or that the port failed; hasAccessError tells the two
// apart.
bool SerialPort::read(quint8& byte)
{
    if (m_open && m_handle && m_handle->isOpen()) {
        char received = 0;
        qint64 count = 0;
        if (m_handle->read(&received, 1, count)) {
            m_accessErrorReported = false;
            // A real byte answers true even when its value comes out as 0, as for 0xFF; a
            // simulated 0 does not.
            if (count == 1) {
                // A button pulls its line low: the complement of the low 6 bits is the response.
                byte = quint8(~quint8(received)) & 0x3F;
                return true;
            }
            // Reached only when the port works but had nothing, so a real byte goes first and
            // leaves the simulated one for a later read.
            if (isSimulatedRun()) {
                byte = m_simulated;
                m_simulated = 0;
                return byte != 0;
            }
            return false;
        }
    }
    reportAccessError(QString(ReadFailed));
    return false;
}

bool SerialPort::write(quint8 byte)
{
    if (m_open && m_handle) {
        const char value = char(byte);
        qint64 written = 0;
        // A call that succeeds without writing the byte counts as a failure too.
        if (m_handle->write(&value, 1, written) && written == 1) {
            m_accessErrorReported = false;
            return true;
        }
    }
    reportAccessError(QString(WriteFailed));
    return false;
}

void SerialPort::setSimulatedByte(quint8 byte)
{
    setSimulatedValue(byte);
}

bool SerialPort::setSimulatedValue(quint8 byte)
{
    m_simulated = byte;
    return m_open && m_handle && !m_handle->devicePath().isEmpty();
}

bool SerialPort::flush()
{
    // A simulated byte is pending input too.
    m_simulated = 0;
    if (m_open && m_handle && m_handle->purge())
        return true;
    if (m_handle && !m_handle->lastError().isEmpty())
        notifyExecutionError(QString(FlushFailed), m_handle->lastError());
    return false;
}

} // namespace arvella
