/*
 * Turns the argument list into a CommandLine in one pass: argument 1 by position, the rest as name
 * and value pairs. It also blanks single arguments in memory.
 */
#include "editor/app/CommandLine.h"

#include <cstring>

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    if (arguments.size() >= 2) {
        const QString& first = arguments.at(1);
        if (first == QLatin1String("-?") || first == QLatin1String("-h"))
            line.helpRequest = first;
        else
            line.scriptPath = first;
    }
    // Needing option + 1 inside the list drops a trailing name that has no value.
    for (int option = 2; option + 1 < arguments.size(); option += 2) {
        const QString& name = arguments.at(option);
        const QString& value = arguments.at(option + 1);
        if (name == QLatin1String("-m")) {
            line.runMode = value;
        } else if (name == QLatin1String("-s")) {
            line.subjectId = value;
        } else if (name == QLatin1String("-g")) {
            line.groupId = value;
        } else if (name == QLatin1String("-p")) {
            line.password = value;
            // When "-p" is repeated the last password wins, but every position is kept so that the
            // earlier values can be wiped too.
            line.passwordIndexes.append(option + 1);
        } else if (name == QLatin1String("-?") || name == QLatin1String("-h")) {
            line.helpRequest = value;
        }
    }
    return line;
}

void CommandLine::wipeArgument(char* argument)
{
    if (argument == nullptr)
        return;
    // Through a volatile pointer, so that the compiler keeps stores to memory it never reads again.
    volatile char* byte = argument;
    // Stops at the terminating zero, so the argument must be writable and zero-terminated.
    while (*byte != '\0')
        *byte++ = '\0';
}
