/*
 * Turns what libudev knows about the tty subsystem into serial port descriptions, then lets a COM
 * port table name them. Enumeration gathers the system's devices first, unless they are excluded,
 * and hands the list to the table, which is either fixed at construction or read afresh from the
 * environment. A port's description is looked for in udev's database, then in the property udev
 * took from the device, then in the USB device's attributes, and last in the kernel name. Opening
 * goes straight to TermiosSerialConnection and needs no enumeration before it.
 */
#include "platform/ports/TermiosSerialPorts.h"

#include "platform/ports/TermiosSerialConnection.h"

#include <libudev.h>

#include <cerrno>
#include <cstring>

namespace arvella::platform {

namespace {

QString text(const char* value)
{
    // libudev returns null for a property or attribute that is absent. That becomes an empty
    // string here, so callers can pass results straight in and test with isEmpty.
    return value != nullptr ? QString::fromLocal8Bit(value).trimmed() : QString();
}

// A udev property such as ID_MODEL comes with "_" for blanks.
QString propertyText(udev_device* device, const char* databaseName, const char* name)
{
    QString value = text(udev_device_get_property_value(device, databaseName));
    // Blanks are restored in the fallback alone, so an underscore in a database name stays:
    // "USB_Serial" from the plain property becomes "USB Serial".
    if (value.isEmpty())
        value = text(udev_device_get_property_value(device, name)).replace(u'_', u' ');
    return value;
}

quint32 hexValue(const QString& value)
{
    // Text that is empty or not hexadecimal gives 0, which listSystemPorts takes as unknown;
    // "0403" gives 1027.
    bool ok = false;
    const quint32 number = value.toUInt(&ok, 16);
    return ok ? number : 0;
}


} // namespace

TermiosSerialPorts::TermiosSerialPorts() = default;

bool TermiosSerialPorts::isPhantomUart(const QString& name, const QString& uartType)
{
    // A missing type attribute arrives as an empty string, not "0", and keeps the node. So ttyS0
    // with type "0" is dropped, while ttyS0 with type "4" stays, as does ttyUSB0 whatever its
    // type.
    return name.startsWith(QLatin1String("ttyS")) && uartType == QLatin1String("0");
}

TermiosSerialPorts::TermiosSerialPorts(const ComPortTable& table, SystemPorts systemPorts)
    : m_table(table), m_systemPorts(systemPorts)
{
}

bool TermiosSerialPorts::listSystemPorts(QList<SerialPortDescription>& ports, SerialFailure& failure)
{
    ports.clear();
    udev* context = udev_new();
    if (context == nullptr) {
        failure.code = errno;
        failure.text = QStringLiteral("%1: udev cannot be asked for the serial ports").arg(
            QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    udev_enumerate* enumeration = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumeration, "tty");
    if (udev_enumerate_scan_devices(enumeration) < 0) {
        failure.code = errno;
        failure.text = QStringLiteral("%1: udev cannot list the tty devices").arg(
            QString::fromLocal8Bit(std::strerror(errno)));
        udev_enumerate_unref(enumeration);
        udev_unref(context);
        return false;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        // A device can vanish between the scan and this lookup, as an unplugged adapter does. It
        // is passed over and the listing goes on.
        if (device == nullptr)
            continue;
        // The node string and the parent fetched below belong to device. They need no release of
        // their own, but their text must be copied into port before device is released.
        const char* node = udev_device_get_devnode(device);
        // Virtual terminals, consoles and pseudo-terminals sit on no device.
        udev_device* parent = udev_device_get_parent(device);
        if (node != nullptr && parent != nullptr
            && !isPhantomUart(text(udev_device_get_sysname(device)), text(udev_device_get_sysattr_value(device, "type")))) {
            SerialPortDescription port;
            port.devicePath = QString::fromLocal8Bit(node);
            port.description = propertyText(device, "ID_MODEL_FROM_DATABASE", "ID_MODEL");
            port.manufacturer = propertyText(device, "ID_VENDOR_FROM_DATABASE", "ID_VENDOR");
            port.vendorId = hexValue(text(udev_device_get_property_value(device, "ID_VENDOR_ID")));
            port.productId = hexValue(text(udev_device_get_property_value(device, "ID_MODEL_ID")));
            // Without udev's database (a container) the USB device's own attributes tell.
            if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
                // The properties read above win: an attribute fills a field only while that is
                // still 0 or empty.
                if (port.vendorId == 0)
                    port.vendorId = hexValue(text(udev_device_get_sysattr_value(usb, "idVendor")));
                if (port.productId == 0)
                    port.productId = hexValue(text(udev_device_get_sysattr_value(usb, "idProduct")));
                if (port.description.isEmpty())
                    port.description = text(udev_device_get_sysattr_value(usb, "product"));
                if (port.manufacturer.isEmpty())
                    port.manufacturer = text(udev_device_get_sysattr_value(usb, "manufacturer"));
            }
            // Last resort, so that the port has something to show: the kernel name, such as ttyS0.
            if (port.description.isEmpty())
                port.description = text(udev_device_get_sysname(device));
            ports << port;
        }
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    return true;
}

bool TermiosSerialPorts::enumerate(QList<SerialPortDescription>& ports, SerialFailure& failure)
{
    ports.clear();
    QList<SerialPortDescription> listed;
    // With Excluded, udev is not asked at all and listed stays empty. A failed listing ends the
    // call with ports empty, before the table is consulted.
    if (m_systemPorts == SystemPorts::Listed && !listSystemPorts(listed, failure))
        return false;
    const ComPortTable table = m_table ? *m_table : ComPortTable::fromEnvironment();
    ports = table.name(listed);
    return true;
}

std::unique_ptr<ISerialConnection> TermiosSerialPorts::open(const QString& devicePath, SerialFailure& failure)
{
    return TermiosSerialConnection::open(devicePath, failure);
}

} // namespace arvella::platform
