#pragma once

#include "engine/display/IUpdatable.h"
#include "engine/host/RunContext.h"
#include "platform/window/RunLock.h"
#include "platform/window/RunMessage.h"

#include <QImage>
#include <QList>
#include <QWidget>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella::platform {
class ControlHost;
class HotKeyFilter;
class WindowInputTranslator;
} // namespace arvella::platform

namespace arvella {

class NativeRunControls;

// The window a script runs in: borderless and covering the screen, or, when the script sets a
// window size, captioned with a close box and centred on the screen; always on top. It is the
// parent of every survey and instruction control and of every box the engine shows while it
// exists, the target of the renderer's drawing, and the owner of the run's input: its mouse and
// key input, the run's hot keys and the other threads' messages all arrive on the run queue,
// which the engine reads one message at a time with pumpMessage() and waitMsPumping() instead of
// returning to an event loop. One run at a time per user: create() takes the run lock
// "Arvella-Runwindow-Lock".
//
// The window works for one run context, given at construction, which must outlive it: it installs
// its message pump there, finds the display there, and its pump reads the device input's handlers
// and the stop flags there; its close box sets the context's stop flag. The constructor makes the
// window the process's current run window (the destructor clears it). GUI thread only; needs a
// QApplication. It keeps the run's update list (AnimationList) and installs it in its context for
// its lifetime.
class RunWindow final : public QWidget, public AnimationList
{
    Q_OBJECT

public:
    // The handlers the window's pump calls, installed in its run context (see RunContext).
    using ThreadMessageHandler = RunContext::ThreadMessageHandler;
    using HotKeyHandler = RunContext::HotKeyHandler;
    using DebugWindowCallback = RunContext::DebugWindowCallback;

    explicit RunWindow(RunContext& context);
    ~RunWindow() override;
    RunWindow(const RunWindow&) = delete;
    RunWindow& operator=(const RunWindow&) = delete;

    // The current run window (observing), or null outside a run.
    static RunWindow* current();
    // Set by the first run window and never cleared: input loops poll the run queue (ticking
    // animations) instead of blocking.
    static bool pollMode();

    // The run context the window works for.
    RunContext& runContext() const { return m_context; }

    // Takes the run lock and shows the window, laid out by the display. False, with the message
    // box "An Arvella Experiment is already running" when another run holds the lock, or with the
    // system error reported when the lock or the window cannot be made. The lock stays held until
    // the window is destroyed; meanwhile the window sets the mouse mode that trials ask their run
    // context for (RunContext::mouseModeHandler).
    bool create();

    // Stores both flags and shows or hides the mouse cursor over the window with a show count,
    // as the system's cursor counting does. While mouse input is disabled, the window's mouse
    // messages are dropped and no control of the window gets mouse events. Returns the previous
    // cursor visibility.
    bool setMouseMode(bool mouseInputEnabled, bool cursorVisible);
    bool mouseInputEnabled() const { return m_mouseInputEnabled; }
    bool cursorVisible() const { return m_cursorVisible; }
    // The shape of the cursor while it shows: the cross (for gaze input) or the arrow.
    void setCrossCursor(bool cross);
    bool crossCursor() const { return m_crossCursor; }
    // The cursor show count: the cursor is shown while it is 0 or more.
    int cursorShowCount() const { return m_cursorShowCount; }

    // Asks every registered animation to update, in order, and presents once (without the
    // vertical-blank wait, forced) when one of them changed the screen.
    void tickAnimations();
    // The animation list: not owned; objects add and remove themselves, also during a tick. An
    // object is listed once however often it is added.
    void addAnimation(IUpdatable* animation) override;
    void removeAnimation(IUpdatable* animation) override;
    bool hasAnimation(const IUpdatable* animation) const override;
    int animationCount() const { return int(m_animations.size()); }

    // The run's message filter: the device input's handler first, then dialog handling (window
    // input except 1124 to 1128 is taken while in dialog mode: Tab and Shift+Tab move the focus
    // among the controls, Enter clicks the focused button, Esc goes nowhere, other keys go to the
    // focused control), then mouse messages are dropped while mouse input is disabled. True when
    // the message was consumed.
    bool preTranslateMessage(platform::RunMessage& message);
    // The last stop of a message nothing consumed: a key message (or a hot key nobody took) goes
    // to the control with the keyboard focus, its key hook and then its default processing, as
    // the system's dispatch sends it to the focus window. False when no control took it.
    bool dispatchToControls(const platform::RunMessage& message);

