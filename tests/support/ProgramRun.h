#pragma once

// The built "arvella" program run in a child process on the simulated platform, offscreen, with
// its data, settings, run lock and log in a folder of the test's own, as the command-line tests
// run it. Only the test programs that know the program's path (ARVELLA_PROGRAM) include it.

#include "editor/app/ArvellaApp.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace arvella::testsupport {

struct ProgramRun
{
    bool finished = false;
    int exitCode = -1;
    QString console; // standard error
    QString output;  // standard output
    QString log;     // the engine's log file
};

inline QString readTextFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs the program with arguments in folder, which also holds its data, settings, run lock and
// log, so that runs never meet each other or the user's own files. A run may take two minutes.
// A launcher (a program and its arguments, such as one that changes the user) starts the program
// when given.
inline ProgramRun runProgram(const QStringList& arguments, const QString& folder,
                             const QMap<QString, QString>& environment = {}, const QStringList& launcher = {})
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("ARVELLA_PLATFORM"), QStringLiteral("sim"));
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    variables.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    variables.remove(QStringLiteral("DISPLAY"));
    variables.remove(QStringLiteral("DEBUGARVELLALOG"));
    variables.remove(QString::fromLatin1(ArvellaApp::TestExceptionVariable));
    // Font configuration keeps a block without reference once a dialog has been made (not ours).
    const QString suppressions = folder + QStringLiteral("/lsan.supp");
    QFile file(suppressions);
    if (file.open(QIODevice::WriteOnly))
        file.write("leak:libfontconfig.so\nleak:libdbus-1.so\n");
    file.close();
    QString lsan = variables.value(QStringLiteral("LSAN_OPTIONS"));
    variables.insert(QStringLiteral("LSAN_OPTIONS"), (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) +
                                                         QStringLiteral("suppressions=") + suppressions);
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        variables.insert(it.key(), it.value());

    QProcess process;
    process.setProcessEnvironment(variables);
    process.setWorkingDirectory(folder);
    if (launcher.isEmpty())
        process.start(QStringLiteral(ARVELLA_PROGRAM), arguments);
    else
        process.start(launcher.first(), launcher.mid(1) + QStringList{QStringLiteral(ARVELLA_PROGRAM)} + arguments);
    ProgramRun run;
    if (!process.waitForStarted(30000))
        return run;
    run.finished = process.waitForFinished(120000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.console = QString::fromUtf8(process.readAllStandardError());
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.log = readTextFile(folder + QStringLiteral("/data/Arvella/Logs/Arvella.log"));
    return run;
}

} // namespace arvella::testsupport
