#pragma once

#include "platform/system/ISystemInfo.h"

#include <QMutex>

namespace arvella::platform {

// A simulated machine for tests and headless runs. Until changed it answers these fixed facts:
//   system      "Linux", release "6.1.0-sim", machine "x86_64" (version 6.1.0)
//   memory      6 GiB total (6291456 KB), 4 GiB available (4194304 KB)
//   processor   2400 MHz
//   locale      en_US: "English", "en", "Latn", "US", language id 1033, left to right
//   adapters    "eth0" 02:00:5E:10:00:01 with 192.168.1.10;
//               "wlan0" 02:00:5E:10:00:02 with 10.0.0.7
//   timer       0.0001 ms (the 10 MHz performance counter)
//   desktop     a private folder "arvella-sim-desktop-<uid>" in the temporary folder, made on
//               first use, so that simulated runs never write to the user's own desktop
// Every fact can be replaced, and the readers that can fail on a real machine (system, memory,
// adapters) can be made to fail. Thread-safe.
class SimSystemInfo final : public ISystemInfo
{
public:
    SimSystemInfo();

    bool osVersion(OsVersion& version) override;
    bool memoryStatus(MemoryStatus& status) override;
    quint32 cpuSpeedMhz() override;
    LocaleFacts userLocale() override;
    bool networkAdapters(QList<NetworkAdapter>& adapters) override;
    double timerResolutionMs() override;
    bool desktopFolder(QString& folder) override;

    void setOsVersion(const OsVersion& version);
    void setMemoryStatus(const MemoryStatus& status);
    void setCpuSpeedMhz(quint32 mhz);
    // The facts of a Qt locale name ("de_DE", "ar_EG", "sr_Latn_RS"), as localeFacts gives them.
    void setLocale(const QString& localeName);
    void setLocaleFacts(const LocaleFacts& facts);
    void setNetworkAdapters(const QList<NetworkAdapter>& adapters);
    void setTimerResolutionMs(double resolution);
    // The folder answered as the desktop (not created); empty returns to the private default.
    void setDesktopFolder(const QString& folder);

    // Injected faults: the reader answers false and leaves its argument untouched.
    void failOsVersion(bool fail);
    void failMemoryStatus(bool fail);
    void failNetworkAdapters(bool fail);
    void failDesktopFolder(bool fail);

    // How often memoryStatus and networkAdapters were asked.
    int memoryReads() const;
    int adapterReads() const;

    // Back to the fixed facts above, without faults, counts at 0.
    void reset();

    static OsVersion defaultOsVersion();
    static MemoryStatus defaultMemoryStatus();
    static QList<NetworkAdapter> defaultNetworkAdapters();

private:
    mutable QMutex m_mutex;
    OsVersion m_osVersion;
    MemoryStatus m_memory;
    quint32 m_cpuSpeed = 0;
    LocaleFacts m_locale;
    QList<NetworkAdapter> m_adapters;
    double m_timerResolution = 0.0;
    bool m_failOsVersion = false;
    bool m_failMemory = false;
    bool m_failAdapters = false;
    QString m_desktopFolder;
    bool m_failDesktop = false;
    int m_memoryReads = 0;
    int m_adapterReads = 0;
};

} // namespace arvella::platform
