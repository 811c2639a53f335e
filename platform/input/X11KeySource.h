#pragma once

#include "platform/input/IKeySource.h"

#include <QAbstractNativeEventFilter>
#include <QSet>
#include <QtGlobal>

namespace arvella::platform {

// Keys of the X11 windowing system: a native event filter that sees every key event as Qt reads
// it from the X connection, before Qt makes a key event of it and delivers it, and stamps it with
// the performance counter there. Key codes are the X server's (evdev plus 8); an auto-repeated
// press (a press of a key already down) is dropped. Only the xcb platform has such events.
class X11KeySource final : public IKeySource, private QAbstractNativeEventFilter
{
public:
    // window: the native window whose key events count (0: every window of the program).
    explicit X11KeySource(quint32 window = 0);
    ~X11KeySource() override;

    void setWindow(quint32 window) { m_window = window; }

    Kind kind() const override { return Kind::X11; }
    QString description() const override;
    bool start(KeyRing& ring, QString& error) override;
    void stop() override;

    // One raw event of the X connection (an xcb_generic_event_t); true when it was a key event
    // that reached the ring. The filter calls it; tests give it events of their own.
    bool handleEvent(const void* xcbEvent);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    KeyRing* m_ring = nullptr;
    quint32 m_window = 0;
    QSet<quint32> m_down;
    bool m_installed = false;
};

} // namespace arvella::platform
