#include "engine/native/host/EngineHost.h"

#include "engine/files/Path.h"
#include "engine/host/BatchRun.h"
#include "engine/host/Logger.h"
#include "engine/host/RunContext.h"
#include "engine/native/host/CapabilitiesReport.h"
#include "engine/native/host/Computer.h"
#include "engine/native/host/Manager.h"
#include "engine/native/window/RunWindow.h"
#include "engine/native/window/SplashWnd.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/ScriptReader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QList>
#include <QStringList>
#include <QtDebug>

#include <exception>
#include <functional>
#include <memory>

namespace arvella {

namespace {

const char* const RunModeWords[] = {"human", "monkey", "fast"};

const QLatin1String VersionText{"4.0.10.0"};
constexpr qint32 DesktopHost = 0;

const QLatin1String SecondRunRefused{
    "A script is already running: another run cannot start until it has ended."};

// The engine's process-wide host state: one run at a time, on the GUI thread.
std::unique_ptr<Manager> g_manager;
std::unique_ptr<Logger> g_logger;
int g_runMode = RunModeIdle;
// A run is in progress: from the start of a host call that runs until its end.
bool g_running = false;
// The first runScriptFile after initializeEngine records its path for the web identity.
bool g_scriptPathRecorded = false;
HostDebugCallback g_debugCallback = nullptr;
// What notifyProcedure keeps when the host registers no callback of its own.
QStringList g_errorTexts;
QList<RuntimeMessage> g_messageList;

void log(const QString& text)
{
    if (Logger* logger = Logger::instance())
        logger->log(text);
}

// For the length of a host call, messages sent while no script exists (before the run's script is
// made, after it is gone) reach the host as well.
class HostCall
{
public:
    HostCall() : m_previous(RunContext::standIn()) { RunContext::setStandIn(&hostRunContext()); }
    ~HostCall() { RunContext::setStandIn(m_previous); }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

private:
    RunContext* m_previous;
};

// The wait cursor over the program while a script is read and built.
class WaitCursor
{
public:
    WaitCursor() = default;
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void show()
    {
        if (!m_shown && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_shown = true;
        }
    }
    void restore()
    {
        if (m_shown) {
            QGuiApplication::restoreOverrideCursor();
            m_shown = false;
        }
    }

private:
    bool m_shown = false;
};

// The splash window while a script is read and built. A splash is a courtesy: when it cannot be
// shown (no picture, a picture that does not decode, no widget application) the reason is logged
// and the run goes on without one.
std::unique_ptr<SplashWnd> showSplash()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        log(QStringLiteral("No splash window: the program has no widget application."));
        return nullptr;
    }
    auto splash = std::make_unique<SplashWnd>();
    if (!splash->create()) {
        log(QStringLiteral("No splash window: %1").arg(splash->failureText()));
        return nullptr;
    }
    return splash;
}

void createManager()
{
    // The previous run's objects go before the new manager makes its own: one script at a time.
    g_manager.reset();
    g_manager = std::make_unique<Manager>(hostRunContext());
}

// While a run is in progress, a second one (which a pumped event loop could start) would delete
// the live run's manager under it: it is refused.
bool refuseWhileRunning()
{
    if (!g_running)
        return false;
    notifyExecutionError(QString(SecondRunRefused));
    return true;
}

// Runs body as a whole host call: a run in progress from start to end, every exception turned
// into an execution error (the result then false), and afterwards no run manager, the run mode
// idle and no batch left behind.
bool runAsHostCall(const std::function<bool()>& body)
{
    g_running = true;
    bool result = false;
    try {
        result = body();
    } catch (const std::exception& exception) {
        notifyExecutionError(QString::fromLocal8Bit(exception.what()));
        result = false;
    } catch (...) {
        notifyExecutionError(QStringLiteral("Unknown exception"));
        result = false;
    }
    g_manager.reset();
    g_runMode = RunModeIdle;
    // A batch lives only inside the run of its batch script.
    hostRunContext().batchRun().clear();
    g_running = false;
    return result;
}

