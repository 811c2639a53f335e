#include "editor/app/ArvellaApp.h"

#include "editor/app/ARRuntimeProxy.h"
#include "editor/app/CommandLine.h"
#include "editor/app/ConsolePrompts.h"
#include "editor/app/ScriptRunOrigin.h"
#include "editor/documents/FileTypes.h"
#include "editor/shell/MainWindow.h"
#include "editor/shell/Ui_MainWindow.h"
#include "editor/shell/UpdaterDialog.h"
#include "editor/tools/ToolOpeners.h"
#include "editor/shell/CommandLineHelpDialog.h"
#include "editor/shell/CredentialsDialog.h"
#include "editor/shell/OpenPasswordDialog.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/host/Logger.h"
#include "engine/host/RunContext.h"
#include "engine/native/host/EngineHost.h"
#include "engine/script/ScriptReader.h"
#include "platform/core/ConsoleWriter.h"
#include "platform/core/Platform.h"
#include "platform/crash/CrashHandler.h"
#include "platform/prompts/Prompts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

#ifndef ARVELLA_ORGANIZATION_DOMAIN
#define ARVELLA_ORGANIZATION_DOMAIN "arvella.org"
#endif

namespace {

QPointer<QWidget>& lastFocus()
{
    static QPointer<QWidget> widget;
    return widget;
}

// The event the test hook sends to itself; its handler throws what the hook names.
class ExceptionRaiser : public QObject
{
public:
    explicit ExceptionRaiser(QString kind) : m_kind(std::move(kind)) {}

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (m_kind == QLatin1String("memory"))
            throw std::bad_alloc();
        if (m_kind == QLatin1String("standard"))
            throw std::runtime_error("test exception");
        throw 42;
    }

private:
    QString m_kind;
};

void writeConsoleLine(const QString& text)
{
    arvella::platform::ConsoleWriter(2).writeLine(arvella::platform::ConsoleColour::BrightRed, text);
}

} // namespace

ArvellaApp::ArvellaApp(int& argc, char** argv) : QApplication(argc, argv), m_argv(argv)
{
    QString crashError;
    if (!arvella::platform::installCrashHandler(QString::fromLatin1(VersionText), QString(), &crashError))
        qWarning().noquote() << "Arvella: crash reports are not available:" << crashError;

    setOrganizationName(QStringLiteral("Ternwick"));
    setOrganizationDomain(QStringLiteral(ARVELLA_ORGANIZATION_DOMAIN));
    setApplicationName(QStringLiteral("Arvella"));
    setApplicationVersion(QString::number(MajorVersion));

    QIcon icon;
    const struct
    {
        const char* file;
        int size;
    } icons[] = {{":/images/arvella.png", 64},      {":/images/arvella_16.png", 16},
                 {":/images/arvella_24.png", 24},   {":/images/arvella_32.png", 32},
                 {":/images/arvella_48.png", 48},   {":/images/arvella_128.png", 128},
                 {":/images/arvella_512.png", 512}};
    for (const auto& entry : icons)
        icon.addFile(QString::fromLatin1(entry.file), QSize(entry.size, entry.size), QIcon::Normal, QIcon::Off);
    setWindowIcon(icon);

    prepareSplashImage();

    if (arvella::platform::selectedBackend() != arvella::platform::Backend::Sim) {
        m_credentialsPrompt = std::make_unique<DialogCredentialsPrompt>();
        arvella::platform::setCredentialsPrompt(m_credentialsPrompt.get());
    }

    connect(this, &QApplication::focusChanged, this, &ArvellaApp::onFocusChanged);
}

ArvellaApp::~ArvellaApp()
{
    m_mainWindow.reset();
    if (m_credentialsPrompt)
        arvella::platform::setCredentialsPrompt(nullptr);
    if (m_consolePrompts)
        arvella::platform::installPrompts(nullptr);
    if (arvella::platform::crashHandlerInstalled())
        arvella::platform::uninstallCrashHandler();
}

QWidget* ArvellaApp::lastFocusWidget()
{
    return lastFocus().data();
}

bool ArvellaApp::prepareSplashImage()
{
    QByteArray picture;
    QFile file(QStringLiteral(":/images/SplashScreen.png"));
    if (file.open(QIODevice::ReadOnly))
        picture = file.readAll();
    // The bridge is made first so that it lives on this, the GUI thread.
    ARRuntimeProxy::instance();
    return arvella::initializeEngine(picture, &ARRuntimeProxy::notifyCallback, &ARRuntimeProxy::debugCallback);
}

