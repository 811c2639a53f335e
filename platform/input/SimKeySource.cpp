/*
 * Turns Qt key events into key records by filtering the events of the whole application, and
 * pushes them into the ring that start was given. Filtered and injected keys both pass through
 * inject, which checks the code and the ring. The ring is borrowed: it must outlive the time
 * between start and stop.
 */
#include "platform/input/SimKeySource.h"

#include "platform/core/PerformanceCounter.h"
#include "platform/input/KeyMap.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace arvella::platform {

// Remembers that no window was given, because m_window also turns null when its window is
// destroyed; keys of other windows then still do not count.
SimKeySource::SimKeySource(QWindow* window) : m_window(window), m_anyWindow(window == nullptr) {}

SimKeySource::~SimKeySource()
{
    stop();
}

QString SimKeySource::description() const
{
    return QStringLiteral("simulated keyboard: key events delivered to the run window, and injected keys");
}

bool SimKeySource::start(KeyRing& ring, QString&)
{
    m_ring = &ring;
    // A second start only changes the ring; the filter is not installed again.
    if (!m_installed && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
    return true;
}

void SimKeySource::stop()
{
    if (m_installed && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
    m_ring = nullptr;
}

bool SimKeySource::inject(quint32 keyCode, bool pressed, qint64 stamp)
{
    // Takes codes 1 to 255 only; 0 stands for a key without a code.
    if (m_ring == nullptr || keyCode == 0 || keyCode > 255)
        return false;
    m_ring->push(KeyRecord{keyCode, pressed, stamp < 0 ? performanceCounter() : stamp});
    return true;
}

bool SimKeySource::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // A key reaches its window first and then the widget with the focus: the window alone counts.
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || (!m_anyWindow && window != m_window))
        return false;
    // Taken before the key is translated, so that the lookup does not delay the stamp.
    const qint64 stamp = performanceCounter();
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return false;
    quint32 keyCode = 0;
    const QString platform = QGuiApplication::platformName();
    if (key->nativeScanCode() != 0 && (platform == QLatin1String("xcb") || platform == QLatin1String("wayland")))
        keyCode = keyCodeOfX11Key(key->nativeScanCode());
    // Also reached when the native code has no mapping, not only on other platforms.
    if (keyCode == 0)
        keyCode = keyCodeOfQtKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    if (keyCode != 0)
        inject(keyCode, type == QEvent::KeyPress, stamp);
    // The event is never consumed: the window still gets its key.
    return false;
}

} // namespace arvella::platform