bool loadScriptInRun(const QString& path, const QString& text, const QString& groupId, const QString& subjectId,
                     const QString& finishPageText)
{
    if (!g_manager)
        createManager();
    setFinishPage(finishPageText);
    WaitCursor cursor;
    cursor.show();
    // The batch elements outlive the script that built them, whose registries went with it: they
    // register again in the new script, which must exist first.
    if (!g_manager->createEngineObjects())
        return false;
    hostRunContext().batchRun().registerElementProperties();
    return g_manager->load(path, text, groupId, subjectId);
}

bool runBatchInRun(const QString& userId, const QString& groupId, const QString& subjectId, int mode,
                   const QString& password, const QString& finishPageText);

bool runScriptFileInRun(const QString& path, const QString& userId, const QString& groupId,
                        const QString& subjectId, int mode, const QString& password, const QString& finishPageText)
{
    if (path.isEmpty()) {
        g_manager.reset();
        g_runMode = RunModeIdle;
        return false;
    }

    WebIdentity identity = webIdentity();
    identity.runUserId = userId;
    if (!g_scriptPathRecorded) {
        identity.runScriptPath = path;
        g_scriptPathRecorded = true;
    }
    setWebIdentity(identity);
    g_runMode = mode;

    createManager();
    WaitCursor cursor;
    cursor.show();
    std::unique_ptr<SplashWnd> splash = showSplash();

    bool result = false;
    QString text;
    if (readScript(text, path, password) && loadScriptInRun(path, text, groupId, subjectId, finishPageText)) {
        cursor.restore();
        splash.reset();
        if (hostRunContext().batchRun().isBatch())
            result = runBatchInRun(userId, groupId, subjectId, mode, password, finishPageText);
        else
            result = g_manager->run();
    }
    splash.reset();
    g_manager.reset();
    g_runMode = RunModeIdle;
    return result;
}

bool runBatchInRun(const QString& userId, const QString& groupId, const QString& subjectId, int mode,
                   const QString& password, const QString& finishPageText)
{
    // Every entry runs with its own run manager and script, for the same participant and in the
    // same run context; the first failure ends the batch, and the batch is gone afterwards.
    return hostRunContext().batchRun().run([&](const QString& path) {
        return runScriptFileInRun(path, userId, groupId, subjectId, mode, password, finishPageText);
    });
}

} // namespace

