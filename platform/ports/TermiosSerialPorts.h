#pragma once

#include "platform/ports/ComPortTable.h"
#include "platform/ports/ISerialPorts.h"

#include <optional>

namespace arvella::platform {

// The machine's serial ports on Linux: the terminals of the kernel's tty class that sit on a
// device (a UART, a USB adapter or modem), listed through libudev, named by the COM port table
// (ComPortTable). A built-in UART node whose chip the kernel did not find (ttyS with an unknown
// UART type, which every PC has four of) is no port and is left out. Ports open through termios
// (TermiosSerialConnection).
class TermiosSerialPorts final : public ISerialPorts
{
public:
    enum class SystemPorts
    {
        Listed,  // the system's ports and the table's
        Excluded // the table's only: for tests on pseudo-terminals, away from the machine's ports
    };

    // The table of ARVELLA_COMPORTS, read at each enumeration.
    TermiosSerialPorts();
    // A fixed table in place of the setting.
    TermiosSerialPorts(const ComPortTable& table, SystemPorts systemPorts);

    bool enumerate(QList<SerialPortDescription>& ports, SerialFailure& failure) override;
    std::unique_ptr<ISerialConnection> open(const QString& devicePath, SerialFailure& failure) override;

    // A built-in UART node (ttyS...) whose chip the kernel did not find: its UART type (the
    // "type" attribute in sysfs) is 0, unknown. Such nodes exist whether or not a port does.
    static bool isPhantomUart(const QString& name, const QString& uartType);
    // The system's tty devices as libudev lists them (unnamed); false when udev cannot be asked.
    static bool listSystemPorts(QList<SerialPortDescription>& ports, SerialFailure& failure);

private:
    std::optional<ComPortTable> m_table;
    SystemPorts m_systemPorts = SystemPorts::Listed;
};

} // namespace arvella::platform
