#pragma once

#include "platform/webview/IWebView.h"

#include <QPointer>
#include <QWidget>

namespace arvella::platform {

// What the web views on a Qt widget share: the window (a native child widget of the run window,
// placed in device pixels), its rectangle and switches, the address last loaded, the document
// complete state and its handler, and the hidden cursor. The back end makes the widget, loads and
// reaches the page.
class WidgetWebView : public IWebView
{
public:
    ~WidgetWebView() override;

    bool exists() const override { return widget() != nullptr; }
    QRect rect() const override { return m_rect; }
    void setRect(const QRect& rect) override;
    void show() override;
    void hide() override;
    bool isVisible() const override;

    bool hasBorders() const override { return m_borders; }
    bool hasScrollBars() const override { return m_scrollBars; }

    void navigate(const QString& address) override;
    void loadPage(const QUrl& url) override { load(url); }
    QUrl url() const override { return m_url; }
    bool isDocumentComplete() const override { return m_complete; }
    void setDocumentCompleteHandler(DocumentCompleteHandler handler) override { m_completeHandler = std::move(handler); }

    void setCursorHidden(bool hidden) override;
    bool isCursorHidden() const override { return m_cursorHidden; }

protected:
    explicit WidgetWebView(QWidget* parent) : m_parent(parent) {}

    // The run window, while it lives.
    QWidget* parentWindow() const { return m_parent.data(); }
    // Takes the widget made for the window: a native child, placed over the rectangle, showing an
    // empty page that is complete.
    void adopt(QWidget* window, const QRect& rect);
    // The window goes: its cursor is shown again and the document is no longer complete.
    void forget();
    // Loads url into the page (nothing without a window).
    virtual void load(const QUrl& url) = 0;
    // A load began (url) or ended (ok).
    void started(const QUrl& url);
    void completed(bool ok);

    // Puts the window on its rectangle in the run window.
    void place();

    bool m_borders = true;
    bool m_scrollBars = true;

private:

    QPointer<QWidget> m_parent;
    QRect m_rect;
    QUrl m_url;
    bool m_complete = false;
    bool m_cursorHidden = false;
    DocumentCompleteHandler m_completeHandler;
};

} // namespace arvella::platform
