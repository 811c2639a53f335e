/*
 * Shows pages as rich text in a QTextBrowser, running no scripts. load() reads a local file whole,
 * hands its text to the browser and reports completion before it returns, so a load never stays
 * pending. Script, body-read and body-write callbacks are likewise called inside the request.
 * Without a browser widget, these requests return without calling back.
 */
#include "platform/webview/TextBrowserWebView.h"

#include <QFile>
#include <QTextBrowser>

namespace arvella::platform {

TextBrowserWebView::~TextBrowserWebView()
{
    close();
}

bool TextBrowserWebView::create(const QRect& rect, bool borders, bool scrollBars)
{
    if (m_browser.isNull()) {
        if (parentWindow() == nullptr)
            return false;
        auto* browser = new QTextBrowser(parentWindow());
        browser->setOpenLinks(true);
        browser->setOpenExternalLinks(false);
        m_browser = browser;
        adopt(browser, rect);
    } else {
        setRect(rect);
    }
    // Both setters reach the widget through m_browser, so they come after it is assigned.
    setBorders(borders);
    setScrollBars(scrollBars);
    m_browser->show();
    return true;
}

void TextBrowserWebView::close()
{
    forget();
    // Deleting null does nothing, which covers a view that was never created.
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
    // Switched on, the bars still appear only when the page is larger than the view.
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_browser->setVerticalScrollBarPolicy(policy);
    m_browser->setHorizontalScrollBarPolicy(policy);
}

void TextBrowserWebView::load(const QUrl& url)
{
    if (m_browser.isNull())
        return;
    started(url);
    QString text;
    // An "about:" address counts as read, with an empty page. An http address or an unreadable
    // file also shows an empty page but completes with false.
    bool read = url.scheme() == QLatin1String("about");
    if (url.isLocalFile()) {
        // Only local files: the browser fetches nothing from the network.
        QFile file(url.toLocalFile());
        read = file.open(QIODevice::ReadOnly);
        if (read)
            text = QString::fromUtf8(file.readAll());
    }
    m_browser->setHtml(text);
    completed(read);
}

void TextBrowserWebView::runJavaScript(const QString&, ScriptCallback callback)
{
    // The invalid value tells the caller that the script gave nothing.
    if (!m_browser.isNull() && callback)
        callback(QVariant());
}

void TextBrowserWebView::documentHtml(HtmlCallback callback)
{
    if (!m_browser.isNull() && callback)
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

QWidget* TextBrowserWebView::widget() const
{
    return m_browser.data();
}

} // namespace arvella::platform
