#include "platform/webview/QtWebView.h"

#include "platform/webview/WebViewScript.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFrame>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

} // namespace

QtWebView::QtWebView(QWidget* parent) : m_parent(parent) {}

QtWebView::~QtWebView()
{
    close();
}

bool QtWebView::create(const QRect& rect, bool borders, bool scrollBars)
{
    m_rect = rect;
    m_borders = borders;
    m_scrollBars = scrollBars;
    if (m_frame.isNull()) {
        if (m_parent.isNull())
            return false;
        auto* frame = new QFrame(m_parent.data());
        frame->setAttribute(Qt::WA_NativeWindow);
        frame->setAttribute(Qt::WA_DontCreateNativeAncestors);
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
        QObject::connect(page, &QWebEnginePage::loadStarted, frame, [this, alive] {
            if (!alive.expired())
                m_complete = false;
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, frame, [this, alive](bool ok) {
            if (alive.expired())
                return;
            m_complete = true;
            if (m_completeHandler)
                m_completeHandler(ok);
        });
        setBorders(borders);
        setScrollBars(scrollBars);
        place();
        frame->show();
        // A new page is empty, and complete: about:blank without a load to wait for.
        m_url = QUrl(QStringLiteral("about:blank"));
        m_complete = true;
        return true;
    }
    setBorders(borders);
    setScrollBars(scrollBars);
    place();
    m_frame->show();
    return true;
}

void QtWebView::place()
{
    if (m_frame.isNull())
        return;
    const QWidget* parent = m_frame->parentWidget();
    const qreal ratio = parent != nullptr ? parent->devicePixelRatioF() : 1.0;
    m_frame->setGeometry(
        QRectF(m_rect.x() / ratio, m_rect.y() / ratio, m_rect.width() / ratio, m_rect.height() / ratio).toAlignedRect());
}

void QtWebView::setRect(const QRect& rect)
{
    m_rect = rect;
    place();
}

void QtWebView::show()
{
    if (!m_frame.isNull())
        m_frame->show();
}

void QtWebView::hide()
{
    if (!m_frame.isNull())
        m_frame->hide();
}

bool QtWebView::isVisible() const
{
    return !m_frame.isNull() && !m_frame->isHidden();
}

void QtWebView::close()
{
    setCursorHidden(false);
    m_alive.reset();
    m_complete = false;
    delete m_frame.data();
}

void QtWebView::setBorders(bool on)
{
    m_borders = on;
    if (m_frame.isNull())
        return;
    m_frame->setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    m_frame->setLineWidth(on ? BorderWidth : 0);
    m_frame->layout()->setContentsMargins(on ? BorderWidth : 0, on ? BorderWidth : 0, on ? BorderWidth : 0,
                                          on ? BorderWidth : 0);
}

void QtWebView::setScrollBars(bool on)
{
    m_scrollBars = on;
    if (!m_view.isNull())
        m_view->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, on);
}

void QtWebView::navigate(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address, QString(), QUrl::AssumeLocalFile);
    load(url.isValid() ? url : QUrl(address));
}

void QtWebView::loadPage(const QUrl& url)
{
    load(url);
}

void QtWebView::load(const QUrl& url)
{
    if (m_view.isNull())
        return;
    m_url = url;
    m_complete = false;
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
    if (m_frame.isNull())
        return false;
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (widget == m_frame.data())
            return true;
    }
    return false;
}

void QtWebView::setCursorHidden(bool hidden)
{
    // The page sets cursors of its own on its widgets: only the application's override cursor
    // is above them. A hidden cursor is what the run window shows too then.
    if (hidden == m_cursorHidden)
        return;
    m_cursorHidden = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

QWidget* QtWebView::widget() const
{
    return m_frame.data();
}

} // namespace arvella::platform
