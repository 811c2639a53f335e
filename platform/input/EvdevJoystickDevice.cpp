/*
 * Reads one game controller through libevdev. open() picks the node and lists its buttons; read()
 * then takes in the waiting kernel events, which update libevdev's copy of the state, and converts
 * that copy, so a held button is reported even when no new event came. The node is opened
 * non-blocking, so read() does not wait for input. The factory at the end chooses between this
 * device and the simulated one.
 */
#include "platform/input/EvdevJoystickDevice.h"

#include "platform/core/Platform.h"
#include "platform/input/EvdevJoystickDecoding.h"
#include "platform/input/InputNodes.h"
#include "platform/input/SimJoystickDevice.h"

#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

// The node of the last game controller udev lists, or an empty text.
QString lastControllerNode()
{
    const QStringList nodes = inputEventNodes("ID_INPUT_JOYSTICK");
    return nodes.isEmpty() ? QString() : nodes.last();
}

} // namespace

EvdevJoystickDevice::EvdevJoystickDevice() = default;

EvdevJoystickDevice::~EvdevJoystickDevice()
{
    close();
}

// An already open device is closed first, so this also serves to switch to another controller.
// After a failure error holds the reason and read() returns false.
bool EvdevJoystickDevice::open(qint32 deadZone, QString& error)
{
    close();
    m_path = lastControllerNode();
    if (m_path.isEmpty()) {
        error = QStringLiteral("No game controller found in /dev/input.");
        return false;
    }
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        error = QStringLiteral("%1 cannot be opened: %2%3")
                    .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)),
                         errno == EACCES ? QStringLiteral(" (the user must be in the 'input' group)") : QString());
        return false;
    }
    if (libevdev_new_from_fd(m_fd, &m_device) < 0) {
        error = QStringLiteral("%1 is not an input device.").arg(m_path);
        // No libevdev context was created, so this gives back just the descriptor.
        close();
        return false;
    }
    m_deadZone = deadZone;
    // Listed once per opening, so that a button keeps its number for all readings until the next
    // open().
    m_buttons = joystickButtonCodes(m_device);
    return true;
}

// May be called repeatedly or without a prior open(), as both handles are set back to their empty
// values. libevdev_free() leaves the descriptor open, hence the separate close.
void EvdevJoystickDevice::close()
{
    if (m_device != nullptr)
        libevdev_free(m_device);
    m_device = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool EvdevJoystickDevice::read(JoystickState& state)
{
    if (m_device == nullptr)
        return false;
    // libevdev keeps the device's state as the events go by; after a dropped buffer it reads the
    // state from the kernel again.
    unsigned int flags = LIBEVDEV_READ_FLAG_NORMAL;
    // The events themselves are not looked at; fetching them is what updates libevdev's state.
    // -EAGAIN has two meanings: in sync mode the resynchronisation is finished and normal reading
    // goes on, in normal mode nothing is waiting and the loop ends.
    for (;;) {
        input_event event{};
        const int result = libevdev_next_event(m_device, flags, &event);
        if (result == LIBEVDEV_READ_STATUS_SYNC) {
            flags = LIBEVDEV_READ_FLAG_SYNC;
            continue;
        }
        if (result == -EAGAIN && flags == LIBEVDEV_READ_FLAG_SYNC) {
            flags = LIBEVDEV_READ_FLAG_NORMAL;
            continue;
        }
        if (result == -EAGAIN)
            break;
        // The caller's state is left unwritten in this case.
        if (result < 0)
            return false; // unplugged (ENODEV) or another failure
    }
    state = joystickStateOf(m_device, m_buttons, m_deadZone);
    return true;
}

QString EvdevJoystickDevice::description() const
{
    if (m_device == nullptr)
        return QStringLiteral("evdev game controller (not open)");
    return QStringLiteral("evdev game controller '%1' (%2)").arg(QString::fromUtf8(libevdev_get_name(m_device)), m_path);
}

std::unique_ptr<IJoystickDevice> createJoystickDevice()
{
    if (selectedBackend() == Backend::Sim) {
        auto device = std::make_unique<SimJoystickDevice>();
        device->setAttached(simulatedJoystickAttached());
        return device;
    }
    return std::make_unique<EvdevJoystickDevice>();
}

} // namespace arvella::platform