bool ArvellaApp::parseCommandLine()
{
    const QStringList arguments = QCoreApplication::arguments();
    const CommandLine line = CommandLine::parse(arguments);
    m_helpRequest = line.helpRequest;
    m_scriptPath = line.scriptPath;
    m_subjectId = line.subjectId;
    m_groupId = line.groupId;
    m_runMode = line.runMode;
    m_password = line.password;
    // The application's argument vector is the process's, less the options Qt took for itself,
    // in the same order as arguments().
    if (m_argv != nullptr) {
        for (int index : line.passwordIndexes)
            CommandLine::wipeArgument(m_argv[index]);
    }
    return line.asksForRun();
}

void ArvellaApp::raiseTestException()
{
    const QString kind = qEnvironmentVariable(TestExceptionVariable);
    if (kind.isEmpty())
        return;
    ExceptionRaiser raiser(kind);
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&raiser, &event);
}

bool ArvellaApp::isUnattendedRun() const
{
    const int mode = arvella::runModeOfWord(m_runMode);
    return m_commandLineRun && (mode == arvella::RunModeMonkey || mode == arvella::RunModeFast);
}

int ArvellaApp::run()
{
    m_commandLineRun = parseCommandLine();
    if (m_commandLineRun) {
        m_consolePrompts = std::make_unique<ConsolePrompts>();
        arvella::platform::installPrompts(m_consolePrompts.get());
    }
    raiseTestException();
    if (m_escapedExitCode)
        return *m_escapedExitCode;

    // 2. Neither a script nor a help request: the editor.
    if (!m_commandLineRun)
        return runEditor(QString());

    // 3. The command-line help.
    if (!m_helpRequest.isEmpty()) {
        // The console gets the same help as the dialog, for a terminal without a display.
        std::fputs(CommandLineHelpDialog::consoleText().toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        CommandLineHelpDialog dialog(activeWindow());
        arvella::platform::prompts().execDialog(dialog);
        return 0;
    }

    // 4. The script's full path: a relative local path is taken from the current folder.
    QString path;
    if (!arvella::Path::resolve(m_scriptPath, QDir::currentPath(), path))
        path = m_scriptPath;
    const QString suffix = QFileInfo(path).suffix();
    const bool encrypted = arvella::isEncryptedExtension(suffix);
    QString password = m_password;

    // 5. An encrypted script without a password asks for one.
    if (encrypted && password.isEmpty()) {
        OpenPasswordDialog dialog(QFileInfo(path).fileName(), activeWindow());
        if (arvella::platform::prompts().execDialog(dialog) != QDialog::Accepted)
            return 0;
        password = dialog.password();
    }

    // 6. The reader reports its own failures (missing file, wrong password, no encoding).
    QString text;
    if (!arvella::readScriptAsHost(text, path, password))
        return 0;

    // 7. Scripts run; data tables and packages open in the editor.
    bool script = true;
    if (encrypted) {
        script = detectTextKind(text) == FileType::Script;
    } else if (suffix.compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0
               || suffix.compare(QLatin1String("ardat"), Qt::CaseInsensitive) == 0
               || suffix.compare(QLatin1String("ardatc"), Qt::CaseInsensitive) == 0
               || isPackageFile(suffix)) {
        script = false;
    }
    if (!script) {
        m_commandLineRun = false;
        return runEditor(path);
    }
    return runScriptRoad(path, text, password);
}

bool ArvellaApp::refuseUnanswerableRun(const QString& path) const
{
    const int mode = arvella::runModeOfWord(m_runMode);
    if (mode == arvella::RunModeMonkey || mode == arvella::RunModeFast ||
        arvella::platform::selectedBackend() != arvella::platform::Backend::Sim)
        return false;
    // The simulated platform has no keyboard, mouse or device that a person could use, and the
    // program offers no scripted input: a human run would wait for ever for its first response.
    QString modeText = QStringLiteral("human mode");
    if (!m_runMode.isEmpty() && mode == arvella::RunModeIdle)
        modeText += QStringLiteral(" ('%1' names no run mode)").arg(m_runMode);
    writeConsoleLine(tr("Arvella does not run '%1' in %2: %3").arg(path, modeText, QString::fromLatin1(NoParticipantText)));
    return true;
}

int ArvellaApp::runScriptRoad(const QString& path, const QString& text, const QString& password)
{
    if (refuseUnanswerableRun(path))
        return 0;
    // The main window exists, hidden, so that its panels collect the run's messages. Each message
    // names the script, so that it leads to the script's tab once the editor opens.
    createMainWindow();
    QString groupId = m_groupId;
    QString subjectId = m_subjectId;
    int result = 0;
    {
        const ScriptRunOrigin origin(path);
        result = ARRuntimeProxy::instance()->run(path, text, groupId, subjectId, m_runMode, password, QString());
    }
    if (m_escapedExitCode)
        return *m_escapedExitCode;
    switch (result) {
    case ARRuntimeProxy::CompletedWithoutErrors:
        return 1;
    case ARRuntimeProxy::CompletedWithErrors:
    case ARRuntimeProxy::Canceled:
        return 0;
    default:
        m_commandLineRun = false;
        return runEditor(path);
    }
}

void ArvellaApp::createMainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>();
        connectToolDialogs(*m_mainWindow);
    }
}

