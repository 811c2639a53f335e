#include "platform/input/X11KeySource.h"

#include "platform/core/PerformanceCounter.h"
#include "platform/core/PriorityWatch.h"
#include "platform/input/KeyMap.h"
#include "platform/input/KeyRing.h"

#include <QByteArray>
#include <QList>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>
// The keyboard extension's header names a member "explicit", a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

// Xlib last: its macros (None, Bool, Status, KeyPress) would clash with the headers above.
#include <X11/Xlib.h>

namespace arvella::platform {

namespace {

// The display Qt's windows are on, for a connection of our own to the same server; empty: the
// DISPLAY variable's.
QByteArray qtDisplayName()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return QByteArray();
    return QByteArray(DisplayString(x11->display()));
}

// Asks the server to report a held key as presses without releases between them, as it does for
// Qt's own connection; false when its keyboard extension cannot.
bool askForDetectableRepeat(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (extension == nullptr || !extension->present)
        return false;
    xcb_xkb_use_extension_reply_t* used = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool usable = used != nullptr && used->supported;
    std::free(used);
    if (!usable)
        return false;
    constexpr quint32 Detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, Detectable, Detectable, 0, 0, 0),
        nullptr);
    const bool detectable = flags != nullptr && (flags->value & Detectable) != 0;
    std::free(flags);
    return detectable;
}

// What the source selects on the run window and every window inside it: the keys, and the windows
// made, moved and destroyed inside (so that it follows them).
constexpr quint32 FollowedEvents =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

// The windows directly inside window (none when it is gone).
QList<quint32> children(xcb_connection_t* connection, quint32 window)
{
    QList<quint32> list;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr)
        return list;
    const xcb_window_t* ids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        list << ids[i];
    std::free(tree);
    return list;
}

quint8 eventType(const xcb_generic_event_t* event)
{
    return event->response_type & 0x7F;
}

// A release followed by a press of the same key at the same server time: the server's way of
// repeating a held key to a client that did not ask for presses alone.
bool isRepeatPair(const xcb_generic_event_t* release, const xcb_generic_event_t* next)
{
    if (next == nullptr || eventType(release) != XCB_KEY_RELEASE || eventType(next) != XCB_KEY_PRESS)
        return false;
    const auto* up = reinterpret_cast<const xcb_key_release_event_t*>(release);
    const auto* down = reinterpret_cast<const xcb_key_press_event_t*>(next);
    return up->detail == down->detail && up->time == down->time && up->event == down->event;
}

} // namespace

X11KeySource::X11KeySource(quint32 window) : m_window(window) {}

X11KeySource::~X11KeySource()
{
    stop();
}

QString X11KeySource::description() const
{
    return QStringLiteral(
        "X11 key events of the run window and the windows inside it, read on a connection of its own "
        "and stamped as they arrive");
}

bool X11KeySource::start(KeyRing& ring, QString& error)
{
    stop();
    const QString platform = QGuiApplication::platformName();
    if (QCoreApplication::instance() == nullptr || platform != QLatin1String("xcb")) {
        error =
            QStringLiteral("The X11 key source needs the xcb platform of Qt, and this program runs on '%1'. "
                           "Set ARVELLA_KEY_SOURCE=evdev to read the keyboard devices instead.")
                .arg(platform.isEmpty() ? QStringLiteral("none") : platform);
        return false;
    }
    if (m_window == 0) {
        error = QStringLiteral("The X11 key source was given no window to read the keys of.");
        return false;
    }
    const QByteArray display = qtDisplayName();
    m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        error = QStringLiteral("The X11 key source cannot connect to the X display '%1'.")
                    .arg(QString::fromLocal8Bit(display.isEmpty() ? qgetenv("DISPLAY") : display));
        closeConnection();
        return false;
    }
    m_detectableRepeat = askForDetectableRepeat(m_connection);
    // Other clients' selections on the window stay as they are: each client has its own.
    xcb_generic_error_t* failure = xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, m_window, XCB_CW_EVENT_MASK, &FollowedEvents));
    if (failure != nullptr) {
        error = QStringLiteral("The X11 key source cannot read the keys of window %1 (X error %2).")
                    .arg(m_window)
                    .arg(failure->error_code);
        std::free(failure);
        closeConnection();
        return false;
    }
    m_ring = &ring;
    m_down.clear();
    m_inside.clear();
    for (const quint32 child : children(m_connection, m_window))
        follow(child, m_window);
    m_watch = std::make_unique<PriorityWatch>(xcb_get_file_descriptor(m_connection), [this] { poll(); });
    m_qtReaders.yieldToServer();
    return true;
}

