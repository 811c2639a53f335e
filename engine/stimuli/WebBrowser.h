#pragma once

#include "engine/display/PixelRect.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella::platform {
class IWebView;
} // namespace arvella::platform

namespace arvella {

class EmbeddedExpressionCache;
class Element;

// The browser view of HTML stimuli and HTML instruction pages: a web view (platform::IWebView)
// that the run window makes as its child, over a rectangle of window pixels. Navigating reads the
// file first (its text is the document text, in which embedded expressions are found), then has
// the view load the address and waits for the document, pumping the run window's messages: up to
// three requests of 30 s each on the clock. Run thread only.
class WebBrowser
{
public:
    // The control ids of browsers: one engine-wide counter from FirstControlId.
    static constexpr int FirstControlId = 5000;
    // How long one request may take to complete its document, and how many requests are made.
    static constexpr qint64 NavigationTimeoutMs = 30000;
    static constexpr int NavigationAttempts = 3;

    WebBrowser();
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // Makes the view window (shown, over rect, "about:blank" in it) with the two switches. False
    // when the run has no run window to put it on or the window could not be made.
    bool create(const PixelRect& rect, bool showBorders, bool showScrollBars);
    // Reads the file (unless the address begins "about:") and navigates to it; a file that cannot
    // be read is warned about and navigated to all the same. An empty path only empties the
    // document text.
    void navigate(const QString& path);
    // The document text when there is one, else the body's inner HTML of the page shown. False
    // (after an engine error report) without a document or body.
    bool documentHtml(QString& out);
    // Replaces the body's inner HTML; false without a document or body.
    bool setDocumentHtml(const QString& text);
    // Reads the document, expands its embedded expressions for owner with cache and writes the
    // result back: true when nothing could be read or the write succeeded.
    bool refreshContent(Element* owner, EmbeddedExpressionCache& cache);
    // Hides the mouse cursor over the page while on.
    void setCursorHidden(bool hidden);

    int controlId() const { return m_controlId; }
    const QString& documentText() const { return m_documentText; }
    bool isNavigating() const { return m_navigating; }
    bool showsBorders() const { return m_showBorders; }
    bool showsScrollBars() const { return m_showScrollBars; }
    // The view, or null before create.
    platform::IWebView* view() const { return m_view.get(); }

private:
    // Pumps the run window's messages until done answers true, ms pass on the clock or the run
    // is stopping; whether done.
    static bool pumpUntil(const std::function<bool()>& done, qint64 ms);
    void readDocument(const QString& address);

    int m_controlId;
    QString m_documentText;
    bool m_navigating = false;
    bool m_showBorders = true;
    bool m_showScrollBars = true;
    std::unique_ptr<platform::IWebView> m_view;
};

} // namespace arvella
