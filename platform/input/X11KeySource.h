#pragma once

#include "platform/input/IKeySource.h"
#include "platform/input/QtReaderThreads.h"

#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <memory>

struct xcb_connection_t;

namespace arvella::platform {

class PriorityWatch;

// Keys of the X11 windowing system, read on a connection of the source's own to the X server the
// program's windows are on. The source selects the key events of the run window and of every
// window inside it on its connection (the server gives every client that selects them a copy, so
// Qt gets its keys as before). The windows inside count because a key goes to the innermost
// window that takes keys: a web page embedded in the run window takes them while it has the focus
// or the pointer is over it. Windows made in the run window or moved into it later are followed
// (the source watches the structure of each window it reads), and those destroyed or moved out
// are let go. The source stamps each key
// with the performance counter as it reads it: at each poll, and, while the run thread idles in
// its event loop, as soon as the key arrives, because the loop watches the connection ahead of
// Qt's own sources (PriorityWatch). A key thus wakes the run thread directly, before Qt has
// delivered its own copy, and every key read wakes the idle wait through the ring. While the
// source runs, Qt's reader of its X connection waits its turn behind the X server
// (QtReaderThreads), so that the server writes the source's copy of a key without delay. Key
// codes are the X server's (evdev plus 8). Auto-repeated presses are dropped: the connection asks
// the server to report a held key as presses without releases (without that extension, a release
// followed at the same server time by a press of the same key is a repeat), and a press of a key
// already down is a repeat. Only the xcb platform has an X server. Run thread only: start it on
// the thread that reads the keys.
class X11KeySource final : public IKeySource
{
public:
    // window: the native window whose key events (and those of its windows) count; it must be set
    // before start.
    explicit X11KeySource(quint32 window = 0);
    ~X11KeySource() override;
    X11KeySource(const X11KeySource&) = delete;
    X11KeySource& operator=(const X11KeySource&) = delete;

    void setWindow(quint32 window) { m_window = window; }

    Kind kind() const override { return Kind::X11; }
    QString description() const override;
    bool start(KeyRing& ring, QString& error) override;
    void stop() override;
    // Reads every event the connection holds. A connection the server broke is no longer watched.
    void poll() override;

    // One raw event of the connection (an xcb_generic_event_t) read at the counter's stamp; true
    // when it was a key event that reached the ring. poll calls it; tests give it events of their
    // own. releaseIsRepeat: the event is a release that the next event shows to be half of a
    // repeat (a press of the same key at the same server time).
    bool handleEvent(const void* xcbEvent, qint64 stamp, bool releaseIsRepeat = false);

    // Whether the server reports a held key without releases (known once started).
    bool detectableRepeat() const { return m_detectableRepeat; }

    // Started, a key wakes the run thread's event loop by itself.
    bool wakesRunThread() const override { return m_watch != nullptr; }

    // Whether keys of the window count: the run window and, once started, the windows inside it.
    bool readsWindow(quint32 window) const { return window == m_window || m_inside.contains(window); }

private:
    void closeConnection();
    // Selects the keys and the structure changes of window and of every window inside it; false
    // when the window is gone.
    bool follow(quint32 window, quint32 parent);
    // Lets go of window and of the windows followed inside it.
    void letGo(quint32 window);
    // A structure change of a window followed: a window made in it, moved or destroyed.
    void handleStructure(const void* xcbEvent);

    KeyRing* m_ring = nullptr;
    quint32 m_window = 0;
    // The windows followed inside the run window, each with its parent.
    QHash<quint32, quint32> m_inside;
    QSet<quint32> m_down;
    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<PriorityWatch> m_watch;
    QtReaderThreads m_qtReaders;
    bool m_detectableRepeat = false;
};

} // namespace arvella::platform
