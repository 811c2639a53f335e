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
// the new one is a top-level window of its own, under the run window: it is embedded again, with
// its place and its input flag, once the remaking is over.
class Embedding final : public QObject
{
public:
    Embedding(QFrame* frame, std::function<void()> embed) : QObject(frame), m_embed(std::move(embed))
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange)
            QMetaObject::invokeMethod(this, m_embed, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_embed;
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
        new Embedding(frame, [this] { embed(); });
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

void QtWebView::embed()
{
    QWidget* parent = parentWindow();
    if (m_frame.isNull() || parent == nullptr || parent->windowHandle() == nullptr ||
        m_frame->windowHandle() == nullptr || m_frame->windowHandle()->parent() == parent->windowHandle())
        return;
    const bool shown = m_frame->isVisible();
    if (shown)
        m_frame->hide();
    m_frame->windowHandle()->setParent(parent->windowHandle());
    m_frame->windowHandle()->setFlag(Qt::WindowTransparentForInput, isCursorHidden());
    if (shown)
        m_frame->show();
    place();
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
    if (!m_view.isNull())
        m_view->setFocus(Qt::OtherFocusReason);
}

bool QtWebView::hasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return !m_frame.isNull() && focus != nullptr && (focus == m_frame.data() || m_frame->isAncestorOf(focus));
}

void QtWebView::setCursorHidden(bool hidden)
{
    WidgetWebView::setCursorHidden(hidden);
    if (!m_frame.isNull() && m_frame->windowHandle() != nullptr)
        m_frame->windowHandle()->setFlag(Qt::WindowTransparentForInput, hidden);
}

QWidget* QtWebView::widget() const
{
    return m_frame.data();
}

} // namespace arvella::platform
