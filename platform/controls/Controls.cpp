/*
 * Carries out the part of control behaviour that does not depend on the back end: routing keys,
 * moving the focus, running handlers and tracking which controls are alive. A key message enters
 * through ControlHost, either by dialogMessage with its navigation rules or by deliverKey, and
 * goes on to the focused control's hook and then its default processing. Host and controls point
 * at each other, so each side clears the link when it goes first. Handlers may replace themselves
 * or destroy the control, so they run from local copies.
 */
#include "platform/controls/Controls.h"

#include "platform/controls/QtControls.h"
#include "platform/controls/SimControls.h"
#include "platform/core/Platform.h"
#include "platform/window/RunQueue.h"
#include "platform/window/WindowInputTranslator.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace arvella::platform {

QString controlKindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Button:
        return QStringLiteral("button");
    case ControlKind::Edit:
        return QStringLiteral("edit");
    case ControlKind::CheckBox:
        return QStringLiteral("checkbox");
    case ControlKind::RadioButton:
        return QStringLiteral("radio");
    case ControlKind::DropDown:
        return QStringLiteral("dropdown");
    case ControlKind::ListBox:
        return QStringLiteral("listbox");
    case ControlKind::Slider:
        return QStringLiteral("slider");
    }
    return QStringLiteral("control");
}

// ---- Control

Control::Control(ControlHost& host, ControlKind kind, int id, bool rightToLeft)
    : m_host(&host), m_kind(kind), m_id(id), m_rightToLeft(rightToLeft)
{
}

// After detach the host pointer is null and there is nothing to deregister from; otherwise the
// host would keep a pointer to a dead object.
Control::~Control()
{
    if (m_host != nullptr)
        m_host->remove(*this);
}

void Control::deliverKey(const RunMessage& message)
{
    // A copy: the hook may replace itself, or end the control's life.
    const KeyHook hook = m_keyHook;
    // Taken before the hook runs, since the object may be gone afterwards. The expiry test must
    // come first in the condition below, as exists and isEnabled are calls on the object.
    const std::weak_ptr<bool> alive = m_alive;
    if (hook && hook(message))
        return;
    if (!alive.expired() && exists() && isEnabled())
        defaultKey(message);
}

// The hook's answer is ignored, and default processing does not follow.
void Control::offerKey(const RunMessage& message)
{
    const KeyHook hook = m_keyHook;
    if (hook)
        hook(message);
}

void Control::detach()
{
    m_host = nullptr;
}

void Control::log(const QString& event) const
{
    if (m_host != nullptr)
        m_host->logEvent(this, event);
}

// The state changes before the handler runs, so the handler sees the new check mark. It comes last
// because it may destroy the button.
void ButtonControl::click()
{
    log(QStringLiteral("click"));
    clickState();
    clicked();
}

void ButtonControl::clicked() const
{
    // A copy: the handler may replace itself.
    const std::function<void()> handler = m_clickHandler;
    if (handler)
        handler();
}

void ListControl::choose(int index)
{
    if (!exists())
        return;
    showList();
    // The list is closed before the selection handler runs, so the close-up handler comes first
    // where the back end reports the closing. An index that is refused still closes the list but
    // runs no selection handler.
    const bool selected = selectIndex(index);
    closeList();
    // Checked again because handlers run by the closing may have taken the window away.
    if (selected && exists())
        userSelected();
}

void ListControl::showList()
{
    if (!isDropDown() || !exists() || isListShown())
        return;
    setFocus();
    openList();
    log(QStringLiteral("popup"));
}

void ListControl::closeList()
{
    if (exists() && isListShown())
        shutList();
}

void ListControl::closedUp()
{
    log(QStringLiteral("closeup"));
    // A copy: the handler may replace itself.
    const std::function<void()> handler = m_closeUpHandler;
    if (handler)
        handler();
}

bool ListControl::isListToggleKey(QKeyCombination key)
{
    // The keypad flag is ignored, so Alt with a keypad arrow works as well. F4 counts only without
    // modifiers, so Shift+F4 is no toggle.
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_F4)
        return modifiers == Qt::NoModifier;
    return (key.key() == Qt::Key_Down || key.key() == Qt::Key_Up) && modifiers == Qt::AltModifier;
}

void ListControl::userSelected() const
{
    const std::function<void()> handler = m_selectionHandler;
    if (handler)
        handler();
}

