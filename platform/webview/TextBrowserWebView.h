#pragma once

#include "platform/webview/WidgetWebView.h"

class QTextBrowser;

namespace arvella::platform {

// The web view where the web engine cannot start (no web engine process, a platform it does not
// run on): a QTextBrowser, a native child window of the run window, that shows local files and
// HTML text with Qt's rich-text subset. It runs no script (runJavaScript answers nothing) and
// loads nothing from the network; the document completes as soon as it is set. The body is the
// document's HTML as the browser keeps it.
class TextBrowserWebView final : public WidgetWebView
{
public:
    explicit TextBrowserWebView(QWidget* parent) : WidgetWebView(parent) {}
    ~TextBrowserWebView() override;

    bool create(const QRect& rect, bool borders, bool scrollBars) override;
    void close() override;

    void setBorders(bool on) override;
    void setScrollBars(bool on) override;

    void runJavaScript(const QString& script, ScriptCallback callback) override;
    void documentHtml(HtmlCallback callback) override;
    void setDocumentHtml(const QString& html, DoneCallback callback) override;

    void setFocus() override;
    bool hasFocus() const override;
    QWidget* widget() const override;

protected:
    void load(const QUrl& url) override;

private:
    QPointer<QTextBrowser> m_browser;
};

} // namespace arvella::platform
