/*
 * Turns the platform's serial port descriptions into the engine's records and matches them against
 * the names that scripts use. Listings go through one cache for the whole process, which
 * enumerateSerialPorts fills and forgetSerialPortList empties. A caller gets its own list by
 * value, so a later listing does not change one already handed out.
 */
#include "engine/devices/SerialPortInfo.h"

#include "engine/devices/DeviceDebug.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/ports/ComPortTable.h"
#include "platform/ports/SerialPorts.h"


namespace arvella {

namespace {

// How long a listing is given again without listing anew, in whole seconds.
constexpr qint64 PortListLifetimeSeconds = 15;

// madeAt is in counts of the performance clock, not in seconds; it means nothing while ports is
// empty.
struct PortListCache
{
    QList<SerialPortInfo> ports;
    qint64 madeAt = 0;
};

PortListCache& portListCache()
{
    static PortListCache cache;
    return cache;
}

} // namespace

SerialPortInfo SerialPortInfo::fromDescription(const platform::SerialPortDescription& description)
{
    SerialPortInfo info;
    info.portName = description.portName;
    info.devicePath = description.devicePath;
    info.description = description.description;
    info.manufacturer = description.manufacturer;
    info.vendorId = description.vendorId;
    info.productId = description.productId;
    return info;
}

// So "com3" finds "COM3", while "/dev/ttyUSB0" is held against the device path only.
bool SerialPortInfo::compare(const QString& name) const
{
    const bool byPath = name.startsWith(u'/') || name.startsWith(u'\\');
    const QString& against = byPath ? devicePath : portName;
    deviceDebug(QStringLiteral("SerialPortInfo::compare(\"%1\") %2=\"%3\"")
                              .arg(name, byPath ? QStringLiteral("_devicePath") : QStringLiteral("_name"), against));
    return name.compare(against, Qt::CaseInsensitive) == 0;
}

// Unlike compare, this is case-sensitive; description and manufacturer do not count.
bool SerialPortInfo::isSamePort(const SerialPortInfo& other) const
{
    return portName == other.portName && devicePath == other.devicePath && vendorId == other.vendorId
           && productId == other.productId;
}

bool SerialPortInfo::isBluetooth() const
{
    return portName.contains(QLatin1String("Bluetooth")) || description.contains(QLatin1String("Bluetooth"))
           || devicePath.contains(QLatin1String("rfcomm"));
}

qint32 SerialPortInfo::comNumber() const
{
    return platform::ComPortTable::portNumber(portName);
}

QList<SerialPortInfo> enumerateSerialPorts(bool force)
{
    PortListCache& cache = portListCache();
    platform::IClock& clock = platform::clock();
    const qint64 now = clock.counts();
    // The division drops the fraction: at 14.9 seconds the age is 14 and the cached list is used,
    // at 15.0 the ports are listed again. An empty list is never reused, so a port plugged in
    // after a fruitless search is found by the next call.
    if (!force && !cache.ports.isEmpty() && (now - cache.madeAt) / clock.frequency() < PortListLifetimeSeconds)
        return cache.ports;

    QList<platform::SerialPortDescription> listed;
    platform::SerialFailure failure;
    if (!platform::serialPorts().enumerate(listed, failure)) {
        deviceDebug(QStringLiteral("enumerateSerialPorts: %1").arg(failure.text));
        return {};
    }
    QList<SerialPortInfo> ports;
    for (const platform::SerialPortDescription& description : std::as_const(listed)) {
        // A port without a name is left out as well, since a COM name could never match it.
        if (description.portName.isEmpty() || description.portName.contains(QLatin1String("LPT")))
            continue;
        ports << SerialPortInfo::fromDescription(description);
    }
    cache.ports = ports;
    // The time was taken before the listing began, so a slow listing counts towards the list's
    // age.
    cache.madeAt = now;
    return ports;
}

void forgetSerialPortList()
{
    portListCache() = PortListCache();
}

} // namespace arvella
