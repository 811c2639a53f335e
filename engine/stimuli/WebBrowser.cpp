/*
 * Shows a page in a web view and keeps the page's source text beside it, so that embedded
 * expressions can be expanded and written back. create has to come first for anything to appear;
 * navigate then reads the text into m_documentText and makes the view load the address. The view
 * answers through callbacks, which pumpUntil turns into waits by running messages until the answer
 * is there. m_navigating links the two: navigate sets it, the completion handler clears it.
 */
#include "engine/stimuli/WebBrowser.h"

#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/files/Path.h"
#include "engine/files/TextEncoding.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/webview/IWebView.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace arvella {

namespace {

const QString Source = QStringLiteral("win\\WebBrowser");
const QLatin1String UnableToOpen{"Unable to open file '%1'. %2"};
const QLatin1String NoValidEncoding{"Could not find a valid encoding for: '%1'."};

// Each construction takes the next number, 5000 for the first browser; a destroyed browser's id is
// not handed out again.
std::atomic<int> g_nextControlId{WebBrowser::FirstControlId};

bool isAboutAddress(const QString& address)
{
    return address.startsWith(QLatin1String("about:"));
}

} // namespace

WebBrowser::WebBrowser() : m_controlId(g_nextControlId++) {}

WebBrowser::~WebBrowser() = default;

bool WebBrowser::create(const PixelRect& rect, bool showBorders, bool showScrollBars)
{
    m_showBorders = showBorders;
    m_showScrollBars = showScrollBars;
    if (!m_view) {
        RunContext* context = RunContext::current();
        if (context == nullptr || !context->webViewFactory())
            return false;
        m_view = context->webViewFactory()();
        if (!m_view)
            return false;
        // Runs when the view completes a document, whatever it answers. The captured this stays
        // valid because the browser cannot be copied and owns the view.
        m_view->setDocumentCompleteHandler([this](bool) { m_navigating = false; });
    }
    // A new view shows an empty page at once: nothing to wait for.
    m_navigating = false;
    return m_view->create(QRect(rect.left, rect.top, rect.width, rect.height), showBorders, showScrollBars);
}

// done is tested before the clock and the stop flags, so a condition already met answers true even
// with ms at 0 or a stop requested.
bool WebBrowser::pumpUntil(const std::function<bool()>& done, qint64 ms)
{
    platform::IClock& clock = platform::clock();
    RunContext* context = RunContext::current();
    const qint64 start = clock.counts();
    const qint64 frequency = clock.frequency();
    // Milliseconds become clock counts: at 10,000,000 counts a second, 30000 ms end 300,000,000
    // counts after start.
    const qint64 deadline = start + ms * frequency / 1000;
    while (!done()) {
        if ((clock.counts() - start) * 1000 / frequency >= ms)
            return false;
        if (context != nullptr && context->stopFlags().anyRequested())
            return false;
        if (context != nullptr && context->hasMessagePump()) {
            // After a handled message done is tested again without idling, as that message may
            // have brought the answer.
            if (context->pumpMessage())
                continue;
        } else if (QCoreApplication::instance() != nullptr &&
                   QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QCoreApplication::processEvents();
        }
        // Idles about 1 ms at a time, for at least one count and not past the deadline; without
        // the pause the loop would keep a processor busy.
        clock.idleUntil(std::min(deadline, clock.counts() + std::max<qint64>(1, frequency / 1000)), nullptr);
    }
    return true;
}

void WebBrowser::readDocument(const QString& address)
{
    // Cleared first, so that the warning below cannot quote the detail of an earlier failure.
    reports::clearLastErrorDetail();
    QByteArray bytes;
    bool read = false;
    switch (Path::kind(address)) {
    case PathKind::Local:
    case PathKind::Unc:
        read = Path::readLocalFile(bytes, address);
        break;
    case PathKind::Ftp: {
        qint64 length = 0;
        read = Path::ftpDownload(address, QString(), QString(), length, bytes);
        break;
    }
    case PathKind::Http:
    case PathKind::Https:
        read = Path::httpDownload(bytes, address);
        break;
    default:
        break;
    }
    if (!read) {
        notifyScriptWarning(QString(UnableToOpen).arg(address, reports::lastErrorDetail()));
        return;
    }
    if (!decodeText(bytes, m_documentText, DecodeOrder::Utf8LocaleThenAll)) {
        m_documentText.clear();
        notifyScriptWarning(QString(NoValidEncoding).arg(address));
    }
}

void WebBrowser::navigate(const QString& path)
{
    // Emptied before anything else: documentHtml prefers this text to the view's page, and would
    // otherwise answer with the previous document.
    m_documentText.clear();
    if (path.isEmpty())
        return;
    const QString address = Path::normalizeSiteUrl(path);
    QString target = address;
    if (!isAboutAddress(address)) {
        readDocument(address);
        // The view opens files by this machine's names.
        const PathKind kind = Path::kind(address);
        if (kind == PathKind::Local || kind == PathKind::Unc) {
            const QString local = Path::localFileName(address);
            if (!local.isEmpty())
                target = local;
        }
    }
    if (!m_view || !m_view->exists())
        return;
    for (int attempt = 0; attempt < NavigationAttempts; ++attempt) {
        // Set before the request, because the handler may clear it while the view's navigate is
        // still running.
        m_navigating = true;
        m_view->navigate(target);
        pumpUntil([this] { return !m_navigating || !m_view->exists(); }, NavigationTimeoutMs);
        if (!m_navigating)
            break;
        RunContext* context = RunContext::current();
        if (context != nullptr && context->stopFlags().anyRequested())
            break;
    }
}

bool WebBrowser::documentHtml(QString& out)
{
    if (!m_documentText.isEmpty()) {
        out = m_documentText;
        return true;
    }
    if (!m_view || !m_view->exists()) {
        reports::reportEngineError(__LINE__, Source);
        return false;
    }
    // The answer is kept while the wait may still end without it: a late one then goes nowhere.
    auto answer = std::make_shared<std::optional<std::pair<bool, QString>>>();
    m_view->documentHtml([answer](bool ok, const QString& html) { *answer = std::make_pair(ok, html); });
    pumpUntil([&] { return answer->has_value() || !m_view->exists(); }, NavigationTimeoutMs);
    if (!answer->has_value() || !(*answer)->first) {
        reports::reportEngineError(__LINE__, Source);
        return false;
    }
    out = (*answer)->second;
    return true;
}

// Leaves m_documentText alone, so text read from a file keeps its expressions and each
// refreshContent expands them afresh. On an about: page the text comes from the view, which holds
// the expanded result after the first refresh.
bool WebBrowser::setDocumentHtml(const QString& text)
{
    if (!m_view || !m_view->exists())
        return false;
    auto answer = std::make_shared<std::optional<bool>>();
    m_view->setDocumentHtml(text, [answer](bool ok) { *answer = ok; });
    pumpUntil([&] { return answer->has_value() || !m_view->exists(); }, NavigationTimeoutMs);
    return answer->has_value() && **answer;
}

bool WebBrowser::refreshContent(Element* owner, EmbeddedExpressionCache& cache)
{
    QString text;
    if (!documentHtml(text))
        return true;
    QString expanded;
    expandEmbeddedExpressions(owner, text, expanded, cache);
    return setDocumentHtml(expanded);
}

void WebBrowser::setCursorHidden(bool hidden)
{
    if (m_view)
        m_view->setCursorHidden(hidden);
}

} // namespace arvella
