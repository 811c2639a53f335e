#include "engine/native/window/RunWindow.h"

#include "engine/host/Logger.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/display/IUpdatable.h"
#include "engine/native/display/RunWindowDisplay.h"
#include "engine/native/host/ErrorReports.h"
#include "engine/native/window/NativeRunControls.h"
#include "engine/script/Script.h"
#include "platform/controls/Controls.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/prompts/Prompts.h"
#include "platform/webview/WebView.h"
#include "platform/window/BmpWriter.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/WindowFacts.h"
#include "platform/window/WindowInputTranslator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace arvella {

using platform::RunMessage;
namespace RunMessageId = platform::RunMessageId;

namespace {

// Reports name this file and the line that found the failure.
const QString Source = reports::sourceName(__FILE__);

// Message box style: an OK button and the warning icon.
constexpr quint32 AlreadyRunningStyle = 0x1200;

std::atomic<RunWindow*> g_current{nullptr};
std::atomic<bool> g_pollMode{false};

// The context whose handlers and stop flags the pump uses: the run window's, or, before the
// window exists, the current script's. Null when there is neither.
RunContext* pumpContext(RunWindow* window)
{
    return window != nullptr ? &window->runContext() : RunContext::current();
}

// Qt's half of a pump step: input and window events reach their widgets (and the run window's
// input reaches the run queue) without waiting for any.
void processQtEvents()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Takes one message from the run queue and handles it; false when the queue was empty.
bool takeOneMessage(RunWindow* window)
{
    std::optional<RunMessage> message = platform::runQueue().take();
    if (!message)
        return false;
    if (window != nullptr && window->preTranslateMessage(*message))
        return true;
    // While the run is stopping, hot keys are not acted on again.
    const RunContext* context = pumpContext(window);
    if (context != nullptr && !context->stopFlags().anyRequested() && message->id == RunMessageId::HotKey) {
        const RunContext::HotKeyHandler& handler = context->hotKeyHandler();
        if (handler && handler(message->wParam, message->lParam))
            return true;
    }
    // The device input's polls look at the message here, and the running trial may consume it.
    if (context != nullptr && context->dispatchObserver() && context->dispatchObserver()(*message))
        return true;
    // Thread messages have no window to go to, and mouse input has already reached its widget
    // through Qt; a key goes to the control with the focus. The payload is freed with the message.
    if (window != nullptr)
        window->dispatchToControls(*message);
    return true;
}

// What ends waitMsPumping's idle wait on the real counter: a message on the run queue, and while
// the run window has animations, the next tick they are due, so that they keep moving while the
// run waits as they do between its steps.
class PumpWake final : public platform::IIdleWake
{
public:
    static constexpr qint64 AnimationTickNs = 1'000'000; // 1 ms

