#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// What went wrong in a port access: the system's error number (errno) and a text that says what
// failed in the system's own terms (the error's text, the device file, what would help). Code 0
// means no error.
struct PortIoError
{
    int code = 0;
    QString text;
};

// Byte access to the I/O registers of the parallel (LPT) ports, by I/O address, as the engine's
// port driver offers it: a port's data register at its base address, the status register at
// base + 1, the control register at base + 2, and the extended control register of an ECP port at
// the base of its second I/O range + 2. The engine keeps the table of addresses by port number
// and asks this layer only for the addresses of the ports the system knows, for reaching them and
// for reading and writing single bytes. Run thread only.
class IPortIo
{
public:
    virtual ~IPortIo() = default;

    // The I/O base address of LPT portNumber (1 for LPT1): of its first I/O range, or with
    // secondRange of its second one (where an ECP port keeps its extended control register). 0
    // when the system has no such port or range; also 0, with error set, when the system's
    // description of its ports cannot be read.
    virtual quint16 findPortAddress(int portNumber, bool secondRange, PortIoError& error) = 0;

    // Makes the registers at the addresses reachable (opens the devices behind them); addresses
    // already reachable are left as they are, 0 is passed over. False, with the reason, for the
    // first address whose device cannot be opened; the ones opened before stay open.
    virtual bool open(const QList<quint16>& addresses, PortIoError& error) = 0;
    // Closes whatever open made reachable. Accesses after it open what they need again.
    virtual void close() = 0;

    // One byte from the register at address; false, with the reason, when it cannot be read. A
    // register not yet reachable is opened first.
    virtual bool readByte(quint16 address, quint8& value, PortIoError& error) = 0;
    // One byte to the register at address; false, with the reason, when it cannot be written.
    virtual bool writeByte(quint16 address, quint8 value, PortIoError& error) = 0;
};

} // namespace arvella::platform
