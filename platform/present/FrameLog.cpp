/*
 * Keeps bounded queues of frames, inputs and pictures in memory and copies each record to a log
 * file while one is open. One mutex guards the queues, the counters and the file, so a record gets
 * its number, is stored and is written as one step. The frame counter ties the kinds together:
 * inputs and pictures carry its value at the time they are logged. A file's life runs from
 * openFile, which writes the start line, to closeFile, which writes the stop line and is also
 * called by the destructor.
 */
#include "platform/present/FrameLog.h"

#include "platform/core/ConsoleWriter.h"
#include "platform/present/FrameLogFile.h"

#include <QString>

#include <algorithm>

namespace arvella::platform {

// At least 1, so that the trimming in append cannot drop the record just added.
FrameLog::FrameLog(int capacity) : m_capacity(std::max(capacity, 1)) {}

FrameLog::~FrameLog()
{
    closeFile();
}

quint64 FrameLog::append(FrameRecord record)
{
    std::lock_guard lock(m_mutex);
    // Raised before use, so the first frame gets 1, and a sequence the caller had set is
    // overwritten.
    record.sequence = ++m_total;
    if (record.missed)
        ++m_missed;
    m_records.push_back(record);
    while (int(m_records.size()) > m_capacity)
        m_records.pop_front();
    // Written while the mutex is still held, so lines from several threads stand in the file in
    // sequence order. A failed write leaves the record in memory and is only counted.
    if (m_file) {
        QString error;
        if (!m_file->writeLine(FrameLogFile::frameLine(record), error))
            noteWriteFailure(error);
    }
    return record.sequence;
}

quint64 FrameLog::appendInput(qint64 stamp)
{
    std::lock_guard lock(m_mutex);
    InputRecord record;
    record.sequence = ++m_totalInputs;
    record.stamp = stamp;
    // After three logged frames this is 3. The number may name a frame that m_records has already
    // dropped.
    record.frameSequence = m_total;
    m_inputs.push_back(record);
    while (int(m_inputs.size()) > m_capacity)
        m_inputs.pop_front();
    if (m_file) {
        QString error;
        if (!m_file->writeLine(FrameLogFile::inputLine(record), error))
            noteWriteFailure(error);
    }
    return record.sequence;
}

void FrameLog::appendPicture(qint64 stamp)
{
    std::lock_guard lock(m_mutex);
    const PictureRecord record{stamp, m_total};
    m_pictures.push_back(record);
    while (int(m_pictures.size()) > m_capacity)
        m_pictures.pop_front();
    if (m_file) {
        QString error;
        if (!m_file->writeLine(FrameLogFile::pictureLine(record), error))
            noteWriteFailure(error);
    }
}

QList<PictureRecord> FrameLog::pictureRecords() const
{
    std::lock_guard lock(m_mutex);
    return QList<PictureRecord>(m_pictures.begin(), m_pictures.end());
}

QList<InputRecord> FrameLog::inputRecords() const
{
    std::lock_guard lock(m_mutex);
    return QList<InputRecord>(m_inputs.begin(), m_inputs.end());
}

quint64 FrameLog::totalInputs() const
{
    std::lock_guard lock(m_mutex);
    return m_totalInputs;
}

bool FrameLog::openFile(const QString& path, qint64 frequency, const QString& presenter, QString& error)
{
    // closeFile locks the mutex itself, and std::mutex is not recursive, so this has to come
    // before the lock below. If the new file then fails to open, the log is left without one.
    closeFile();
    auto file = std::make_unique<FrameLogFile>();
    if (!file->open(path, error))
        return false;
    // Written before m_file takes the file over, so no record from another thread can come ahead
    // of the start line.
    if (!file->writeLine(FrameLogFile::startLine(frequency, presenter), error))
        return false;
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
    m_writeFailures = 0;
    return true;
}

void FrameLog::closeFile()
{
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return;
    QString error;
    // The totals also count records that the capacity has pushed out of memory.
    if (!m_file->writeLine(FrameLogFile::stopLine(m_total, m_totalInputs), error))
        noteWriteFailure(error);
    m_file.reset();
}

bool FrameLog::hasFile() const
{
    std::lock_guard lock(m_mutex);
    return m_file != nullptr;
}

QString FrameLog::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_file ? m_file->path() : QString();
}

quint64 FrameLog::fileWriteFailures() const
{
    std::lock_guard lock(m_mutex);
    return m_writeFailures;
}

void FrameLog::noteWriteFailure(const QString& error)
{
    // The first failure is said at once; a full disk would otherwise fill the console as well.
    if (m_writeFailures++ == 0) {
        // Reads the path from m_file, so closeFile may reset that only after its last possible
        // call here. openFile sets the count back to 0, so a new file gets its own report.
        ConsoleWriter().writeLine(ConsoleColour::BrightRed,
                                  QStringLiteral("Arvella: the frame log \"%1\" cannot be written "
                                                 "(%2): lines from here on may be missing.")
                                      .arg(m_file->path(), error));
    }
}

QList<FrameRecord> FrameLog::records() const
{
    // A copy made under the lock, which the caller can walk while other threads go on logging.
    std::lock_guard lock(m_mutex);
    return QList<FrameRecord>(m_records.begin(), m_records.end());
}

FrameRecord FrameLog::last() const
{
    std::lock_guard lock(m_mutex);
    return m_records.empty() ? FrameRecord() : m_records.back();
}

int FrameLog::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_records.size());
}

quint64 FrameLog::totalFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

quint64 FrameLog::missedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_missed;
}

void FrameLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
    m_inputs.clear();
    m_pictures.clear();
    m_total = 0;
    m_missed = 0;
    m_totalInputs = 0;
}

void FrameLog::setCapacity(int capacity)
{
    std::lock_guard lock(m_mutex);
    m_capacity = std::max(capacity, 1);
    // Lowering the capacity drops the oldest at once: of frames 1 to 5, a capacity of 3 keeps 3 to
    // 5. m_total is untouched, so the next frame is still 6.
    while (int(m_records.size()) > m_capacity)
        m_records.pop_front();
    while (int(m_inputs.size()) > m_capacity)
        m_inputs.pop_front();
}

} // namespace arvella::platform