    bool waitForWake(qint64 timeoutNs) override
    {
        const RunWindow* window = RunWindow::current();
        if (window == nullptr || window->animationCount() == 0 || timeoutNs <= AnimationTickNs)
            return platform::runQueue().waitForWake(timeoutNs);
        platform::runQueue().waitForWake(AnimationTickNs);
        return true;
    }
};

// start + ms on the counter, as ms * frequency / 1000 in integers, held at the end of the range.
qint64 deadlineAfter(qint64 start, qint64 ms, qint64 frequency)
{
    if (ms <= 0 || frequency <= 0)
        return start;
    const __int128 counts = __int128(ms) * frequency / 1000;
    const __int128 deadline = __int128(start) + counts;
    return deadline > std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::max()
                                                         : qint64(deadline);
}

void logCapture(const QString& path, bool written, qint32 code)
{
    Logger* logger = Logger::instance();
    if (logger == nullptr)
        return;
    if (written)
        logger->log(QStringLiteral("Wrote ScreenFile='%1'.").arg(path));
    else
        logger->log(QStringLiteral("Failed to write ScreenFile='%1'! hr=0x%2.")
                        .arg(path, QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0'))));
}

// Reports errorNumber as the system error of line and returns the failure code for the log.
qint32 reportCaptureFailure(int errorNumber, qint32 line)
{
    errno = errorNumber;
    const quint32 code = reportSystemError(QString(), line, Source);
    return code != 0 ? hresult::fromSystemError(code) : hresult::Fail;
}

} // namespace

// ---- RunWindow

RunWindow::RunWindow(RunContext& context)
    : QWidget(nullptr, Qt::Window), m_context(context), m_threadId(QThread::currentThreadId()),
      m_hotKeys(std::make_unique<platform::HotKeyFilter>(platform::runQueue())),
      m_input(std::make_unique<platform::WindowInputTranslator>(*this, platform::runQueue()))
{
    g_current = this;
    g_pollMode = true;
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_input->setMouseBlocked(!m_mouseInputEnabled);
    // A new run starts with an empty queue: whatever arrived since the last run ended belongs to
    // no one.
    platform::runQueue().drain();
    platform::runQueue().setRunThread(QThread::currentThread());
    installMessagePump(m_context);
    m_context.setAnimationList(this);
    m_controlHost = platform::makeControlHost(this);
    m_runControls = std::make_unique<NativeRunControls>(*this, *m_controlHost);
    m_context.setRunControls(m_runControls.get());
    m_context.setWebViewFactory([this] { return platform::createWebView(this); });
    m_input->setKeyHoldBack([this] { return m_controlHost->holdsKeys(); });
}

RunWindow::~RunWindow()
{
    RunWindow* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    if (platform::promptOwner() == this)
        platform::setPromptOwner(nullptr);
    // No more input or hot keys from here on, then nothing posted for this run stays behind.
    m_hotKeys->uninstall();
    m_input->uninstall();
    // The controls go with the window; objects that keep one find that it no longer exists.
    if (m_context.runControls() == m_runControls.get())
        m_context.setRunControls(nullptr);
    m_context.setWebViewFactory(nullptr);
    m_runControls.reset();
    m_controlHost.reset();
    if (m_created)
        m_context.setMouseModeHandler(nullptr);
    m_animations.clear();
    if (m_context.animationList() == this)
        m_context.setAnimationList(nullptr);
    platform::runQueue().drain();
    m_runLock.release();
}

RunWindow* RunWindow::current()
{
    return g_current.load();
}

bool RunWindow::pollMode()
{
    return g_pollMode.load();
}

bool RunWindow::create()
{
    // 1-2. One run at a time.
    if (!m_runLock.acquire()) {
        if (m_runLock.state() == platform::RunLock::State::HeldElsewhere) {
            messageBox(QStringLiteral("An Arvella Experiment is already running"),
                       QStringLiteral("Arvella Experiment"), AlreadyRunningStyle);
            return false;
        }
        // The lock file itself failed: say why rather than claim another run.
        errno = m_runLock.error();
        reportSystemError(QString(), __LINE__, Source);
        return false;
    }

    // 3-4. The arrow cursor and the program's icon.
    setCursor(Qt::ArrowCursor);
    setWindowIcon(QGuiApplication::windowIcon());

    // 5. The layout comes from the display; without one the window covers the primary screen.
    QRect rect;
    QRect screen;
    RunWindowDisplay* display = m_context.runWindowDisplay();
    if (display != nullptr) {
        display->updateLayout();
        rect = display->windowRect();
        screen = display->screenRect();
        m_windowed = display->hasWindowSize();
    } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        rect = primary->geometry();
        screen = rect;
    }

    // 6-7. Captioned with a close box and centred, or borderless over the screen. The geometry
    // is always set explicitly: without a window manager full-screen requests are ignored.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
    if (m_windowed) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint;
        rect.moveTopLeft(platform::centredPosition(rect.size(), screen));
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    setWindowFlags(flags);
    setWindowTitle(QStringLiteral("Arvella Runtime Window"));
    setGeometry(rect);

    // 8. Shown on top and enabled.
    show();
    if (platform::canStackWindows())
        raise();
    setEnabled(true);
    if (windowHandle() == nullptr || !isVisible()) {
        errno = 0;
        reportSystemError(QString(), __LINE__, Source);
        return false;
    }
    if (windowHandle()->geometry() != rect)
        windowHandle()->setGeometry(rect);

    m_created = true;
    // Boxes and prompts of the run open over the run window, never behind it.
    platform::setPromptOwner(this);
    m_input->install();
    m_hotKeys->registerBuiltInHotKeys();
    m_hotKeys->install();
    m_context.setMouseModeHandler([this](bool mouseInput, bool cursorVisible, bool crossCursor) {
        setCrossCursor(crossCursor);
        setMouseMode(mouseInput, cursorVisible);
    });
    return true;
}

bool RunWindow::setMouseMode(bool mouseInputEnabled, bool cursorVisible)
{
    const bool previous = m_cursorVisible;
    m_mouseInputEnabled = mouseInputEnabled;
    m_cursorVisible = cursorVisible;
    m_input->setMouseBlocked(!mouseInputEnabled);
    if (cursorVisible) {
        while (showCursor(true) < 0) {
        }
    } else {
        while (showCursor(false) >= 0) {
        }
    }
    return previous;
}

void RunWindow::tickAnimations()
{
    bool changed = false;
    // The length is read again after each call: an animation may add or remove itself.
    for (qsizetype i = 0; i < m_animations.size(); ++i) {
        if (m_animations[i]->update())
            changed = true;
    }
    if (!changed)
        return;
    if (RunWindowDisplay* display = m_context.runWindowDisplay()) {
        if (!display->present(false, true))
            display->primaryRecreated();
    }
}

void RunWindow::addAnimation(IUpdatable* animation)
{
    if (animation != nullptr && !m_animations.contains(animation))
        m_animations.append(animation);
}

void RunWindow::removeAnimation(IUpdatable* animation)
{
    m_animations.removeAll(animation);
}

bool RunWindow::hasAnimation(const IUpdatable* animation) const
{
    return std::find(m_animations.cbegin(), m_animations.cend(), animation) != m_animations.cend();
}

bool RunWindow::preTranslateMessage(RunMessage& message)
{
    // 1. The device input sees every message first.
    if (const ThreadMessageHandler& handler = m_context.threadMessageHandler(); handler && handler(message))
        return true;
    // 2. Dialog handling takes the window's input; speech and survey messages always go on.
    const bool exempt =
        message.id >= RunMessageId::DialogExemptFirst && message.id <= RunMessageId::DialogExemptLast;
    if (m_dialogMode && message.windowInput && !exempt) {
        // Keeps the cursor in its state while it moves over the controls.
        if (message.id == RunMessageId::MouseMove)
            setMouseMode(m_mouseInputEnabled, m_cursorVisible);
        if (message.id >= RunMessageId::KeyFirst && message.id <= RunMessageId::KeyLast)
            m_controlHost->dialogMessage(message);
        return true;
    }
    // 3. Mouse messages are dropped while mouse input is disabled.
    if (!m_mouseInputEnabled && message.isMouseInput())
        return true;
    return false;
}

bool RunWindow::dispatchToControls(const RunMessage& message)
{
    const bool key = message.id >= RunMessageId::KeyFirst && message.id <= RunMessageId::KeyLast;
    if (!key && message.id != RunMessageId::HotKey)
        return false;
    return m_controlHost->deliverKey(message);
}

void RunWindow::setDialogMode(bool dialogMode)
{
    m_dialogMode = dialogMode;
    m_controlHost->setDialogMode(dialogMode);
}

void RunWindow::setFrameSource(std::function<QImage()> source)
{
    m_frameSource = std::move(source);
    update();
}

void RunWindow::setBackgroundColor(const QColor& color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
    update();
}

QImage RunWindow::captureClientArea() const
{
    if (width() <= 0 || height() <= 0)
        return QImage();
    if (!m_frameSource) {
        QImage grabbed = const_cast<RunWindow*>(this)->grab().toImage();
        if (grabbed.size() != size())
            grabbed = grabbed.scaled(size());
        return grabbed.convertToFormat(QImage::Format_RGB32);
    }
    QImage image(size(), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), m_frameSource());
    // The controls of the window, as they are shown over the picture.
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow() && child->isVisible())
            child->render(&painter, child->pos(), QRegion(), QWidget::DrawChildren);
    }
    painter.end();
    return image;
}

