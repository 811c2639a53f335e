#pragma once

#include "platform/webview/WidgetWebView.h"

#include <memory>

class QFrame;
class QWebEngineView;

namespace arvella::platform {

// The web view on Qt WebEngine: a QWebEngineView inside a frame, a native child window of the run
// window. The page belongs to one off-the-record profile of the process (no cookies, history or
// cache on disk, and no HTTP cache at all), media play without a user gesture, and the page has no
// context menu. The 3-D border is a sunken frame of two pixels; without it the page fills the
// rectangle. Without scroll bars the page still scrolls by keys and wheel. "Document complete" is
// the page's loadFinished.
//
// The frame is a window of its own, embedded as a native child window of the run window: the page
// composes through OpenGL in it, which leaves the run window's own native window as it is (a
// widget composing so inside the run window would make Qt remake the run window's native window,
// and with it the presenter's surface and the keyboard's selection).
class QtWebView final : public WidgetWebView
{
public:
    explicit QtWebView(QWidget* parent) : WidgetWebView(parent) {}
    ~QtWebView() override;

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
    void runIn(unsigned world, const QString& script, ScriptCallback callback);

    QPointer<QFrame> m_frame;
    QPointer<QWebEngineView> m_view;
    // Expires when the window goes: answers of the page that come later are dropped.
    std::shared_ptr<bool> m_alive;
};

} // namespace arvella::platform
