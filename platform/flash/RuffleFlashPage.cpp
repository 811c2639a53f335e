/*
 * Runs the Flash player as script in a web view and follows it from outside. open() starts a local
 * server, then loads the player page from it into a hidden view; load() gives the server the
 * movie's path and tells the page to fetch it. Calls into the page return nothing: what became of
 * them is learned through query(), whose answer is written into the shared Status by a callback.
 * So a caller polls state() until it leaves Opening, calls load(), and polls again until the state
 * is Loaded or Failed.
 */
#include "platform/flash/RuffleFlashPage.h"

#include "platform/flash/LocalMovieServer.h"
#include "platform/webview/IWebView.h"
#include "platform/webview/WebView.h"
#include "platform/window/ChildWindowRefresh.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWidget>

namespace arvella::platform {

namespace {

// The player is configured before its script runs: no splash screen, no unmute overlay, no context
// menu, and a loaded movie waits for arvellaResume (autoplay off). arvellaStatus answers the status
// as JSON text; a load numbered by its caller keeps its number in the status.
constexpr char PlayerPage[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Flash player</title>
<style>
html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #000; }
ruffle-player { display: block; width: 100%; height: 100%; }
</style>
<script>
"use strict";
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
  publicPath: "ruffle/", polyfills: false, autoplay: "off", splashScreen: false,
  unmuteOverlay: "hidden", contextMenu: "off", menu: false, allowFullscreen: false,
  warnOnUnsupportedContent: false, showSwfDownload: false, logLevel: "error"
};
const status = { load: 0, state: "opening", error: "", metadata: null };
function fail(error) { status.state = "failed"; status.error = String(error); }
// What the player logs as an error while a movie loads is why it did not load.
const consoleError = console.error.bind(console);
console.error = function (...args) {
  if (status.state === "loading" || (status.state === "loaded" && status.metadata === null))
    fail(args.join(" "));
  consoleError(...args);
};
let player = null;
function start() {
  try {
    player = window.RufflePlayer.newest().createPlayer();
    document.body.appendChild(player);
    player.addEventListener("loadedmetadata", () => {
      const m = player.ruffle().metadata;
      status.metadata = { width: m.width, height: m.height, frameRate: m.frameRate, numFrames: m.numFrames };
      if (status.state === "loading")
        status.state = "loaded";
    });
    status.state = "ready";
  } catch (e) {
    fail(e);
  }
}
window.arvellaLoad = function (args) {
  status.load = args[1];
  status.state = "loading"; status.error = ""; status.metadata = null;
  const load = args[1];
  player.ruffle().load({ url: args[0] }).then(() => {
    if (status.state === "loading" && status.load === load) status.state = "loaded";
  }, (e) => { if (status.load === load) fail(e); });
};
window.arvellaResume = function () { player.ruffle().resume(); };
window.arvellaSuspend = function () { player.ruffle().suspend(); };
window.arvellaStatus = function () { return JSON.stringify(status); };
</script>
<script src="ruffle/ruffle.js"></script>
</head>
<body oncontextmenu="return false"><script>start();</script></body></html>
)html";

// Maps the page's state words to the interface's states. A word not listed here, the page's own
// "opening" and an empty text among them, gives Opening.
IFlashPage::State stateNamed(const QString& name)
{
    if (name == QLatin1String("ready"))
        return IFlashPage::State::Ready;
    if (name == QLatin1String("loading"))
        return IFlashPage::State::Loading;
    if (name == QLatin1String("loaded"))
        return IFlashPage::State::Loaded;
    if (name == QLatin1String("failed"))
        return IFlashPage::State::Failed;
    return IFlashPage::State::Opening;
}

} // namespace

RuffleFlashPage::RuffleFlashPage() = default;

RuffleFlashPage::~RuffleFlashPage()
{
    // The view goes before the server it fetched from; its pending answers are dropped.
    if (m_view)
        m_view->close();
    // The view is declared after the server and would be destroyed first anyway; the explicit
    // resets keep that order whatever the order of the declarations.
    m_view.reset();
    m_server.reset();
}

