/*
 * Plays a browser view in memory: operations change plain members, and what happens is appended to
 * a process-wide log. A navigation or page load goes through startLoad, which replaces the page
 * and books a clock event; completeLoad later marks the document complete and runs the handler.
 * Script answers and body reads or writes reach their callbacks inside the call itself. Faults,
 * log and page twins are shared by the views behind one mutex, while a view's own state has no
 * lock.
 */
#include "platform/webview/SimWebView.h"

#include "platform/core/EnvironmentSetting.h"
#include "platform/core/PerformanceCounter.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <map>
#include <optional>

namespace arvella::platform {

namespace {

constexpr char FaultsVariable[] = "ARVELLA_SIM_WEBVIEW";

// Each use of these fields holds the mutex. It is not recursive, so code holding it must not call
// record() or another function that locks it.
struct Shared
{
    std::mutex mutex;
    // Empty until setFaults or the first faults() call fills it.
    std::optional<SimWebView::Faults> faults;
    QStringList log;
    int nextTwin = 1;
    // Ordered by id, so of two twins matching the same url the one added first answers.
    std::map<int, std::pair<SimWebView::PageMatcher, SimWebView::ScriptAnswer>> twins;
};

Shared& shared()
{
    static Shared state;
    return state;
}

SimWebView::Faults faultsOfEnvironment()
{
    SimWebView::Faults faults;
    const QByteArray value = environmentSetting(FaultsVariable);
    // Case, surrounding blanks and empty parts do not matter: " No-Body,,never-completes" sets
    // both faults. An unknown name only brings a warning, and the other names still count.
    for (const QByteArray& part : value.split(',')) {
        const QByteArray name = part.trimmed().toLower();
        if (name == "never-completes")
            faults.neverCompletes = true;
        else if (name == "no-body")
            faults.noBody = true;
        else if (!name.isEmpty())
            warnAboutEnvironmentSetting(FaultsVariable, value,
                                        QStringLiteral("%1 names an unknown fault: '%2' (never-completes, no-body)"));
    }
    return faults;
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The local file an address names, or empty.
QString localFileOf(const QString& address)
{
    const QUrl url(address);
    if (url.isLocalFile())
        return url.toLocalFile();
    // A plain path such as "/pages/a.html" has no file: scheme, so the URL test above misses it. A
    // relative path gives an empty result and is treated as a URL.
    if (QFileInfo(address).isAbsolute())
        return address;
    return QString();
}

QUrl urlOfAddress(const QString& address)
{
    const QString file = localFileOf(address);
    return file.isEmpty() ? QUrl(address) : QUrl::fromLocalFile(file);
}

} // namespace

void SimWebView::setFaults(const Faults& faults)
{
    std::lock_guard lock(shared().mutex);
    shared().faults = faults;
}

SimWebView::Faults SimWebView::faults()
{
    std::lock_guard lock(shared().mutex);
    // The environment is read at most once, and not at all if setFaults came first.
    if (!shared().faults)
        shared().faults = faultsOfEnvironment();
    return *shared().faults;
}

QStringList SimWebView::log()
{
    std::lock_guard lock(shared().mutex);
    return shared().log;
}

void SimWebView::clearLog()
{
    std::lock_guard lock(shared().mutex);
    shared().log.clear();
}

int SimWebView::addPageTwin(PageMatcher matches, ScriptAnswer answer)
{
    std::lock_guard lock(shared().mutex);
    const int id = shared().nextTwin++;
    shared().twins.emplace(id, std::make_pair(std::move(matches), std::move(answer)));
    return id;
}

void SimWebView::removePageTwin(int id)
{
    std::lock_guard lock(shared().mutex);
    shared().twins.erase(id);
}

// The faults are copied here, so a later setFaults leaves this view alone. The context object
// belongs to the thread that makes it, and completions run there.
SimWebView::SimWebView() : m_faults(faults()), m_context(std::make_unique<QObject>()) {}

SimWebView::~SimWebView()
{
    close();
}

void SimWebView::record(const QString& event) const
{
    std::lock_guard lock(shared().mutex);
    shared().log.append(event);
}

bool SimWebView::create(const QRect& rect, bool borders, bool scrollBars)
{
    const bool made = !m_exists;
    m_exists = true;
    m_visible = true;
    m_rect = rect;
    m_borders = borders;
    m_scrollBars = scrollBars;
    record(QStringLiteral("create %1%2%3")
               .arg(rectText(rect), borders ? QStringLiteral(" borders") : QString(),
                    scrollBars ? QStringLiteral(" scrollbars") : QString()));
    // Only a new window starts with the blank page, already complete and without a handler call. A
    // second create keeps the loaded page and any pending load.
    if (made) {
        m_url = QUrl(QStringLiteral("about:blank"));
        m_body.clear();
        m_complete = true;
    }
    return true;
}

void SimWebView::setRect(const QRect& rect)
{
    if (!m_exists)
        return;
    m_rect = rect;
    record(QStringLiteral("rect %1").arg(rectText(rect)));
}

void SimWebView::show()
{
    if (!m_exists)
        return;
    m_visible = true;
    record(QStringLiteral("show"));
}

void SimWebView::hide()
{
    if (!m_exists)
        return;
    m_visible = false;
    // A hidden view loses the focus, and show() does not give it back.
    m_focus = false;
    record(QStringLiteral("hide"));
}

void SimWebView::close()
{
    if (!m_exists)
        return;
    // Done while the view still counts as open, so a hidden cursor logs "cursor shown" before
    // "close".
    setCursorHidden(false);
    cancelLoad();
    m_exists = false;
    m_visible = false;
    m_focus = false;
    m_complete = false;
    // Callbacks queued for the view are dropped with their context.
    m_context = std::make_unique<QObject>();
    record(QStringLiteral("close"));
}

void SimWebView::navigate(const QString& address)
{
    if (!m_exists)
        return;
    record(QStringLiteral("navigate %1").arg(address));
    // A file that cannot be opened leaves the body empty; the load still completes with ok true.
    QString body;
    const QString file = localFileOf(address);
    if (!file.isEmpty()) {
        QFile page(file);
        if (page.open(QIODevice::ReadOnly))
            body = QString::fromUtf8(page.readAll());
    }
    startLoad(urlOfAddress(address), body);
}

void SimWebView::loadPage(const QUrl& url)
{
    if (!m_exists)
        return;
    record(QStringLiteral("load %1").arg(url.toString()));
    startLoad(url, QString());
}

void SimWebView::startLoad(const QUrl& url, QString body)
{
    // The clock event of an earlier load is cancelled before the page it would complete is
    // replaced.
    cancelLoad();
    ++m_loads;
    m_url = url;
    m_body = std::move(body);
    m_complete = false;
    if (m_faults.neverCompletes)
        return;
    IClock& time = clock();
    m_cancel = std::make_unique<WaitSignal>();
    QPointer<QObject> context = m_context.get();
    // Milliseconds become clock counts, multiplying before dividing so that a low frequency does
    // not round to zero: at 1,000,000 counts a second, 50 * 1,000,000 / 1000 is 50,000 counts
    // ahead.
    m_completion = time.callAt(time.counts() + CompletionMs * time.frequency() / 1000, *m_cancel, [this, context] {
        // The clock's event runs on whichever thread waits through the instant; the view's own
        // thread finishes the load at once, another hands it over.
        if (context && QThread::currentThread() == context->thread()) {
            completeLoad();
            return;
        }
        QMetaObject::invokeMethod(
            context.data(),
            [this, context] {
                if (context)
                    completeLoad();
            },
            Qt::QueuedConnection);
    });
}

void SimWebView::cancelLoad()
{
    // The call was booked on this signal, so the signal is set and the call released before the
    // signal itself is destroyed.
    if (m_cancel)
        m_cancel->set();
    m_completion.reset();
    m_cancel.reset();
}

void SimWebView::completeLoad()
{
    // A completion that arrives after close(), or once the document is complete, is ignored, so
    // one load does not run the handler twice.
    if (!m_exists || m_complete)
        return;
    // Set before the handler runs, so that isDocumentComplete() already answers true inside it.
    m_complete = true;
    record(QStringLiteral("complete %1").arg(m_url.toString()));
    if (m_completeHandler)
        m_completeHandler(true);
}

void SimWebView::runJavaScript(const QString& script, ScriptCallback callback)
{
    if (!m_exists)
        return;
    record(QStringLiteral("script %1").arg(script));
    // The answer is copied out and called after the lock is released: it receives the view, and
    // view methods that log would lock the same mutex again.
    ScriptAnswer answer;
    {
        std::lock_guard lock(shared().mutex);
        for (const auto& [id, twin] : shared().twins) {
            // The matcher runs with the mutex held, so it must not call log(), addPageTwin() or
            // anything else that locks it.
            if (twin.first(m_url)) {
                answer = twin.second;
                break;
            }
        }
    }
    // Without a matching twin the callback still runs, with an invalid value.
    const QVariant result = answer ? answer(*this, script) : QVariant();
    if (callback)
        callback(result);
}

void SimWebView::documentHtml(HtmlCallback callback)
{
    if (!m_exists)
        return;
    record(QStringLiteral("body-read"));
    const bool ok = !m_faults.noBody;
    if (callback)
        callback(ok, ok ? m_body : QString());
}

void SimWebView::setDocumentHtml(const QString& html, DoneCallback callback)
{
    if (!m_exists)
        return;
    record(QStringLiteral("body-write %1").arg(html));
    // Under the no-body fault the old body stays and the callback gets false.
    const bool ok = !m_faults.noBody;
    if (ok)
        m_body = html;
    if (callback)
        callback(ok);
}

void SimWebView::setCursorHidden(bool hidden)
{
    // Setting the same state again logs nothing.
    if (hidden == m_cursorHidden)
        return;
    m_cursorHidden = hidden;
    record(hidden ? QStringLiteral("cursor hidden") : QStringLiteral("cursor shown"));
}

void SimWebView::setFocus()
{
    if (!m_exists)
        return;
    m_focus = true;
    record(QStringLiteral("focus"));
}

} // namespace arvella::platform
