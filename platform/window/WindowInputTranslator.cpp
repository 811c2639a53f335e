/*
 * Turns the Qt mouse, wheel and key events of one window into engine messages and posts them to
 * the run queue. An event filter on the application picks out the events sent to the window's
 * native handle, translate() hands each to the function for its kind, and the message is queued
 * before the filter decides whether Qt may deliver the event as well. Translation itself uses no
 * translator state; only the filter depends on the window, the queue and the blocking settings.
 */
#include "platform/window/WindowInputTranslator.h"

#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace arvella::platform {

namespace {

// Native key codes of the evdev layout above 0x58 whose set-1 scan codes carry the extended
// prefix; the lower codes are the set-1 codes themselves.
struct ExtendedKey
{
    quint32 evdev;
    quint32 scanCode;
};
// Bit 0x100 marks the extended prefix; translateKey moves it to ExtendedBit and puts the low byte
// into the scan-code bits.
constexpr ExtendedKey ExtendedKeys[] = {
    {96, 0x11C},  // keypad Enter
    {97, 0x11D},  // right Ctrl
    {98, 0x135},  // keypad /
    {99, 0x137},  // Print
    {100, 0x138}, // right Alt
    {102, 0x147}, // Home
    {103, 0x148}, // Up
    {104, 0x149}, // Page Up
    {105, 0x14B}, // Left
    {106, 0x14D}, // Right
    {107, 0x14F}, // End
    {108, 0x150}, // Down
    {109, 0x151}, // Page Down
    {110, 0x152}, // Insert
    {111, 0x153}, // Delete
    {125, 0x15B}, // left Win
    {126, 0x15C}, // right Win
    {127, 0x15D}, // Menu
};

constexpr quint32 KeyRepeatBit = 1u << 30; // the key was down before
constexpr quint32 KeyUpBit = 1u << 31;     // released
constexpr quint32 AltHeldBit = 1u << 29;
constexpr quint32 ExtendedBit = 1u << 24;

// Qt's button set describes the state after the event, so the button just released is missing:
// releasing the left button with Shift held gives only 0x0004.
quint32 mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MouseKeyFlag::LeftButton;
    if (buttons & Qt::RightButton)
        flags |= MouseKeyFlag::RightButton;
    if (buttons & Qt::MiddleButton)
        flags |= MouseKeyFlag::MiddleButton;
    if (buttons & Qt::BackButton)
        flags |= MouseKeyFlag::ExtraButton1;
    if (buttons & Qt::ForwardButton)
        flags |= MouseKeyFlag::ExtraButton2;
    if (modifiers & Qt::ShiftModifier)
        flags |= MouseKeyFlag::Shift;
    if (modifiers & Qt::ControlModifier)
        flags |= MouseKeyFlag::Control;
    return flags;
}

// The message of a button event: the first of down, up, double click for the button.
quint32 buttonMessage(Qt::MouseButton button, int offset)
{
    // Each button's three ids are consecutive, so the offset (0 down, 1 up, 2 double click) can be
    // added: a right release is 0x0204 + 1 = 0x0205.
    switch (button) {
    case Qt::LeftButton:
        return RunMessageId::LeftButtonDown + quint32(offset);
    case Qt::RightButton:
        return RunMessageId::RightButtonDown + quint32(offset);
    case Qt::MiddleButton:
        return RunMessageId::MiddleButtonDown + quint32(offset);
    case Qt::BackButton:
    case Qt::ForwardButton:
        return RunMessageId::ExtraButtonDown + quint32(offset);
    default:
        return 0;
    }
}

std::optional<RunMessage> translateMouse(const QMouseEvent& event)
{
    int offset = 0;
    switch (event.type()) {
    case QEvent::MouseMove:
        break;
    case QEvent::MouseButtonPress:
        // Qt sends the second press of a double click and then the double click itself; the
        // double-click message stands for both.
        if (event.flags().testFlag(Qt::MouseEventCreatedDoubleClick))
            return std::nullopt;
        offset = 0;
        break;
    case QEvent::MouseButtonRelease:
        offset = 1;
        break;
    case QEvent::MouseButtonDblClick:
        offset = 2;
        break;
    default:
        return std::nullopt;
    }
    RunMessage message;
    // RunQueue::post merges a move into a move queued directly before it only when both carry this
    // flag.
    message.windowInput = true;
    if (event.type() == QEvent::MouseMove) {
        message.id = RunMessageId::MouseMove;
    } else {
        message.id = buttonMessage(event.button(), offset);
        if (message.id == 0)
            return std::nullopt;
    }
    const QPoint position = event.position().toPoint();
    message.lParam = packPoint(position.x(), position.y());
    message.wParam = mouseKeyFlags(event.buttons(), event.modifiers());
    // Both extra buttons share the same ids, so the high word tells which one changed: 1 for back,
    // 2 for forward. Pressing back with nothing else held gives 0x10020.
    if (message.id >= RunMessageId::ExtraButtonDown && message.id <= RunMessageId::ExtraButtonDoubleClick)
        message.wParam |= quint64(event.button() == Qt::BackButton ? 1 : 2) << 16;
    return message;
}

