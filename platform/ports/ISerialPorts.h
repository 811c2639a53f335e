#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella::platform {

class IClock;

// One serial port of the machine, as the enumeration lists it.
struct SerialPortDescription
{
    // The port's COM name ("COM3"): the one the port table gives it (ARVELLA_COMPORTS), else the
    // one the enumeration gives it by rule (see ComPortTable).
    QString portName;
    // The device node ("/dev/ttyUSB0"), or the path the port table names for the port.
    QString devicePath;
    // What the port is ("FT232 Serial (UART) IC") and who made it, when the system knows.
    QString description;
    QString manufacturer;
    // The USB vendor and product ids; 0 when the port is no USB device.
    quint32 vendorId = 0;
    quint32 productId = 0;
};

// The line settings of an open port, in the engine's codes.
struct SerialLineSettings
{
    // Bits per second; 0 keeps the rate the port had when it was opened.
    quint32 baudRate = 0;
    // 5 to 8.
    int dataBits = 8;
    // 1 one stop bit, 2 one and a half, 3 two. A Linux line knows one or two: one and a half
    // becomes two (which the UART sends as one and a half with 5 data bits).
    int stopBits = 1;
    // 0 none, 1 odd, 2 even, 3 mark, 4 space.
    int parity = 0;
    // 0 none, 1 XON/XOFF both ways, 2 the DTR handshake with RTS toggle, which Linux does not
    // offer: DTR is held asserted instead (and a debug line says so).
    int flowControl = 0;
};

// Why a serial call failed: the errno code (0 when there is none) and its text with the Linux
// detail ("Device or resource busy: /dev/ttyUSB0 is open in another program").
struct SerialFailure
{
    int code = 0;
    QString text;
};

// One open serial port. Reads never wait: they return at once with what the port has received
// (nothing is no failure). Run thread only; one owner.
class ISerialConnection
{
public:
    virtual ~ISerialConnection() = default;

    // Puts back the settings the port had when it was opened, then makes the line raw (no echo,
    // no line editing, no character translation, reads that never wait) with settings on top.
    virtual bool applyLineSettings(const SerialLineSettings& settings, SerialFailure& failure) = 0;
    // Up to size received bytes into buffer; count says how many (0 when none had arrived).
    virtual bool read(char* buffer, qint64 size, qint64& count, SerialFailure& failure) = 0;
    // Sends the bytes in one write; count says how many the port took.
    virtual bool write(const char* data, qint64 size, qint64& count, SerialFailure& failure) = 0;
    // Discards what was received and not read, and what was written and not yet sent.
    virtual bool purge(SerialFailure& failure) = 0;
    // Returns once what was written has left for the device.
    virtual bool drain(SerialFailure& failure) = 0;
    // Puts back the settings found at open and closes the port. A port that is closed already
    // answers true.
    virtual bool close(SerialFailure& failure) = 0;
    virtual bool isOpen() const = 0;
    // The line settings in force (after applyLineSettings); the baud rate is the line's own even
    // where the settings kept it.
    virtual SerialLineSettings lineSettings() const = 0;
    // The clock that the device at the far end lives on, which the protocol's waits for its
    // answers go by: the real counter for a real port whatever clock the run has (a device never
    // answers in virtual time), the process's clock for a simulated one.
    virtual IClock& deviceClock() = 0;
};

// The serial ports of the machine. Run thread (or one tool thread) only.
class ISerialPorts
{
public:
    virtual ~ISerialPorts() = default;

    // The ports present now, in COM-number order; false (ports empty) when they cannot be listed.
    virtual bool enumerate(QList<SerialPortDescription>& ports, SerialFailure& failure) = 0;
    // Opens the port at devicePath for this program alone; null with the reason when it cannot.
    virtual std::unique_ptr<ISerialConnection> open(const QString& devicePath, SerialFailure& failure) = 0;
};

} // namespace arvella::platform
