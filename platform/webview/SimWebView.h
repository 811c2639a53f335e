#pragma once

#include "platform/core/IClock.h"
#include "platform/core/WaitSignal.h"
#include "platform/webview/IWebView.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <mutex>

namespace arvella::platform {

// The web view of the simulated platform: no browser, an in-memory document. Navigating to a
// local file (a path or a file: URL) makes the file's text the document and its body (read and
// written as text, whole); any other address gives an empty body. The document completes
// CompletionMs of the clock's time after the request. No script runs, except through a page twin
// (addPageTwin) that answers the scripts of a page of the program's own.
//
// Faults, for every view made from then on (setFaults, or ARVELLA_SIM_WEBVIEW naming them,
// comma separated): "never-completes" (no document ever completes), "no-body" (reading or
// writing the body fails as without a document).
//
// Every view logs what happens to it in one process-wide log (log()): "create x,y wxh borders
// scrollbars" (each flag written only when on), "rect ...", "show", "hide", "close", "navigate
// <address>", "load <url>", "complete <url>", "body-read", "body-write <text>", "script <text>",
// "focus", "cursor hidden", "cursor shown".
class SimWebView final : public IWebView
{
public:
    static constexpr qint64 CompletionMs = 50;

    struct Faults
    {
        bool neverCompletes = false;
        bool noBody = false;
    };
    // The faults of views made from now on; the environment's when never set.
    static void setFaults(const Faults& faults);
    static Faults faults();

    // The log of every simulated view of the process, and its reset.
    static QStringList log();
    static void clearLog();

    // A page of the program's own, simulated: matches tells whether a url loaded is the page; the
    // page's scripts are then answered by answer (with the view, for its state) instead of giving
    // nothing. Returns an id for removePageTwin.
    using PageMatcher = std::function<bool(const QUrl& url)>;
    using ScriptAnswer = std::function<QVariant(SimWebView& view, const QString& script)>;
    static int addPageTwin(PageMatcher matches, ScriptAnswer answer);
    static void removePageTwin(int id);

    SimWebView();
    ~SimWebView() override;

    bool create(const QRect& rect, bool borders, bool scrollBars) override;
    bool exists() const override { return m_exists; }
    QRect rect() const override { return m_rect; }
    void setRect(const QRect& rect) override;
    void show() override;
    void hide() override;
    bool isVisible() const override { return m_exists && m_visible; }
    void close() override;

    void setBorders(bool on) override { m_borders = on; }
    bool hasBorders() const override { return m_borders; }
    void setScrollBars(bool on) override { m_scrollBars = on; }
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
    bool hasFocus() const override { return m_exists && m_focus; }
    void setCursorHidden(bool hidden) override;
    bool isCursorHidden() const override { return m_cursorHidden; }
    QWidget* widget() const override { return nullptr; }

    // ---- What the simulated page holds
    // The body's text (what was read from the file, or last written).
    const QString& body() const { return m_body; }
    // How many navigations and page loads were asked for.
    int loadCount() const { return m_loads; }

private:
    void startLoad(const QUrl& url, QString body);
    void cancelLoad();
    void completeLoad();
    void record(const QString& event) const;

    Faults m_faults;
    bool m_exists = false;
    bool m_visible = false;
    bool m_focus = false;
    bool m_cursorHidden = false;
    bool m_borders = true;
    bool m_scrollBars = true;
    QRect m_rect;
    QUrl m_url;
    QString m_body;
    bool m_complete = false;
    int m_loads = 0;
    DocumentCompleteHandler m_completeHandler;
    // The pending completion: an event of the clock that hands over to the view's thread.
    std::unique_ptr<WaitSignal> m_cancel;
    std::unique_ptr<IClock::TimedCall> m_completion;
    std::unique_ptr<QObject> m_context;
};

} // namespace arvella::platform
