#pragma once

#include "engine/eyetracking/EyeTrackerPlugin.h"

#include <QList>
#include <QString>

#include <functional>

namespace tobiiplugin {

// The gaze-data log of the built-in Tobii plug-in: every sample it delivers, one tab-separated
// line each (CR LF), in "<data directory>/eyetracker/<file name>" under a header line written once
// when the file is made. Samples wait in memory while tracking and are appended when tracking
// stops; a sample that could not be written stays queued and goes out with the next flush, or when
// the log is destroyed.
class LogFile
{
public:
    // How the log reports set-up failures to the engine: a runtime-message kind and a text.
    using Notify = std::function<void(int kind, const QString& text)>;

    explicit LogFile(Notify notify);
    virtual ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Keeps the session texts, makes the folder and, when the file does not exist yet, the file
    // with its header line. False, reported as an execution error, when either cannot be made.
    bool open(const QString& date, const QString& time, const QString& groupId, const QString& subjectId,
              const QString& dataDirectory, const QString& fileName);
    void enqueue(const arvella::GazeSample& sample);
    // Appends every queued sample; true when they are written (or none waited). On failure the
    // samples stay queued and the reason goes to the debug log.
    bool flush();
    bool hasQueuedSamples() const { return !m_queue.isEmpty(); }
    QString filePath() const { return m_filePath; }

    // The header line and the line of one sample, each ended by CR LF.
    static QByteArray headerLine();
    QByteArray recordLine(const arvella::GazeSample& sample) const;

private:
    Notify m_notify;
    QList<arvella::GazeSample> m_queue;
    QString m_folderPath;
    QString m_filePath;
    QString m_fileName;
    QString m_date;
    QString m_time;
    QString m_subjectId;
    QString m_groupId;
    QString m_dataDirectory;
};

} // namespace tobiiplugin
