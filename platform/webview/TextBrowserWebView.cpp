#include "platform/webview/TextBrowserWebView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QTextBrowser>

namespace arvella::platform {

TextBrowserWebView::TextBrowserWebView(QWidget* parent) : m_parent(parent) {}

TextBrowserWebView::~TextBrowserWebView()
{
    close();
}

bool TextBrowserWebView::create(const QRect& rect, bool borders, bool scrollBars)
{
    if (m_browser.isNull()) {
        if (m_parent.isNull())
            return false;
        auto* browser = new QTextBrowser(m_parent.data());
        browser->setAttribute(Qt::WA_NativeWindow);
        browser->setAttribute(Qt::WA_DontCreateNativeAncestors);
        browser->setOpenLinks(true);
        browser->setOpenExternalLinks(false);
        browser->setContextMenuPolicy(Qt::NoContextMenu);
        m_browser = browser;
        setRect(rect);
        setBorders(borders);
        setScrollBars(scrollBars);
        browser->show();
        m_url = QUrl(QStringLiteral("about:blank"));
        m_complete = true;
        return true;
    }
    setRect(rect);
    setBorders(borders);
    setScrollBars(scrollBars);
    m_browser->show();
    return true;
}

void TextBrowserWebView::setRect(const QRect& rect)
{
    m_rect = rect;
    if (m_browser.isNull())
        return;
    const QWidget* parent = m_browser->parentWidget();
    const qreal ratio = parent != nullptr ? parent->devicePixelRatioF() : 1.0;
    m_browser->setGeometry(
        QRectF(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio, rect.height() / ratio).toAlignedRect());
}

void TextBrowserWebView::show()
{
    if (!m_browser.isNull())
        m_browser->show();
}

void TextBrowserWebView::hide()
{
    if (!m_browser.isNull())
        m_browser->hide();
}

bool TextBrowserWebView::isVisible() const
{
    return !m_browser.isNull() && !m_browser->isHidden();
}

void TextBrowserWebView::close()
{
    setCursorHidden(false);
    m_complete = false;
    delete m_browser.data();
}

void TextBrowserWebView::setBorders(bool on)
{
    m_borders = on;
    if (!m_browser.isNull())
        m_browser->setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
}

void TextBrowserWebView::setScrollBars(bool on)
{
    m_scrollBars = on;
    if (m_browser.isNull())
        return;
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_browser->setVerticalScrollBarPolicy(policy);
    m_browser->setHorizontalScrollBarPolicy(policy);
}

void TextBrowserWebView::navigate(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address, QString(), QUrl::AssumeLocalFile);
    load(url.isValid() ? url : QUrl(address));
}

void TextBrowserWebView::loadPage(const QUrl& url)
{
    load(url);
}

void TextBrowserWebView::load(const QUrl& url)
{
    if (m_browser.isNull())
        return;
    m_url = url;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        const bool read = file.open(QIODevice::ReadOnly);
        m_browser->setHtml(read ? QString::fromUtf8(file.readAll()) : QString());
    } else {
        // Only local files: the browser fetches nothing from the network.
        m_browser->setHtml(QString());
    }
    m_complete = true;
    if (m_completeHandler)
        m_completeHandler(url.isLocalFile() || url.scheme() == QLatin1String("about"));
}

void TextBrowserWebView::runJavaScript(const QString&, ScriptCallback callback)
{
    if (!m_browser.isNull() && callback)
        callback(QVariant());
}

void TextBrowserWebView::documentHtml(HtmlCallback callback)
{
    if (m_browser.isNull())
        return;
    if (callback)
        callback(true, m_browser->toHtml());
}

void TextBrowserWebView::setDocumentHtml(const QString& html, DoneCallback callback)
{
    if (m_browser.isNull())
        return;
    m_browser->setHtml(html);
    if (callback)
        callback(true);
}

void TextBrowserWebView::setFocus()
{
    if (!m_browser.isNull())
        m_browser->setFocus(Qt::OtherFocusReason);
}

bool TextBrowserWebView::hasFocus() const
{
    return !m_browser.isNull() && m_browser->hasFocus();
}

void TextBrowserWebView::setCursorHidden(bool hidden)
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

QWidget* TextBrowserWebView::widget() const
{
    return m_browser.data();
}

} // namespace arvella::platform