void RunWindow::closeEvent(QCloseEvent* event)
{
    onClose();
    // The window is never closed this way: the run ends it.
    event->ignore();
}

bool RunWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        onActivate();
    if (event->type() == QEvent::WinIdChange && m_created) {
        // Qt makes the native window anew when a widget composing through OpenGL first joins it:
        // the frames' surface was a child of the old one.
        // (The old one going reports no window: nothing to take then.)
        const bool handled = QWidget::event(event);
        RunWindowDisplay* display = m_context.runWindowDisplay();
        if (display != nullptr && internalWinId() != 0)
            display->windowRecreated();
        return handled;
    }
    return QWidget::event(event);
}

void RunWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage frame = m_frameSource ? m_frameSource() : QImage();
    // The background colour shows where no opaque picture covers the window: filled under the
    // picture as well, it would only be painted over (each frame repaints what it changed).
    QRegion background(rect());
    if (!frame.hasAlphaChannel()) {
        const QSizeF covered = frame.deviceIndependentSize();
        background -= QRect(0, 0, int(covered.width()), int(covered.height()));
    }
    for (const QRect& part : background)
        painter.fillRect(part, palette().color(QPalette::Window));
    if (!frame.isNull())
        painter.drawImage(QPoint(0, 0), frame);
}

int RunWindow::showCursor(bool show)
{
    m_cursorShowCount += show ? 1 : -1;
    applyCursor();
    return m_cursorShowCount;
}

