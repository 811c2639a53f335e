/*
 * Joins the two ends of a simulated cable through an input queue and a log of writes, both guarded
 * by m_mutex. send appends to the queue and read takes from its front; write logs the bytes with
 * the rate in force, then passes them to the far end's callback, which may answer through send.
 * read, write and applyLineSettings fail with EBADF until open has succeeded. Injected error codes
 * stay in force until they are set back to 0.
 */
#include "platform/ports/SimSerialLine.h"

#include <QMutexLocker>

#include <cerrno>
#include <cstring>

namespace arvella::platform {

namespace {

SerialLineSettings restingSettings()
{
    SerialLineSettings settings;
    settings.baudRate = SimSerialLine::RestingBaudRate;
    return settings;
}

} // namespace

SimSerialLine::SimSerialLine(const SerialPortDescription& description)
    : m_description(description), m_settings(restingSettings())
{
}

SerialPortDescription SimSerialLine::description() const
{
    return m_description;
}

// Fills failure and returns false, so that callers can return its result directly. They hold
// m_mutex, which is not recursive, so this must not lock it; it reads only the const
// m_description.
bool SimSerialLine::fail(SerialFailure& failure, int code, const char* what) const
{
    failure.code = code;
    failure.text = QStringLiteral("%1: %2 %3 (simulated)")
                       .arg(QString::fromLocal8Bit(std::strerror(code)), QLatin1String(what), m_description.devicePath);
    return false;
}

// Bytes are taken while the line is closed too: neither open nor close empties m_input, so they
// wait until a read or purge removes them.
void SimSerialLine::send(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_input += bytes;
}

QByteArray SimSerialLine::pendingInput() const
{
    QMutexLocker lock(&m_mutex);
    return m_input;
}

void SimSerialLine::setFarEnd(FarEnd farEnd)
{
    QMutexLocker lock(&m_mutex);
    m_farEnd = std::move(farEnd);
}

QList<SimSerialLine::Write> SimSerialLine::writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

QByteArray SimSerialLine::written() const
{
    QMutexLocker lock(&m_mutex);
    QByteArray all;
    for (const Write& write : m_writes)
        all += write.bytes;
    return all;
}

void SimSerialLine::clearWrites()
{
    QMutexLocker lock(&m_mutex);
    m_writes.clear();
}

bool SimSerialLine::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

int SimSerialLine::openCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_openCount;
}

SerialLineSettings SimSerialLine::lineSettings() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

void SimSerialLine::setOpenFailure(int code)
{
    QMutexLocker lock(&m_mutex);
    m_openFailure = code;
}

void SimSerialLine::setReadFailure(int code)
{
    QMutexLocker lock(&m_mutex);
    m_readFailure = code;
}

void SimSerialLine::setWriteFailure(int code)
{
    QMutexLocker lock(&m_mutex);
    m_writeFailure = code;
}

bool SimSerialLine::open(SerialFailure& failure)
{
    QMutexLocker lock(&m_mutex);
    // The injected failure is checked first, so it wins over EBUSY on a line already open.
    // m_openCount counts successful opens only.
    if (m_openFailure != 0)
        return fail(failure, m_openFailure, "cannot open");
    if (m_open)
        return fail(failure, EBUSY, "is open in another program:");
    m_open = true;
    ++m_openCount;
    m_settings = restingSettings();
    return true;
}

void SimSerialLine::close()
{
    QMutexLocker lock(&m_mutex);
    m_open = false;
    m_settings = restingSettings();
}

bool SimSerialLine::applyLineSettings(const SerialLineSettings& settings, SerialFailure& failure)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open)
        return fail(failure, EBADF, "not open:");
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return fail(failure, EINVAL, "data bits refused by");
    // A rate of 0 means the resting rate, not the last one applied: after 115200, a call with 0
    // puts the line at 9600.
    const quint32 rate = settings.baudRate != 0 ? settings.baudRate : RestingBaudRate;
    m_settings = settings;
    m_settings.baudRate = rate;
    return true;
}

bool SimSerialLine::read(char* buffer, qint64 size, qint64& count, SerialFailure& failure)
{
    QMutexLocker lock(&m_mutex);
    count = 0;
    if (!m_open)
        return fail(failure, EBADF, "not open:");
    if (m_readFailure != 0)
        return fail(failure, m_readFailure, "cannot read from");
    // Takes what is there without waiting: with 10 bytes queued and a size of 4, 4 are copied and
    // 6 stay for the next read. An empty queue gives true with a count of 0.
    count = qMin<qint64>(size, m_input.size());
    if (count > 0) {
        std::memcpy(buffer, m_input.constData(), size_t(count));
        m_input.remove(0, count);
    }
    return true;
}

bool SimSerialLine::write(const char* data, qint64 size, qint64& count, SerialFailure& failure)
{
    FarEnd farEnd;
    QByteArray bytes;
    quint32 rate = 0;
    {
        QMutexLocker lock(&m_mutex);
        count = 0;
        if (!m_open)
            return fail(failure, EBADF, "not open:");
        if (m_writeFailure != 0)
            return fail(failure, m_writeFailure, "cannot write to");
        bytes = QByteArray(data, qsizetype(size));
        rate = m_settings.baudRate;
        m_writes.append({bytes, rate});
        count = size;
        // A copy, so that setFarEnd on another thread can replace the callback while this one
        // still runs. An empty write is logged but not passed on.
        farEnd = m_farEnd;
    }
    // The far end may send its answer at once: outside the lock.
    if (farEnd && !bytes.isEmpty())
        farEnd(bytes, rate);
    return true;
}

void SimSerialLine::purge()
{
    QMutexLocker lock(&m_mutex);
    m_input.clear();
}

} // namespace arvella::platform
