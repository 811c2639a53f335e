/*
 * Turns byte reads and writes at I/O addresses into ppdev ioctls or one-byte transfers on the raw
 * port file. Reads and writes both go through routeOf, which on first use finds the address in the
 * kernel's port table, opens what lies behind it and remembers the result in m_routes. open does
 * only that routing ahead of time, so an access without it still works but pays for the opening
 * itself. close drops files and routes together, so the next access reads the table afresh.
 */
#include "platform/ports/PpdevPortIo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

// Raw access never reaches these: the system board's registers (DMA, interrupt controllers,
// timer, keyboard controller, CMOS) and the PCI configuration ports.
bool isSystemBoardAddress(quint16 address)
{
    // Both ends of the second range are included: 0xCF8 and 0xCFF are refused, 0xCF7 and 0xD00
    // pass.
    return address < 0x100 || (address >= 0xCF8 && address <= 0xCFF);
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void fail(PortIoError& error, int code, const QString& what)
{
    error.code = code;
    error.text = QStringLiteral("%1 (%2)").arg(systemText(code), what);
}

QString hex(quint32 value)
{
    // Pads to at least three digits in lower case: 0x78 becomes 0x078 and 0xCF8 becomes 0xcf8.
    return QStringLiteral("0x%1").arg(value, 3, 16, QLatin1Char('0'));
}

// What helps when a device file cannot be opened.
QString deviceOpenHint(int code)
{
    switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("the kernel module ppdev is not loaded");
    case EACCES:
    case EPERM:
        return QStringLiteral("the user must belong to the group that owns it, usually lp");
    case EBUSY:
        return QStringLiteral("another program holds the port");
    // An empty hint tells openDevice to leave the hint out; it asks after a failed open and after
    // a failed PPCLAIM alike.
    default:
        return QString();
    }
}

QString rawOpenHint(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("raw port access needs root or the CAP_SYS_RAWIO capability");
    case ENOENT:
        return QStringLiteral("the kernel offers no raw port access");
    default:
        return QString();
    }
}

// The ppdev mode for the mode bits (7-5) of an ECR value; -1 for modes ppdev has no counterpart of.
int modeOfEcr(quint8 value)
{
    // The shift drops the low five bits, so they never reach the device: 0x34 >> 5 is 1, byte
    // mode.
    switch (value >> 5) {
    case 0: // standard
    case 2: // parallel port FIFO
        return IEEE1284_MODE_COMPAT;
    case 1: // byte: the bidirectional mode
        return IEEE1284_MODE_BYTE;
    case 3:
        return IEEE1284_MODE_ECP;
    case 4:
        return IEEE1284_MODE_EPP;
    // Modes 5 to 7 end here, and writeByte turns the -1 into EINVAL.
    default:
        return -1;
    }
}

// The first bytes of a small file (the kernel's table files are a line each); 0 or errno.
int readSmallFile(const QString& path, QByteArray& bytes)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return errno;
    char buffer[128];
    const ssize_t count = ::read(file, buffer, sizeof(buffer));
    // errno is kept before close, which may overwrite it.
    const int code = count < 0 ? errno : 0;
    ::close(file);
    // On an empty file bytes stays as the caller passed it and the result is still 0.
    if (count > 0)
        bytes = QByteArray(buffer, int(count));
    return code;
}

} // namespace

PpdevPortIo::PpdevPortIo(const QString& portTable, const QString& deviceFolder)
    : m_portTable(portTable), m_deviceFolder(deviceFolder)
{
}

PpdevPortIo::~PpdevPortIo()
{
    close();
}

QString PpdevPortIo::devicePath(int device) const
{
    return QDir(m_deviceFolder).filePath(QStringLiteral("parport%1").arg(device));
}

QString PpdevPortIo::rawPath() const
{
    return QDir(m_deviceFolder).filePath(QStringLiteral("port"));
}

bool PpdevPortIo::readTable(std::vector<TableEntry>& entries, PortIoError& error) const
{
    entries.clear();
    const QDir table(m_portTable);
    // A machine without the kernel's parallel port support has no table, and no ports.
    if (!table.exists())
        return true;
    // The kernel's table also has folders that are no port, such as default; the pattern leaves
    // them out and captures the device number.
    static const QRegularExpression portName(QStringLiteral("^parport(\\d+)$"));
    // Names sort as text, so parport10 comes before parport2. The order matters only if ranges
    // overlap, as routeOf takes the first match.
    for (const QString& name : table.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QRegularExpressionMatch match = portName.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = table.filePath(name + QStringLiteral("/base-addr"));
        QByteArray text;
        const int code = readSmallFile(path, text);
        // A port that went away between the listing and the read is no port.
        if (code == ENOENT)
            continue;
        // Any other read failure gives up the whole table, since a port silently left out would
        // have its addresses treated as raw ones.
        if (code != 0) {
            fail(error, code, path);
            return false;
        }
        // simplified turns tabs and the line end into single spaces: "888\t1912\n" gives 888 and
        // 1912, that is 0x378 and 0x778.
        const QList<QByteArray> numbers = text.simplified().split(' ');
        TableEntry entry;
        entry.device = match.captured(1).toInt();
        bool ok = false;
        entry.base = quint16(numbers.value(0).toUInt(&ok));
        // An empty file or a first field that is no number means no usable base, so the port is
        // skipped without an error.
        if (!ok)
            continue;
        // A missing second number converts to 0, which stands for no second range.
        entry.secondBase = quint16(numbers.value(1).toUInt());
        entries.push_back(entry);
    }
    return true;
}

