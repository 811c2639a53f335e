#pragma once

#include <QtGlobal>

namespace arvella {

// The parallel (LPT) ports of a run: the port driver and the table of I/O addresses by LPT port
// number. The run manager creates the object with empty tables and installs it in its run context
// (RunContext::parallelPort), where the attribute parsers find it; the devices subsystem
// implements it (ParallelPortDriver). The parsers register every port a script names while the
// script is built, so that a lookup of its address happens before the run starts.
class ParallelPort
{
public:
    virtual ~ParallelPort() = default;

    // Number of known ports.
    virtual int portCount() const = 0;
    // Loads the port driver once; false on failure.
    virtual bool open() = 0;
    // Closes the driver and clears the tables.
    virtual void close() = 0;
    // The 16-bit I/O address of an LPT port number, remembered once found; with lookUp set an
    // unknown address is looked up through the device manager first.
    virtual quint16 portAddress(int portNumber, bool lookUp) = 0;
    // The address used for an LPT port number from now on.
    virtual void setPortAddress(int portNumber, quint16 address) = 0;
    // The address of an LPT port number, looked up and remembered (0 included) when the table has
    // none yet.
    virtual quint16 lookupPortAddress(int portNumber) { return portAddress(portNumber, true); }
    // A port a script names: its address is looked up when the table has none; with used set (a
    // stimulus or input port, not a trial's pre- or post-trial signal) a driver that cannot be
    // loaded stops the run from starting.
    virtual void registerPort(int portNumber, bool used)
    {
        Q_UNUSED(used);
        lookupPortAddress(portNumber);
    }

    // The data or control register of an LPT port gets the byte; false when it cannot be written.
    virtual bool writeData(int portNumber, quint8 value) { Q_UNUSED(portNumber); Q_UNUSED(value); return false; }
    virtual bool writeControl(int portNumber, quint8 value) { Q_UNUSED(portNumber); Q_UNUSED(value); return false; }

    // The data or status register of an LPT port OR the mask (when not 0); false when it cannot be
    // read. In the simulated run modes the simulated value stands for the register.
    virtual bool readData(int portNumber, quint32& value, quint32 mask)
    {
        Q_UNUSED(portNumber);
        Q_UNUSED(value);
        Q_UNUSED(mask);
        return false;
    }
    virtual bool readStatus(int portNumber, quint32& value, quint32 mask)
    {
        Q_UNUSED(portNumber);
        Q_UNUSED(value);
        Q_UNUSED(mask);
        return false;
    }
    // The byte that reads return in the simulated run modes.
    virtual bool setSimulatedValue(quint8 value)
    {
        Q_UNUSED(value);
        return true;
    }
    // No simulated byte any more: in the simulated run modes reads find nothing until the next
    // one. Response collection calls it when a response window closes.
    virtual void clearSimulatedValue() {}
    // Switches the data register of an LPT port to input (while a trial listens on lptdata), and
    // back to output; false when it cannot be switched.
    virtual bool enableDataInput(int portNumber)
    {
        Q_UNUSED(portNumber);
        return false;
    }
    virtual bool disableDataInput(int portNumber)
    {
        Q_UNUSED(portNumber);
        return false;
    }
};

// The parallel ports of the current script's run context; null without a script or ports.
ParallelPort* runParallelPort();

} // namespace arvella
