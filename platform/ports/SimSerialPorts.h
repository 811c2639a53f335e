#pragma once

#include "platform/ports/ISerialPorts.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

namespace arvella::platform {

class SimSerialLine;
class SimXidDevice;

// The serial ports of the simulated machine: simulated lines (SimSerialLine) that tests and
// simulated devices drive from the far end, opened without hardware. Connections wait on the
// process's clock, so a device's answers come in virtual time.
//
// The machine starts with three ports:
//   COM1  /dev/ttyS0    a loopback: what is written comes back (a plug with TX wired to RX)
//   COM3  /dev/ttyUSB0  an XID response pad (product '2') at 115200 bits per second
//   COM4  /dev/ttyUSB1  an XID stimulus tracker (product 'S') at 115200 bits per second
// so that simulated runs of scripts with serial ports and XID devices find them. Tests replace
// them (clear, addPort) and put them back (restoreMachine). Listing can be made to fail.
class SimSerialPorts final : public ISerialPorts
{
public:
    SimSerialPorts();
    ~SimSerialPorts() override;

    bool enumerate(QList<SerialPortDescription>& ports, SerialFailure& failure) override;
    std::unique_ptr<ISerialConnection> open(const QString& devicePath, SerialFailure& failure) override;

    // A port at the end of the list (its description's port name and path).
    std::shared_ptr<SimSerialLine> addPort(const SerialPortDescription& description);
    // A loopback port.
    std::shared_ptr<SimSerialLine> addLoopbackPort(const QString& portName, const QString& devicePath);
    // A port with an XID device at its far end, kept by the machine.
    std::shared_ptr<SimXidDevice> addXidPort(const QString& portName, const QString& devicePath, char productId,
                                             quint32 baudRate = 115200);
    void removePort(const QString& devicePath);
    // No ports at all.
    void clear();
    // The machine's own three ports again, as new.
    void restoreMachine();

    // The line of a port, or null.
    std::shared_ptr<SimSerialLine> line(const QString& devicePath) const;
    // The XID device at a port's far end, or null.
    std::shared_ptr<SimXidDevice> xidDevice(const QString& devicePath) const;

    // Listing fails (true) or works again.
    void setEnumerationFails(bool fails);

private:
    struct Port
    {
        std::shared_ptr<SimSerialLine> line;
        std::shared_ptr<SimXidDevice> device;
    };

    mutable QMutex m_mutex;
    QList<Port> m_ports;
    bool m_enumerationFails = false;
};

} // namespace arvella::platform
