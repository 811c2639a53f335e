#pragma once

#include "platform/webview/IWebView.h"

#include <QPointer>

#include <memory>

class QFrame;
class QWebEngineView;
class QWebEnginePage;

namespace arvella::platform {

// The web view on Qt WebEngine: a QWebEngineView inside a frame, a native child window of the run
// window. The page belongs to one off-the-record profile of the process (no cookies, history or
// cache on disk, and no HTTP cache at all), media play without a user gesture, and the page has no
// context menu. The 3-D border is a sunken frame of two pixels; without it the page fills the
// rectangle. Without scroll bars the page still scrolls by keys and wheel. "Document complete" is
// the page's loadFinished.
class QtWebView final : public IWebView
{
public:
    explicit QtWebView(QWidget* parent);
    ~QtWebView() override;

    bool create(const QRect& rect, bool borders, bool scrollBars) override;
    bool exists() const override { return !m_frame.isNull(); }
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
    void place();
    void runIn(unsigned world, const QString& script, ScriptCallback callback);

    QPointer<QWidget> m_parent;
    QPointer<QFrame> m_frame;
    QPointer<QWebEngineView> m_view;
    QRect m_rect;
    QUrl m_url;
    bool m_borders = true;
    bool m_scrollBars = true;
    bool m_complete = false;
    bool m_cursorHidden = false;
    DocumentCompleteHandler m_completeHandler;
    // Expires when the window goes: answers of the page that come later are dropped.
    std::shared_ptr<bool> m_alive;
};

} // namespace arvella::platform