void SliderControl::drag(int position)
{
    if (!exists())
        return;
    // Compared with the position after the move, not with the argument: at 100 in a range of 0 to
    // 100, a drag to 150 is clamped to 100 and leaves the flag as it was. The flag is only set
    // here, not cleared.
    const int before = this->position();
    movePosition(std::clamp(position, minimum(), maximum()));
    if (this->position() != before)
        m_userChanged = true;
}

// A page is at least one step, even for an increment of 0. With a range of 0 to 100 and an
// increment of 10, Page Down at 95 aims for 105 and ends at 100.
int SliderControl::keyTarget(int key, int position, int minimum, int maximum, int increment)
{
    int target = position;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        target = position - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        target = position + 1;
        break;
    case Qt::Key_PageUp:
        target = position - std::max(1, increment);
        break;
    case Qt::Key_PageDown:
        target = position + std::max(1, increment);
        break;
    case Qt::Key_Home:
        target = minimum;
        break;
    case Qt::Key_End:
        target = maximum;
        break;
    default:
        break;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; an inverted range yields the minimum.
    return std::clamp(target, minimum, std::max(minimum, maximum));
}

void EditControl::typed(const QString& textBefore, int selectionStart, int selectionEnd) const
{
    const TypingHook hook = m_typingHook;
    if (hook)
        hook(textBefore, selectionStart, selectionEnd);
}

bool EditControl::fitsWidth(const QString& text) const
{
    // Without a graphical application there are no fonts to measure with.
    if (isMultiline() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return true;
    const std::optional<QFont> own = font();
    const QFontMetricsF metrics(own ? *own : QFont());
    // The margin comes off both sides: a box 100 pixels wide holds text up to 92 pixels wide.
    return metrics.horizontalAdvance(text) <= rect().width() - 2 * EditFrameMargin;
}

void EditControl::changed() const
{
    const std::function<void()> handler = m_changeHandler;
    if (handler)
        handler();
}

// ---- ControlHost

ControlHost::ControlHost(QWidget* window) : m_window(window) {}

ControlHost::~ControlHost()
{
    // A back end calls detachAll in its own destructor, while its windows can still go; this is
    // for the controls left.
    for (Control* control : std::as_const(m_controls))
        control->m_host = nullptr;
}

void ControlHost::add(Control& control)
{
    m_controls.append(&control);
}

void ControlHost::remove(Control& control)
{
    m_controls.removeAll(&control);
}

void ControlHost::controlShown(Control& control)
{
    const std::function<void(Control&)> observer = m_shownObserver;
    if (observer)
        observer(control);
}

void ControlHost::detachAll()
{
    // The list is copied and emptied first, so the loop is not disturbed if a detach leads to
    // changes in m_controls. Detached controls no longer call remove when they are destroyed
    // later.
    const QList<Control*> controls = m_controls;
    m_controls.clear();
    for (Control* control : controls)
        control->detach();
}

Control* ControlHost::visibleControl(int id) const
{
    for (Control* control : m_controls) {
        if (control->id() == id && control->exists() && control->isVisible())
            return control;
    }
    return nullptr;
}

void ControlHost::moveFocus(bool forward)
{
    // Stops follow creation order, as add appends to the list.
    QList<Control*> stops;
    for (Control* control : std::as_const(m_controls)) {
        if (control->exists() && control->isVisible() && control->isEnabled())
            stops.append(control);
    }
    if (stops.isEmpty())
        return;
    // Gives -1 when the run window has the focus or the focused control is no stop; moving then
    // starts at the first stop, or at the last when going backward.
    const qsizetype at = stops.indexOf(focusedControl());
    qsizetype next = 0;
    if (at < 0)
        next = forward ? 0 : stops.size() - 1;
    else
        next = (at + (forward ? 1 : stops.size() - 1)) % stops.size();
    // Backward adds size - 1 rather than subtracting 1, so the sum stays positive: with 3 stops,
    // from index 0, (0 + 2) % 3 is 2, the last one.
    stops[next]->setFocus();
}

bool ControlHost::dialogMessage(const RunMessage& message)
{
    // A message without key input gives an empty combination and falls through to the default
    // case.
    const QKeyCombination key = keyOfMessage(message);
    const bool down = isKeyDown(message);
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~Qt::KeypadModifier;
    Control* focused = focusedControl();
    const bool keyMessage = message.id >= RunMessageId::KeyFirst && message.id <= RunMessageId::KeyLast;
    // An open drop-down list takes every key, navigation keys included, until it closes.
    if (focused != nullptr && focused->kind() == ControlKind::DropDown &&
        static_cast<ListControl*>(focused)->isListShown()) {
        // Messages other than keys are swallowed here as well, so nothing navigates behind the
        // open list.
        if (keyMessage)
            focused->deliverKey(message);
        return true;
    }
    // The kind is tested before the cast, which has no run-time check of its own.
    const bool multilineEdit = focused != nullptr && focused->kind() == ControlKind::Edit &&
                               static_cast<EditControl*>(focused)->isMultiline();
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
            break;
        // A box of several lines types its Tabs.
        if (multilineEdit)
            break;
        // Only the press moves the focus. The release is swallowed too, or the newly focused
        // control would receive it. Backtab goes backward even without the Shift flag.
        if (down)
            moveFocus(key.key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focused != nullptr && focused->kind() == ControlKind::Button) {
            // One click per press; the release does nothing. The handler may destroy the button,
            // so focused is not used afterwards.
            if (down)
                static_cast<ButtonControl*>(focused)->click();
            return true;
        }
        // A box of several lines takes its line breaks; elsewhere Enter goes nowhere.
        if (!multilineEdit)
            return true;
        break;
    case Qt::Key_Escape:
        // Goes nowhere; the focused control's own handling sees it (an edit box gives the window
        // the focus).
        if (focused != nullptr)
            focused->offerKey(message);
        return true;
    default:
        break;
    }
    if (focused != nullptr && keyMessage)
        focused->deliverKey(message);
    return true;
}

