#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ConsolePrompts;
class MainWindow;
class UpdaterDialog;
class DialogCredentialsPrompt;

class QWidget;

// The program's application object, with its one entry point for both of its faces. Started
// without arguments it is the authoring environment; started with a script path it runs that
// script at once, without the editor, and ends with an exit code that tells how the run went:
//
//   1    the run completed without errors
//   0    the run completed with errors (monkey or fast mode), the subject-id dialog was cancelled,
//        the script could not be read (missing file, wrong password, cancelled password prompt),
//        the command-line help was shown, or a human run was refused on the simulated platform
//   -1   an out-of-memory exception escaped (the process's status reads 255)
//   -2   another standard exception escaped (254)
//   -3   anything else escaped (253)
//
// A run that fails in human mode, the subject-id dialog's Edit button, a data file and a package
// open the editor instead.
//
// The object also starts the in-process engine, installs the crash handler, catches every
// exception that escapes an event handler and queues files that the system asks the program to
// open before its main window exists.
class ArvellaApp : public QApplication
{
    Q_OBJECT

public:
    static constexpr int MajorVersion = 4;
    static constexpr const char* VersionText = "4.0.10.0";

    // Exit codes of escaped exceptions.
    static constexpr int OutOfMemoryExit = -1;
    static constexpr int StandardExceptionExit = -2;
    static constexpr int UnknownExceptionExit = -3;

    // Names a test hook: when this variable holds "memory", "standard" or "unknown", the program
    // throws that kind of exception from an event handler as it starts, so that the exception
    // barrier and its exit codes can be tested from outside. Nothing else in the program can be
    // made to throw on purpose.
    static constexpr const char* TestExceptionVariable = "ARVELLA_TEST_ESCAPED_EXCEPTION";

    // How a run in human mode (or an unknown mode, which runs as human) on the simulated platform
    // ends, before it starts: nobody can answer it there. The program says so on stderr, with this
    // text last, and ends with 0.
    static constexpr const char* NoParticipantText =
        "no participant can respond on the simulated platform: run with -m monkey or on an X display";

    ArvellaApp(int& argc, char** argv);
    ~ArvellaApp() override;

    // The start-up driver; its result is the process's exit code.
    int run();

    // Whether the program runs a script from its command line (and no editor was opened since);
    // the subject-id dialog then offers its Edit button.
    bool isCommandLineRun() const { return m_commandLineRun; }

    // The main window; null until the editor or a run from the command line needs it.
    MainWindow* mainWindow() const { return m_mainWindow.get(); }

    // Shows the editor (making the main window when there is none) and opens the pending files,
    // then path when it is not empty.
    void openEditor(const QString& path);

    // The widget that last held focus outside a menu; null at first.
    static QWidget* lastFocusWidget();

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // Focus moved between widgets, a detour through a menu not counted.
    void permanentFocusChanged(QWidget* old, QWidget* now);

protected:
    bool event(QEvent* event) override;

private slots:
    void onFocusChanged(QWidget* old, QWidget* now);

private:
    // Reads the arguments into the six strings; true when a script path or a help request was found.
    // A password given with "-p" is wiped from the process's argument memory.
    bool parseCommandLine();
    // Hands the splash picture to the engine and starts it; the engine's result.
    bool prepareSplashImage();
    // Makes the main window unless it exists; it stays hidden.
    void createMainWindow();
    // The editor road: openEditor, then the event loop; its result.
    int runEditor(const QString& path);
    // The script road: runs the script and maps the run's result to the exit code.
    int runScriptRoad(const QString& path, const QString& text, const QString& password);
    // A run that nobody can answer (see NoParticipantText) is refused with its line on stderr; true
    // when refused.
    bool refuseUnanswerableRun(const QString& path) const;
    // Throws from an event handler when the test hook asks for it.
    void raiseTestException();
    // The command-line run is unattended: monkey or fast mode, nobody to press a button.
    bool isUnattendedRun() const;

    bool m_commandLineRun = false;
    QString m_helpRequest;
    QString m_scriptPath;
    QString m_subjectId;
    QString m_groupId;
    QString m_runMode;
    QString m_password;
    QStringList m_pendingFiles;
    // The exit code an escaped exception asked for; the command-line run ends with it.
    std::optional<int> m_escapedExitCode;
    char** m_argv = nullptr;
    std::unique_ptr<ConsolePrompts> m_consolePrompts;
    std::unique_ptr<MainWindow> m_mainWindow;
    // The update check's dialog, made with the editor and owned by the main window.
    QPointer<UpdaterDialog> m_updater;
    // Asks for a web server's user name and password on the real platform (installed while this
    // application lives; simulated runs never ask).
    std::unique_ptr<DialogCredentialsPrompt> m_credentialsPrompt;
};