QByteArray RuffleFlashPage::pageHtml()
{
    return QByteArray(PlayerPage);
}

// A step that fails records its reason through fail() and ends the opening there. On success the
// state is still Opening when this returns: it becomes Ready once an answer to query() says that
// the page has created its player.
void RuffleFlashPage::open(QWidget* parent, const QString& packageFolder)
{
    if (!isFlashPackageInstalled(packageFolder)) {
        fail(QStringLiteral("ruffle.js is missing in '%1'.").arg(packageFolder));
        return;
    }
    // The player needs a browser that runs its script; the plain text view would never answer.
    const QString problem = webEngineStartProblem();
    if (!problem.isEmpty()) {
        fail(QStringLiteral("Qt WebEngine cannot start: %1.").arg(problem));
        return;
    }
    m_server = std::make_unique<LocalMovieServer>(packageFolder, pageHtml());
    // Listening has to come before loadPage() below, because the page's address contains the port,
    // which the system picks here.
    if (!m_server->listen()) {
        fail(QStringLiteral("No local port for the player: %1").arg(m_server->errorString()));
        return;
    }
    m_view = createWebView(parent);
    // The view starts with an empty rectangle and is hidden right after; setGeometry() and
    // setVisible() give it its place on the screen later.
    if (!m_view->create(QRect(0, 0, 0, 0), false, false)) {
        fail(QStringLiteral("The player's web view could not be made."));
        return;
    }
    m_view->hide();
    if (QWidget* widget = m_view->widget())
        widget->setProperty(PaintsItselfProperty, true);
    std::weak_ptr<Status> status = m_status;
    // The handler holds the status weakly, so it does nothing once this object is gone. A document
    // that did load changes nothing here, since that does not yet tell whether the player in it
    // could start.
    m_view->setDocumentCompleteHandler([status](bool ok) {
        if (const std::shared_ptr<Status> shared = status.lock(); shared && !ok) {
            shared->state = State::Failed;
            shared->error = QStringLiteral("The player page did not load.");
        }
    });
    m_view->loadPage(QUrl(m_server->pageUrl()));
}

// Does nothing until the page has been seen to be ready, so state() must have been polled before:
// without a query the state stays Opening even if the page is long done. A load during another one
// is accepted and takes its place.
void RuffleFlashPage::load(const QString& moviePath)
{
    if (!m_server || !m_view || m_status->state == State::Opening || m_status->state == State::Failed)
        return;
    // The server has to know the file before the page asks for it, since the movie's address does
    // not name it: a request for movie.swf gets whatever path is set at that time.
    m_server->setMovie(moviePath);
    Status& status = *m_status;
    // Reset here and not when the page answers, as state() and movieInfo() would otherwise go on
    // reporting the previous movie as loaded right after this call.
    status.hasInfo = false;
    status.state = State::Loading;
    // The number ties reports to loads. The first load is 1 and fetches movie.swf?1; once a second
    // load has raised it to 2, a report that still says 1 is dropped in query().
    ++status.load;
    // A new address for every load: nothing of an earlier movie is taken from a cache.
    call(QStringLiteral("arvellaLoad"),
         QJsonArray{m_server->movieUrl() + QStringLiteral("?%1").arg(status.load), status.load});
}

// The page's status has no word for playing or suspended, so neither this nor suspend() shows in
// state().
void RuffleFlashPage::resume()
{
    call(QStringLiteral("arvellaResume"));
}

void RuffleFlashPage::suspend()
{
    call(QStringLiteral("arvellaSuspend"));
}

// Sends a question and returns what is known now, which is usually the answer to an earlier
// question. Whoever waits for a change has to call this repeatedly and let events be delivered in
// between.
IFlashPage::State RuffleFlashPage::state() const
{
    query();
    return m_status->state;
}

// Leaves info untouched when it returns false. That can happen in the Loaded state too: the page
// may report the load as done before the player has announced the metadata, so a caller may have
// to ask again.
bool RuffleFlashPage::movieInfo(FlashMovieInfo& info) const
{
    query();
    if (!m_status->hasInfo)
        return false;
    info = m_status->info;
    return true;
}

