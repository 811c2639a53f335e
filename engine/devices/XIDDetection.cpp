/*
 * Finds XID devices by trying a handshake on serial ports and remembers the outcome for the whole
 * process. findXIDDevices compares a fresh port list with the cached one, keeps the devices whose
 * path is still listed and hands the remaining candidates to probe, which tries one rate after
 * another. Devices found, and ports that opened but gave none, go back into the cache, which
 * resetXIDDetection empties. The cache has no lock, so calls must not overlap.
 */
#include "engine/devices/XIDDetection.h"

#include "engine/devices/DeviceDebug.h"
#include "engine/devices/ComPortHandle.h"
#include "engine/devices/XIDDevice.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"


namespace arvella {

namespace {

const QLatin1String NoPorts{"No serial/COM ports detected. Nothing to perform XID device detection on!"};
const QLatin1String RequestedNotFound{"Unable to find XID compatible device! Device '%1' was not found!"};

// The rates a device is probed at, in order.
constexpr quint32 ProbeRates[] = {115200, 19200, 9600, 57600, 38400};

// Starts empty, so the first detection that sees a port takes the changed-list path. The shared
// pointers keep a known device alive between detections.
struct DetectionCache
{
    // The devices of the last detection (xidDeviceCache) and the port list it saw (xidPortCache).
    QList<std::shared_ptr<XIDDevice>> devices;
    QList<SerialPortInfo> ports;
    // Ports that opened and answered at no rate, while they stay in the list.
    QList<SerialPortInfo> silent;
};

DetectionCache& cache()
{
    static DetectionCache detection;
    return detection;
}

bool containsPort(const QList<SerialPortInfo>& ports, const SerialPortInfo& port)
{
    for (const SerialPortInfo& listed : ports) {
        if (listed.isSamePort(port))
            return true;
    }
    return false;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Whether the device at index of devices sits on a port that the requested name names.
bool onRequestedPort(const QList<SerialPortInfo>& ports, const QString& path, const QString& requested,
                     bool& found)
{
    found = false;
    for (const SerialPortInfo& port : ports) {
        if (port.devicePath == path) {
            found = true;
            // An empty name matches no port, so a search for any device leaves foundRequested
            // false in findXIDDevices and new ports still get probed.
            return !requested.isEmpty() && port.compare(requested);
        }
    }
    return false;
}

// Probes one port at every rate; the device when one answered. opened tells whether the port
// could be opened at all (a port that cannot be opened is not silent, only unavailable now).
std::shared_ptr<XIDDevice> probe(const SerialPortInfo& port, bool& opened)
{
    opened = false;
    deviceDebug(QStringLiteral("Checking %1 for XID capability. Device=%2").arg(port.portName, port.devicePath));
    // A port that opens and stays mute costs about 1.6 s a rate: the 100 ms command delay plus the
    // 1500 ms reply time-out of identify.
    for (const quint32 rate : ProbeRates) {
        deviceDebug(QStringLiteral("\tProbing '%1'@%2").arg(port.devicePath).arg(rate));
        auto handle = std::make_shared<ComPortHandle>(port, rate);
        auto device = std::make_shared<XIDDevice>(handle);
        if (RunContext* context = RunContext::current())
            context->pumpMessage();
        const bool open = device->open();
        // Taken from the handle, not the device: a port that opened but would not fall quiet makes
        // open() fail, yet counts as opened, so it can be listed as silent. It is read before
        // identify, which closes the port on failure.
        opened = opened || handle->isOpen();
        if (open && device->identify()) {
            deviceDebug(QStringLiteral("Found XID device at '%1'@%2: ProductID: %3")
                                      .arg(port.devicePath)
                                      .arg(rate)
                                      .arg(QChar(uchar(device->productId()))));
            return device;
        }
        // The next rate makes a new handle on the same port, so this one is closed first. This
        // matters when open() failed in the drain, as identify then never ran.
        device->reset();
    }
    return nullptr;
}

} // namespace

char xidProductId(const QString& keyword)
{
    for (const XIDProduct& product : XIDProducts) {
        if (keyword.compare(QLatin1String(product.keyword), Qt::CaseInsensitive) == 0)
            return product.productId;
    }
    return 0;
}

bool samePortList(const QList<SerialPortInfo>& a, const QList<SerialPortInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a[i].isSamePort(b[i]))
            return false;
    }
    return true;
}

