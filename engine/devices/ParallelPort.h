#pragma once

#include <QtGlobal>

namespace arvella {

// The parallel (LPT) ports of a run: the port driver and the table of I/O addresses by LPT port
// number. The run manager creates the object with empty tables; the devices subsystem implements
// it. The attribute parsers only enter addresses and ask for them while a script is built, so
// that a lookup through the device manager happens before the run starts.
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
    // Writes a byte to the data or the control register of an LPT port (a port stimulus's
    // values); false when it cannot be written.
    virtual bool writeData(int portNumber, quint8 value) { Q_UNUSED(portNumber); Q_UNUSED(value); return false; }
    virtual bool writeControl(int portNumber, quint8 value) { Q_UNUSED(portNumber); Q_UNUSED(value); return false; }
};

} // namespace arvella
