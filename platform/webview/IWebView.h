#pragma once

#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace arvella::platform {

// A web page shown in a native child window of the run window over a rectangle (device pixels of
// the window's client area): the view of HTML stimuli, HTML instruction pages and the Flash
// player's page. Run thread only.
//
// Everything the page answers (the document complete, the result of a script, the body's HTML)
// arrives through a callback, on the run thread, while its Qt events are delivered: callers wait
// for it by pumping the run window's messages on the clock. A callback never arrives after the
// view was closed or destroyed.
//
// Text written into a page or into a script is passed as a JSON value (jsonArgument), never
// pasted into the script's source, so no text of a script's author ever runs.
class IWebView
{
public:
    virtual ~IWebView() = default;

    // Makes the window over rect, shown, with an empty page ("about:blank", complete: nothing to
    // wait for) until told otherwise. borders draws
    // a sunken 3-D frame round the page, scrollBars lets the page scroll with bars. False when the
    // window could not be made. A second create moves the existing window and takes the flags.
    virtual bool create(const QRect& rect, bool borders, bool scrollBars) = 0;
    // Whether the window exists (made and not closed).
    virtual bool exists() const = 0;
    virtual QRect rect() const = 0;
    virtual void setRect(const QRect& rect) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Removes the window; the object stays and answers exists() false. Pending callbacks are
    // dropped.
    virtual void close() = 0;

    // The frame and scroll-bar switches of a window already made.
    virtual void setBorders(bool on) = 0;
    virtual bool hasBorders() const = 0;
    virtual void setScrollBars(bool on) = 0;
    virtual bool hasScrollBars() const = 0;

    // Navigates to a local path (absolute), a file: URL, an http(s) or ftp address or an "about:"
    // address, keeping no history and writing nothing to a cache. The document-complete handler
    // runs when the page has loaded (or failed to: the view then shows its own error page).
    virtual void navigate(const QString& address) = 0;
    // Loads a page of the program's own from url (served on 127.0.0.1).
    virtual void loadPage(const QUrl& url) = 0;
    // The address navigated to last (empty before the first).
    virtual QUrl url() const = 0;
    // Whether the document of the last navigation is complete.
    virtual bool isDocumentComplete() const = 0;
    // Runs after every navigation or page load once its document is complete; ok false when the
    // load failed. It may run inside a wait on the clock: it must not destroy the view.
    using DocumentCompleteHandler = std::function<void(bool ok)>;
    virtual void setDocumentCompleteHandler(DocumentCompleteHandler handler) = 0;

    // Runs script in the page (its own global objects are reachable) and hands its value to
    // callback (an invalid value when it failed or gave nothing).
    using ScriptCallback = std::function<void(const QVariant& result)>;
    virtual void runJavaScript(const QString& script, ScriptCallback callback) = 0;

    // The inner HTML of the current document's body: callback(true, html), or callback(false, {})
    // when there is no document or no body.
    using HtmlCallback = std::function<void(bool ok, const QString& html)>;
    virtual void documentHtml(HtmlCallback callback) = 0;
    // Replaces the inner HTML of the body; callback(false) when there is no document or no body.
    // No script of the text runs.
    using DoneCallback = std::function<void(bool ok)>;
    virtual void setDocumentHtml(const QString& html, DoneCallback callback) = 0;

    // The keyboard focus into the page, and whether the page (or anything inside it) has it. The
    // focus may arrive after setFocus returns, once the window system has moved it (pump the run's
    // messages meanwhile).
    virtual void setFocus() = 0;
    virtual bool hasFocus() const = 0;

    // Hides the mouse cursor over the page (the page's own cursors included) while on.
    virtual void setCursorHidden(bool hidden) = 0;
    virtual bool isCursorHidden() const = 0;

    // The window's widget for the run window's stacking (null without a window or on the
    // simulated platform).
    virtual QWidget* widget() const = 0;
};

// Makes the web views of one run window: the run window installs one in its run context.
using WebViewFactory = std::function<std::unique_ptr<IWebView>()>;

} // namespace arvella::platform