void X11KeySource::stop()
{
    closeConnection();
    m_ring = nullptr;
    m_down.clear();
    m_inside.clear();
}

void X11KeySource::closeConnection()
{
    m_qtReaders.restore();
    // The watch goes before the descriptor it watches.
    m_watch.reset();
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

void X11KeySource::poll()
{
    if (m_connection == nullptr)
        return;
    // Everything the connection holds, each stamped as it is read: a repeat is known only from the
    // event after it.
    struct Read
    {
        xcb_generic_event_t* event;
        qint64 stamp;
    };
    // Following a window asks the server and reads what came meanwhile off the connection: what
    // was read then is taken in another round.
    std::vector<Read> events;
    do {
        events.clear();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            events.push_back({event, performanceCounter()});
        for (std::size_t i = 0; i < events.size(); ++i) {
            const xcb_generic_event_t* next = i + 1 < events.size() ? events[i + 1].event : nullptr;
            handleEvent(events[i].event, events[i].stamp,
                        !m_detectableRepeat && isRepeatPair(events[i].event, next));
        }
        for (const Read& read : events)
            std::free(read.event);
    } while (!events.empty() && m_connection != nullptr && !xcb_connection_has_error(m_connection));
    // A broken connection stays readable for ever: it is watched no more.
    if (xcb_connection_has_error(m_connection) && m_watch)
        m_watch->setEnabled(false);
}

bool X11KeySource::handleEvent(const void* xcbEvent, qint64 stamp, bool releaseIsRepeat)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    const quint8 type = eventType(event);
    if (m_ring == nullptr)
        return false;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        handleStructure(xcbEvent);
        return false;
    }
    const auto* key = static_cast<const xcb_key_press_event_t*>(xcbEvent);
    if (m_window != 0 && !readsWindow(key->event))
        return false;
    const bool pressed = type == XCB_KEY_PRESS;
    const quint32 keyCode = keyCodeOfX11Key(key->detail);
    if (pressed) {
        // A held key repeats as presses without releases between them.
        if (m_down.contains(key->detail))
            return false;
        m_down.insert(key->detail);
    } else {
        // The key stays down: the press after this release is a repeat and is dropped.
        if (releaseIsRepeat)
            return false;
        m_down.remove(key->detail);
    }
    if (keyCode == 0)
        return false;
    m_ring->push(KeyRecord{keyCode, pressed, stamp});
    return true;
}

bool X11KeySource::follow(quint32 window, quint32 parent)
{
    if (m_connection == nullptr || window == m_window)
        return false;
    xcb_generic_error_t* failure = xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &FollowedEvents));
    if (failure != nullptr) {
        // Destroyed before it was followed.
        std::free(failure);
        letGo(window);
        return false;
    }
    m_inside.insert(window, parent);
    // A window made inside it before its structure was watched is found here; one made after
    // comes as a structure change too, and following it twice changes nothing.
    for (const quint32 child : children(m_connection, window))
        follow(child, window);
    return true;
}

void X11KeySource::letGo(quint32 window)
{
    if (!m_inside.remove(window))
        return;
    QList<quint32> inside;
    for (auto it = m_inside.cbegin(); it != m_inside.cend(); ++it) {
        if (it.value() == window)
            inside << it.key();
    }
    for (const quint32 child : inside)
        letGo(child);
}

void X11KeySource::handleStructure(const void* xcbEvent)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    switch (eventType(event)) {
    case XCB_CREATE_NOTIFY: {
        const auto* made = static_cast<const xcb_create_notify_event_t*>(xcbEvent);
        if (readsWindow(made->parent))
            follow(made->window, made->parent);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // Told to the old parent and to the new one, each a window followed or the run window.
        const auto* moved = static_cast<const xcb_reparent_notify_event_t*>(xcbEvent);
        if (readsWindow(moved->parent))
            follow(moved->window, moved->parent);
        else
            letGo(moved->window);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        letGo(static_cast<const xcb_destroy_notify_event_t*>(xcbEvent)->window);
        break;
    default:
        break;
    }
}

} // namespace arvella::platform
