#pragma once

#include "platform/webview/IWebView.h"

#include <QPointer>

class QTextBrowser;

namespace arvella::platform {

// The web view where the web engine cannot start (no web engine process, a platform it does not
// run on): a QTextBrowser, a native child window of the run window, that shows local files and
// HTML text with Qt's rich-text subset. It runs no script (runJavaScript answers nothing) and
// loads nothing from the network; the document completes as soon as it is set. The body is the
// document's HTML as the browser keeps it.
class TextBrowserWebView final : public IWebView
{
public:
    explicit TextBrowserWebView(QWidget* parent);
    ~TextBrowserWebView() override;

    bool create(const QRect& rect, bool borders, bool scrollBars) override;
    bool exists() const override { return !m_browser.isNull(); }
    QRect rect() const override { return m_rect; }
    void setRect(const QRect& rect) override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void close() override;

    void setBorders(bool on) override;
    bool hasBorders() const override { return m_borders; }
    void setScrollBars(bool on) override;
    bool hasScrollBars() const override { return m_scrollBars; }

    void navigate(const QString& address) override;
    void loadPage(const QUrl& url) override;
    QUrl url() const override { return m_url; }
    bool isDocumentComplete() const override { return m_complete; }
    void setDocumentCompleteHandler(DocumentCompleteHandler handler) override { m_completeHandler = std::move(handler); }

    void runJavaScript(const QString& script, ScriptCallback callback) override;
    void documentHtml(HtmlCallback callback) override;
    void setDocumentHtml(const QString& html, DoneCallback callback) override;

    void setFocus() override;
    bool hasFocus() const override;
    void setCursorHidden(bool hidden) override;
    bool isCursorHidden() const override { return m_cursorHidden; }
    QWidget* widget() const override;

private:
    void load(const QUrl& url);

    QPointer<QWidget> m_parent;
    QPointer<QTextBrowser> m_browser;
    QRect m_rect;
    QUrl m_url;
    bool m_borders = true;
    bool m_scrollBars = true;
    bool m_complete = false;
    bool m_cursorHidden = false;
    DocumentCompleteHandler m_completeHandler;
};

} // namespace arvella::platform
