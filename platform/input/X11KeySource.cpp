#include "platform/input/X11KeySource.h"

#include "platform/core/PerformanceCounter.h"
#include "platform/input/KeyMap.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace arvella::platform {

X11KeySource::X11KeySource(quint32 window) : m_window(window) {}

X11KeySource::~X11KeySource()
{
    stop();
}

QString X11KeySource::description() const
{
    return QStringLiteral("X11 key events of the run window, stamped as read from the X connection");
}

bool X11KeySource::start(KeyRing& ring, QString& error)
{
    const QString platform = QGuiApplication::platformName();
    if (QCoreApplication::instance() == nullptr || platform != QLatin1String("xcb")) {
        error = QStringLiteral("The X11 key source needs the xcb platform of Qt, and this program runs on '%1'. "
                               "Set ARVELLA_KEY_SOURCE=evdev to read the keyboard devices instead.")
                    .arg(platform.isEmpty() ? QStringLiteral("none") : platform);
        return false;
    }
    m_ring = &ring;
    m_down.clear();
    if (!m_installed) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_installed = true;
    }
    return true;
}

void X11KeySource::stop()
{
    if (m_installed && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_installed = false;
    m_ring = nullptr;
    m_down.clear();
}

bool X11KeySource::handleEvent(const void* xcbEvent)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    const quint8 type = event->response_type & 0x7F;
    if (m_ring == nullptr || (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE))
        return false;
    // The stamp first: everything after it is our own time, not the participant's.
    const qint64 stamp = performanceCounter();
    const auto* key = static_cast<const xcb_key_press_event_t*>(xcbEvent);
    if (m_window != 0 && key->event != m_window)
        return false;
    const bool pressed = type == XCB_KEY_PRESS;
    const quint32 keyCode = keyCodeOfX11Key(key->detail);
    if (pressed) {
        // The server repeats a held key as presses without releases between them.
        if (m_down.contains(key->detail))
            return false;
        m_down.insert(key->detail);
    } else {
        m_down.remove(key->detail);
    }
    if (keyCode == 0)
        return false;
    m_ring->push(KeyRecord{keyCode, pressed, stamp});
    return true;
}

bool X11KeySource::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType == "xcb_generic_event_t" && message != nullptr)
        handleEvent(message);
    // Qt goes on to deliver the event as usual.
    return false;
}

} // namespace arvella::platform
