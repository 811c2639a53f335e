/*
 * Answers the system's questions from values held in memory, so that a run sees the same machine
 * wherever it takes place. The constructor fills them through reset(); the setters then replace
 * single facts and the fault switches make a reader answer false, until changed again or reset.
 * One mutex guards all this state and is held for one call at a time, so two reads in a row may
 * see a change made between them. The default desktop folder is the one fact that touches the
 * disk.
 */
#include "platform/system/SimSystemInfo.h"

#include "platform/core/IClock.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

// Already 64 bits wide, so that 6 * GiB, which is 6442450944, does not overflow a 32-bit int.
constexpr quint64 GiB = quint64(1) << 30;
constexpr quint32 DefaultCpuSpeedMhz = 2400;

// Appended byte by byte, so that the zero bytes inside an address are kept; a C string would end
// at the first.
QByteArray macBytes(std::initializer_list<quint8> bytes)
{
    QByteArray address;
    for (quint8 byte : bytes)
        address.append(char(byte));
    return address;
}

// The private folder that stands for the desktop: made 0700 on first use; refused when it is a
// link, not a folder, or someone else's.
bool defaultDesktopFolder(QString& folder)
{
    // The user id in the name gives each user a separate folder: user 1000 gets
    // "arvella-sim-desktop-1000".
    const QString path = QDir::tempPath() + QStringLiteral("/arvella-sim-desktop-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(path);
    // A name already taken is no failure yet: the folder of an earlier run is used again if it
    // passes the checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status{};
    // lstat looks at the entry itself, so a link fails S_ISDIR even when it leads to a folder;
    // stat would follow it.
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    folder = path;
    return true;
}

} // namespace

SimSystemInfo::SimSystemInfo()
{
    reset();
}

OsVersion SimSystemInfo::defaultOsVersion()
{
    return makeOsVersion(QStringLiteral("Linux"), QStringLiteral("6.1.0-sim"),
                         QStringLiteral("x86_64"));
}

MemoryStatus SimSystemInfo::defaultMemoryStatus()
{
    return MemoryStatus{6 * GiB, 4 * GiB};
}

QList<NetworkAdapter> SimSystemInfo::defaultNetworkAdapters()
{
    return {
        {QStringLiteral("eth0"), macBytes({0x02, 0x00, 0x5E, 0x10, 0x00, 0x01}),
         {QStringLiteral("192.168.1.10")}},
        {QStringLiteral("wlan0"), macBytes({0x02, 0x00, 0x5E, 0x10, 0x00, 0x02}),
         {QStringLiteral("10.0.0.7")}},
    };
}

bool SimSystemInfo::osVersion(OsVersion& version)
{
    QMutexLocker lock(&m_mutex);
    if (m_failOsVersion)
        return false;
    version = m_osVersion;
    return true;
}

bool SimSystemInfo::memoryStatus(MemoryStatus& status)
{
    QMutexLocker lock(&m_mutex);
    // Counted before the fault is looked at, so a read that is made to fail counts too.
    ++m_memoryReads;
    if (m_failMemory)
        return false;
    status = m_memory;
    return true;
}

quint32 SimSystemInfo::cpuSpeedMhz()
{
    QMutexLocker lock(&m_mutex);
    return m_cpuSpeed;
}

LocaleFacts SimSystemInfo::userLocale()
{
    QMutexLocker lock(&m_mutex);
    return m_locale;
}

bool SimSystemInfo::networkAdapters(QList<NetworkAdapter>& adapters)
{
    QMutexLocker lock(&m_mutex);
    // As with memory, failed reads are counted.
    ++m_adapterReads;
    if (m_failAdapters)
        return false;
    adapters = m_adapters;
    return true;
}

double SimSystemInfo::timerResolutionMs()
{
    QMutexLocker lock(&m_mutex);
    return m_timerResolution;
}

void SimSystemInfo::setOsVersion(const OsVersion& version)
{
    QMutexLocker lock(&m_mutex);
    m_osVersion = version;
}

void SimSystemInfo::setMemoryStatus(const MemoryStatus& status)
{
    QMutexLocker lock(&m_mutex);
    m_memory = status;
}

void SimSystemInfo::setCpuSpeedMhz(quint32 mhz)
{
    QMutexLocker lock(&m_mutex);
    m_cpuSpeed = mhz;
}

void SimSystemInfo::setLocale(const QString& localeName)
{
    // Takes no lock here, because setLocaleFacts takes it and a QMutex locked twice by one thread
    // deadlocks.
    setLocaleFacts(localeFacts(QLocale(localeName)));
}

void SimSystemInfo::setLocaleFacts(const LocaleFacts& facts)
{
    QMutexLocker lock(&m_mutex);
    m_locale = facts;
}

void SimSystemInfo::setNetworkAdapters(const QList<NetworkAdapter>& adapters)
{
    QMutexLocker lock(&m_mutex);
    m_adapters = adapters;
}

void SimSystemInfo::setTimerResolutionMs(double resolution)
{
    QMutexLocker lock(&m_mutex);
    m_timerResolution = resolution;
}

void SimSystemInfo::failOsVersion(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failOsVersion = fail;
}

void SimSystemInfo::failMemoryStatus(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failMemory = fail;
}

void SimSystemInfo::failNetworkAdapters(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failAdapters = fail;
}

bool SimSystemInfo::desktopFolder(QString& folder)
{
    // The choice is copied under the lock and the lock released before defaultDesktopFolder goes
    // to the disk, so other callers do not wait for the file system. An injected fault wins over a
    // folder that was set.
    QString chosen;
    {
        QMutexLocker lock(&m_mutex);
        if (m_failDesktop)
            return false;
        chosen = m_desktopFolder;
    }
    if (chosen.isEmpty())
        return defaultDesktopFolder(folder);
    folder = chosen;
    return true;
}

void SimSystemInfo::setDesktopFolder(const QString& folder)
{
    QMutexLocker lock(&m_mutex);
    m_desktopFolder = folder;
}

void SimSystemInfo::failDesktopFolder(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failDesktop = fail;
}

int SimSystemInfo::memoryReads() const
{
    QMutexLocker lock(&m_mutex);
    return m_memoryReads;
}

int SimSystemInfo::adapterReads() const
{
    QMutexLocker lock(&m_mutex);
    return m_adapterReads;
}

void SimSystemInfo::reset()
{
    const LocaleFacts english = localeFacts(QLocale(QLocale::English, QLocale::UnitedStates));
    // All fields change under one hold of the lock, so no reader can meet a default fact together
    // with a fault flag left from before.
    QMutexLocker lock(&m_mutex);
    m_osVersion = defaultOsVersion();
    m_memory = defaultMemoryStatus();
    m_cpuSpeed = DefaultCpuSpeedMhz;
    m_locale = english;
    m_adapters = defaultNetworkAdapters();
    // 1000 ms over 10,000,000 counts makes 0.0001 ms a tick.
    m_timerResolution = 1000.0 / double(CountsPerSecond);
    m_failOsVersion = false;
    m_failMemory = false;
    m_failAdapters = false;
    m_desktopFolder.clear();
    m_failDesktop = false;
    m_memoryReads = 0;
    m_adapterReads = 0;
}

} // namespace arvella::platform
