#pragma once

#include "platform/window/RunMessage.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QWidget;

namespace arvella::platform {

class RunQueue;

// What a translated key message carries beyond its wParam and lParam, for readers that need the
// keyboard's own codes.
struct KeyInput
{
    int qtKey = 0;
    quint32 nativeScanCode = 0;   // the windowing system's key code (X11: evdev code + 8)
    quint32 nativeVirtualKey = 0; // the windowing system's key symbol
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat = false;
};

// Turns the mouse and keyboard input of a top-level window into messages on the run queue, the
// way the system's queue carries window input: mouse messages 512 to 525 with the position in
// the window's client area in lParam and the buttons and Shift/Ctrl in wParam (the wheel: its
// delta in the high word and the screen position in lParam), key messages with the virtual key in
// wParam and repeat count, scan code and transition bits in lParam. Each message is stamped with
// the performance counter when the event arrives.
//
// Input is taken where it enters the window, before Qt hands it to the widget under the mouse or
// with the focus, so each input becomes exactly one message whatever widget receives it. While
// mouse input is blocked, mouse events are still translated but no widget of the window gets
// them. Use on the GUI thread.
class WindowInputTranslator final : public QObject
{
    Q_OBJECT

public:
    WindowInputTranslator(QWidget& window, RunQueue& queue, QObject* parent = nullptr);
    ~WindowInputTranslator() override;

    // Starts and stops watching the application's events; needs a QCoreApplication.
    void install();
    void uninstall();

    void setMouseBlocked(bool blocked) { m_mouseBlocked = blocked; }
    // Asked for each key event after it became a message: true keeps the event from the window's
    // widgets (a control with the focus gets it when the run dispatches the message).
    void setKeyHoldBack(std::function<bool()> holdBack) { m_keyHoldBack = std::move(holdBack); }
    bool isMouseBlocked() const { return m_mouseBlocked; }

    // The message for one input event of the window, or nothing for events that are not window
    // input (or a press that Qt follows with a double click, which stands for both, as the
    // system's double-click message does).
    static std::optional<RunMessage> translate(const QEvent& event);

    // The keyboard scan code (set 1; bit 8 for extended keys) of a native X11/evdev key code on
    // the xcb and wayland platforms; 0 when unknown or elsewhere.
    static quint32 scanCodeOfNativeKey(quint32 nativeScanCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    RunQueue& m_queue;
    bool m_installed = false;
    bool m_mouseBlocked = false;
    std::function<bool()> m_keyHoldBack;
};

} // namespace arvella::platform
