#pragma once

#include "platform/ports/IPortIo.h"

#include <QString>

#include <map>
#include <vector>

namespace arvella::platform {

// The parallel ports of a Linux machine. The kernel's port table (/proc/sys/dev/parport) gives
// each port's I/O ranges: LPTn is parport(n-1), its file base-addr holds the base of the first
// range and of the second one (0 when it has none). The registers of a port the kernel drives
// are reached through its ppdev device /dev/parport(n-1), which open claims for the run:
//
//   base + 0, data       PPRDATA / PPWDATA
//   base + 1, status     PPRSTATUS (read only)
//   base + 2, control    PPRCONTROL / PPWCONTROL with the four control lines (bits 0-3), and
//                        bit 5, the data direction, as PPDATADIR (1: the data lines are input)
//   second base + 2, ECR written only, as the port's mode: mode bits 7-5 000 and 010 as
//                        IEEE1284_MODE_COMPAT, 001 (byte, the bidirectional mode) as
//                        IEEE1284_MODE_BYTE, 011 as IEEE1284_MODE_ECP, 100 as IEEE1284_MODE_EPP
//
// An address of no port in the table (a card the kernel does not drive, an address a script set)
// is read and written as a byte of /dev/port at that offset, which needs root or CAP_SYS_RAWIO.
// Raw access is refused for the system board's own registers (below 0x100, and the PCI
// configuration ports 0xCF8-0xCFF), where a wrong byte can hang the machine.
//
// Failures carry errno and say which file failed and, where it helps, what to do (load ppdev,
// join the group that owns the device). Run thread only.
class PpdevPortIo final : public IPortIo
{
public:
    // portTable: the kernel's port table; deviceFolder: where parportN and port are. Tests point
    // both at folders of their own.
    explicit PpdevPortIo(const QString& portTable = QStringLiteral("/proc/sys/dev/parport"),
                         const QString& deviceFolder = QStringLiteral("/dev"));
    ~PpdevPortIo() override;
    PpdevPortIo(const PpdevPortIo&) = delete;
    PpdevPortIo& operator=(const PpdevPortIo&) = delete;

    quint16 findPortAddress(int portNumber, bool secondRange, PortIoError& error) override;
    bool open(const QList<quint16>& addresses, PortIoError& error) override;
    void close() override;
    bool readByte(quint16 address, quint8& value, PortIoError& error) override;
    bool writeByte(quint16 address, quint8 value, PortIoError& error) override;

    // What an address is on this machine, as open found it.
    enum class Register
    {
        Data,
        Status,
        Control,
        ExtendedControl,
        // A register of a kernel port that ppdev does not reach (the EPP registers, the ECP FIFO).
        Unreachable,
        // No port of the table: a byte of /dev/port.
        Raw,
    };

private:
    struct Route
    {
        Register reg = Register::Raw;
        // The kernel's port number (parportN) for the ppdev registers.
        int device = -1;
    };
    struct TableEntry
    {
        int device = -1;
        quint16 base = 0;
        quint16 secondBase = 0;
    };

    // The ports of the kernel's table; false with error when the table exists and cannot be read.
    bool readTable(std::vector<TableEntry>& entries, PortIoError& error) const;
    // The route of an address, opening the device behind it; false with error when it cannot.
    bool routeOf(quint16 address, Route& route, PortIoError& error);
    bool openDevice(int device, PortIoError& error);
    bool openRaw(quint16 address, PortIoError& error);
    QString devicePath(int device) const;
    QString rawPath() const;

    QString m_portTable;
    QString m_deviceFolder;
    std::map<quint16, Route> m_routes;
    std::map<int, int> m_deviceFiles;
    int m_rawFile = -1;
};

} // namespace arvella::platform
