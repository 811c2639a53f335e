#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>

#include <deque>
#include <mutex>

class QImage;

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
    // frameImageHash of the whole frame; 0 when the presenter does not hash.
    quint64 imageHash = 0;
    // The caller waited for the vertical blank and present returned at it.
    bool waited = false;
    // The frame reached the screen one or more vertical blanks later than it could have.
    bool missed = false;
};

// The frames a presenter showed, in order: the oracle of onset and latency tests and of the
// presentation benchmark. It keeps the latest capacity records (a long run must not grow without
// bound); sequence numbers keep counting past dropped records. Safe to use from several threads.
class FrameLog
{
public:
    static constexpr int DefaultCapacity = 100'000;

    explicit FrameLog(int capacity = DefaultCapacity);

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
    // Forgets every record; sequence numbers start at 1 again.
    void clear();

    int capacity() const { return m_capacity; }
    // At least 1.
    void setCapacity(int capacity);

private:
    mutable std::mutex m_mutex;
    std::deque<FrameRecord> m_records;
    int m_capacity;
    quint64 m_total = 0;
    quint64 m_missed = 0;
};

// A hash of the image's pixels in the manner of FNV-1a (64 bit), taking eight bytes per step, over
// the visible bytes of every line (the padding at the end of a line is left out), so that equal
// pixels give equal hashes whatever the line stride. 0 for a null image.
quint64 frameImageHash(const QImage& image);

} // namespace arvella::platform
