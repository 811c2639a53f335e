/*
 * Reads the machine's facts from the platform's system information into the computer object's
 * fields, and hands the system name and first addresses to the web identity. collect reads them
 * all; registerProperties rereads just the network addresses and publishes the identity again.
 * Each address list and its indexed properties change together: property i stands for entry i,
 * counted from 1.
 */
#include "engine/native/host/Computer.h"

#include "engine/files/Path.h"
#include "engine/host/NumberFormat.h"
#include "engine/language/KeywordCodes.h"
#include "platform/system/ISystemInfo.h"
#include "platform/system/SystemInfo.h"

#include <memory>

namespace arvella {

namespace {

// Addresses an adapter reports when it has none worth showing.
bool isShownIpAddress(const QString& address)
{
    return address.size() > 6 && address != u"0.0.0.0" && address != u"1.1.1.1"
           && address != u"127.0.0.1";
}

// Bytes as KB, halves rounded up; exact for every 64-bit count.
quint64 kilobytes(quint64 bytes)
{
    // 1,535 bytes leave a remainder of 511 and give 1; 1,536 leave 512 and give 2. Testing the
    // remainder avoids the overflow that adding 512 first would cause near the top of the range.
    return (bytes >> 10) + ((bytes & 1023) >= 512 ? 1 : 0);
}

} // namespace

Computer::Computer(platform::ISystemInfo& system) : m_system(system)
{
}

Computer::~Computer() = default;

Computer& Computer::instance()
{
    // Its properties live in the registries of the script current at the time (each new script
    // registers the computer again), so nothing here depends on the order of statics at exit.
    static const std::unique_ptr<Computer> computer = [] {
        // The language runs this initialiser once, even when several threads arrive together, and
        // callers get the object only after collect has finished.
        auto created = std::make_unique<Computer>(platform::systemInfo());
        created->collect();
        return created;
    }();
    return *computer;
}

void Computer::collect()
{
    m_timerResolution = m_system.timerResolutionMs();

    platform::OsVersion version;
    // On failure the flag stays false and the version fields keep their values; osVersionName then
    // falls back to plain "Linux".
    if (m_system.osVersion(version)) {
        m_osVersion = version;
        m_hasOsVersion = true;
        m_osMajorVersion = version.major;
        m_osMinorVersion = version.minor;
        m_versionText = QStringLiteral("%1.%2.%3")
                            .arg(version.major)
                            .arg(version.minor)
                            .arg(version.build);
        // A kernel the table has no keyword for reads like an unknown newer system.
        m_osCode = version.systemName.compare(u"Linux", Qt::CaseInsensitive) == 0
                       ? oscode::Linux
                       : oscode::Future;
    }

    m_cpuSpeed = m_system.cpuSpeedMhz();

    const platform::LocaleFacts locale = m_system.userLocale();
    m_languageId = locale.languageId;
    m_language = locale.languageName;
    m_languageCode = locale.languageCode;
    m_countryCode = locale.countryCode;

    // The addresses must be read before the identity is published, as it carries the first of each
    // list. The version has to be read by then too, because publishing builds the system name and
    // keeps it.
    readNetworkAddresses();
    publishWebIdentity();
}

void Computer::registerProperties()
{
    ComputerBase::registerProperties();
    readNetworkAddresses();
    publishWebIdentity();
}

QString Computer::osVersionName()
{
    // An empty name means it has not been built yet; release and machine are added only when
    // known.
    if (m_osName.isEmpty()) {
        if (!m_hasOsVersion || m_osVersion.systemName.isEmpty()) {
            m_osName = QStringLiteral("Linux");
        } else {
            m_osName = m_osVersion.systemName;
            if (!m_osVersion.release.isEmpty())
                m_osName += u' ' + m_osVersion.release;
            if (!m_osVersion.machine.isEmpty())
                m_osName += QStringLiteral("; ") + m_osVersion.machine;
        }
    }
    return m_osName;
}

bool Computer::isRightToLeft()
{
    return m_system.userLocale().rightToLeft;
}

void Computer::updateMemoryStatus()
{
    platform::MemoryStatus status;
    if (!m_system.memoryStatus(status))
        return;
    // Capped at the total so that the unsigned subtraction below cannot wrap.
    const quint64 available = qMin(status.availableBytes, status.totalBytes);
    m_totalMemory = kilobytes(status.totalBytes);
    m_availableMemory = kilobytes(available);
    // With 8 GB in total and 2 GB available the load is 75; a total of 0 gives 0 instead of a
    // division by zero.
    m_memoryLoad = status.totalBytes == 0
                       ? 0
                       : quint32(roundHalfUp(100.0 * double(status.totalBytes - available)
                                             / double(status.totalBytes)));
}

QString Computer::macAddressText(const QByteArray& hardwareAddress)
{
    QString text;
    for (int i = 0; i < 6; ++i) {
        // The cast keeps a byte such as 0xAB at 171; where char is signed it would widen to a huge
        // uint and print more than two digits.
        const quint8 byte = i < hardwareAddress.size() ? quint8(hardwareAddress.at(i)) : 0;
        if (i > 0)
            text += u'-';
        text += QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

void Computer::readNetworkAddresses()
{
    QList<platform::NetworkAdapter> adapters;
    if (!m_system.networkAdapters(adapters)) {
        registerAddressProperties();
        return;
    }

    // Properties are removed by the old counts, so this has to happen before the lists are
    // cleared. Otherwise, going from three addresses to one would leave properties 2 and 3 without
    // entries.
    for (int i = 1; i <= int(m_macAddresses.size()); ++i)
        removeProperty(prop::macaddress, i, -1);
    for (int i = 1; i <= int(m_ipAddresses.size()); ++i)
        removeProperty(prop::ipaddress, i, -1);
    m_macAddresses.clear();
    m_ipAddresses.clear();

    const qsizetype count = qMin<qsizetype>(adapters.size(), MaxAdapters);
    for (qsizetype a = 0; a < count; ++a) {
        const platform::NetworkAdapter& adapter = adapters.at(a);
        m_macAddresses.append(macAddressText(adapter.hardwareAddress));
        // After the append, the list's size is the new entry's index counted from 1.
        addProperty(prop::macaddress, true, int(m_macAddresses.size()), -1);
        for (const QString& address : adapter.ipv4Addresses) {
            if (!isShownIpAddress(address))
                continue;
            m_ipAddresses.append(address);
            // Numbered across all adapters: if the first adapter shows two addresses, the second
            // one's start at 3. An IP index therefore need not match the MAC index of its adapter.
            addProperty(prop::ipaddress, true, int(m_ipAddresses.size()), -1);
        }
    }

    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    m_firstIpAddress = m_ipAddresses.value(0);
    m_firstMacAddress = m_macAddresses.value(0);
}

void Computer::registerAddressProperties()
{
    // Uses the lists as they stand and reads nothing from the system, so the indexes match those
    // given when the lists were built.
    for (int i = 1; i <= int(m_macAddresses.size()); ++i)
        addProperty(prop::macaddress, true, i, -1);
    for (int i = 1; i <= int(m_ipAddresses.size()); ++i)
        addProperty(prop::ipaddress, true, i, -1);
}

void Computer::publishWebIdentity()
{
    // Starts from the current identity so that the fields not set here, such as the run's user id,
    // keep their values.
    WebIdentity identity = webIdentity();
    identity.osVersionName = osVersionName();
    identity.ipAddress = m_firstIpAddress;
    identity.macAddress = m_firstMacAddress;
    setWebIdentity(identity);
}

} // namespace arvella
