#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace arvella::testsupport {

// Runs one test of this test program in a child process of its own (a second process holding a
// lock, a program on another Qt platform) and reads what it reported. The child test is disabled
// (its name starts with DISABLED_), so only its parent runs it, and it checks isChildRun() first and
// ends with reportFromChild().
struct ChildResult
{
    bool started = false;
    int exitCode = -1; // -1 when it did not exit normally
    int signal = 0;    // the signal that ended it, if one did
    QString report;    // what the child passed to reportFromChild, line by line
};

inline constexpr const char* ChildReportVariable = "ARVELLA_TEST_CHILD_REPORT";

inline bool isChildRun()
{
    return !qEnvironmentVariableIsEmpty(ChildReportVariable);
}

inline void reportFromChild(const QString& line)
{
    QFile file(qEnvironmentVariable(ChildReportVariable));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

// LSAN_OPTIONS for a child on Qt's X11 platform, which leaves a buffer of the D-Bus library
// behind at exit (not ours): this process's options plus a suppressions file written into folder.
// Empty when the file cannot be written.
inline QByteArray lsanOptionsForX11Child(const QString& folder)
{
    const QString suppressions = QDir(folder).filePath(QStringLiteral("lsan.supp"));
    QFile file(suppressions);
    if (!file.open(QIODevice::WriteOnly) || file.write("leak:libdbus-1.so\n") < 0)
        return QByteArray();
    QByteArray options = qgetenv("LSAN_OPTIONS");
    if (!options.isEmpty())
        options += ':';
    return options + "suppressions=" + QFile::encodeName(suppressions);
}

// Starts /proc/self/exe with --gtest_filter=testName (disabled tests included) and the environment
// of this process changed by environment (an empty value removes a variable), and waits for it to
// end.
inline ChildResult runTestInChild(const QString& testName, const QMap<QByteArray, QByteArray>& environment)
{
    ChildResult result;
    QTemporaryDir folder;
    if (!folder.isValid())
        return result;
    const QByteArray reportPath = QFile::encodeName(folder.filePath(QStringLiteral("report.txt")));

    QMap<QByteArray, QByteArray> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const QByteArray pair(*entry);
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0)
            variables.insert(pair.left(equals), pair.mid(equals + 1));
    }
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.value().isEmpty())
            variables.remove(it.key());
        else
            variables.insert(it.key(), it.value());
    }
    variables.insert(ChildReportVariable, reportPath);
    std::vector<QByteArray> envStrings;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        envStrings.push_back(it.key() + '=' + it.value());
    std::vector<char*> envp;
    for (QByteArray& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    QByteArray program("/proc/self/exe");
    QByteArray filter = "--gtest_filter=" + testName.toUtf8();
    QByteArray alsoDisabled("--gtest_also_run_disabled_tests");
    char* argv[] = {program.data(), filter.data(), alsoDisabled.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        return result;
    result.started = true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    QFile report(QFile::decodeName(reportPath));
    if (report.open(QIODevice::ReadOnly | QIODevice::Text))
        result.report = QString::fromUtf8(report.readAll());
    return result;
}

} // namespace arvella::testsupport
