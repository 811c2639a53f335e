#include "platform/input/EvdevJoystickDevice.h"

#include "platform/core/Platform.h"
#include "platform/input/InputNodes.h"
#include "platform/input/SimJoystickDevice.h"

#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

constexpr unsigned int AxisCodes[JoystickState::AxisCount] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ};
constexpr unsigned int SliderCodes[JoystickState::SliderCount] = {ABS_THROTTLE, ABS_RUDDER};

// The node of the last game controller udev lists, or an empty text.
QString lastControllerNode()
{
    const QStringList nodes = inputEventNodes("ID_INPUT_JOYSTICK");
    return nodes.isEmpty() ? QString() : nodes.last();
}

qint32 scaledAxis(const libevdev* device, unsigned int code, qint32 deadZone)
{
    if (!libevdev_has_event_code(device, EV_ABS, code))
        return 0;
    const input_absinfo* info = libevdev_get_abs_info(device, code);
    return scaleAxis(libevdev_get_event_value(device, EV_ABS, code), info->minimum, info->maximum, deadZone);
}

} // namespace

EvdevJoystickDevice::EvdevJoystickDevice() = default;

EvdevJoystickDevice::~EvdevJoystickDevice()
{
    close();
}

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
        close();
        return false;
    }
    m_deadZone = deadZone;
    m_buttons.clear();
    const auto addButtons = [this](unsigned int first, unsigned int last) {
        for (unsigned int code = first; code <= last && m_buttons.size() < JoystickState::ButtonCount; ++code) {
            if (libevdev_has_event_code(m_device, EV_KEY, code))
                m_buttons.append(code);
        }
    };
    addButtons(BTN_JOYSTICK, BTN_GAMEPAD + 0x0F); // joystick and gamepad buttons
    addButtons(BTN_TRIGGER_HAPPY, BTN_TRIGGER_HAPPY40);
    addButtons(BTN_MISC, BTN_MISC + 0x0F);
    return true;
}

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
        if (result < 0)
            return false; // unplugged (ENODEV) or another failure
    }
    JoystickState reading;
    for (int i = 0; i < JoystickState::AxisCount; ++i)
        reading.axes[i] = scaledAxis(m_device, AxisCodes[i], m_deadZone);
    for (int i = 0; i < JoystickState::SliderCount; ++i)
        reading.sliders[i] = scaledAxis(m_device, SliderCodes[i], m_deadZone);
    for (int i = 0; i < JoystickState::HatCount; ++i) {
        const unsigned int x = ABS_HAT0X + 2 * unsigned(i);
        if (!libevdev_has_event_code(m_device, EV_ABS, x))
            continue;
        reading.hats[i] = hatAngle(libevdev_get_event_value(m_device, EV_ABS, x),
                                   libevdev_get_event_value(m_device, EV_ABS, x + 1));
    }
    for (int i = 0; i < m_buttons.size(); ++i)
        reading.buttons[i] = libevdev_get_event_value(m_device, EV_KEY, m_buttons[i]) != 0 ? JoystickState::Pressed : 0;
    state = reading;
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
