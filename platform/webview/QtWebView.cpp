#include "platform/webview/QtWebView.h"

#include "platform/webview/WebViewScript.h"

#include <QApplication>
#include <QFrame>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <functional>

namespace arvella::platform {

namespace {

// The frame's width with the 3-D border.
constexpr int BorderWidth = 2;

// The off-the-record profile of every view, made with the first and kept by the application.
QWebEngineProfile* profile()
{
    static QPointer<QWebEngineProfile> shared;
    if (shared.isNull()) {
        shared = new QWebEngineProfile(QCoreApplication::instance());
        shared->setHttpCacheType(QWebEngineProfile::NoCache);
        shared->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings* settings = shared->settings();
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, true);
        settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    }
    return shared.data();
}

// Keeps a frame embedded in the run window's native window. Qt makes a window's native window anew
// when a widget composing through OpenGL first appears in it (the page's, made with the page), and
// the new one is a top-level window of its own. It is embedded as soon as it is made, before it is
// shown: shown as a top-level window, the window manager would take it, and give it back to the
// root window when it is embedded later. Once the remaking is over it is put in its place again.
class Embedding final : public QObject
{
public:
    Embedding(QFrame* frame, QWidget* runWindow, std::function<void()> place)
        : QObject(frame), m_frame(frame), m_runWindow(runWindow), m_place(std::move(place))
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_frame && event->type() == QEvent::WinIdChange && m_frame->internalWinId() != 0) {
            QWindow* window = m_frame->windowHandle();
            QWindow* runWindow = m_runWindow.isNull() ? nullptr : m_runWindow->windowHandle();
            if (window != nullptr && runWindow != nullptr && window->parent() != runWindow)
                window->setParent(runWindow);
            QMetaObject::invokeMethod(this, m_place, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QFrame* m_frame;
    QPointer<QWidget> m_runWindow;
    std::function<void()> m_place;
};

} // namespace

QtWebView::~QtWebView()
{
    close();
}

bool QtWebView::create(const QRect& rect, bool borders, bool scrollBars)
{
    if (m_frame.isNull()) {
        if (parentWindow() == nullptr)
            return false;
        QWidget* parent = parentWindow();
        parent->winId();
        auto* frame = new QFrame(nullptr, Qt::FramelessWindowHint);
        frame->winId();
        frame->windowHandle()->setParent(parent->windowHandle());
        new Embedding(frame, parent, [this] { place(); });
        // The run window going first would take the page's window with it as its child: it is
        // let go and hidden before.
        QObject::connect(parent->windowHandle(), &QObject::destroyed, frame, [frame] {
            frame->hide();
            frame->windowHandle()->setParent(nullptr);
        });
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QWebEngineView(frame);
        auto* page = new QWebEnginePage(profile(), view);
        view->setPage(page);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(view);
        m_frame = frame;
        m_view = view;
        m_alive = std::make_shared<bool>(true);
        std::weak_ptr<bool> alive = m_alive;
        QObject::connect(page, &QWebEnginePage::loadFinished, frame, [this, alive](bool ok) {
            if (!alive.expired())
                completed(ok);
        });
        adopt(frame, rect);
    } else {
        setRect(rect);
    }
    setBorders(borders);
    setScrollBars(scrollBars);
    m_frame->show();
    // Shown, a window of its own takes the place it was last given as a widget: it is placed
    // again in the run window.
    setRect(rect);
    return true;
}

void QtWebView::close()
{
    m_alive.reset();
    forget();
    delete m_frame.data();
}

void QtWebView::setBorders(bool on)
{
    m_borders = on;
    if (m_frame.isNull())
        return;
    const int width = on ? BorderWidth : 0;
    m_frame->setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    m_frame->setLineWidth(width);
}

void QtWebView::setScrollBars(bool on)
{
    m_scrollBars = on;
    if (!m_view.isNull())
        m_view->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, on);
}

void QtWebView::load(const QUrl& url)
{
    if (m_view.isNull())
        return;
    started(url);
    m_view->page()->load(url);
}

void QtWebView::runIn(unsigned world, const QString& script, ScriptCallback callback)
{
    if (m_view.isNull())
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_view->page()->runJavaScript(script, world, [alive, callback = std::move(callback)](const QVariant& result) {
        if (!alive.expired() && callback)
            callback(result);
    });
}

void QtWebView::runJavaScript(const QString& script, ScriptCallback callback)
{
    runIn(QWebEngineScript::MainWorld, script, std::move(callback));
}

void QtWebView::documentHtml(HtmlCallback callback)
{
    // The program's own world: the page's scripts cannot change what reads the body.
    runIn(QWebEngineScript::ApplicationWorld, bodyHtmlScript(), [callback = std::move(callback)](const QVariant& result) {
        QString html;
        const bool ok = bodyHtmlResult(result, html);
        if (callback)
            callback(ok, html);
    });
}

void QtWebView::setDocumentHtml(const QString& html, DoneCallback callback)
{
    runIn(QWebEngineScript::ApplicationWorld, setBodyHtmlScript(html),
          [callback = std::move(callback)](const QVariant& result) {
              if (callback)
                  callback(result.toBool());
          });
}

void QtWebView::setFocus()
{
    if (m_view.isNull())
        return;
    // The page's frame is a window of its own inside the run window: the view has the focus once
    // the window system has made the frame the active window. Under a window manager that keeps
    // the focus on its own windows (openbox gives it back to the run window) it stays where it
    // was; keys typed with the pointer over the page still go to the page.
    m_view->setFocus(Qt::OtherFocusReason);
    m_frame->activateWindow();
}

bool QtWebView::hasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return !m_frame.isNull() && focus != nullptr && (focus == m_frame.data() || m_frame->isAncestorOf(focus));
}

QWidget* QtWebView::widget() const
{
    return m_frame.data();
}

} // namespace arvella::platform
