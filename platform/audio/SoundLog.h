#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <mutex>

namespace arvella::platform {

// The environment variable that names the sound-log file of a run (see SoundLog::openFile).
inline constexpr char SoundLogFileVariable[] = "ARVELLA_SOUNDLOG";

// One change of what an audio output plays. Instants are clock counts (IClock, 100 ns), on the
// clock of the frame log: the onset of a sound and the onset of a frame subtract directly.
struct SoundRecord
{
    enum class Kind
    {
        Play, // a buffer started
        Stop, // a playing buffer was stopped
        End,  // a buffer played to its end
    };

    // 1 for the first record of a log, then one more per record.
    quint64 sequence = 0;
    Kind kind = Kind::Play;
    // The mixer's buffer and what it holds (a file name, "systembeep").
    quint32 buffer = 0;
    QString label;
    // Hundredths of a decibel: the attenuation (-10000 silent .. 0 full) and the balance
    // (-10000 left .. 10000 right) the buffer plays with.
    qint32 volume = 0;
    qint32 pan = 0;
    bool loop = false;
    // When play or stop was called; 0 for End.
    qint64 requestedAt = 0;
    // When the change is heard: the output's estimate of the instant its first frame (for Stop
    // and End: its first frame without the buffer) leaves the device.
    qint64 instant = 0;
};

// What an audio output played, in order: the oracle of sound-onset tests, and with a file open
// (ARVELLA_SOUNDLOG) the record a timing check reads beside the frame log. It keeps the latest
// capacity records; sequence numbers go on counting past dropped ones.
//
// The file gets one line per record, fields separated by a tab, each line written with a single
// write on a descriptor opened for appending (several outputs of one run may share the file):
//   start   format version (1), the clock's frequency, the output ("simulated", "ALSA default")
//   play    sequence, buffer, label, volume, pan, loop (0/1), requested instant, instant
//   stop    sequence, buffer, label, requested instant, instant
//   end     sequence, buffer, label, instant
//   close   records logged
// Safe to use from several threads.
class SoundLog
{
public:
    static constexpr int FormatVersion = 1;
    static constexpr int DefaultCapacity = 100'000;

    explicit SoundLog(int capacity = DefaultCapacity);
    ~SoundLog();
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;

    // Stores the record with the next sequence number, which it returns.
    quint64 append(SoundRecord record);
    QList<SoundRecord> records() const;
    // Records logged since construction or the last clear.
    quint64 total() const;
    void clear();

    // Appends the records logged from now on to the file at path, after a start line. False, with
    // the reason in error, when it cannot be opened.
    bool openFile(const QString& path, qint64 frequency, const QString& output, QString& error);
    // Writes the close line and closes the file; nothing without one.
    void closeFile();
    bool hasFile() const;

    // The lines of the file for a record, and the start line.
    static QByteArray line(const SoundRecord& record);
    static QByteArray startLine(qint64 frequency, const QString& output);

private:
    void writeLine(const QByteArray& line);

    mutable std::mutex m_mutex;
    std::deque<SoundRecord> m_records;
    int m_capacity;
    quint64 m_total = 0;
    int m_fd = -1;
    bool m_writeFailed = false;
};

} // namespace arvella::platform