    // Set by survey pages while their controls take keyboard navigation.
    bool dialogMode() const { return m_dialogMode; }
    void setDialogMode(bool dialogMode);

    // The window's controls (survey and instruction buttons, edit boxes), installed in the run
    // context while the window lives.
    platform::ControlHost& controlHost() const { return *m_controlHost; }

    // The thread that made the window; other threads post to the run queue, which wakes it.
    Qt::HANDLE threadId() const { return m_threadId; }
    bool ownsRunLock() const { return m_runLock.isHeld(); }
    // Made with a caption and a close box (the display has a window size).
    bool isWindowed() const { return m_windowed; }
    // The run's hot keys; create() installs them with Ctrl+Q, Ctrl+B, Ctrl+C and Ctrl+D.
    platform::HotKeyFilter& hotKeys() { return *m_hotKeys; }

    // The picture the renderer keeps of the screen: painted as the window's content and used by
    // screen captures. Without one, the window shows its background colour.
    void setFrameSource(std::function<QImage()> source);
    // The colour behind the window's controls (the script's screen colour).
    void setBackgroundColor(const QColor& color);
    // The client area as it is shown: the frame picture with the window's controls on it, in
    // 32-bit RGB. Null when the window has no size.
    QImage captureClientArea() const;

    // The system's cursor show count: one step up or down; returns the new count. The host's
    // debug window steps it up while it shows over a run with a hidden cursor.
    int showCursor(bool show);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyCursor();
    void onClose();
    void onActivate();

    RunContext& m_context;
    Qt::HANDLE m_threadId;
    bool m_mouseInputEnabled = false;
    bool m_cursorVisible = true;
    bool m_crossCursor = false;
    int m_cursorShowCount = 0;
    bool m_dialogMode = false;
    bool m_windowed = false;
    bool m_created = false;
    QList<IUpdatable*> m_animations;
    platform::RunLock m_runLock;
    std::unique_ptr<platform::HotKeyFilter> m_hotKeys;
    std::unique_ptr<platform::WindowInputTranslator> m_input;
    std::unique_ptr<platform::ControlHost> m_controlHost;
    std::unique_ptr<NativeRunControls> m_runControls;
    std::function<QImage()> m_frameSource;
};

// ---- The run thread's message pump. Every wait of the run thread goes through these, on the
// performance counter of platform::clock() (its idleUntil and spinUntil). Between messages a
// pumping wait idles: on the real clock it blocks until a post to the run queue or the run
// window's input wakes it (spinning only the last fraction of a millisecond before its deadline),
// so a waiting run leaves the processor to the presenter; on the simulated clock it jumps to the
// next scheduled event (or its deadline), so each input is handled at its own virtual time.

// The handlers and stop flags come from the current run window's context, or, without a run
// window, from the current script's; with neither, hot keys are dropped like any other message.

// One step: ticks the animations (while a run window exists), lets Qt deliver its pending events
// without blocking, then takes at most one message from the run queue: the run window's filter
// sees it first, a hot key goes to the hot-key handler unless a stop flag is set, the dispatch
// observer sees what is left, and a key message (or hot key) nothing consumed goes to the focused
// control of the run window; then the message is freed with its payload. False when the queue
// was empty.
bool pumpMessage();
// Pumps until ms milliseconds have passed on the counter, at least one step (so waitMsPumping(0)
// handles at most one message), idling while the queue is empty. While the run window has
// animations, the real clock's idle ends every millisecond for a step that ticks them.
void waitMsPumping(qint64 ms);
// Waits ms milliseconds on the counter without pumping (IClock::spinUntil): a tight loop on the
// real counter, a jump to the target on the simulated one.
void busyWaitMs(qint64 ms);
// Installs pumpMessage as the context's message pump (the script build's and the run's); the run
// window does it when made, the host may do it at start-up.
void installMessagePump(RunContext& context);

// Brings the current run window to the top and to the foreground, at its rectangle.
void showRunWindow();
// Clears the display to the script's screen colour and presents it at the vertical blank.
void clearRunWindow();
// Shows the host's debug window over the run (the callback of the current run window's context,
// else of the current script's), unless one is already showing.
void showDebugWindow();
// Writes the current run window's client area to path as a 32-bit bottom-up bitmap, creating the
// folder when missing; reports a failure as a system error and logs the outcome.
bool captureWindowToBitmap(const QString& path);

} // namespace arvella
