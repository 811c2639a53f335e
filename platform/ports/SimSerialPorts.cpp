/*
 * Keeps a list of simulated ports and hands out connections to them by device path. open looks the
 * line up, opens it and wraps it in a SimSerialConnection, which forwards reads, writes and
 * settings to the shared line while it is open. Answers come back through the line's far end: a
 * loopback callback or a SimXidDevice sends bytes into the same line. m_mutex guards the list and
 * the listing fault; it may be held while a line's own mutex is taken, so a line must not call
 * back in here under its lock.
 */
#include "platform/ports/SimSerialPorts.h"

#include "platform/core/PerformanceCounter.h"
#include "platform/ports/SimSerialLine.h"
#include "platform/ports/SimXidDevice.h"

#include <QMutexLocker>

#include <cerrno>
#include <cstring>

namespace arvella::platform {

namespace {

// The engine's end of a simulated line.
class SimSerialConnection final : public ISerialConnection
{
public:
    explicit SimSerialConnection(std::shared_ptr<SimSerialLine> line) : m_line(std::move(line)) {}
    ~SimSerialConnection() override
    {
        SerialFailure ignored;
        close(ignored);
    }

    bool applyLineSettings(const SerialLineSettings& settings, SerialFailure& failure) override
    {
        return isUsable(failure) && m_line->applyLineSettings(settings, failure);
    }
    bool read(char* buffer, qint64 size, qint64& count, SerialFailure& failure) override
    {
        // Set here as well, because a closed connection fails before the line's read could zero
        // the count.
        count = 0;
        return isUsable(failure) && m_line->read(buffer, size, count, failure);
    }
    bool write(const char* data, qint64 size, qint64& count, SerialFailure& failure) override
    {
        count = 0;
        return isUsable(failure) && m_line->write(data, size, count, failure);
    }
    bool purge(SerialFailure&) override
    {
        if (m_open)
            m_line->purge();
        return true;
    }
    // Nothing to wait for: the line's write has passed the bytes on before it returns.
    bool drain(SerialFailure&) override { return true; }
    bool close(SerialFailure&) override
    {
        // Closes the line once only. After this connection has closed, another may have opened the
        // same line, and a second close, such as the destructor's, would shut it under that one.
        if (m_open)
            m_line->close();
        m_open = false;
        return true;
    }
    bool isOpen() const override { return m_open; }
    SerialLineSettings lineSettings() const override { return m_line->lineSettings(); }
    IClock& deviceClock() override { return clock(); }

private:
    bool isUsable(SerialFailure& failure) const
    {
        if (m_open)
            return true;
        failure.code = EBADF;
        failure.text = QStringLiteral("%1: %2 is closed (simulated)")
                           .arg(QString::fromLocal8Bit(std::strerror(EBADF)), m_line->description().devicePath);
        return false;
    }

