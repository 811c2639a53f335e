/*
 * Collects gaze samples in memory and appends them to a tab-separated text file. open fixes the
 * session texts and the path and must come before a flush can succeed; enqueue only adds to the
 * queue; flush formats the whole queue and writes it as one block. The queue is emptied only after
 * a complete write, so a failed flush can be repeated.
 */
#include "tobiiplugin/LogFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tobiiplugin {

namespace {

// The message kind given to the notify callback for failures in open; flush reports to the debug
// log instead.
constexpr int ExecutionError = 5;

// The order must match recordLine: six session and stamp columns, 22 measured values, then the two
// validity codes, 30 in all. A column added here needs its value at the same place there.
constexpr const char* Columns[] = {
    "date",
    "time",
    "groupid",
    "subjectid",
    "timestamp",
    "marker",
    "leftpixelx",
    "leftpixely",
    "rightpixelx",
    "rightpixely",
    "focuspixelx",
    "focuspixely",
    "leftgazex",
    "leftgazey",
    "leftgazez",
    "rightgazex",
    "rightgazey",
    "rightgazez",
    "lefteyex",
    "lefteyey",
    "lefteyez",
    "righteyex",
    "righteyey",
    "righteyez",
    "leftpupilwidth",
    "leftpupilheight",
    "rightpupilwidth",
    "rightpupilheight",
    "leftvalidity",
    "rightvalidity",
};

QByteArray number(double value)
{
    // Six significant digits: 0.123456789 becomes 0.123457, and 1234567 becomes 1.23457e+06.
    return QString::number(value, 'g', 6).toLatin1();
}

} // namespace

LogFile::LogFile(Notify notify) : m_notify(std::move(notify)) {}

LogFile::~LogFile()
{
    // The last chance for samples an earlier flush could not write.
    if (!m_queue.isEmpty() && !flush())
        qWarning().noquote() << QStringLiteral("%1 gaze samples could not be written to '%2' and are lost.")
                                    .arg(m_queue.size())
                                    .arg(m_filePath);
}

QByteArray LogFile::headerLine()
{
    QByteArray line;
    for (const char* column : Columns) {
        if (!line.isEmpty())
            line += '\t';
        line += column;
    }
    return line + "\r\n";
}

bool LogFile::open(const QString& date, const QString& time, const QString& groupId, const QString& subjectId,
                   const QString& dataDirectory, const QString& fileName)
{
    // Stored before anything can fail, so flush has a path to try even when open returned false.
    m_date = date;
    m_time = time;
    m_groupId = groupId;
    m_subjectId = subjectId;
    m_dataDirectory = dataDirectory;
    m_fileName = fileName;
    m_folderPath = QDir(dataDirectory).filePath(QStringLiteral("eyetracker"));
    m_filePath = QDir(m_folderPath).filePath(fileName);

    if (!QDir().mkpath(m_folderPath)) {
        m_notify(ExecutionError, QStringLiteral("Failed to create eye tracker log directory: '%1'")
                                     .arg(QFileInfo(m_folderPath).absoluteFilePath()));
        return false;
    }
    // An existing file is continued as it is; a second header would end up between its records.
    if (QFile::exists(m_filePath))
        return true;
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_notify(ExecutionError, QStringLiteral("Failed to open eye tracker log file: '%1'! Error: %2!")
                                     .arg(m_fileName, file.errorString()));
        return false;
    }
    const QByteArray header = headerLine();
    // QFile buffers what it writes, so the flush is part of the check: a full disk may show up
    // only there.
    if (file.write(header) != header.size() || !file.flush()) {
        m_notify(ExecutionError, QStringLiteral("Failed to write to eye tracker log file: '%1'! Error: %2!")
                                     .arg(m_fileName, file.errorString()));
        return false;
    }
    file.close();
    return true;
}

void LogFile::enqueue(const arvella::GazeSample& sample)
{
    m_queue.append(sample);
}

QByteArray LogFile::recordLine(const arvella::GazeSample& sample) const
{
    // The session texts are read when the line is built, not when the sample is queued. Timestamp
    // and marker are written as whole numbers, without the six-digit rounding of the measured
    // values.
    QByteArray line = m_date.toLatin1() + '\t' + m_time.toLatin1() + '\t' + m_groupId.toLatin1() + '\t' +
                      m_subjectId.toLatin1() + '\t' + QByteArray::number(qint64(sample.timestamp)) + '\t' +
                      QByteArray::number(qint32(sample.marker));
    const double values[] = {
        sample.leftPixelX,      sample.leftPixelY,       sample.rightPixelX,    sample.rightPixelY,
        sample.focusPixelX,     sample.focusPixelY,      sample.leftGazeX,      sample.leftGazeY,
        sample.leftGazeZ,       sample.rightGazeX,       sample.rightGazeY,     sample.rightGazeZ,
        sample.leftEyeX,        sample.leftEyeY,         sample.leftEyeZ,       sample.rightEyeX,
        sample.rightEyeY,       sample.rightEyeZ,        sample.leftPupilWidth, sample.leftPupilHeight,
        sample.rightPupilWidth, sample.rightPupilHeight,
    };
    for (double value : values)
        line += '\t' + number(value);
    line += '\t' + QByteArray::number(quint32(sample.leftValidity)) + '\t' +
            QByteArray::number(quint32(sample.rightValidity)) + "\r\n";
    return line;
}

bool LogFile::flush()
{
    if (m_queue.isEmpty())
        return true;
    // Built completely before the file is opened, so one size comparison tells whether every
    // sample went out.
    QByteArray block;
    for (const arvella::GazeSample& sample : std::as_const(m_queue))
        block += recordLine(sample);
    QFile file(m_filePath);
    // The path is empty until open has run; the samples then stay queued.
    if (m_filePath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning().noquote() << QStringLiteral("Failed to open Tobii Gaze Data file '") + m_filePath +
                                    QStringLiteral("' for write! Error: ") + file.errorString();
        return false;
    }
    // Remembered as the point to cut back to. Without it, a repeated flush would add the same
    // samples again behind a partial block.
    const qint64 sizeBefore = file.size();
    if (file.write(block) != block.size() || !file.flush()) {
        qWarning().noquote() << QStringLiteral("Failed to write data to the Tobii Gaze Data file '") +
                                    m_filePath + QStringLiteral("'! Error: ") + file.errorString();
        // Nothing half-written stays behind: the whole block goes out again with the next flush.
        file.resize(sizeBefore);
        return false;
    }
    file.close();
    // Reached only after the complete block was written; clearing earlier would lose the samples
    // on a failure.
    m_queue.clear();
    return true;
}

} // namespace tobiiplugin
