#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace arvella::platform {

// Crash reports. A program crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) runs a signal handler
// on an alternate stack that writes one report into a private folder, then lets the signal take
// its previous course (by default the process ends with it, leaving a core dump where enabled).
// The report names its file "<version>-YYYYMMDD-HHMMSS-<process id>-<thread id>.dmp" in local
// time and holds the signal, its code and fault address, the program, process and thread, the
// raw stack addresses and a copy of /proc/self/maps, from which the addresses can be resolved
// (addr2line) after the fact.
//
// The handler only uses async-signal-safe calls; everything it needs (folder descriptor, version,
// program path, UTC offset, alternate stack) is prepared when it is installed. The report is
// created with O_EXCL | O_NOFOLLOW and mode 0600 inside a folder that is ours and 0700, so
// another user can neither read it nor make us write somewhere else.

// A calendar date and time of day, without time zone.
struct CivilTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The calendar time of seconds since 1970-01-01 00:00:00 (pure arithmetic, async-signal-safe).
CivilTime civilTimeFromUnixSeconds(std::int64_t seconds) noexcept;

// The report's file name for these values (what the handler writes).
QString crashReportFileName(const QString& versionText, const CivilTime& localTime, qint64 processId,
                            qint64 threadId);

// "<temporary folder>/arvella-crash-reports-<user id>".
QString defaultCrashReportFolder();

// Installs the handler for the whole process, with the alternate stack for the calling thread
// (other threads get the handler on their own stacks). The folder (defaultCrashReportFolder() when
// empty) is created 0700; an existing one must be a real folder of this user and is made 0700.
// Installing again first uninstalls. False, with the reason in errorText when given, when the
// folder cannot be used or the handler cannot be set; nothing is installed then.
bool installCrashHandler(const QString& versionText, const QString& folder = QString(),
                         QString* errorText = nullptr);

// Puts the previous signal actions and alternate stack back. Call on the installing thread.
void uninstallCrashHandler();

bool crashHandlerInstalled();

// The folder reports go to while installed, else empty.
QString crashReportFolder();

} // namespace arvella::platform
