/*
 * Collects key presses and releases from the keyboards udev lists and pushes them into a KeyRing,
 * stamped with the time the kernel recorded. start() opens the devices and keeps a pointer to the
 * caller's ring, which must therefore outlive the source or its next stop(). Nothing is read until
 * poll(), which empties one device after the other without waiting; records of two keyboards from
 * the same poll are thus grouped by device, not sorted by time.
 */
#include "platform/input/EvdevKeySource.h"

#include "platform/core/PerformanceCounter.h"
#include "platform/input/InputNodes.h"
#include "platform/input/KeyMap.h"

#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

constexpr int KeyReleased = 0;
constexpr int KeyPressed = 1;

// The device nodes of every keyboard udev knows, in the order it lists them.
QStringList keyboardNodes()
{
    return inputEventNodes("ID_INPUT_KEYBOARD");
}

} // namespace

EvdevKeySource::EvdevKeySource() = default;

EvdevKeySource::~EvdevKeySource()
{
    stop();
}

QString EvdevKeySource::description() const
{
    QStringList paths;
    for (const Device& device : m_devices)
        paths.append(device.path);
    return QStringLiteral("evdev keyboards (%1), stamped by the kernel")
        .arg(paths.isEmpty() ? QStringLiteral("none open") : paths.join(QStringLiteral(", ")));
}

// One usable keyboard is enough for success; nodes that cannot be opened or set up are passed
// over.
bool EvdevKeySource::start(KeyRing& ring, QString& error)
{
    stop();
    const QStringList nodes = keyboardNodes();
    int refused = 0;
    for (const QString& node : nodes) {
        const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Counted apart so that the message below can tell missing rights from a missing
            // keyboard.
            if (errno == EACCES || errno == EPERM)
                ++refused;
            continue;
        }
        libevdev* device = nullptr;
        // Event times default to the wall clock, but stampOf() compares them with CLOCK_MONOTONIC,
        // so a device that cannot switch to that clock is left out.
        if (libevdev_new_from_fd(fd, &device) < 0 || libevdev_set_clock_id(device, CLOCK_MONOTONIC) < 0) {
            if (device != nullptr)
                libevdev_free(device);
            ::close(fd);
            continue;
        }
        m_devices.append(Device{fd, device, node});
    }
    if (m_devices.isEmpty()) {
        if (refused > 0)
            error = QStringLiteral("No permission to read the %1 keyboard device(s) in /dev/input: the user must "
                                   "be in the 'input' group.")
                        .arg(refused);
        else
            error = QStringLiteral("No keyboard device found in /dev/input.");
        return false;
    }
    m_ring = &ring;
    return true;
}

void EvdevKeySource::stop()
{
    for (Device& device : m_devices) {
        libevdev_free(device.device);
        ::close(device.fd);
    }
    m_devices.clear();
    m_ring = nullptr;
}

void EvdevKeySource::poll()
{
    for (Device& device : m_devices)
        readDevice(device);
}

void EvdevKeySource::readDevice(Device& device)
{
    unsigned int flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;) {
        input_event event{};
        const int result = libevdev_next_event(device.device, flags, &event);
        if (result == LIBEVDEV_READ_STATUS_SYNC) {
            // The kernel's buffer overflowed: what was lost is lost for the ring too.
            if (m_ring != nullptr)
                m_ring->markOverflow();
            // The sync events that follow bring libevdev's own state up to date; they are fetched
            // for that and not pushed.
            flags = LIBEVDEV_READ_FLAG_SYNC;
            continue;
        }
        if (result != LIBEVDEV_READ_STATUS_SUCCESS) {
            if (flags == LIBEVDEV_READ_FLAG_SYNC && result == -EAGAIN) {
                flags = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            // Reached when nothing is waiting, and also on a real error such as an unplugged
            // keyboard; the device stays in the list until stop().
            return;
        }
        // Auto-repeat arrives with the value 2 and is dropped here, so a held key gives one press
        // and one release.
        if (flags == LIBEVDEV_READ_FLAG_SYNC || event.type != EV_KEY
            || (event.value != KeyPressed && event.value != KeyReleased))
            continue;
        const quint32 keyCode = keyCodeOfEvdevKey(event.code);
        if (keyCode != 0 && m_ring != nullptr)
            m_ring->push(KeyRecord{keyCode, event.value == KeyPressed, stampOf(event.input_event_sec, event.input_event_usec)});
    }
}

// Converts a kernel time to the scale of performanceCounter() by taking the event's age off the
// current count. An event at 10 s and 999000 µs, seen at 11 s and 1000000 ns, is 2000000 ns old;
// at a frequency of 10000000 per second that is 20000 counts.
qint64 EvdevKeySource::stampOf(qint64 seconds, qint64 microseconds)
{
    // Read before the clock, so a delay between the two readings makes the stamp slightly early
    // and not late.
    const qint64 counts = performanceCounter();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 ageNs = (qint64(now.tv_sec) - seconds) * 1'000'000'000 + qint64(now.tv_nsec) - microseconds * 1000;
    // A negative age counts as zero, which keeps the stamp from lying ahead of the counter. The
    // product needs 128 bits: at 10000000 counts per second, an age of 1000 s would already
    // overflow 64.
    const qint64 ageCounts = qint64(__int128(ageNs > 0 ? ageNs : 0) * performanceFrequency() / 1'000'000'000);
    return counts - ageCounts;
}

} // namespace arvella::platform
