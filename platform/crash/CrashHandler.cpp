/*
 * Writes a crash report from inside a signal handler. Installation does beforehand what a handler
 * must not do: it opens the folder, copies version, program path and UTC offset into g_state,
 * walks the stack once, sets the alternate stack, and sets the signal actions last. On a crash the
 * handler reads g_state, builds the file name in a SignalSafeWriter without a descriptor, streams
 * the report through a second one and puts the signal's previous action back. Uninstalling goes
 * the other way: actions, stack, then descriptor.
 */
#include "platform/crash/CrashHandler.h"

#include "platform/crash/SignalSafeWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

struct HandledSignal
{
    int number;
    const char* name;
};

// An entry's position is also its index in g_state.previous, where the action it replaced is kept.
constexpr HandledSignal HandledSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"},
};
constexpr int HandledSignalCount = int(sizeof HandledSignals / sizeof HandledSignals[0]);

// Large enough for the unwinder and the report's buffers, also in sanitizer builds.
constexpr std::size_t AlternateStackSize = 256 * 1024;
// g_frames has one slot more, for the null that safe_dump_to() stores after the last frame.
constexpr std::size_t MaxFrames = 128;
constexpr std::size_t TextCapacity = 4096;

// Everything the handler reads: filled before the handlers are set, unchanged while they are.
struct CrashState
{
    char version[64] = {};
    char program[TextCapacity] = {};
    // Held open from installation on, so the handler creates its file in the folder that was
    // checked, whatever the path names by then.
    int folderFd = -1;
    long utcOffsetSeconds = 0;
    struct sigaction previous[HandledSignalCount] = {};
    void* alternateStack = nullptr;
    stack_t previousAlternateStack = {};
};

CrashState g_state;
// Kept out of CrashState because the handler works on the descriptor and has no use for a QString.
QString g_folderPath;
std::atomic<bool> g_installed{false};
// Only the first crashing thread writes a report; the process ends with it anyway.
std::atomic<bool> g_reporting{false};
const void* g_frames[MaxFrames + 1];

static_assert(std::atomic<bool>::is_always_lock_free, "the handler's flag must be lock-free");

void copyText(char* target, std::size_t capacity, const QByteArray& text)
{
    // One byte is kept for the terminator: with a capacity of 64, a version of 70 bytes is cut to
    // 63.
    const std::size_t size = qMin(std::size_t(text.size()), capacity - 1);
    std::memcpy(target, text.constData(), size);
    target[size] = '\0';
}

const char* signalName(int number)
{
    for (const HandledSignal& handled : HandledSignals) {
        if (handled.number == number)
            return handled.name;
    }
    return "unknown";
}

// The kernel's thread id, which tgkill needs to send the signal to this very thread; a pthread_t
// would not do.
long currentThreadId() noexcept
{
    return long(::syscall(SYS_gettid));
}

void writeReportName(SignalSafeWriter& out, const char* version, const CivilTime& time, std::int64_t processId,
                     std::int64_t threadId) noexcept
{
    out.text(version).character('-');
    out.unsignedDecimal(std::uint64_t(time.year), 4).unsignedDecimal(std::uint64_t(time.month), 2);
    out.unsignedDecimal(std::uint64_t(time.day), 2).character('-');
    out.unsignedDecimal(std::uint64_t(time.hour), 2).unsignedDecimal(std::uint64_t(time.minute), 2);
    out.unsignedDecimal(std::uint64_t(time.second), 2).character('-');
    out.decimal(processId).character('-').decimal(threadId).text(".dmp");
}

// Copies in small pieces through a stack buffer, as the map's size is not known beforehand; the
// writer empties itself whenever it fills. A read error ends the copy and keeps what was read so
// far.
void copyMemoryMap(SignalSafeWriter& out) noexcept
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        out.text("(unreadable)\n");
        return;
    }
    char buffer[2048];
    for (;;) {
        const ssize_t got = ::read(maps, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.text(buffer, std::size_t(got));
    }
    ::close(maps);
}