quint16 PpdevPortIo::findPortAddress(int portNumber, bool secondRange, PortIoError& error)
{
    error = PortIoError();
    std::vector<TableEntry> entries;
    if (!readTable(entries, error))
        return 0;
    // Port 1 matches parport0. A result of 0 means no such port, no second range or a failed table
    // read; only the last sets error. Nothing is opened here.
    for (const TableEntry& entry : entries) {
        if (entry.device == portNumber - 1)
            return secondRange ? entry.secondBase : entry.base;
    }
    return 0;
}

bool PpdevPortIo::openDevice(int device, PortIoError& error)
{
    if (m_deviceFiles.count(device) != 0)
        return true;
    const QString path = devicePath(device);
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (file < 0) {
        // Saved first, because building the path and hint strings may change errno.
        const int code = errno;
        const QString hint = deviceOpenHint(code);
        fail(error, code, hint.isEmpty() ? path : QStringLiteral("%1: %2").arg(path, hint));
        return false;
    }
    // ppdev carries out register requests only for a file that has claimed the port. The claim
    // lasts until close releases it.
    if (::ioctl(file, PPCLAIM) != 0) {
        const int code = errno;
        const QString hint = deviceOpenHint(code);
        fail(error, code,
             QStringLiteral("%1: PPCLAIM%2")
                 .arg(path, hint.isEmpty() ? QString() : QStringLiteral(", ") + hint));
        ::close(file);
        return false;
    }
    // Stored only once claimed, so close can release each file in the map.
    m_deviceFiles[device] = file;
    return true;
}

bool PpdevPortIo::openRaw(quint16 address, PortIoError& error)
{
    // Checked before looking for an open file, so a raw file opened for another address does not
    // let a system board address through.
    if (isSystemBoardAddress(address)) {
        fail(error, EPERM,
             QStringLiteral("address %1 belongs to the system board, not to a parallel port")
                 .arg(hex(address)));
        return false;
    }
    if (m_rawFile >= 0)
        return true;
    const QString path = rawPath();
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (file < 0) {
        const int code = errno;
        const QString hint = rawOpenHint(code);
        fail(error, code,
             QStringLiteral("address %1 belongs to no parallel port of the kernel, and %2%3")
                 .arg(hex(address), path, hint.isEmpty() ? QString() : QStringLiteral(": ") + hint));
        return false;
    }
    m_rawFile = file;
    return true;
}

bool PpdevPortIo::routeOf(quint16 address, Route& route, PortIoError& error)
{
    // A route is stored only after its file was opened and is cleared along with the files, so
    // these calls find the file already open. The raw branch repeats the address check too.
    if (const auto known = m_routes.find(address); known != m_routes.end()) {
        route = known->second;
        return route.reg == Register::Raw ? openRaw(address, error) : openDevice(route.device, error);
    }
    std::vector<TableEntry> entries;
    if (!readTable(entries, error))
        return false;
    // A fresh route is Raw, so an address that matches no entry below falls through to the raw
    // port file.
    route = Route();
    for (const TableEntry& entry : entries) {
        // With base 0x378 the range is 0x378 to 0x37F: 0x37A gives offset 2, the control register.
        // The sum is computed as int, so it cannot wrap at 16 bits.
        if (address >= entry.base && address < entry.base + 8) {
            route.device = entry.device;
            switch (address - entry.base) {
            case 0:
                route.reg = Register::Data;
                break;
            case 1:
                route.reg = Register::Status;
                break;
            case 2:
                route.reg = Register::Control;
                break;
            // Offsets 3 to 7 still belong to the kernel's port, so they must not go raw. The
            // device is opened and the route kept; the error comes when the register is read or
            // written.
            default:
                route.reg = Register::Unreachable;
                break;
            }
            break;
        }
        // Without the test for 0, a port with no second range would claim addresses 0 to 7. With
        // second base 0x778 only 0x77A is the extended control register.
        if (entry.secondBase != 0 && address >= entry.secondBase && address < entry.secondBase + 8) {
            route.device = entry.device;
            route.reg = address == entry.secondBase + 2 ? Register::ExtendedControl : Register::Unreachable;
            break;
        }
    }
    const bool opened =
        route.reg == Register::Raw ? openRaw(address, error) : openDevice(route.device, error);
    // A failure is not remembered, so the next attempt reads the table and tries the device again.
    if (opened)
        m_routes[address] = route;
    return opened;
}

bool PpdevPortIo::open(const QList<quint16>& addresses, PortIoError& error)
{
    error = PortIoError();
    for (quint16 address : addresses) {
        // 0 is what findPortAddress gives for a port or range that does not exist, so it is
        // skipped rather than routed.
        if (address == 0)
            continue;
        Route route;
        // Stops at the first failure. Devices opened for earlier addresses stay claimed until
        // close.
        if (!routeOf(address, route, error))
            return false;
    }
    return true;
}