void RunWindow::setCrossCursor(bool cross)
{
    m_crossCursor = cross;
    applyCursor();
}

void RunWindow::applyCursor()
{
    if (m_cursorShowCount < 0)
        setCursor(Qt::BlankCursor);
    else
        setCursor(m_crossCursor ? Qt::CrossCursor : Qt::ArrowCursor);
}

void RunWindow::onClose()
{
    // Only a window with a caption has a close box to press.
    const RunWindowDisplay* display = m_context.runWindowDisplay();
    if (display != nullptr ? display->hasWindowSize() : m_windowed)
        m_context.stopFlags().quitCommandRequested = true;
}

void RunWindow::onActivate()
{
    RunWindowDisplay* display = m_context.runWindowDisplay();
    if (display != nullptr && display->isActive())
        display->present(true, true);
}

// ---- The pump

bool pumpMessage()
{
    RunWindow* window = RunWindow::current();
    if (window != nullptr)
        window->tickAnimations();
    processQtEvents();
    return takeOneMessage(window);
}

void waitMsPumping(qint64 ms)
{
    platform::IClock& counter = platform::clock();
    const qint64 deadline = deadlineAfter(counter.counts(), ms, counter.frequency());
    PumpWake wake;
    do {
        RunWindow* window = RunWindow::current();
        if (window != nullptr)
            window->tickAnimations();
        processQtEvents();
        if (takeOneMessage(window))
            continue;
        // Idle until the next message: the real counter blocks until a post wakes it, virtual
        // time goes to the next event.
        counter.idleUntil(deadline, &wake);
    } while (counter.counts() < deadline);
}

void busyWaitMs(qint64 ms)
{
    platform::IClock& counter = platform::clock();
    // The real counter spins; virtual time moves exactly to the target (through the events due on
    // the way).
    counter.spinUntil(deadlineAfter(counter.counts(), ms, counter.frequency()));
}

void installMessagePump(RunContext& context)
{
    context.setMessagePump([] { return pumpMessage(); });
    context.setPendingMessageQuery([] { return !platform::runQueue().isEmpty(); });
}

// ---- Run window operations

void showRunWindow()
{
    RunWindow* window = RunWindow::current();
    if (window == nullptr)
        return;
    const QRect rect = window->geometry();
    window->show();
    if (platform::canStackWindows())
        window->raise();
    window->setGeometry(rect);
    window->activateWindow();
    if (QWindow* handle = window->windowHandle())
        handle->requestActivate();
}

void clearRunWindow()
{
    const RunContext* context = pumpContext(RunWindow::current());
    RunWindowDisplay* display = context != nullptr ? context->runWindowDisplay() : nullptr;
    if (display == nullptr || !display->clearScreen())
        return;
    if (!display->present(true, false))
        display->primaryRecreated();
}

void showDebugWindow()
{
    RunContext* context = pumpContext(RunWindow::current());
    if (context == nullptr || context->debugWindowShowing())
        return;
    // A copy: the host's window may install another callback while it shows.
    const RunContext::DebugWindowCallback callback = context->debugWindowCallback();
    if (!callback)
        return;
    context->setDebugWindowShowing(true);
    // The host's window is foreign code: a failure there must not end the run.
    try {
        callback(RunWindow::current(), Script::current());
    } catch (...) {
        notifyExecutionError(QStringLiteral("Attempt to show debug window failed."));
    }
    context->setDebugWindowShowing(false);
}

bool captureWindowToBitmap(const QString& path)
{
    const RunWindow* window = RunWindow::current();
    if (window == nullptr) {
        logCapture(path, false, reportCaptureFailure(0, __LINE__));
        return false;
    }
    const QImage image = window->captureClientArea();
    if (image.isNull()) {
        logCapture(path, false, reportCaptureFailure(0, __LINE__));
        return false;
    }
    platform::BmpWriter writer;
    if (!writer.write(image, path)) {
        logCapture(path, false, reportCaptureFailure(writer.error(), __LINE__));
        return false;
    }
    logCapture(path, true, 0);
    return true;
}

} // namespace arvella