// Async-signal-safe from here to the end of the handler.
void writeCrashReport(int number, const siginfo_t* info) noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // localtime_r() is not async-signal-safe, so local time comes from the offset stored at
    // installation and plain arithmetic.
    const CivilTime time = civilTimeFromUnixSeconds(std::int64_t(now.tv_sec) + g_state.utcOffsetSeconds);
    const std::int64_t processId = ::getpid();
    const std::int64_t threadId = currentThreadId();

    SignalSafeWriter name;
    writeReportName(name, g_state.version, time, processId, threadId);
    // A cut name would lack its ids or its ending, so no report is written at all.
    if (name.overflowed())
        return;
    // With O_EXCL a name that already exists makes this fail, and the existing file stays as it
    // is.
    const int fd = ::openat(g_state.folderFd, name.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    {
        // The inner scope ends before the descriptor is closed, because the writer's destructor
        // flushes to it once more.
        SignalSafeWriter out(fd);
        out.text("Arvella crash report\n");
        out.text("Version: ").text(g_state.version).character('\n');
        out.text("Program: ").text(g_state.program).character('\n');
        out.text("Signal: ").decimal(number).text(" (").text(signalName(number)).text(")\n");
        if (info != nullptr) {
            out.text("Code: ").decimal(info->si_code).character('\n');
            // Only a fault has an address; a sent signal carries the sender there instead.
            if (info->si_code > 0) {
                out.text("Address: ").hex(std::uint64_t(reinterpret_cast<std::uintptr_t>(info->si_addr)), 16);
                out.character('\n');
            }
        }
        out.text("Process: ").decimal(processId).character('\n');
        out.text("Thread: ").decimal(threadId).character('\n');
        out.text("Time: ").unsignedDecimal(std::uint64_t(time.year), 4).character('-');
        out.unsignedDecimal(std::uint64_t(time.month), 2).character('-').unsignedDecimal(std::uint64_t(time.day), 2);
        out.character(' ').unsignedDecimal(std::uint64_t(time.hour), 2).character(':');
        out.unsignedDecimal(std::uint64_t(time.minute), 2).character(':');
        out.unsignedDecimal(std::uint64_t(time.second), 2).text(" (local)\n");

        out.text("Stack:\n");
        const std::size_t stored = boost::stacktrace::safe_dump_to(0, g_frames, sizeof g_frames);
        // The stored count includes the closing null, so the loop stops one short: three frames
        // give stored = 4, and n runs from 0 to 2.
        for (std::size_t n = 0; n + 1 < stored && g_frames[n] != nullptr; ++n) {
            out.text("  #").unsignedDecimal(n, 2).character(' ');
            out.hex(std::uint64_t(reinterpret_cast<std::uintptr_t>(g_frames[n])), 16).character('\n');
        }
        out.text("Memory map:\n");
        copyMemoryMap(out);
        out.flush();
    }
    ::close(fd);
}

