/*
 * Turns registered key combinations into messages on the run queue. Registration fills a map from
 * id to combination; once install has put the object on the application, eventFilter translates
 * key events into the same modifier bits and virtual keys and searches that map. The two are
 * independent, so combinations may change while the filter is installed. The queue is held by
 * reference and must outlive the filtering.
 */
#include "platform/window/HotKeyFilter.h"

#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace arvella::platform {

namespace {

constexpr quint32 AllModifiers =
    HotKeyModifier::Alt | HotKeyModifier::Control | HotKeyModifier::Shift | HotKeyModifier::Win;

} // namespace

HotKeyFilter::HotKeyFilter(RunQueue& queue, QObject* parent) : QObject(parent), m_queue(queue) {}

HotKeyFilter::~HotKeyFilter()
{
    uninstall();
}

HotKeyFilter::Registration HotKeyFilter::registerHotKey(quint32 id, quint32 modifiers, quint32 virtualKey)
{
    if (id == 0 || virtualKey == 0 || virtualKey > 255 || (modifiers & ~AllModifiers) != 0)
        return Registration::InvalidKey;
    for (auto it = m_hotKeys.cbegin(); it != m_hotKeys.cend(); ++it) {
        // The id's own entry is skipped, so repeating a registration succeeds. Two ids never share
        // a combination, so eventFilter finds at most one match.
        if (it.key() != id && it->modifiers == modifiers && it->virtualKey == virtualKey)
            return Registration::AlreadyRegistered;
    }
    m_hotKeys.insert(id, Combination{modifiers, virtualKey});
    return Registration::Registered;
}

bool HotKeyFilter::unregisterHotKey(quint32 id)
{
    return m_hotKeys.remove(id) > 0;
}

void HotKeyFilter::unregisterAll()
{
    m_hotKeys.clear();
}

bool HotKeyFilter::registerBuiltInHotKeys()
{
    bool all = true;
    for (const auto& [id, key] : {std::pair{HotKeyId::CtrlQ, 'Q'}, std::pair{HotKeyId::CtrlB, 'B'},
                                  std::pair{HotKeyId::CtrlC, 'C'}, std::pair{HotKeyId::CtrlD, 'D'}}) {
        // A refusal does not end the loop: the remaining keys are still registered, and those
        // already taken stay.
        if (registerHotKey(id, HotKeyModifier::Control, quint32(key)) != Registration::Registered)
            all = false;
    }
    return all;
}

bool HotKeyFilter::isRegistered(quint32 id) const
{
    return m_hotKeys.contains(id);
}

void HotKeyFilter::install()
{
    // Without an application the flag stays false, so a later call can still install.
    if (m_installed || QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void HotKeyFilter::uninstall()
{
    if (!m_installed)
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool HotKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);

    const auto* key = static_cast<QKeyEvent*>(event);
    const quint32 modifiers = hotKeyModifiersOf(key->modifiers());
    const quint32 virtualKey = virtualKeyOfQtKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    // registerHotKey refuses virtual key 0, so such a key can match no entry and goes on to its
    // widget.
    if (virtualKey == 0)
        return false;
    for (auto it = m_hotKeys.cbegin(); it != m_hotKeys.cend(); ++it) {
        if (it->modifiers != modifiers || it->virtualKey != virtualKey)
            continue;
        if (type == QEvent::ShortcutOverride) {
            // Accepting the override keeps the program's shortcuts from taking the key; the key
            // press that follows is the one that posts.
            event->accept();
            return true;
        }
        // For Q (0x51) the high half is 0x0051; a registered key is at most 255, so the shift
        // stays within 32 bits.
        m_queue.post(RunMessageId::HotKey, it.key(), qint64(modifiers | (virtualKey << 16)));
        return true;
    }
    return false;
}

} // namespace arvella::platform
