/*
 * Records sound events in a bounded queue and, while a descriptor is open, writes each one as a
 * tab-separated text line. A record passes through append, which numbers it, stores it and hands
 * its formatted line to writeLine. One mutex guards the queue, the counter and the descriptor, so
 * file order matches sequence order. The file is optional: openFile starts it with a start line
 * and closeFile, also run by the destructor, ends it with the record count.
 */
#include "platform/audio/SoundLog.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

// A text field: no tab, line break or other control character, never empty.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Bytes of multi-byte UTF-8 characters are 0x80 or above and stay as they are; the unsigned
    // cast keeps them from comparing as negative. "a<tab>b" becomes "a?b", so the column count
    // holds.
    for (char& c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return bytes.isEmpty() ? QByteArrayLiteral("?") : bytes;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

// At least 1, so that append never pops from an empty queue.
SoundLog::SoundLog(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

SoundLog::~SoundLog()
{
    closeFile();
}

quint64 SoundLog::append(SoundRecord record)
{
    // Numbering, storing and writing share one lock; otherwise two threads could write their lines
    // out of sequence.
    std::lock_guard lock(m_mutex);
    record.sequence = ++m_total;
    if (int(m_records.size()) >= m_capacity)
        m_records.pop_front();
    m_records.push_back(record);
    if (m_fd >= 0)
        writeLine(line(record));
    return record.sequence;
}

QList<SoundRecord> SoundLog::records() const
{
    std::lock_guard lock(m_mutex);
    return QList<SoundRecord>(m_records.begin(), m_records.end());
}

quint64 SoundLog::total() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

void SoundLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
    m_total = 0;
}

bool SoundLog::openFile(const QString& path, qint64 frequency, const QString& output, QString& error)
{
    // Before the lock below, because closeFile takes the same non-recursive mutex. The old file is
    // closed even when the new one then fails to open.
    closeFile();
    if (path.isEmpty()) {
        error = QStringLiteral("no file name");
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_fd = fd;
    m_writeFailed = false;
    writeLine(startLine(frequency, output));
    return true;
}

void SoundLog::closeFile()
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return;
    writeLine("close\t" + number(qint64(m_total)) + '\n');
    ::close(m_fd);
    // Cleared under the lock, so that append cannot write to a closed descriptor.
    m_fd = -1;
}

bool SoundLog::hasFile() const
{
    std::lock_guard lock(m_mutex);
    return m_fd >= 0;
}

// The caller holds m_mutex and has checked that m_fd is open.
void SoundLog::writeLine(const QByteArray& text)
{
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, or the loop could spin. The rest of this line is
        // dropped, but later lines are still tried.
        if (written <= 0) {
            // Once per file: a full disk must not flood stderr with one line per sound.
            if (!m_writeFailed)
                std::fprintf(stderr, "The sound log cannot be written: %s\n", std::strerror(errno));
            m_writeFailed = true;
            return;
        }
        // After a partial write the loop goes on with the remainder: 40 of 60 bytes written leaves
        // 20.
        data += written;
        left -= written;
    }
}

QByteArray SoundLog::startLine(qint64 frequency, const QString& output)
{
    return "start\t" + number(FormatVersion) + '\t' + number(frequency) + '\t' + field(output) + '\n';
}

QByteArray SoundLog::line(const SoundRecord& record)
{
    const QByteArray common = number(qint64(record.sequence)) + '\t' + number(record.buffer) + '\t'
                              + field(record.label) + '\t';
    switch (record.kind) {
    case SoundRecord::Kind::Play:
        return "play\t" + common + number(record.volume) + '\t' + number(record.pan) + '\t'
               + (record.loop ? '1' : '0') + '\t' + number(record.requestedAt) + '\t' + number(record.instant)
               + '\n';
    case SoundRecord::Kind::Stop:
        return "stop\t" + common + number(record.requestedAt) + '\t' + number(record.instant) + '\n';
    case SoundRecord::Kind::End:
        return "end\t" + common + number(record.instant) + '\n';
    }
    // Reached only for a value outside the enumeration; writeLine writes nothing for an empty
    // line.
    return QByteArray();
}

} // namespace arvella::platform