void crashSignalHandler(int number, siginfo_t* info, void* /*context*/)
{
    // The interrupted code may be about to read errno, and it goes on if the previous action lets
    // it.
    const int savedErrno = errno;
    if (!g_reporting.exchange(true))
        writeCrashReport(number, info);

    // The signal takes its previous course: for a fault the instruction runs again when the
    // handler returns and faults under the previous action; a signal that was sent (raise, kill,
    // abort) is sent again to this thread and delivered once the handler returns.
    for (int n = 0; n < HandledSignalCount; ++n) {
        if (HandledSignals[n].number == number)
            ::sigaction(number, &g_state.previous[n], nullptr);
    }
    // kill() gives SI_USER, which is 0, and raise() and abort() give the negative SI_TKILL; no
    // instruction would repeat these. The signal is blocked while its handler runs, so the one
    // sent here stays pending until the return.
    if (info == nullptr || info->si_code <= 0)
        ::syscall(SYS_tgkill, ::getpid(), currentThreadId(), number);
    errno = savedErrno;
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Opens the report folder, creating it private or making an existing one of ours private.
int openPrivateFolder(const QString& path, QString& errorText)
{
    const QByteArray name = QFile::encodeName(path);
    // A folder that exists already is no error yet; the checks on the opened descriptor decide
    // whether it can be used.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        errorText = QStringLiteral("Cannot create the crash report folder '%1': %2").arg(path, systemErrorText(errno));
        return -1;
    }
    // O_NOFOLLOW: a link planted in place of the folder is refused rather than followed.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        errorText = QStringLiteral("Cannot open the crash report folder '%1': %2").arg(path, systemErrorText(errno));
        return -1;
    }
    struct stat info{};
    // Owner and mode are checked and changed through the descriptor rather than the path, so they
    // concern the same folder that reports will go to.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        errorText = QStringLiteral("The crash report folder '%1' belongs to another user.").arg(path);
        ::close(fd);
        return -1;
    }
    // The mask picks the group and other bits: 0755 leaves 0055 and is changed to 0700, while 0700
    // leaves 0 and skips the call.
    if ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0) {
        // The text is built before close(), which could overwrite errno.
        errorText =
            QStringLiteral("Cannot make the crash report folder '%1' private: %2").arg(path, systemErrorText(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

long currentUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    // Seconds east of UTC, so 3600 for UTC+1.
    return local.tm_gmtoff;
}

QByteArray programPath()
{
    QByteArray path(int(TextCapacity), '\0');
    // readlink() adds no terminator and returns the length, to which the buffer is then cut. On
    // failure the path is empty and the report is still written.
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), std::size_t(path.size()) - 1);
    return size > 0 ? path.left(size) : QByteArray();
}

// A stack overflow raises SIGSEGV with no room left on the normal stack, so the handler could not
// run there. g_state.alternateStack is set only on success, and null tells restoreAlternateStack()
// that there is nothing to undo.
bool setAlternateStack(QString& errorText)
{
    void* stack = ::mmap(nullptr, AlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) {
        errorText = QStringLiteral("Cannot allocate the crash handler's stack: %1").arg(systemErrorText(errno));
        return false;
    }
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = AlternateStackSize;
    if (::sigaltstack(&alternate, &g_state.previousAlternateStack) != 0) {
        errorText = QStringLiteral("Cannot set the crash handler's stack: %1").arg(systemErrorText(errno));
        ::munmap(stack, AlternateStackSize);
        return false;
    }
    g_state.alternateStack = stack;
    return true;
}

void restoreAlternateStack()
{
    if (g_state.alternateStack == nullptr)
        return;
    stack_t current{};
    // Only the installing thread runs on this stack; from any other thread it stays mapped, since
    // it may still be in use.
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == g_state.alternateStack) {
        stack_t previous = g_state.previousAlternateStack;
        if (previous.ss_sp == nullptr)
            previous.ss_flags = SS_DISABLE;
        ::sigaltstack(&previous, nullptr);
        ::munmap(g_state.alternateStack, AlternateStackSize);
    }
    g_state.alternateStack = nullptr;
}

} // namespace

// Second -1 becomes day -1 with 86399 seconds left, which is 23:59:59. The shifted day 719467 lies
// in era 4 as day 135079, which is year 369 of the era, day 305 of that year and month index 9:
// 1969-12-31.
CivilTime civilTimeFromUnixSeconds(std::int64_t seconds) noexcept
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds toward zero, but the time of day must lie in 0 to 86399, so a negative rest
    // borrows a day.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to a proleptic Gregorian date, counting eras of 400 years from 0000-03-01.
    days += 719468;
    // The shift by 146096 makes the division round down for negative days: day -1 gives era -1
    // rather than 0, which keeps dayOfEra in 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years start in March here, which puts the leap day last, and five months from March on
    // always span 153 days. Index 0 is March, 9 December and 10 January.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;

    CivilTime time;
    time.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    time.year = int(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = int(rest / 3600);
    time.minute = int(rest / 60 % 60);
    time.second = int(rest % 60);
    return time;
}