    // Shared, so the line outlives its removal from the list while a connection still uses it.
    std::shared_ptr<SimSerialLine> m_line;
    bool m_open = true;
};

SerialPortDescription description(const QString& portName, const QString& devicePath, const QString& what,
                                  const QString& maker = QString(), quint32 vendorId = 0, quint32 productId = 0)
{
    SerialPortDescription port;
    port.portName = portName;
    port.devicePath = devicePath;
    port.description = what;
    port.manufacturer = maker;
    port.vendorId = vendorId;
    port.productId = productId;
    return port;
}

// The simulated adapters' USB ids: a common USB serial bridge.
constexpr quint32 BridgeVendorId = 0x0403;
constexpr quint32 BridgeProductId = 0x6001;

} // namespace

SimSerialPorts::SimSerialPorts()
{
    restoreMachine();
}

SimSerialPorts::~SimSerialPorts() = default;

bool SimSerialPorts::enumerate(QList<SerialPortDescription>& ports, SerialFailure& failure)
{
    QMutexLocker lock(&m_mutex);
    ports.clear();
    if (m_enumerationFails) {
        failure.code = EIO;
        failure.text = QStringLiteral("%1: the serial ports cannot be listed (simulated)")
                           .arg(QString::fromLocal8Bit(std::strerror(EIO)));
        return false;
    }
    for (const Port& port : std::as_const(m_ports))
        ports << port.line->description();
    return true;
}

std::unique_ptr<ISerialConnection> SimSerialPorts::open(const QString& devicePath, SerialFailure& failure)
{
    const std::shared_ptr<SimSerialLine> found = line(devicePath);
    if (!found) {
        failure.code = ENOENT;
        failure.text = QStringLiteral("%1: cannot open %2 (simulated)")
                           .arg(QString::fromLocal8Bit(std::strerror(ENOENT)), devicePath);
        return nullptr;
    }
    // The wrapper is built only after the line has opened: its destructor closes the line, which
    // after a refusal with EBUSY would cut off the connection already there.
    if (!found->open(failure))
        return nullptr;
    return std::make_unique<SimSerialConnection>(found);
}

std::shared_ptr<SimSerialLine> SimSerialPorts::addPort(const SerialPortDescription& port)
{
    auto created = std::make_shared<SimSerialLine>(port);
    QMutexLocker lock(&m_mutex);
    m_ports.append({created, nullptr});
    return created;
}

std::shared_ptr<SimSerialLine> SimSerialPorts::addLoopbackPort(const QString& portName, const QString& devicePath)
{
    std::shared_ptr<SimSerialLine> created =
        addPort(description(portName, devicePath, QStringLiteral("16550A UART with a loopback plug")));
    // The line stores this callback, so a shared pointer in it would make the line own itself and
    // never be freed.
    std::weak_ptr<SimSerialLine> weak = created;
    created->setFarEnd([weak](const QByteArray& bytes, quint32) {
        if (std::shared_ptr<SimSerialLine> line = weak.lock())
            line->send(bytes);
    });
    return created;
}

std::shared_ptr<SimXidDevice> SimSerialPorts::addXidPort(const QString& portName, const QString& devicePath,
                                                         char productId, quint32 baudRate)
{
    std::shared_ptr<SimSerialLine> created =
        addPort(description(portName, devicePath, QStringLiteral("USB serial bridge"), QStringLiteral("Simulated"),
                            BridgeVendorId, BridgeProductId));
    // Held by a shared pointer before attach, which then lets the line refer to it weakly; the
    // pointer in m_ports keeps the device answering when the caller drops the one returned.
    auto device = std::make_shared<SimXidDevice>(productId, baudRate);
    device->attach(created);
    QMutexLocker lock(&m_mutex);
    m_ports.last().device = device;
    return device;
}

void SimSerialPorts::removePort(const QString& devicePath)
{
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_ports.size(); ++i) {
        if (m_ports[i].line->description().devicePath == devicePath) {
            // A connection may still hold the line. Without its far end, writes still succeed and
            // are logged, but nothing answers them.
            m_ports[i].line->setFarEnd(nullptr);
            m_ports.removeAt(i);
            return;
        }
    }
}

void SimSerialPorts::clear()
{
    QMutexLocker lock(&m_mutex);
    for (Port& port : m_ports)
        port.line->setFarEnd(nullptr);
    m_ports.clear();
    m_enumerationFails = false;
}

void SimSerialPorts::restoreMachine()
{
    // No lock is held here: clear and the add methods each take m_mutex, which is not recursive.
    clear();
    addLoopbackPort(QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0"));
    addXidPort(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"), '2');
    addXidPort(QStringLiteral("COM4"), QStringLiteral("/dev/ttyUSB1"), 'S');
}

// Matches the device path exactly, not the port name: on the starting machine "/dev/ttyS0" finds a
// line and "COM1" gives null.
std::shared_ptr<SimSerialLine> SimSerialPorts::line(const QString& devicePath) const
{
    QMutexLocker lock(&m_mutex);
    for (const Port& port : m_ports) {
        if (port.line->description().devicePath == devicePath)
            return port.line;
    }
    return nullptr;
}

// Null means either no such port or a port added without a device, such as the loopback.
std::shared_ptr<SimXidDevice> SimSerialPorts::xidDevice(const QString& devicePath) const
{
    QMutexLocker lock(&m_mutex);
    for (const Port& port : m_ports) {
        if (port.line->description().devicePath == devicePath)
            return port.device;
    }
    return nullptr;
}

void SimSerialPorts::setEnumerationFails(bool fails)
{
    QMutexLocker lock(&m_mutex);
    m_enumerationFails = fails;
}

} // namespace arvella::platform
