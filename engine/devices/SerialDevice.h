#pragma once

namespace arvella {

// A serial device of a run (a serial port or an XID response pad on one), as the run manager
// keeps it: found or made by name for the port settings of the script, opened when the run starts
// and deleted with the run manager. The devices subsystem implements it.
class SerialDevice
{
public:
    virtual ~SerialDevice() = default;

    // Opens the port; false (after reporting why) when it cannot be opened.
    virtual bool open() = 0;
};

} // namespace arvella
