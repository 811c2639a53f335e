#pragma once

#include "platform/present/FrameLog.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// The environment variable that names the frame-log file of a run (see frameLogFilePath).
inline constexpr char FrameLogFileVariable[] = "ARVELLA_FRAMELOG";

// The frame log as a text file, one record per line, for programs that check a run's timing from
// outside it (a benchmark, a photodiode rig): every line is written with a single write on a
// descriptor opened for appending, so a reader that follows the file sees whole lines only and a
// crash of the run loses at most the line being written. Nothing is buffered in the process.
//
// Lines are fields separated by one tab and end with "\n"; the first field names the record.
// Counter stamps are counts of the engine's performance counter (the clock the presenter and the
// response collection read; frequency on the start line).
//
//   start  <format version>  <counter frequency>  <presenter>
//   frame  <sequence>  <vblank index>  <present stamp>  <onset stamp>  <scanout frames>
//          <waited 0|1>  <missed 0|1>  <image hash, 16 hex digits>
//   input  <sequence>  <accepted stamp>  <sequence of the latest frame before it>
//   picture  <stamp of a media player's first picture>  <sequence of the latest frame before it>
//   stop   <frames logged>  <inputs logged>
//
// A file is appended to, never truncated: each presenter start adds a start line and a clean
// stop a stop line (a session without one ended in a crash). Sequences are the presenter's own
// count: a new presenter starts at 1, one started again goes on counting.
// vblank index and scanout frames are -1 where the presenter knows none, the hash 0 where it does
// not hash. The format is described for readers in docs/platform.md.
class FrameLogFile
{
public:
    static constexpr int FormatVersion = 1;

    FrameLogFile() = default;
    // Closes the descriptor; writes nothing (FrameLog writes the stop line).
    ~FrameLogFile();
    FrameLogFile(const FrameLogFile&) = delete;
    FrameLogFile& operator=(const FrameLogFile&) = delete;

    // Opens path for appending, creating it when missing. False with the reason (the system's
    // text) in error; an open file is closed first.
    bool open(const QString& path, QString& error);
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    void close();

    // Writes one whole line (a write cut short is continued). False with the system's reason in
    // error when it could not.
    bool writeLine(const QByteArray& line, QString& error);

    // The lines, each with its "\n". Text fields have tabs and control characters replaced by
    // "?" so that a line stays one line of its fields.
    static QByteArray startLine(qint64 frequency, const QString& presenter);
    static QByteArray frameLine(const FrameRecord& record);
    static QByteArray inputLine(const InputRecord& record);
    static QByteArray pictureLine(const PictureRecord& record);
    static QByteArray stopLine(quint64 frames, quint64 inputs);

private:
    int m_fd = -1;
    QString m_path;
};

// The file named by ARVELLA_FRAMELOG, empty when the variable is unset or empty.
QString frameLogFilePath();

// What a presenter does as it starts: when ARVELLA_FRAMELOG names a file, has log append to it
// (presenter names the presenter on the start line); without the variable, closes any file log
// had. A file that is open already at that path is kept. False with a message naming the file and
// the variable in error when the file cannot be opened.
bool openFrameLogFileFromEnvironment(FrameLog& log, qint64 frequency, const QString& presenter,
                                     QString& error);

} // namespace arvella::platform