void PpdevPortIo::close()
{
    // The release has to come before the file is closed, as it needs the descriptor. With nothing
    // open the whole method has no effect, so the destructor may run it after an explicit close.
    for (const auto& [device, file] : m_deviceFiles) {
        ::ioctl(file, PPRELEASE);
        ::close(file);
    }
    m_deviceFiles.clear();
    if (m_rawFile >= 0)
        ::close(m_rawFile);
    m_rawFile = -1;
    m_routes.clear();
}

bool PpdevPortIo::readByte(quint16 address, quint8& value, PortIoError& error)
{
    error = PortIoError();
    Route route;
    if (!routeOf(address, route, error))
        return false;
    if (route.reg == Register::Raw) {
        // The I/O address is the file offset, and pread leaves no shared file position to keep
        // track of.
        const ssize_t read = ::pread(m_rawFile, &value, 1, off_t(address));
        if (read == 1)
            return true;
        // A read of 0 bytes sets no errno, so it is reported as EIO.
        fail(error, read < 0 ? errno : EIO, QStringLiteral("%1 at %2").arg(rawPath(), hex(address)));
        return false;
    }
    const QString path = devicePath(route.device);
    unsigned long request = 0;
    QString name;
    switch (route.reg) {
    case Register::Data:
        request = PPRDATA;
        name = QStringLiteral("PPRDATA");
        break;
    case Register::Status:
        request = PPRSTATUS;
        name = QStringLiteral("PPRSTATUS");
        break;
    case Register::Control:
        request = PPRCONTROL;
        name = QStringLiteral("PPRCONTROL");
        break;
    // The extended control register lands here as well, since it is write only through this class.
    default:
        fail(error, EINVAL,
             QStringLiteral("%1: register %2 cannot be read through ppdev").arg(path, hex(address)));
        return false;
    }
    unsigned char byte = 0;
    // at cannot miss: routeOf succeeded, so the device is in the map.
    if (::ioctl(m_deviceFiles.at(route.device), request, &byte) != 0) {
        fail(error, errno, QStringLiteral("%1: %2").arg(path, name));
        return false;
    }
    // Set only after success; a failed ioctl leaves the caller's value alone.
    value = byte;
    return true;
}

bool PpdevPortIo::writeByte(quint16 address, quint8 value, PortIoError& error)
{
    error = PortIoError();
    Route route;
    if (!routeOf(address, route, error))
        return false;
    if (route.reg == Register::Raw) {
        const ssize_t written = ::pwrite(m_rawFile, &value, 1, off_t(address));
        if (written == 1)
            return true;
        // As in readByte, a transfer of 0 bytes counts as EIO.
        fail(error, written < 0 ? errno : EIO, QStringLiteral("%1 at %2").arg(rawPath(), hex(address)));
        return false;
    }
    const QString path = devicePath(route.device);
    const int file = m_deviceFiles.at(route.device);
    switch (route.reg) {
    case Register::Data: {
        unsigned char byte = value;
        if (::ioctl(file, PPWDATA, &byte) != 0) {
            fail(error, errno, QStringLiteral("%1: PPWDATA").arg(path));
            return false;
        }
        return true;
    }
    case Register::Control: {
        // The direction bit is the port's data direction; the kernel keeps it apart from the
        // four control lines.
        int reverse = (value & 0x20) != 0 ? 1 : 0;
        // One register write becomes two requests, direction first. For 0x2C, reverse is 1 and the
        // lines are 0x0C; bits 4, 6 and 7 are dropped. If the second request fails, the direction
        // has already changed.
        if (::ioctl(file, PPDATADIR, &reverse) != 0) {
            fail(error, errno, QStringLiteral("%1: PPDATADIR").arg(path));
            return false;
        }
        unsigned char lines = value & 0x0F;
        if (::ioctl(file, PPWCONTROL, &lines) != 0) {
            fail(error, errno, QStringLiteral("%1: PPWCONTROL").arg(path));
            return false;
        }
        return true;
    }
    case Register::ExtendedControl: {
        int mode = modeOfEcr(value);
        // Refused before the device is touched: 0xC0 >> 5 is 6, which has no mode.
        if (mode < 0) {
            fail(error, EINVAL,
                 QStringLiteral("%1: ECR mode %2 has no ppdev counterpart").arg(path).arg(value >> 5));
            return false;
        }
        if (::ioctl(file, PPSETMODE, &mode) != 0) {
            fail(error, errno, QStringLiteral("%1: PPSETMODE").arg(path));
            return false;
        }
        return true;
    }
    case Register::Status:
        fail(error, EINVAL,
             QStringLiteral("%1: the status register %2 is read only").arg(path, hex(address)));
        return false;
    default:
        fail(error, EINVAL,
             QStringLiteral("%1: register %2 cannot be written through ppdev").arg(path, hex(address)));
        return false;
    }
}

} // namespace arvella::platform
