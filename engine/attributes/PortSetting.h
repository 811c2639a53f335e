#pragma once

#include "engine/devices/InputDevice.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

class Element;
class SerialDevice;

// A parsed port: where a port stimulus writes (/port) or a trial sends a signal to
// (/pretrialsignal, /posttrialsignal). kind is an InputDeviceType code: com, eyetracker,
// keyboard, lpt, lptdata or xid.
struct PortSetting
{
    qint32 kind = InputDeviceNone;
    // The number behind the kind word (1 for com1 and lpt1); 0 for keyboard and for a serial
    // device given by name.
    qint32 portNumber = 0;
    // "COM" and the number for com and xid written with a number, else the quoted device name;
    // empty for the other kinds.
    QString name;
    // Observed; the serial device of a com or xid setting, which the run manager finds or makes by
    // kind and name while the script is built (runSerialDevice) and opens when the run starts.
    // Null for other kinds and outside a run manager's script.
    SerialDevice* serialDevice = nullptr;
};

// The run's serial device of a com or xid setting, found or made by the run manager (through the
// current script's run context) while the script is built; null for other kinds and outside a
// run manager's script.
SerialDevice* runSerialDevice(const PortSetting& setting);

// The largest value a serial or parallel port sends: one byte.
inline constexpr qint32 MaximumPortByte = 255;

// True for the kinds that send one byte at a time (com, lpt, lptdata, xid).
inline bool sendsBytes(qint32 kind)
{
    return kind == InputDeviceCom || kind == InputDeviceLpt || kind == InputDeviceLptData
           || kind == InputDeviceXid;
}

// A signal a trial sends before or after it runs: the port and the value.
struct PortSignal
{
    PortSetting port;
    qint32 value = 0;
};

// What a trial draws with (/draw). The trial's own brush (true) is a shape named "draw" after the
// trial, 2 pct by 2 pct, which the trial makes as it reads the attribute and places at the mouse
// for every point it draws.
struct DrawBrush
{
    // The trial makes its own brush shape.
    bool ownShape = false;
    // Observed: the trial's own shape, or a named visual stimulus (clock, html, picture, shape or
    // text) drawn with instead.
    Element* stimulus = nullptr;
};

} // namespace arvella
