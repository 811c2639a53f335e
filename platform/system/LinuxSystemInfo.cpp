/*
 * Gathers the machine's facts from the Linux kernel, the C library and Qt at each call, keeping
 * only the root folder in between. The helpers at the top turn the text of /proc and /sys files
 * and sysinfo's raw counts into numbers, with 0, false or a capped value where the input is of no
 * use. Readers that can fail write the caller's argument only once the result is complete, so a
 * failure leaves it as it was. Only the kernel files follow the root folder; the system calls
 * describe the running machine whatever the root is.
 */
#include "platform/system/LinuxSystemInfo.h"

#include "platform/core/PerformanceCounter.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>

namespace arvella::platform {

namespace {

// Kernel files are small; anything longer is not the file we expect.
constexpr qint64 MaxKernelFileSize = 1 << 20;

// A file that cannot be opened gives the same empty array as an empty one, which the parsers below
// take as no value.
QByteArray readKernelFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files in /proc report a size of 0, so the read goes by a fixed maximum and not by the file's
    // size.
    return file.read(MaxKernelFileSize);
}

// A whole number of kHz from a cpufreq file, as MHz rounded half up; 0 when unreadable.
quint32 cpufreqMhz(const QString& path)
{
    bool ok = false;
    const quint64 kHz = readKernelFile(path).trimmed().toULongLong(&ok);
    if (!ok || kHz == 0)
        return 0;
    // 2400499 kHz gives 2400 MHz and 2400500 gives 2401. The cap comes before the cast, which
    // would drop the high bits.
    return quint32(qMin<quint64>((kHz + 500) / 1000, 0xFFFFFFFFu));
}

// The first "cpu MHz : 2400.123" line, rounded half up; 0 when there is none.
quint32 cpuinfoMhz(const QByteArray& cpuinfo)
{
    for (const QByteArray& line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "cpu MHz")
            continue;
        bool ok = false;
        const double mhz = line.mid(colon + 1).trimmed().toDouble(&ok);
        // Written as !(mhz > 0) so that NaN, which fails every ordered comparison, is refused too.
        // The upper bound keeps the rounded value within quint32 for the cast.
        if (!ok || !(mhz > 0) || mhz >= 4294967295.0)
            return 0;
        return quint32(std::floor(mhz + 0.5));
    }
    return 0;
}

// "MemAvailable:   12345678 kB" in bytes; false when the line is missing.
bool memAvailableBytes(const QByteArray& meminfo, quint64& bytes)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        // 13 is the length of "MemAvailable:". simplified() strips the padding, so the first field
        // is the number and the second its unit.
        QByteArrayList fields = line.mid(13).simplified().split(' ');
        bool ok = false;
        const quint64 kB = fields.value(0).toULongLong(&ok);
        // Above 2^54 - 1 kB the shift by 10 would push bits out of the 64.
        if (!ok || kB > (~quint64(0) >> 10))
            return false;
        bytes = kB << 10;
        return true;
    }
    return false;
}

// sysinfo's counts are in units of mem_unit bytes.
quint64 sysinfoBytes(unsigned long count, unsigned int unit)
{
    // A unit of 0 counts as single bytes, which also keeps the division below from dividing by
    // zero.
    const quint64 scale = unit == 0 ? 1 : unit;
    // Tested by division before multiplying, so a product too large for 64 bits becomes the
    // largest value and does not wrap.
    if (count != 0 && quint64(count) > ~quint64(0) / scale)
        return ~quint64(0);
    return quint64(count) * scale;
}

// The interface an address belongs to: a labelled alias "eth0:1" belongs to "eth0".
QString interfaceOf(const char* name)
{
    const QString text = QString::fromLocal8Bit(name);
    const qsizetype colon = text.indexOf(u':');
    return colon < 0 ? text : text.left(colon);
}

} // namespace

// The root is kept with a slash at its end, so that "proc/meminfo" can be appended directly; an
// empty root becomes "/".
LinuxSystemInfo::LinuxSystemInfo(const QString& rootPath)
    : m_root(rootPath.endsWith(u'/') ? rootPath : rootPath + u'/')
{
}

bool LinuxSystemInfo::osVersion(OsVersion& version)
{
    utsname names{};
    if (::uname(&names) != 0)
        return false;
    version = makeOsVersion(QString::fromLocal8Bit(names.sysname),
                            QString::fromLocal8Bit(names.release),
                            QString::fromLocal8Bit(names.machine));
    return true;
}

