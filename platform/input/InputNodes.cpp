/*
 * Asks udev for the input devices that carry a given property and gathers the paths of their evdev
 * nodes, releasing each udev object once it has been read.
 */
#include "platform/input/InputNodes.h"

#include <libudev.h>

#include <cstring>

namespace arvella::platform {

QStringList inputEventNodes(const char* property)
{
    QStringList nodes;
    udev* context = udev_new();
    if (context == nullptr)
        return nodes;
    udev_enumerate* enumeration = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumeration, "input");
    udev_enumerate_add_match_property(enumeration, property, "1");
    udev_enumerate_scan_devices(enumeration);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (device == nullptr)
            continue;
        const char* node = udev_device_get_devnode(device);
        // Devices of the input subsystem may have no node at all, or another kind of node such as
        // /dev/input/js0, so both are dropped. 16 is the length of the compared prefix.
        if (node != nullptr && std::strncmp(node, "/dev/input/event", 16) == 0)
            nodes.append(QString::fromLocal8Bit(node));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    return nodes;
}

} // namespace arvella::platform
