#pragma once

#include <QtGlobal>

namespace arvella {

// A serial device of a run (a serial port or an XID response pad on one), as the run manager
// keeps it: found or made by kind and name for the port settings of the script while it is built,
// opened when the run starts and deleted with the run manager. SerialPort and XIDComPort
// implement it.
class SerialDevice
{
public:
    virtual ~SerialDevice() = default;

    // Opens the port; false (after reporting why) when it cannot be opened.
    virtual bool open() = 0;
    // Closes the port; true when it was closed here (false when it was not open, or another user
    // keeps the device open).
    virtual bool close() { return false; }
    // One byte without waiting: true when one arrived (in the simulated run modes, the simulated
    // byte, once, when it is not 0). A device that reads nothing answers false.
    virtual bool read(quint8& byte)
    {
        Q_UNUSED(byte);
        return false;
    }
    // Sends one byte; true when it was written. A device that sends nothing answers false.
    virtual bool write(quint8 byte) { Q_UNUSED(byte); return false; }
    // The byte that reads return in the simulated run modes (0: none).
    virtual void setSimulatedByte(quint8 byte) { Q_UNUSED(byte); }
    // Discards pending input and output; true on success.
    virtual bool flush() { return true; }
    // The device's own reaction time of the last byte read, in ms from its last resetTimer (a
    // response pad times its buttons itself); 0 for a device without a timer.
    virtual qint64 responseTime() { return 0; }
    // Restarts the device's own reaction timer (the start of a response window); nothing for a
    // device without one.
    virtual void resetTimer() {}
    // Whether the device can take a write now. Base: true.
    virtual bool isReady() { return true; }
};

} // namespace arvella