// True means that a control had the focus, not that it did something with the key.
bool ControlHost::deliverKey(const RunMessage& message)
{
    Control* focused = focusedControl();
    if (focused == nullptr)
        return false;
    focused->deliverKey(message);
    return true;
}

void ControlHost::pressKey(QKeyCombination key, const QString& text)
{
    // Both events can live on the stack because sendEvent handles each one before it returns.
    QKeyEvent press(QEvent::KeyPress, int(key.key()), key.keyboardModifiers(), text);
    QKeyEvent release(QEvent::KeyRelease, int(key.key()), key.keyboardModifiers(), text);
    QWindow* handle = m_window != nullptr ? m_window->windowHandle() : nullptr;
    if (handle != nullptr && QThread::currentThread() == m_window->thread()) {
        // Where the window system delivers keys: the run's hot keys and the window's input see it.
        QCoreApplication::sendEvent(handle, &press);
        QCoreApplication::sendEvent(handle, &release);
        return;
    }
    // Without a window on this thread: straight to the run queue as the window's input.
    for (const QKeyEvent* event : {&press, &release}) {
        // An event that translates to no message is skipped.
        if (std::optional<RunMessage> message = WindowInputTranslator::translate(*event))
            runQueue().post(std::move(*message));
    }
}

// ---- Back ends and key messages

std::unique_ptr<ControlHost> makeControlHost(QWidget* window)
{
    if (selectedBackend() == Backend::Sim)
        return std::make_unique<SimControlHost>(window);
    return std::make_unique<QtControlHost>(window);
}

QKeyCombination keyOfMessage(const RunMessage& message)
{
    if (const KeyInput* input = message.payloadAs<KeyInput>())
        return QKeyCombination(input->modifiers, Qt::Key(input->qtKey));
    return QKeyCombination();
}

// A single control character empties the whole result, and so does a key release.
QString textOfMessage(const RunMessage& message)
{
    const KeyInput* input = message.payloadAs<KeyInput>();
    if (input == nullptr || !isKeyDown(message))
        return QString();
    // Control characters (Backspace, Enter, Esc, Tab) type nothing by themselves.
    for (const QChar c : input->text) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return input->text;
}

bool isPasteKey(const RunMessage& message)
{
    const KeyInput* input = message.payloadAs<KeyInput>();
    if (input == nullptr || !isKeyDown(message))
        return false;
    // The event is rebuilt only to let Qt compare it with the platform's own paste shortcuts, so
    // no key combination is fixed here.
    QKeyEvent event(QEvent::KeyPress, input->qtKey, input->modifiers);
    return event.matches(QKeySequence::Paste);
}

// Two message ids count as a press. The dialog code relies on this to act once per keystroke, on
// the press and not on the release.
bool isKeyDown(const RunMessage& message)
{
    return message.id == RunMessageId::KeyDown || message.id == RunMessageId::SysKeyDown;
}

} // namespace arvella::platform
