#pragma once

#include "platform/system/ISystemInfo.h"

#include <QString>

namespace arvella::platform {

// The machine's facts from Linux itself: uname for the system, sysinfo and /proc/meminfo for
// memory, sysfs or /proc/cpuinfo for the processor speed, the system QLocale for the language,
// getifaddrs for the network adapters and clock_getres for the clock beneath the performance
// counter.
//
// The /proc and /sys files are read below a root folder, "/" unless given: a test points it at
// a folder of prepared files to cover the formats of other machines.
class LinuxSystemInfo final : public ISystemInfo
{
public:
    explicit LinuxSystemInfo(const QString& rootPath = QStringLiteral("/"));

    bool osVersion(OsVersion& version) override;
    // Total memory from sysinfo; available memory from MemAvailable in /proc/meminfo, or, on
    // kernels without it, sysinfo's free and buffer memory. Available never exceeds total.
    bool memoryStatus(MemoryStatus& status) override;
    // The nominal speed: cpufreq's base_frequency of processor 0, else its cpuinfo_max_freq, else
    // the first "cpu MHz" line of /proc/cpuinfo (each rounded half up); 0 when none is readable.
    quint32 cpuSpeedMhz() override;
    LocaleFacts userLocale() override;
    // Every interface but loopback ones, in the order of their interface index; an interface's
    // labelled aliases ("eth0:1") count as its own addresses.
    bool networkAdapters(QList<NetworkAdapter>& adapters) override;
    // 1000 / performanceFrequency(), or CLOCK_MONOTONIC's resolution when that is coarser.
    double timerResolutionMs() override;
    // The XDG desktop folder (XDG_DESKTOP_DIR of the user's user-dirs.dirs, else ~/Desktop),
    // created with its missing parents; the home folder when the desktop is the home folder itself
    // (the user turned it off) or cannot be created.
    bool desktopFolder(QString& folder) override;

private:
    QString m_root;
};

} // namespace arvella::platform
