#pragma once

#include "platform/ports/IPortIo.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <map>

namespace arvella::platform {

// A simulated machine's parallel ports: a register file on the process's clock. Each port has a
// first I/O range (data, status, control at base + 0, 1, 2) and may have a second one (its
// extended control register at second base + 2). A read gives the last value written to the
// register or set by the test as the lines of a device on the cable (setRegister); nothing else
// changes a register. Every access goes into a log with its counter stamp, so that tests see what
// the engine wrote and when it read.
//
// It starts as a machine with LPT1 at 0x378 and its second range at 0x778, every register 0,
// nothing open and no fault. Faults: opening fails (no driver, no permission), single registers
// fail, the system's port table cannot be read. Product code: simulated runs use it in place of
// the system's devices. Thread-safe.
class SimPortIo final : public IPortIo
{
public:
    // One entry of the log: a write, or a run of reads of one register that found one value
    // (stamp the first of them, lastStamp the last, count how many), so that a response window
    // polling an unchanging register leaves one entry.
    struct Access
    {
        bool write = false;
        quint16 address = 0;
        quint8 value = 0;
        qint64 stamp = 0;
        qint64 lastStamp = 0;
        qint32 count = 1;
    };

    SimPortIo();
    ~SimPortIo() override;

    quint16 findPortAddress(int portNumber, bool secondRange, PortIoError& error) override;
    bool open(const QList<quint16>& addresses, PortIoError& error) override;
    void close() override;
    bool readByte(quint16 address, quint8& value, PortIoError& error) override;
    bool writeByte(quint16 address, quint8 value, PortIoError& error) override;

    // ---- The machine
    // Back to the machine it starts as (see the class comment); the log is emptied.
    void reset();
    // LPT portNumber at base, with its second range at secondBase (0: none).
    void setPort(int portNumber, quint16 base, quint16 secondBase);
    void removePort(int portNumber);
    // The lines of a register as a device sets them: what the next read finds.
    void setRegister(quint16 address, quint8 value);
    quint8 registerValue(quint16 address) const;
    // Whether open made the register at address reachable and close did not close it since.
    bool isOpen(quint16 address) const;

    // ---- The log
    QList<Access> log() const;
    // The log as text, one entry per item: "w 37a=a0" for a write, "r 379=07" for a run of reads,
    // addresses and values in hexadecimal.
    QStringList logText() const;
    void clearLog();

    // ---- Faults (code 0 takes a fault away)
    // Every open fails with the code: ENOENT as a machine without the port driver, EACCES as one
    // whose user may not use it.
    void failOpen(int code);
    // Every access of the register fails with the code.
    void failAccess(quint16 address, int code);
    // Looking up a port's address fails with the code.
    void failLookup(int code);

    // ---- Scripted reads (a device whose lines change from one read to the next)
    // The reads of the register from now on find values in turn, counted from the first read
    // after this call; after the last value every read finds the last one. An empty list ends the
    // script: reads find the register's value again.
    void scriptReads(quint16 address, const QList<quint8>& values);
    // The read number readNumber (counted from 1, from this call on) of the register and every
    // read after it fail with the code; code 0 takes the fault away.
    void failReadAt(quint16 address, int readNumber, int code);
    // Reads of the register since its script or read fault was set (or since the start).
    int readCount(quint16 address) const;

private:
    struct Port
    {
        quint16 base = 0;
        quint16 secondBase = 0;
    };

    void addToLog(bool write, quint16 address, quint8 value);
    static QString errorText(int code, const QString& detail);

    mutable QMutex m_mutex;
    std::map<int, Port> m_ports;
    std::map<quint16, quint8> m_registers;
    QSet<quint16> m_open;
    QList<Access> m_log;
    int m_openFault = 0;
    int m_lookupFault = 0;
    std::map<quint16, int> m_accessFaults;
    struct ReadScript
    {
        QList<quint8> values;
        int failAt = 0; // 0: no failing read
        int failCode = 0;
    };
    std::map<quint16, ReadScript> m_readScripts;
    std::map<quint16, int> m_readCounts;
};

} // namespace arvella::platform