std::shared_ptr<XIDDevice> findResponsePad(const QList<std::shared_ptr<XIDDevice>>& devices)
{
    for (const std::shared_ptr<XIDDevice>& device : devices) {
        // Goes by the product id, which reset() keeps, so a pad whose port was closed by its last
        // user is still found.
        if (device && XIDDevice::isResponsePad(device->productId()))
            return device;
    }
    return nullptr;
}

QList<std::shared_ptr<XIDDevice>> findXIDDevices(const QString& requestedName)
{
    DetectionCache& known = cache();
    const QList<SerialPortInfo> ports = enumerateSerialPorts();
    if (ports.isEmpty()) {
        notifyScriptWarning(QString(NoPorts));
        known = DetectionCache();
        return {};
    }
    // A silent port that went away is probed again when it comes back.
    for (qsizetype i = known.silent.size() - 1; i >= 0; --i) {
        if (!containsPort(ports, known.silent[i]))
            known.silent.removeAt(i);
    }

    QList<std::shared_ptr<XIDDevice>> result = known.devices;
    QList<SerialPortInfo> candidates;
    bool foundRequested = false;
    const auto isCandidate = [&](const SerialPortInfo& port) {
        if (port.isBluetooth())
            return false;
        if (containsPort(known.silent, port)) {
            deviceDebug(QStringLiteral("Skipping %1 (%2): it answered as no XID device before")
                                      .arg(port.portName, port.devicePath));
            return false;
        }
        return true;
    };

    if (!samePortList(ports, known.ports)) {
        // Ports of devices already known; skipping them below keeps a pad in use from being opened
        // and sent the handshake a second time.
        QList<SerialPortInfo> taken;
        // Runs from the end because removeAt shifts later entries down: dropping index 1 of three
        // leaves index 0, the next one, in place.
        for (qsizetype i = result.size() - 1; i >= 0; --i) {
            const QString path = result[i]->portPath();
            bool found = false;
            const bool requested = onRequestedPort(ports, path, requestedName, found);
            if (found) {
                for (const SerialPortInfo& port : ports) {
                    if (port.devicePath == path)
                        taken << port;
                }
                foundRequested = foundRequested || requested;
            } else {
                result.removeAt(i);
            }
            deviceDebug(QStringLiteral("%1: devicePath=\"%2\" found=%3 foundRequestedPort=%4")
                                      .arg(i)
                                      .arg(path, flag(found), flag(requested)));
        }
        for (const SerialPortInfo& port : ports) {
            if (containsPort(taken, port))
                continue;
            if (!requestedName.isEmpty() && !port.compare(requestedName))
                continue;
            if (isCandidate(port))
                candidates << port;
        }
    } else if (result.isEmpty()) {
        // The list is unchanged and no device is known, so the requested name does not limit the
        // candidates; a port that could not be opened last time is tried again.
        for (const SerialPortInfo& port : ports) {
            if (isCandidate(port))
                candidates << port;
        }
    } else {
        for (qsizetype i = 0; i < result.size(); ++i) {
            bool found = false;
            const bool requested = onRequestedPort(ports, result[i]->portPath(), requestedName, found);
            foundRequested = foundRequested || requested;
            deviceDebug(QStringLiteral("%1: devicePath=\"%2\" foundRequestedPort=%3")
                                      .arg(i)
                                      .arg(result[i]->portPath(), flag(requested)));
        }
    }

    // With a name and nothing to probe, the known devices decide: a warning unless one sits on the
    // named port. Without a name, an empty candidate list just passes through the loop below.
    if (!requestedName.isEmpty() && candidates.isEmpty()) {
        if (!foundRequested)
            notifyScriptWarning(QString(RequestedNotFound).arg(requestedName));
    } else if (!foundRequested) {
        for (const SerialPortInfo& port : std::as_const(candidates)) {
            bool opened = false;
            if (std::shared_ptr<XIDDevice> device = probe(port, opened))
                result << device;
            else if (opened && !containsPort(known.silent, port))
                known.silent << port;
        }
    }

    known.devices = result;
    known.ports = ports;
    return result;
}

void resetXIDDetection()
{
    DetectionCache& known = cache();
    // Devices in use keep their port and live on through their users' pointers; only the cache
    // forgets them.
    for (const std::shared_ptr<XIDDevice>& device : std::as_const(known.devices)) {
        if (device && device->useCount() <= 0)
            device->reset();
    }
    known = DetectionCache();
}

QList<SerialPortInfo> silentXIDPorts()
{
    return cache().silent;
}

} // namespace arvella