void RuffleFlashPage::setGeometry(const QRect& rect)
{
    if (m_view)
        m_view->setRect(rect);
}

QRect RuffleFlashPage::geometry() const
{
    return m_view ? m_view->rect() : QRect();
}

void RuffleFlashPage::setVisible(bool visible)
{
    if (!m_view)
        return;
    if (visible)
        m_view->show();
    else
        m_view->hide();
}

bool RuffleFlashPage::isVisible() const
{
    return m_view && m_view->isVisible();
}

// Failed is final for this object: query() stops asking and load() refuses from then on, so
// another attempt needs a new page object.
void RuffleFlashPage::fail(const QString& error) const
{
    m_status->state = State::Failed;
    m_status->error = error;
}

// Can be const because it writes through the m_status pointer and not to the members themselves.
// As one question is out at a time, frequent polling does not pile up scripts in the view.
void RuffleFlashPage::query() const
{
    if (!m_view || m_status->queryPending || m_status->state == State::Failed)
        return;
    m_status->queryPending = true;
    std::weak_ptr<Status> weak = m_status;
    // Remembered so that an answer to a question asked before a newer load() can be told from one
    // asked after it.
    const int asked = m_status->load;
    // Until the page's script has run, the function does not exist; the expression then gives an
    // empty text, which parses to an empty object and is ignored below.
    m_view->runJavaScript(QStringLiteral("typeof arvellaStatus === 'function' ? arvellaStatus() : ''"),
                          [weak, asked](const QVariant& result) {
                              const std::shared_ptr<Status> status = weak.lock();
                              if (!status)
                                  return;
                              // Cleared ahead of the early returns below: if an ignored answer
                              // left it set, no further question would be sent.
                              status->queryPending = false;
                              const QJsonObject reported =
                                  QJsonDocument::fromJson(result.toString().toUtf8()).object();
                              // Nothing yet, a failure seen here first, or a report of an earlier load.
                              if (reported.isEmpty() || status->state == State::Failed || asked != status->load ||
                                  reported.value(QStringLiteral("load")).toInt() != status->load)
                                  return;
                              const State state = stateNamed(reported.value(QStringLiteral("state")).toString());
                              // The page has not seen the last load call yet.
                              if (status->state == State::Loading && (state == State::Ready || state == State::Opening))
                                  return;
                              status->state = state;
                              if (state == State::Failed)
                                  status->error = reported.value(QStringLiteral("error")).toString();
                              // The page sends null until the player has announced the metadata,
                              // and toObject() makes an empty object of that. A report of "loaded"
                              // with null metadata thus gives Loaded without info, and a later
                              // report fills it in.
                              const QJsonObject metadata = reported.value(QStringLiteral("metadata")).toObject();
                              status->hasInfo = !metadata.isEmpty();
                              if (status->hasInfo) {
                                  status->info.width = metadata.value(QStringLiteral("width")).toInt();
                                  status->info.height = metadata.value(QStringLiteral("height")).toInt();
                                  status->info.frameRate = metadata.value(QStringLiteral("frameRate")).toDouble();
                                  status->info.frameCount = metadata.value(QStringLiteral("numFrames")).toInt();
                              }
                          });
}

// Runs a function of the page and ignores its result. The arguments arrive there as a single
// array, which is why arvellaLoad reads args[0] and args[1]: a first load sends
// arvellaLoad(["<address>?1",1]); while an empty list sends arvellaResume();.
void RuffleFlashPage::call(const QString& function, const QJsonArray& arguments)
{
    if (!m_view)
        return;
    // Text goes into the page JSON-encoded, never pasted into the script.
    const QString json = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    // Both texts go into one arg() call, which replaces in a single pass; with two chained calls,
    // a %1 or %2 inside the JSON could be taken for a placeholder.
    m_view->runJavaScript(QStringLiteral("%1(%2);").arg(function, arguments.isEmpty() ? QString() : json),
                          [](const QVariant&) {});
}

} // namespace arvella::platform
