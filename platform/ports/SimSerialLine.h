#pragma once

#include "platform/ports/ISerialPorts.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <functional>

namespace arvella::platform {

// The cable of one simulated serial port: the port's end that the engine opens (SimSerialPorts
// hands it out as a connection) and the far end that tests and simulated devices drive. What the
// engine writes goes to the far end with the baud rate in force (a loopback sends it back; a
// SimXidDevice answers as a response pad does); what the far end sends waits in the port until
// the engine reads it. Faults can be injected: an open, read or write that fails with an errno
// code. Thread-safe: a device may answer from its own thread.
class SimSerialLine
{
public:
    // Sees each write of the engine, with the line's baud rate at the time.
    using FarEnd = std::function<void(const QByteArray& bytes, quint32 baudRate)>;

    struct Write
    {
        QByteArray bytes;
        quint32 baudRate = 0;
    };

    // The rate a closed line rests at, which an open that keeps the rate finds.
    static constexpr quint32 RestingBaudRate = 9600;

    explicit SimSerialLine(const SerialPortDescription& description);

    SerialPortDescription description() const;

    // ---- The far end
    // Bytes for the engine to read.
    void send(const QByteArray& bytes);
    // What the engine has not read yet.
    QByteArray pendingInput() const;
    void setFarEnd(FarEnd farEnd);
    // Every write of the engine since the last clearWrites, in order; all their bytes.
    QList<Write> writes() const;
    QByteArray written() const;
    void clearWrites();
    bool isOpen() const;
    // How often the engine has opened the line.
    int openCount() const;
    // The settings the engine applied last (the resting ones while the line is closed).
    SerialLineSettings lineSettings() const;
    // The next opens, reads or writes fail with code (0: they succeed again).
    void setOpenFailure(int code);
    void setReadFailure(int code);
    void setWriteFailure(int code);

    // ---- The engine's end (SimSerialPorts' connection)
    bool open(SerialFailure& failure);
    void close();
    bool applyLineSettings(const SerialLineSettings& settings, SerialFailure& failure);
    bool read(char* buffer, qint64 size, qint64& count, SerialFailure& failure);
    bool write(const char* data, qint64 size, qint64& count, SerialFailure& failure);
    void purge();

private:
    bool fail(SerialFailure& failure, int code, const char* what) const;

    mutable QMutex m_mutex;
    const SerialPortDescription m_description;
    QByteArray m_input;
    QList<Write> m_writes;
    FarEnd m_farEnd;
    bool m_open = false;
    int m_openCount = 0;
    SerialLineSettings m_settings;
    int m_openFailure = 0;
    int m_readFailure = 0;
    int m_writeFailure = 0;
};

} // namespace arvella::platform
