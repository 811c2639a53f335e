#pragma once

#include "platform/input/IKeySource.h"

#include <QList>
#include <QStringList>

struct libevdev;

namespace arvella::platform {

// Keys of the kernel's keyboard devices (/dev/input/event*, found through udev), read without
// blocking at each poll. The kernel stamps every event on CLOCK_MONOTONIC when the key arrives, so
// the stamps hold however late the run reads them, and keys count while the run window has no
// focus. Reading the devices needs the 'input' group. Kernel auto-repeats (value 2) are dropped.
class EvdevKeySource final : public IKeySource
{
public:
    EvdevKeySource();
    ~EvdevKeySource() override;

    Kind kind() const override { return Kind::Evdev; }
    QString description() const override;
    bool start(KeyRing& ring, QString& error) override;
    void stop() override;
    void poll() override;

    // The counter's stamp of an event the kernel stamped at (seconds, microseconds) on
    // CLOCK_MONOTONIC, taken against the counter and the monotonic clock read now.
    static qint64 stampOf(qint64 seconds, qint64 microseconds);

private:
    struct Device
    {
        int fd = -1;
        libevdev* device = nullptr;
        QString path;
    };
    void readDevice(Device& device);

    KeyRing* m_ring = nullptr;
    QList<Device> m_devices;
};

} // namespace arvella::platform
