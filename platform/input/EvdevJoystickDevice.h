#pragma once

#include "platform/input/IJoystickDevice.h"

#include <QList>

struct libevdev;

namespace arvella::platform {

// A game controller of the kernel (found through udev as ID_INPUT_JOYSTICK, the last one listed),
// read through libevdev without blocking. Axes ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ become
// x, y, z, rx, ry, rz and ABS_THROTTLE and ABS_RUDDER the two sliders, each scaled to -1000..1000
// with the dead zone (scaleAxis); hats come from ABS_HAT0X/Y to ABS_HAT3X/Y; the buttons are the
// device's joystick and gamepad buttons in code order, then its extra ones, 32 at most.
class EvdevJoystickDevice final : public IJoystickDevice
{
public:
    EvdevJoystickDevice();
    ~EvdevJoystickDevice() override;

    bool open(qint32 deadZone, QString& error) override;
    void close() override;
    bool read(JoystickState& state) override;
    QString description() const override;

private:
    int m_fd = -1;
    libevdev* m_device = nullptr;
    QString m_path;
    qint32 m_deadZone = 0;
    QList<unsigned int> m_buttons;
};

} // namespace arvella::platform
