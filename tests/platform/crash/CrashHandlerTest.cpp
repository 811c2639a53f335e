/*
 * Checks the crash handler by letting child processes die and reading the reports they leave, and
 * checks its parts directly: the file name, the calendar conversion, the folder rules and the
 * restoring of earlier signal actions. A forked child installs the handler and crashes; the parent
 * then judges the wait status, the folder and the report text. The handler is state of the whole
 * process, so tests that install it in the test program itself uninstall it again before they end.
 */
#include "platform/crash/CrashHandler.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace arvella::platform;

namespace {

const QString Version = QStringLiteral("4.0.10.0");

// Gives the mode bits of the path itself, since lstat does not follow a link. A failure gives
// mode_t(-1), which no result masked with 07777 can equal, so a comparison with 0700 or 0600 then
// fails.
mode_t permissionBits(const QString& path)
{
    struct stat info{};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

// Runs crash in a child process with the handler installed into folder and returns the child's
// wait status. The child never returns here.
int runCrashingChild(const QString& folder, int signalNumber, const std::function<void()>& crash, pid_t& child)
{
    // The parent's copy receives the process id, which the caller compares with the report's file
    // name and text.
    child = fork();
    if (child == 0) {
        // No core file from the test, and the signal's default action behind our handler, so the
        // child ends by the signal (sanitizer runtimes install handlers of their own).
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(signalNumber, SIG_DFL);
        // _exit skips the exit handlers and stream flushing the child inherited from the test
        // program. Code 3 means the handler was refused, code 4 that the crash returned; with
        // either one WIFSIGNALED is false in the caller.
        if (!installCrashHandler(Version, folder))
            _exit(3);
        crash();
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

QString programPath()
{
    // The child is forked without exec, so it runs this same executable and its report must name
    // this path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace

TEST(CrashHandler, ReportFileNamePattern)
{
    struct Case
    {
        CivilTime time;
        qint64 processId;
        qint64 threadId;
        QString expected;
    };
    // Date and time fields are padded to two digits, so 14:07:09 becomes 140709, while the process
    // and thread ids are written without padding.
    const Case cases[] = {
        {{2024, 3, 5, 14, 7, 9}, 1234, 5678, "4.0.10.0-20240305-140709-1234-5678.dmp"},
        {{1999, 12, 31, 23, 59, 59}, 1, 1, "4.0.10.0-19991231-235959-1-1.dmp"},
        {{2038, 1, 19, 3, 14, 8}, 4194304, 4194303, "4.0.10.0-20380119-031408-4194304-4194303.dmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crashReportFileName(Version, c.time, c.processId, c.threadId), c.expected);
}

TEST(CrashHandler, CivilTimeMatchesTheCalendar)
{
    // The instants sit on edges: both sides of the epoch, the last second of a day and the first
    // of the next, a leap day in 2000 and the end of February in 2100, which has none. For -1 the
    // result must be 23:59:59 on 1969-12-31; a division that rounds toward zero would put it on
    // day 0 instead.
    const qint64 instants[] = {
        0, -1, 86399, 86400, 951782400 /* 2000-02-29 */, 951868799, 4107542400 /* 2100-03-01 */,
        1709647629, -2208988800 /* 1900-01-01 */, 253402300799 /* 9999-12-31 23:59:59 */,
    };
    for (const qint64 seconds : instants) {
        const QDateTime expected = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
        const CivilTime time = civilTimeFromUnixSeconds(seconds);
        const QDateTime actual(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute, time.second),
                               QTimeZone::utc());
        EXPECT_EQ(actual, expected) << seconds;
    }
}

TEST(CrashHandler, CrashingChildLeavesItsReport)
{
    struct Case
    {
        const char* name;
        int signalNumber;
        const char* signalName;
        bool onSecondThread;
        std::function<void()> crash;
    };
    const Case cases[] = {
        {"raised on the main thread", SIGSEGV, "SIGSEGV", false, [] { raise(SIGSEGV); }},
        {"fault on a protected page", SIGSEGV, "SIGSEGV", false,
         [] {
             // The page is mapped but allows no access, so the write faults. volatile keeps the
             // compiler from dropping a store whose result is never used.
             void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         }},
        {"abort", SIGABRT, "SIGABRT", false, [] { std::abort(); }},
        {"raised on another thread", SIGFPE, "SIGFPE", true,
         [] {
             // raise() signals the calling thread, so the handler runs on the worker, and the
             // signal ends the whole process before join() can return.
             std::thread worker([] { raise(SIGFPE); });
             worker.join();
         }},
    };
    const QString program = programPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        // This folder does not exist yet, so the installation in the child has to create it.
        const QString folder = base.filePath(QStringLiteral("reports"));

        pid_t child = 0;
        const int status = runCrashingChild(folder, c.signalNumber, c.crash, child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signalNumber);

        EXPECT_EQ(permissionBits(folder), mode_t(0700));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        // Groups 1 and 2 are the date and time, 3 the process id and 4 the thread id.
        const QRegularExpression pattern(QStringLiteral("^4\\.0\\.10\\.0-(\\d{8})-(\\d{6})-(\\d+)-(\\d+)\\.dmp$"));
        const QRegularExpressionMatch match = pattern.match(files.first());
        ASSERT_TRUE(match.hasMatch()) << files.first().toStdString();
        EXPECT_EQ(match.captured(3).toLongLong(), qint64(child));
        const qint64 threadId = match.captured(4).toLongLong();
        // On Linux the main thread's id equals the process id, so equality tells which thread the
        // report blames.
        if (c.onSecondThread)
            EXPECT_NE(threadId, qint64(child));
        else
            EXPECT_EQ(threadId, qint64(child));
        // The fourteen digits only have to form a real date and time; they are not compared with
        // the current one.
        EXPECT_TRUE(QDateTime::fromString(match.captured(1) + match.captured(2), QStringLiteral("yyyyMMddHHmmss"))
                        .isValid());

        const QString reportPath = QDir(folder).filePath(files.first());
        EXPECT_EQ(permissionBits(reportPath), mode_t(0600));
        QFile report(reportPath);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Arvella crash report\nVersion: 4.0.10.0\n"))) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Program: %1\n").arg(program)));
        EXPECT_TRUE(text.contains(QStringLiteral("Signal: %1 (%2)\n").arg(c.signalNumber).arg(QLatin1String(c.signalName))));
        EXPECT_TRUE(text.contains(QStringLiteral("Process: %1\n").arg(child)));
        EXPECT_TRUE(text.contains(QStringLiteral("Thread: %1\n").arg(threadId)));
        // At least one frame must follow the heading, its address padded to sixteen hex digits.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Stack:\n  #00 0x[0-9a-f]{16}\n"))));
        // The map lets the raw addresses be resolved later: it names the program's own code.
        const qsizetype map = text.indexOf(QStringLiteral("Memory map:\n"));
        ASSERT_GE(map, 0);
        // The dot does not match a line break, so the permissions and the path must stand on the
        // same line. The path is escaped because characters such as a dot have a meaning in a
        // pattern.
        EXPECT_TRUE(text.mid(map).contains(QRegularExpression(QStringLiteral("r-xp .*") +
                                                               QRegularExpression::escape(program))));
    }
}

TEST(CrashHandler, FolderMustBePrivateAndOurs)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());

