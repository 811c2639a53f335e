#pragma once

#include "platform/present/FrameLog.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// One line of a frame-log file (FrameLogFile describes the format).
struct FrameLogEntry
{
    enum class Kind
    {
        Start,
        Frame,
        Input,
        Picture,
        Stop,
    };

    Kind kind = Kind::Frame;
    // Start: the format version, the counter's frequency (counts per second) and the presenter.
    int version = 0;
    qint64 frequency = 0;
    QString presenter;
    // Frame (the dirty rectangle is not in the file and stays null).
    FrameRecord frame;
    // Input.
    InputRecord input;
    // Picture.
    PictureRecord picture;
    // Stop: the frames and inputs the presenter had logged.
    quint64 frames = 0;
    quint64 inputs = 0;
};

// Reads a frame-log file, also while a run is still appending to it: each call to readNew
// delivers the lines completed since the previous call, and a line whose end has not been
// written yet waits for the next call.
class FrameLogReader
{
public:
    explicit FrameLogReader(const QString& path);

    // Appends the entries of the lines completed since the last call to entries. A file that does
    // not exist (yet) has no lines. False when the file cannot be read or a line is not one of the
    // format (error() names its line number); the entries before that line are delivered and the
    // reader stops at it.
    bool readNew(QList<FrameLogEntry>& entries);
    QString error() const { return m_error; }
    // Complete lines read so far.
    qint64 linesRead() const { return m_lines; }

    // One line, without or with its "\n". False with the reason in error.
    static bool parseLine(const QByteArray& line, FrameLogEntry& entry, QString& error);

private:
    QFile m_file;
    QByteArray m_pending;
    qint64 m_lines = 0;
    QString m_error;
};

} // namespace arvella::platform
