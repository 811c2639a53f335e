/*
 * Plays a machine's parallel ports in memory, with registers, open addresses, faults, read scripts
 * and the log all guarded by m_mutex. readByte and writeByte open the address first, then lock and
 * check for a fault before they touch anything. A read then tries the script and last the stored
 * register. Only accesses that succeed reach the log.
 */
#include "platform/ports/SimPortIo.h"

#include "platform/core/PerformanceCounter.h"

#include <QMutexLocker>

#include <cstring>

namespace arvella::platform {

namespace {

constexpr quint16 Lpt1Base = 0x378;
constexpr quint16 Lpt1SecondBase = 0x778;

QString hex(quint32 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

} // namespace

SimPortIo::SimPortIo()
{
    reset();
}

SimPortIo::~SimPortIo() = default;

void SimPortIo::reset()
{
    QMutexLocker lock(&m_mutex);
    m_ports.clear();
    m_ports[1] = Port{Lpt1Base, Lpt1SecondBase};
    m_registers.clear();
    m_open.clear();
    m_log.clear();
    m_openFault = 0;
    m_lookupFault = 0;
    m_accessFaults.clear();
    m_readScripts.clear();
    m_readCounts.clear();
}

QString SimPortIo::errorText(int code, const QString& detail)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(code)), detail);
}

quint16 SimPortIo::findPortAddress(int portNumber, bool secondRange, PortIoError& error)
{
    QMutexLocker lock(&m_mutex);
    error = PortIoError();
    if (m_lookupFault != 0) {
        error.code = m_lookupFault;
        error.text =
            errorText(m_lookupFault, QStringLiteral("the simulated machine's table of parallel ports"));
        return 0;
    }
    const auto found = m_ports.find(portNumber);
    // An unknown port is no error: the result is 0 with error clear, the same as for a port
    // without a second range.
    if (found == m_ports.end())
        return 0;
    return secondRange ? found->second.secondBase : found->second.base;
}

bool SimPortIo::open(const QList<quint16>& addresses, PortIoError& error)
{
    QMutexLocker lock(&m_mutex);
    error = PortIoError();
    for (quint16 address : addresses) {
        // Addresses already open are passed over before the fault check, so a fault set by
        // failOpen later hits only addresses not yet open, until close empties the set.
        if (address == 0 || m_open.contains(address))
            continue;
        if (m_openFault != 0) {
            error.code = m_openFault;
            error.text = errorText(
                m_openFault, QStringLiteral("the simulated port driver, address 0x%1").arg(hex(address, 3)));
            return false;
        }
        m_open.insert(address);
    }
    return true;
}

void SimPortIo::close()
{
    QMutexLocker lock(&m_mutex);
    // Registers, log, faults and read counts outlive a close; only reset clears them all.
    m_open.clear();
}

bool SimPortIo::readByte(quint16 address, quint8& value, PortIoError& error)
{
    error = PortIoError();
    // open locks m_mutex itself and the mutex is not recursive, so this call must come before the
    // lock below.
    if (!open({address}, error))
        return false;
    QMutexLocker lock(&m_mutex);
    // This fault comes before the counter, so a read that fails here does not use up a step of a
    // script.
    if (const auto fault = m_accessFaults.find(address); fault != m_accessFaults.end()) {
        error.code = fault->second;
        error.text = errorText(fault->second,
                               QStringLiteral("reading the simulated register 0x%1").arg(hex(address, 3)));
        return false;
    }
    const int readNumber = ++m_readCounts[address];
    if (const auto script = m_readScripts.find(address); script != m_readScripts.end()) {
        const ReadScript& reads = script->second;
        // With failAt 3, reads 1 and 2 go on to the script or register and read 3 onwards fails.
        // The failing reads are still counted but not logged.
        if (reads.failAt > 0 && readNumber >= reads.failAt) {
            error.code = reads.failCode;
            error.text = errorText(reads.failCode,
                                   QStringLiteral("reading the simulated register 0x%1").arg(hex(address, 3)));
            return false;
        }
        if (!reads.values.isEmpty()) {
            // Read numbers start at 1 and stop at the last value: with two values, read 3 takes
            // min(3, 2) - 1 = index 1. The stored register is not changed.
            value = reads.values[qMin(qsizetype(readNumber), reads.values.size()) - 1];
            addToLog(false, address, value);
            return true;
        }
    }
    const auto found = m_registers.find(address);
    // A register never written or set reads as 0, and reading does not create it.
    value = found != m_registers.end() ? found->second : 0;
    addToLog(false, address, value);
    return true;
}