    // An existing folder that others could read is made private.
    const QString open = base.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    // The mode mkdir() gives depends on the umask, so 0755 is set explicitly to be sure there is
    // something to tighten.
    chmod(QFile::encodeName(open).constData(), 0755);
    QString error;
    ASSERT_TRUE(installCrashHandler(Version, open, &error)) << error.toStdString();
    EXPECT_EQ(crashReportFolder(), open);
    EXPECT_EQ(permissionBits(open), mode_t(0700));
    uninstallCrashHandler();
    EXPECT_FALSE(crashHandlerInstalled());
    EXPECT_TRUE(crashReportFolder().isEmpty());

    // A link in place of the folder is refused, not followed; so is a folder that cannot be made.
    const QString link = base.filePath(QStringLiteral("link"));
    // The link leads to the folder that was accepted above, so only its being a link can cause the
    // refusal.
    ASSERT_TRUE(QFile::link(open, link));
    // The parents are missing too, and the installation is expected to fail instead of creating
    // the whole chain.
    const QString missingParent = base.filePath(QStringLiteral("no/such/folder"));
    const QString file = base.filePath(QStringLiteral("file"));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString& refused : {link, missingParent, file}) {
        // Cleared in each round, so that a message left by the previous path cannot satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(installCrashHandler(Version, refused, &error)) << refused.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(crashHandlerInstalled());
    }
}

TEST(CrashHandler, UninstallPutsPreviousActionsBack)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    struct sigaction before{};
    // With nullptr as the new action, sigaction() only reads the current one; sigaltstack() below
    // works the same way.
    sigaction(SIGBUS, nullptr, &before);
    stack_t stackBefore{};
    sigaltstack(nullptr, &stackBefore);

    ASSERT_TRUE(installCrashHandler(Version, base.path()));
    struct sigaction during{};
    sigaction(SIGBUS, nullptr, &during);
    EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
    // SA_ONSTACK makes the handler run on the alternate stack, without which it could not run
    // after a stack overflow.
    EXPECT_TRUE(during.sa_flags & SA_ONSTACK);

    uninstallCrashHandler();
    struct sigaction after{};
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    EXPECT_EQ(after.sa_flags, before.sa_flags);
    stack_t stackAfter{};
    sigaltstack(nullptr, &stackAfter);
    // The alternate stack must be the earlier one again, not the one in use while the handler was
    // installed.
    EXPECT_EQ(stackAfter.ss_sp, stackBefore.ss_sp);
    EXPECT_EQ(stackAfter.ss_flags, stackBefore.ss_flags);
}

TEST(CrashHandler, DefaultFolderIsUnderTheTemporaryFolder)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(base.path()));
    const QString folder = defaultCrashReportFolder();
    // The user id in the name gives users who share one temporary folder separate report folders.
    EXPECT_EQ(folder, QDir(base.path()).filePath(QStringLiteral("arvella-crash-reports-%1").arg(getuid())));
    // Installed while TMPDIR still points into base, so the folder it creates is removed together
    // with base.
    ASSERT_TRUE(installCrashHandler(Version));
    EXPECT_EQ(crashReportFolder(), folder);
    EXPECT_EQ(permissionBits(folder), mode_t(0700));
    uninstallCrashHandler();
    // A null array means the variable was unset at the start, so it is removed instead of being
    // set to an empty text.
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}
