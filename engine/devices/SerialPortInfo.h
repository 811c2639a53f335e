#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella {

namespace platform {
struct SerialPortDescription;
}

// One serial port of the machine as the engine knows it: its COM name ("COM3"), its device path
// ("/dev/ttyUSB0"), what it is and who made it, and its USB vendor and product ids (0 when none).
struct SerialPortInfo
{
    QString portName;
    QString devicePath;
    QString description;
    QString manufacturer;
    quint32 vendorId = 0;
    quint32 productId = 0;

    static SerialPortInfo fromDescription(const platform::SerialPortDescription& description);

    // True when name names this port: a name that begins with a slash or a backslash is its
    // device path, any other its port name; letter case is ignored. Writes a debug line.
    bool compare(const QString& name) const;
    // The same port: equal port name, device path, vendor id and product id.
    bool isSamePort(const SerialPortInfo& other) const;
    // A Bluetooth serial link (its name says so, or it is an rfcomm node): never probed for XID
    // devices, which a probe would try to connect.
    bool isBluetooth() const;
    // The n of a port name "COMn"; 0 for any other name.
    qint32 comNumber() const;
};

// The machine's serial ports (platform::serialPorts), ports with "LPT" in their name left out.
// Without force, a list made less than 15 whole seconds ago is given again (when it is not empty).
// When the ports cannot be listed the result is empty and the cache stays as it was.
QList<SerialPortInfo> enumerateSerialPorts(bool force = false);
// The next enumeration lists the ports again (tests, and tools that saw the machine change).
void forgetSerialPortList();

} // namespace arvella
