#pragma once

#include "engine/devices/SerialPortInfo.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

namespace platform {
class IClock;
class ISerialConnection;
struct SerialFailure;
} // namespace platform

// One serial port opened through the platform's serial ports (platform::serialPorts), with its
// line settings and the text of its last failure. Owned through a shared pointer by a SerialPort
// or an XIDDevice.
//
// The line settings (set before open): baud rate (0 keeps the port's current rate), data bits
// (8), stop bits (1 one, 2 one and a half, 3 two), parity (0 none) and flow control (0 none,
// 1 XON/XOFF, 2 DTR handshake). Reads return at once with what has arrived; writes do not time
// out. Closing puts back the settings the port had when it was opened.
//
// Failures are kept as "System error %1: %2\nLine %3, File %4" (the errno code, its text with the
// Linux detail, the line and this source), or "Unknown system error. \nLine %1, File %2" without
// a code. open, close, purge and flush clear the text when they start.
class ComPortHandle
{
public:
    ComPortHandle(const SerialPortInfo& info, quint32 baudRate);
    ~ComPortHandle();
    ComPortHandle(const ComPortHandle&) = delete;
    ComPortHandle& operator=(const ComPortHandle&) = delete;

    // Opens the port (closing it first when it is open): the execution error "Arvella can not
    // initialize serial without specifying a device!" without a port name or device path; a
    // failure of the port leaves its text and a debug line.
    bool open();
    // False when not open; puts the port's settings back and closes it.
    bool close();
    // Discards pending input and output; true without a port.
    bool purge();
    // Sends what was written on to the device; true without a port.
    bool flush();
    bool write(const char* bytes, qint64 count, qint64& written);
    bool read(char* buffer, qint64 count, qint64& read);
    bool applyLineSettings();

    bool isOpen() const { return m_open; }
    const QString& lastError() const { return m_lastError; }
    const SerialPortInfo& info() const { return m_info; }
    const QString& devicePath() const { return m_info.devicePath; }
    const QString& portName() const { return m_info.portName; }

    quint32 baudRate() const { return m_baudRate; }
    void setBaudRate(quint32 rate) { m_baudRate = rate; }
    qint32 dataBits() const { return m_dataBits; }
    void setDataBits(qint32 bits) { m_dataBits = bits; }
    qint32 stopBits() const { return m_stopBits; }
    void setStopBits(qint32 code) { m_stopBits = code; }
    qint32 parity() const { return m_parity; }
    void setParity(qint32 parity) { m_parity = parity; }
    qint32 flowControl() const { return m_flowControl; }
    void setFlowControl(qint32 flow) { m_flowControl = flow; }

    // The clock the device at the far end lives on (the real counter for a real port); the
    // process's clock while the port is closed.
    platform::IClock& deviceClock() const;

    // The failure texts this class keeps.
    static QString systemErrorText(qint32 code, const QString& text, qint32 line);

private:
    bool storeFailure(const platform::SerialFailure& failure, qint32 line);

    SerialPortInfo m_info;
    quint32 m_baudRate = 0;
    qint32 m_dataBits = 8;
    qint32 m_stopBits = 1;
    qint32 m_parity = 0;
    qint32 m_flowControl = 0;
    bool m_open = false;
    QString m_lastError;
    std::unique_ptr<platform::ISerialConnection> m_connection;
};

} // namespace arvella