std::optional<RunMessage> translateWheel(const QWheelEvent& event)
{
    const int delta = event.angleDelta().y();
    if (delta == 0)
        return std::nullopt; // horizontal scrolling has no message in the range the engine reads
    RunMessage message;
    message.windowInput = true;
    message.id = RunMessageId::MouseWheel;
    // The signed delta travels as 16 bits in the high word: -120 with no buttons or modifiers
    // gives 0xFF880000, so a reader has to cast that word back to a signed 16-bit value.
    message.wParam =
        (quint64(quint16(qint16(delta))) << 16) | mouseKeyFlags(event.buttons(), event.modifiers());
    // Wheel messages carry desktop coordinates, unlike the other mouse messages, whose position is
    // relative to the window.
    const QPoint global = event.globalPosition().toPoint();
    message.lParam = packPoint(global.x(), global.y());
    return message;
}

std::optional<RunMessage> translateKey(const QKeyEvent& event)
{
    const bool pressed = event.type() == QEvent::KeyPress;
    // The Alt key counts by itself too, because the modifiers need not include Alt on its own
    // press or release.
    const bool alt = event.modifiers().testFlag(Qt::AltModifier) || event.key() == Qt::Key_Alt;
    RunMessage message;
    message.windowInput = true;
    if (pressed)
        message.id = alt ? RunMessageId::SysKeyDown : RunMessageId::KeyDown;
    else
        message.id = alt ? RunMessageId::SysKeyUp : RunMessageId::KeyUp;
    message.wParam = virtualKeyOfQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));

    const quint32 scanCode = WindowInputTranslator::scanCodeOfNativeKey(event.nativeScanCode());
    // Pressing the right arrow (scan code 0x14D) without Alt gives 0x014D0001; its release adds
    // the two top bits and gives 0xC14D0001.
    quint32 bits = 1; // repeat count
    bits |= (scanCode & 0xFFu) << 16;
    if (scanCode & 0x100u)
        bits |= ExtendedBit;
    if (alt)
        bits |= AltHeldBit;
    if (!pressed)
        bits |= KeyRepeatBit | KeyUpBit;
    else if (event.isAutoRepeat())
        bits |= KeyRepeatBit;
    // Widened from an unsigned value, so a release, which has bit 31 set, stays positive.
    message.lParam = qint64(bits);

    // The payload keeps what wParam cannot hold, such as the text and the original Qt key, which
    // still identifies a key whose virtual-key code is 0.
    KeyInput input;
    input.qtKey = event.key();
    input.nativeScanCode = event.nativeScanCode();
    input.nativeVirtualKey = event.nativeVirtualKey();
    input.modifiers = event.modifiers();
    input.text = event.text();
    input.autoRepeat = event.isAutoRepeat();
    message.payload = makePayload(std::move(input));
    return message;
}

} // namespace

// Window and queue are held by reference and must outlive the installed filter. Nothing is
// translated until install() is called.
WindowInputTranslator::WindowInputTranslator(QWidget& window, RunQueue& queue, QObject* parent)
    : QObject(parent), m_window(window), m_queue(queue)
{
}

WindowInputTranslator::~WindowInputTranslator()
{
    uninstall();
}

void WindowInputTranslator::install()
{
    // Without an application this leaves m_installed false, so a later call can still install the
    // filter.
    if (m_installed || QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void WindowInputTranslator::uninstall()
{
    if (!m_installed)
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

std::optional<RunMessage> WindowInputTranslator::translate(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return translateMouse(static_cast<const QMouseEvent&>(event));
    case QEvent::Wheel:
        return translateWheel(static_cast<const QWheelEvent&>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return translateKey(static_cast<const QKeyEvent&>(event));
    default:
        return std::nullopt;
    }
}

quint32 WindowInputTranslator::scanCodeOfNativeKey(quint32 nativeScanCode)
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
        return 0;
    // Native codes here are evdev codes plus 8, and a smaller value would wrap in the unsigned
    // subtraction. Escape arrives as 9 and gives 1; right Ctrl arrives as 105, becomes 97 and is
    // looked up as 0x11D.
    if (nativeScanCode < 8)
        return 0;
    const quint32 evdev = nativeScanCode - 8;
    if (evdev <= 0x58)
        return evdev;
    for (const ExtendedKey& key : ExtendedKeys) {
        if (key.evdev == evdev)
            return key.scanCode;
    }
    return 0;
}

bool WindowInputTranslator::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own QWindow sees every input once, before any widget of the window does.
    const QWindow* window = m_window.windowHandle();
    // The handle is read anew for each event, so the filter may be installed before the native
    // window exists.
    if (window == nullptr || watched != window)
        return QObject::eventFilter(watched, event);
    std::optional<RunMessage> message = translate(*event);
    if (!message)
        return false;
    // Read before the message is moved away. The range includes the wheel, so m_mouseBlocked
    // covers scrolling too.
    const bool mouse = message->isMouseInput();
    m_queue.post(std::move(*message));
    if (mouse)
        return m_mouseBlocked;
    // Returning true keeps the event from Qt's widgets, but the message is already posted by then.
    // Without a callback set, keys go on to Qt.
    return m_keyHoldBack && m_keyHoldBack();
}

} // namespace arvella::platform