bool SimPortIo::writeByte(quint16 address, quint8 value, PortIoError& error)
{
    error = PortIoError();
    if (!open({address}, error))
        return false;
    QMutexLocker lock(&m_mutex);
    // A failed write leaves both the register and the log as they were.
    if (const auto fault = m_accessFaults.find(address); fault != m_accessFaults.end()) {
        error.code = fault->second;
        error.text = errorText(fault->second,
                               QStringLiteral("writing the simulated register 0x%1").arg(hex(address, 3)));
        return false;
    }
    m_registers[address] = value;
    addToLog(true, address, value);
    return true;
}

// The caller must hold m_mutex; taking it here would deadlock.
void SimPortIo::addToLog(bool write, quint16 address, quint8 value)
{
    const qint64 now = clock().counts();
    if (!write && !m_log.isEmpty()) {
        Access& last = m_log.last();
        // Only the newest entry can grow, which keeps the order of events. Reads of 07, 07, 0f
        // leave two entries with counts 2 and 1, and a write or a read of another register in
        // between starts a new one.
        if (!last.write && last.address == address && last.value == value) {
            last.lastStamp = now;
            ++last.count;
            return;
        }
    }
    Access access;
    access.write = write;
    access.address = address;
    access.value = value;
    access.stamp = now;
    access.lastStamp = now;
    m_log.append(access);
}

void SimPortIo::setPort(int portNumber, quint16 base, quint16 secondBase)
{
    QMutexLocker lock(&m_mutex);
    m_ports[portNumber] = Port{base, secondBase};
}

void SimPortIo::removePort(int portNumber)
{
    QMutexLocker lock(&m_mutex);
    m_ports.erase(portNumber);
}

void SimPortIo::setRegister(quint16 address, quint8 value)
{
    QMutexLocker lock(&m_mutex);
    // Works whether or not the address is open, and leaves no log entry. While a script has
    // values, reads find those instead.
    m_registers[address] = value;
}

quint8 SimPortIo::registerValue(quint16 address) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_registers.find(address);
    return found != m_registers.end() ? found->second : 0;
}

bool SimPortIo::isOpen(quint16 address) const
{
    QMutexLocker lock(&m_mutex);
    return m_open.contains(address);
}

QList<SimPortIo::Access> SimPortIo::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QStringList SimPortIo::logText() const
{
    QStringList lines;
    // log() returns a copy made under the lock, so the formatting runs without holding it.
    for (const Access& access : log())
        lines << QStringLiteral("%1 %2=%3")
                     .arg(access.write ? QStringLiteral("w") : QStringLiteral("r"), hex(access.address, 3),
                          hex(access.value, 2));
    return lines;
}

void SimPortIo::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

void SimPortIo::failOpen(int code)
{
    QMutexLocker lock(&m_mutex);
    m_openFault = code;
}

void SimPortIo::failAccess(quint16 address, int code)
{
    QMutexLocker lock(&m_mutex);
    // The entry is erased because readByte and writeByte treat its mere presence as a fault, even
    // with code 0.
    if (code == 0)
        m_accessFaults.erase(address);
    else
        m_accessFaults[address] = code;
}

void SimPortIo::scriptReads(quint16 address, const QList<quint8>& values)
{
    QMutexLocker lock(&m_mutex);
    // A read fault set by failReadAt stays in place, but the restarted count moves it: failAt 3
    // now means the third read from here.
    m_readScripts[address].values = values;
    m_readCounts[address] = 0;
}

void SimPortIo::failReadAt(quint16 address, int readNumber, int code)
{
    QMutexLocker lock(&m_mutex);
    ReadScript& reads = m_readScripts[address];
    // A failAt of 0 switches the fault off. Any values scripted before are kept and start again
    // from the first, as the count restarts.
    reads.failAt = code != 0 ? readNumber : 0;
    reads.failCode = code;
    m_readCounts[address] = 0;
}

int SimPortIo::readCount(quint16 address) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_readCounts.find(address);
    return found != m_readCounts.end() ? found->second : 0;
}

void SimPortIo::failLookup(int code)
{
    QMutexLocker lock(&m_mutex);
    m_lookupFault = code;
}

} // namespace arvella::platform