void ArvellaApp::openEditor(const QString& path)
{
    createMainWindow();
    // The update check's dialog, owned by the main window; nothing starts a check by itself.
    if (!m_updater) {
        m_updater = new UpdaterDialog(m_mainWindow.get());
        QAction* check = m_mainWindow->form().actionCheckForUpdates;
        connect(check, &QAction::triggered, m_updater, &UpdaterDialog::checkForUpdates);
        check->setEnabled(true);
    }
    m_mainWindow->show();
    QStringList files = m_pendingFiles;
    m_pendingFiles.clear();
    if (!path.isEmpty())
        files.append(path);
    if (!files.isEmpty())
        m_mainWindow->openFiles(files, true);
}

int ArvellaApp::runEditor(const QString& path)
{
    openEditor(path);
    return exec();
}

bool ArvellaApp::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        qDebug().noquote() << "openEvent=" + file;
        if (m_mainWindow)
            m_mainWindow->openFiles({file}, true);
        else
            m_pendingFiles.append(file);
        return true;
    }
    return QApplication::event(event);
}

bool ArvellaApp::notify(QObject* receiver, QEvent* event)
{
    QString warning;
    QString title;
    QString text;
    int exitCode = 0;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc& exception) {
        warning = QStringLiteral("EXCEPTION: Unexpected exception. Failed to allocate memory. Caught: %1. Shutting down!")
                      .arg(QString::fromLocal8Bit(exception.what()));
        title = tr("Out of Memory!");
        text = tr("Failed to allocate memory!\nShutting down!");
        exitCode = OutOfMemoryExit;
    } catch (const std::exception& exception) {
        const QString what = QString::fromLocal8Bit(exception.what());
        warning = QStringLiteral("EXCEPTION: Unexpected std exception caught: %1. Shutting down!").arg(what);
        title = tr("Unexpected exception!");
        text = tr("Unexpected standard exception caught: %1!\nShutting down!").arg(what);
        exitCode = StandardExceptionExit;
    } catch (...) {
        warning = QStringLiteral("EXCEPTION: Unknown Unexpected exception caught! Shutting down!");
        title = tr("Unexpected exception!");
        text = tr("Unexpected exception caught!\nShutting down!");
        exitCode = UnknownExceptionExit;
    }

    qWarning().noquote() << warning;
    if (arvella::Logger* logger = arvella::Logger::instance())
        logger->log(warning);
    // Nobody answers a box in an unattended run: the warning line above is its report.
    if (!isUnattendedRun())
        arvella::platform::prompts().messageBox(text, title, arvella::platform::MessageButtons::Ok,
                                                arvella::platform::MessageIcon::Error);
    // The event loop ends with the code; a command-line run has no loop, so the run is stopped and
    // the code is kept for its end.
    m_escapedExitCode = exitCode;
    arvella::hostRunContext().stopFlags().quitRequested = true;
    QCoreApplication::exit(exitCode);
    return true;
}

void ArvellaApp::onFocusChanged(QWidget* /*old*/, QWidget* now)
{
    if (qobject_cast<QMenu*>(now) != nullptr || qobject_cast<QMenuBar*>(now) != nullptr)
        return;
    QPointer<QWidget>& remembered = lastFocus();
    QWidget* previous = remembered.data();
    if (previous != now)
        remembered = now;
    emit permanentFocusChanged(previous, now);
}
