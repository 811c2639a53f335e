/*
 * Keeps the records in memory and copies each one to a file when the environment names one. append
 * does both under one mutex, so the list and the lines written by this process have the same
 * order. The queries return copies, which later appends do not alter.
 */
#include "platform/controls/SimControlLog.h"

#include "platform/core/PerformanceCounter.h"

#include <QFile>

namespace arvella::platform {

namespace {

QByteArray escaped(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // The backslash is doubled first; done later, this would also double the backslashes that the
    // other replacements put in.
    bytes.replace('\\', "\\\\");
    bytes.replace('\t', "\\t");
    bytes.replace('\n', "\\n");
    bytes.replace('\r', "\\r");
    return bytes;
}

void appendToFile(const QByteArray& line)
{
    const QByteArray path = qgetenv(SimControlLogFileVariable);
    if (path.isEmpty())
        return;
    QFile file(QFile::decodeName(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}

} // namespace

void SimControlLog::append(const SimControlRecord& record)
{
    std::lock_guard lock(m_mutex);
    m_records.append(record);
    appendToFile(line(record, clock().frequency()));
}

QList<SimControlRecord> SimControlLog::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

QList<SimControlRecord> SimControlLog::records(const QString& event) const
{
    std::lock_guard lock(m_mutex);
    QList<SimControlRecord> found;
    for (const SimControlRecord& record : m_records) {
        if (record.event == event)
            found.append(record);
    }
    return found;
}

void SimControlLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

QByteArray SimControlLog::line(const SimControlRecord& record, qint64 frequency)
{
    // The product is taken in 128 bits because the counts times 1000 can overflow 64. At a
    // frequency of 10,000,000, a time of 25,000,000 gives 2500; a frequency of zero or less gives
    // 0.
    const qint64 ms = frequency > 0 ? qint64(__int128(record.time) * 1000 / frequency) : 0;
    const QRect& r = record.rect;
    QByteArray text = QByteArray::number(ms);
    text += '\t' + record.event.toUtf8();
    text += '\t' + QByteArray::number(record.id);
    text += '\t' + record.kind.toUtf8();
    text += '\t' + QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ',' +
            QByteArray::number(r.width()) + ',' + QByteArray::number(r.height());
    text += '\t' + escaped(record.text);
    text += '\t' + escaped(record.font);
    text += '\n';
    return text;
}

SimControlLog& simControlLog()
{
    static SimControlLog log;
    return log;
}

} // namespace arvella::platform