bool LinuxSystemInfo::memoryStatus(MemoryStatus& status)
{
    struct sysinfo info{};
    if (::sysinfo(&info) != 0)
        return false;
    MemoryStatus read;
    read.totalBytes = sysinfoBytes(info.totalram, info.mem_unit);
    // Free memory alone leaves out the page cache the kernel hands back on demand, which is
    // usually most of what programs can still get.
    if (!memAvailableBytes(readKernelFile(m_root + QStringLiteral("proc/meminfo")),
                           read.availableBytes)) {
        const quint64 free = sysinfoBytes(info.freeram, info.mem_unit);
        const quint64 buffers = sysinfoBytes(info.bufferram, info.mem_unit);
        // Compared with the room left above buffers, so the sum stops at the largest value and
        // does not wrap.
        read.availableBytes = free > ~quint64(0) - buffers ? ~quint64(0) : free + buffers;
    }
    // The two figures can come from different sources, meminfo below the root folder and sysinfo
    // of the running kernel, so available could exceed total without this cap.
    read.availableBytes = qMin(read.availableBytes, read.totalBytes);
    status = read;
    return true;
}

quint32 LinuxSystemInfo::cpuSpeedMhz()
{
    const QString cpufreq = m_root + QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/");
    // The helper's 0 stands for a missing as well as an unusable file, so either case falls
    // through to the next source.
    if (const quint32 base = cpufreqMhz(cpufreq + QStringLiteral("base_frequency")))
        return base;
    if (const quint32 maximum = cpufreqMhz(cpufreq + QStringLiteral("cpuinfo_max_freq")))
        return maximum;
    return cpuinfoMhz(readKernelFile(m_root + QStringLiteral("proc/cpuinfo")));
}

LocaleFacts LinuxSystemInfo::userLocale()
{
    return localeFacts(QLocale::system());
}

bool LinuxSystemInfo::networkAdapters(QList<NetworkAdapter>& adapters)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;

    struct Indexed
    {
        unsigned int index;
        NetworkAdapter adapter;
    };
    QList<Indexed> found;
    // Finds the adapter or adds it, asking for its index only the first time. The reference points
    // into found and may dangle after the next append, so the loop below looks the adapter up
    // again for each entry.
    auto adapterNamed = [&found](const QString& name) -> NetworkAdapter& {
        for (Indexed& entry : found) {
            if (entry.adapter.name == name)
                return entry.adapter;
        }
        const unsigned int index = ::if_nametoindex(name.toLocal8Bit().constData());
        found.append({index, NetworkAdapter{name, QByteArray(), QStringList()}});
        return found.last().adapter;
    };

    // getifaddrs lists an interface once per address: "eth0" may come with its AF_PACKET entry and
    // again for each IPv4 address. Merging by name makes one adapter of them.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const QString name = interfaceOf(entry->ifa_name);
        // Looked up before the address is examined, so that an interface with no address, or with
        // IPv6 ones alone, is still listed.
        NetworkAdapter& adapter = adapterNamed(name);
        if (entry->ifa_addr == nullptr)
            continue;
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // The stated length is capped at the size of the array, so the copy cannot read past
            // its end.
            const int length = qMin<int>(link->sll_halen, int(sizeof link->sll_addr));
            adapter.hardwareAddress =
                QByteArray(reinterpret_cast<const char*>(link->sll_addr), length);
        } else if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text) != nullptr)
                adapter.ipv4Addresses.append(QString::fromLatin1(text));
        }
    }
    ::freeifaddrs(list);

    // Interfaces that vanished between listing and lookup have index 0 and go last.
    std::stable_sort(found.begin(), found.end(), [](const Indexed& a, const Indexed& b) {
        // Index 0 compares as the largest unsigned value: 3, 0, 2 sort as 2, 3, 0. The stable sort
        // keeps interfaces of equal index in the order they were listed.
        return (a.index == 0 ? ~0u : a.index) < (b.index == 0 ? ~0u : b.index);
    });
    adapters.clear();
    for (Indexed& entry : found)
        adapters.append(std::move(entry.adapter));
    return true;
}

double LinuxSystemInfo::timerResolutionMs()
{
    const qint64 frequency = performanceFrequency();
    double resolution = frequency > 0 ? 1000.0 / double(frequency) : 0.0;
    timespec clockResolution{};
    if (::clock_getres(CLOCK_MONOTONIC, &clockResolution) == 0) {
        const double clockMs =
            double(clockResolution.tv_sec) * 1000.0 + double(clockResolution.tv_nsec) / 1e6;
        // The larger figure is the coarser one: a tick of 0.0001 ms wins over a 1 ns clock
        // (0.000001 ms) but loses to a 4 ms one.
        resolution = std::max(resolution, clockMs);
    }
    return resolution;
}

bool LinuxSystemInfo::desktopFolder(QString& folder)
{
    const QString home = QDir::homePath();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The order of the tests matters: the folder is made only once it is known not to be the home
    // folder. Both paths are cleaned first, so a trailing slash does not make them differ, and
    // mkpath also succeeds for a folder that already exists.
    if (!desktop.isEmpty() && QDir::cleanPath(desktop) != QDir::cleanPath(home) && QDir().mkpath(desktop) &&
        QFileInfo(desktop).isDir()) {
        folder = QDir::cleanPath(desktop);
        return true;
    }
    if (!home.isEmpty() && QFileInfo(home).isDir()) {
        folder = QDir::cleanPath(home);
        return true;
    }
    return false;
}

} // namespace arvella::platform