int runModeOfWord(const QString& word)
{
    for (int mode = 0; mode < 3; ++mode) {
        if (word.compare(QLatin1String(RunModeWords[mode]), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return RunModeIdle;
}

bool initializeEngine(const QByteArray& splashImage, HostNotifyCallback notify, HostDebugCallback debug)
{
    if (g_running)
        return false;
    RunContext& context = hostRunContext();

    setSplashPicture(splashImage);
    WebIdentity identity = webIdentity();
    identity.applicationMode = DesktopHost;
    identity.versionText = QString(VersionText);
    setWebIdentity(identity);

    g_debugCallback = debug;
    if (debug != nullptr)
        // The script's own break knows no run window: the host's window goes over the current one.
        context.setDebugWindowCallback([](RunWindow* window, Script* script) {
            g_debugCallback(window != nullptr ? window : RunWindow::current(), script);
        });
    else
        context.setDebugWindowCallback(nullptr);
    context.setNotifyCallback(notify != nullptr ? notify : &notifyProcedure);
    context.setCapabilitiesReporter(&reportSystemCapabilities);
    // A large script's build keeps the program responsive.
    installMessagePump(context);

    QLocale::setDefault(QLocale::system());

    // One log per process: the old one goes before the new one takes its place.
    context.setMessageLog(nullptr);
    g_logger.reset();
    g_logger = std::make_unique<Logger>();
    g_logger->setEnabled(true);
    g_logger->logSessionHeader(Computer::instance().sessionFacts());
    context.setMessageLog(g_logger.get());

    context.batchRun().clear();
    g_scriptPathRecorded = false;
    return true;
}

bool runScript(const QString& path, const QString& text, const QString& userId, const QString& groupId,
               const QString& subjectId, const QString& modeWord, const QString& password,
               const QString& finishPageText)
{
    HostCall call;
    if (refuseWhileRunning())
        return false;
    return runAsHostCall([&] {
        g_runMode = runModeOfWord(modeWord);
        createManager();
        WaitCursor cursor;
        cursor.show();
        std::unique_ptr<SplashWnd> splash = showSplash();
        if (!loadScriptInRun(path, text, groupId, subjectId, finishPageText))
            return false;
        cursor.restore();
        splash.reset();
        if (hostRunContext().batchRun().isBatch())
            return runBatchInRun(userId, groupId, subjectId, g_runMode, password, finishPageText);
        return g_manager->run();
    });
}

bool readScriptAsHost(QString& text, const QString& path, const QString& password)
{
    HostCall call;
    return readScript(text, path, password);
}

bool runScriptFile(const QString& path, const QString& userId, const QString& groupId, const QString& subjectId,
                   int mode, const QString& password, const QString& finishPageText)
{
    HostCall call;
    if (refuseWhileRunning())
        return false;
    return runAsHostCall(
        [&] { return runScriptFileInRun(path, userId, groupId, subjectId, mode, password, finishPageText); });
}

bool runBatch(const QString& userId, const QString& groupId, const QString& subjectId, int mode,
              const QString& password, const QString& finishPageText)
{
    HostCall call;
    if (refuseWhileRunning())
        return false;
    return runAsHostCall([&] {
        g_runMode = mode;
        return runBatchInRun(userId, groupId, subjectId, mode, password, finishPageText);
    });
}

bool loadScript(const QString& path, const QString& text, const QString& groupId, const QString& subjectId,
                const QString& finishPageText)
{
    HostCall call;
    if (refuseWhileRunning())
        return false;
    // The run manager stays (the host runs single elements on it, or deletes it with the next
    // run); only an exception takes it down.
    g_running = true;
    bool result = false;
    try {
        result = loadScriptInRun(path, text, groupId, subjectId, finishPageText);
    } catch (const std::exception& exception) {
        notifyExecutionError(QString::fromLocal8Bit(exception.what()));
        g_manager.reset();
    } catch (...) {
        notifyExecutionError(QStringLiteral("Unknown exception"));
        g_manager.reset();
    }
    g_running = false;
    return result;
}

void notifyProcedure(const RuntimeMessage& message)
{
    switch (message.kind()) {
    case RuntimeMessageKind::ScriptError:
    case RuntimeMessageKind::ExecutionError:
        g_errorTexts.append(message.text());
        g_messageList.append(message);
        break;
    case RuntimeMessageKind::ScriptWarning:
        g_messageList.append(message);
        qDebug().noquote() << "ARExports" << 340 << "arvella::notifyProcedure" << message.text();
        break;
    case RuntimeMessageKind::Debug:
        qDebug().noquote() << "ARExports" << 343 << "arvella::notifyProcedure" << message.text();
        break;
    default:
        break;
    }
}

QStringList notifiedErrorTexts()
{
    return g_errorTexts;
}

QList<RuntimeMessage> notifiedMessages()
{
    return g_messageList;
}

void finishRun()
{
    if (g_running || !g_manager)
        return;
    HostCall call;
    g_manager->finishRun();
}

void releaseRun()
{
    if (g_running || !g_manager)
        return;
    HostCall call;
    g_manager->finishRun();
    g_manager.reset();
}

int currentRunMode()
{
    return g_runMode;
}

bool isRunInProgress()
{
    return g_running;
}

RunContext& hostRunContext()
{
    static RunContext context;
    return context;
}

} // namespace arvella
