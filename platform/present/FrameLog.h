#pragma once

#include "platform/present/FrameHasher.h"

#include <QList>
#include <QRect>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <mutex>

class QString;

namespace arvella::platform {

// One frame that reached the screen. Times are clock counts (IClock, 100 ns).
struct FrameRecord
{
    // 1 for the first frame a presenter showed, then one more per frame.
    quint64 sequence = 0;
    // The vertical blank at which the frame became visible; -1 when the presenter knows none.
    qint64 vblankIndex = -1;
    // When present was called.
    qint64 presentTime = 0;
    // When the frame became visible: the instant of its vertical blank, or presentTime without one.
    qint64 onsetTime = 0;
    // The part of the frame drawn since the frame before (the whole frame when unknown).
    QRect dirtyRect;
    // frameImageHash of the whole frame as the screen shows it (the simulated presenter reads only
    // what the dirty rect covers and keeps the rest from the frames before); 0 when the presenter
    // does not hash.
    quint64 imageHash = 0;
    // The caller waited for the vertical blank and present returned at it.
    bool waited = false;
    // The frame reached the screen one or more vertical blanks later than it could have.
    bool missed = false;
    // Vertical blanks from the present to the blank at which the frame became visible, as the
    // presenter measured them (1 when the frame showed at the next blank); -1 when unknown.
    qint64 scanoutFrames = -1;
};

// One input that the response collection accepted. Times are clock counts (IClock, 100 ns).
struct InputRecord
{
    // 1 for the first input logged, then one more per input.
    quint64 sequence = 0;
    // The counter when the input was accepted: the stamp its latency was measured to.
    qint64 stamp = 0;
    // The sequence of the latest frame logged before it; 0 when there was none.
    quint64 frameSequence = 0;
};

// The first picture of a media player that reached the screen. Times are clock counts.
struct PictureRecord
{
    // When the picture went to the screen.
    qint64 stamp = 0;
    // The sequence of the latest frame logged before it (the frame its stimulus started with); 0
    // when there was none.
    quint64 frameSequence = 0;
};

class FrameLogFile;

// The frames a presenter showed, in order, and the inputs the response collection accepted
// meanwhile: the oracle of onset and latency tests and of the presentation and key-latency
// benchmarks. It keeps the latest capacity records of each kind (a long run must not grow without
// bound); sequence numbers keep counting past dropped records. With a file open (openFile) every
// record is also written to it as it is logged, whole lines as FrameLogFile writes them, so
// programs outside the run (a benchmark, a timing check on a real display) can read it live.
// Safe to use from several threads.
class FrameLog
{
public:
    static constexpr int DefaultCapacity = 100'000;

    explicit FrameLog(int capacity = DefaultCapacity);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Stores the record with the next sequence number, which it returns.
    quint64 append(FrameRecord record);
    // The records kept, oldest first.
    QList<FrameRecord> records() const;
    // The latest record; a default record when there is none.
    FrameRecord last() const;
    int size() const;
    // Frames logged since construction or the last clear, also those no longer kept.
    quint64 totalFrames() const;
    // Frames logged with the missed flag since construction or the last clear.
    quint64 missedFrames() const;

    // Stores an accepted input stamped stamp with the next input sequence number, which it
    // returns.
    quint64 appendInput(qint64 stamp);
    // The input records kept, oldest first.
    QList<InputRecord> inputRecords() const;
    // Inputs logged since construction or the last clear, also those no longer kept.
    quint64 totalInputs() const;

    // Stores the stamp at which a media player's first picture went to the screen.
    void appendPicture(qint64 stamp);
    // The pictures logged, oldest first.
    QList<PictureRecord> pictureRecords() const;

    // Forgets every record of both kinds; sequence numbers start at 1 again. An open file keeps
    // what was written to it.
    void clear();

    // Appends the records logged from now on to the file at path, after a start line naming the
    // clock's frequency and the presenter (FrameLogFile). A file open already (the same or
    // another) is closed first. False, with the reason in error, when the file cannot be opened.
    bool openFile(const QString& path, qint64 frequency, const QString& presenter, QString& error);
    // Writes the stop line and closes the file; nothing without one.
    void closeFile();
    bool hasFile() const;
    // The path of the open file; empty without one.
    QString filePath() const;
    // Lines that could not be written to the file since it was opened (each failure is also
    // reported once on stderr).
    quint64 fileWriteFailures() const;

    int capacity() const { return m_capacity; }
    // At least 1.
    void setCapacity(int capacity);

private:
    mutable std::mutex m_mutex;
    // Under m_mutex: counts a failed write of the file and reports the first on stderr.
    void noteWriteFailure(const QString& error);

    std::deque<FrameRecord> m_records;
    std::deque<InputRecord> m_inputs;
    std::deque<PictureRecord> m_pictures;
    int m_capacity;
    quint64 m_total = 0;
    quint64 m_missed = 0;
    quint64 m_totalInputs = 0;
    std::unique_ptr<FrameLogFile> m_file;
    quint64 m_writeFailures = 0;
};

} // namespace arvella::platform
