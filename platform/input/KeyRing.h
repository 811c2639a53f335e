#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

namespace arvella::platform {

// One key transition: the engine's key code (see KeyMap.h), pressed or released, and the
// performance counter when the key source saw it.
struct KeyRecord
{
    quint32 keyCode = 0;
    bool pressed = false;
    qint64 stamp = 0;
};

// The keyboard's buffer between two reads: room for Capacity transitions. A transition that finds
// it full is lost and marks the buffer overflowed; the next read then returns nothing at all, so a
// response is never made of keys with a gap between them. Single-threaded: the key sources and the
// reader work on the run thread.
//
// A source stamps keys where it meets them, which may be while the reader idles (the X11 source
// reads its connection as the run thread's idle wait delivers events): the reader's wake, called
// after every transition that is pushed, lost ones included, ends that wait so the key is read at
// once.
class KeyRing
{
public:
    static constexpr int Capacity = 10;

    // What is called after each push (empty: nothing).
    void setWake(std::function<void()> wake) { m_wake = std::move(wake); }

    void push(const KeyRecord& record);
    // Moves every buffered record to out (oldest first) and empties the buffer. After an overflow
    // nothing is moved, the buffer is emptied all the same and the answer is false.
    bool takeAll(QList<KeyRecord>& out);
    void clear();
    // Marks transitions as lost without adding any (a device that dropped events).
    void markOverflow() { m_overflowed = true; }

    int size() const { return int(m_records.size()); }
    bool overflowed() const { return m_overflowed; }

private:
    QList<KeyRecord> m_records;
    bool m_overflowed = false;
    std::function<void()> m_wake;
};

} // namespace arvella::platform
