#pragma once

#include <QList>

#include <sys/types.h>

namespace arvella::platform {

// Qt's xcb platform reads its X connection in a thread of its own (named "QXcbEventQueue") and
// hands the events to the main thread. The X server writes a key to the connection of the
// window's owner (Qt's) before it writes it to the key source's, and the write wakes Qt's reader,
// which the scheduler lets take the server's processor at once: the server then writes the key
// source's copy only once the reader has run, a few tenths of a millisecond later on a virtual
// machine. As batch threads (SCHED_BATCH) the readers no longer preempt the thread that woke
// them: the server finishes its round, the key source's copy included, and the reader runs right
// after it. Qt gets every event as before; only its reader waits its turn.
class QtReaderThreads
{
public:
    QtReaderThreads() = default;
    ~QtReaderThreads() { restore(); }
    QtReaderThreads(const QtReaderThreads&) = delete;
    QtReaderThreads& operator=(const QtReaderThreads&) = delete;

    // Makes this process's Qt reader threads batch threads; how many it changed (0: none found,
    // a Qt that names its reader otherwise, or a system that refuses).
    int yieldToServer();
    // Gives the threads yieldToServer changed their normal policy back.
    void restore();

    // The threads of this process named as Qt's xcb reader.
    static QList<pid_t> find();

private:
    QList<pid_t> m_yielded;
};

} // namespace arvella::platform
