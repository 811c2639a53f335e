#pragma once

#include "engine/devices/SerialDevice.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ComPortHandle;

// The engine's serial port for one port setting of a script (/inputdevice = com1, /port =
// com("/dev/ttyUSB0"), a trial's signals): the port found by the setting's name among the
// machine's serial ports (a COM name, or a device path beginning with a slash), opened when the
// run starts at the baud rate the script's defaults give its COM number (/combaudrates; 0 keeps
// the port's own rate).
//
// A byte read counts as the complement of its low 6 bits (0xFE reads 1; 0x3F and 0xFF read 0): a
// response box pulls the lines of its buttons low. In the monkey and fast run modes, when nothing
// has arrived, a read returns the simulated byte once (a simulated 0 is no response); flush
// discards it with the port's pending input, so that a byte meant for one response window never
// answers the next.
//
// A port that fails while it is read or written reports it once (an execution error with the
// system's text, then "Arvella can not access port COM%1..."), not once per poll, until it works
// again.
class SerialPort : public SerialDevice
{
public:
    explicit SerialPort(const QString& name);
    ~SerialPort() override;

    bool open() override;
    bool close() override;
    bool read(quint8& byte) override;
    bool write(quint8 byte) override;
    void setSimulatedByte(quint8 byte) override;
    // The simulated byte stored; true only when the port is open and has a device path.
    bool setSimulatedValue(quint8 byte);
    bool flush() override;

    const QString& name() const { return m_name; }
    // A read or write failed and was reported, and none has worked since: a read that returned
    // false then failed rather than found nothing.
    bool hasAccessError() const { return m_accessErrorReported; }
    bool isOpen() const { return m_open; }
    // Null until opened.
    const std::shared_ptr<ComPortHandle>& handle() const { return m_handle; }

protected:
    // The run is a monkey or fast run.
    static bool isSimulatedRun();
    // "Error reading from %1: %2" (with the handle's failure, when there is one), then "Arvella
    // can not access port COM%1. Verify that this is a valid port on this machine.", once until
    // the port works again.
    void reportAccessError(const QString& failureFormat);
    void clearAccessError() { m_accessErrorReported = false; }
    // The text after "COM" in the access error: the COM number, or the port's name.
    QString accessName() const;

    QString m_name;
    std::shared_ptr<ComPortHandle> m_handle;
    quint8 m_simulated = 0;
    bool m_open = false;

private:
    // The baud rate of the port's COM number in the script's defaults; 0 when none is set.
    static quint32 defaultBaudRate(qint32 comNumber);

    bool m_accessErrorReported = false;
};

} // namespace arvella