QString crashReportFileName(const QString& versionText, const CivilTime& localTime, qint64 processId, qint64 threadId)
{
    SignalSafeWriter name;
    writeReportName(name, versionText.toUtf8().constData(), localTime, processId, threadId);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString defaultCrashReportFolder()
{
    // The user id keeps users of one shared temporary folder apart, since openPrivateFolder()
    // refuses a folder owned by someone else.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("arvella-crash-reports-%1").arg(::getuid()));
}

bool installCrashHandler(const QString& versionText, const QString& folder, QString* errorText)
{
    // Must come before g_state is reset below, which holds the only copy of the old descriptor,
    // actions and stack.
    uninstallCrashHandler();

    QString error;
    const QString path = folder.isEmpty() ? defaultCrashReportFolder() : folder;
    const int folderFd = openPrivateFolder(path, error);
    if (folderFd < 0) {
        if (errorText != nullptr)
            *errorText = error;
        return false;
    }

    g_state = CrashState();
    g_state.folderFd = folderFd;
    // The version names the file: it must not carry a separator.
    QByteArray version = versionText.toUtf8();
    version.replace('/', '_');
    copyText(g_state.version, sizeof g_state.version, version);
    copyText(g_state.program, sizeof g_state.program, programPath());
    g_state.utcOffsetSeconds = currentUtcOffset();
    // The unwinder finds and caches the program's unwind tables on its first walk, which may
    // allocate and take the loader's lock: do that now rather than inside the handler.
    boost::stacktrace::safe_dump_to(0, g_frames, sizeof g_frames);

    if (!setAlternateStack(error)) {
        ::close(folderFd);
        g_state.folderFd = -1;
        if (errorText != nullptr)
            *errorText = error;
        return false;
    }

    struct sigaction action{};
    action.sa_sigaction = &crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Only the signal being handled is blocked meanwhile. A different fault during the report
    // enters the handler again, where g_reporting keeps it from starting a second one.
    sigemptyset(&action.sa_mask);
    for (int n = 0; n < HandledSignalCount; ++n) {
        if (::sigaction(HandledSignals[n].number, &action, &g_state.previous[n]) != 0) {
            error = QStringLiteral("Cannot set the crash handler: %1").arg(systemErrorText(errno));
            // The action at n was not changed, so only those before it go back: a failure at n = 2
            // restores 1 and 0.
            while (--n >= 0)
                ::sigaction(HandledSignals[n].number, &g_state.previous[n], nullptr);
            restoreAlternateStack();
            ::close(folderFd);
            g_state.folderFd = -1;
            if (errorText != nullptr)
                *errorText = error;
            return false;
        }
    }
    g_folderPath = path;
    g_reporting.store(false);
    // Reached only when every step worked; a failed installation has undone its own steps, and
    // uninstallCrashHandler() then does nothing.
    g_installed.store(true);
    return true;
}

void uninstallCrashHandler()
{
    if (!g_installed.exchange(false))
        return;
    // The actions go back first, because until then a crash would still use the stack and
    // descriptor released below.
    for (int n = 0; n < HandledSignalCount; ++n)
        ::sigaction(HandledSignals[n].number, &g_state.previous[n], nullptr);
    restoreAlternateStack();
    if (g_state.folderFd >= 0)
        ::close(g_state.folderFd);
    g_state.folderFd = -1;
    g_folderPath.clear();
}

bool crashHandlerInstalled()
{
    return g_installed.load();
}

QString crashReportFolder()
{
    return g_installed.load() ? g_folderPath : QString();
}

} // namespace arvella::platform
