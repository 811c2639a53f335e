#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the program's arguments ask for. Argument 1 is the script path, or the help request when
// it is exactly "-h" or "-?"; it is never read as an option. After it come pairs: "-s" subject id,
// "-g" group id, "-p" password, "-m" run mode, "-h" or "-?" with any value a help request. Options
// are compared exactly; an unknown one is skipped with its value, a trailing option without a value
// is ignored, and a later pair overwrites an earlier one.
struct CommandLine
{
    QString helpRequest;
    QString scriptPath;
    QString subjectId;
    QString groupId;
    QString runMode;
    QString password;
    // The positions (in the argument list) of every "-p" value read, so that the caller can wipe
    // them from the process's argument memory.
    QList<int> passwordIndexes;

    // Reads arguments; argument 0 is the program.
    static CommandLine parse(const QStringList& arguments);

    // True when a script path or a help request was given.
    bool asksForRun() const { return !scriptPath.isEmpty() || !helpRequest.isEmpty(); }

    // Overwrites an argument in place with zero bytes, so that the process's command line (as
    // /proc/<pid>/cmdline and ps show it) no longer holds it. Null does nothing.
    static void wipeArgument(char* argument);
};
