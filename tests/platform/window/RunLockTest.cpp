/*
 * Tests RunLock on real folders: between objects in one process, between two processes, and with
 * lock folders and files prepared so that it must refuse. ScopedEnvironment points XDG_RUNTIME_DIR
 * or TMPDIR at a temporary folder before a RunLock is created, which keeps the lock out of the
 * user's own runtime folder. For the two-process test, the disabled RunLockChild test is run as a
 * child; it tries the lock and sends back a short text that the parent compares.
 */
#include "platform/window/RunLock.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace arvella::platform;
using arvella::testsupport::isChildRun;
using arvella::testsupport::reportFromChild;
using arvella::testsupport::runTestInChild;

namespace {

// Sets an environment variable for the scope (an empty value unsets it).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // The old value is already saved by the initialisers, which run before this body changes
        // anything.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Just the pointer is kept, so the name must outlive the scope; the string literals used here
    // do.
    const char* m_name;
    // Tells a variable that was set but empty from one that was unset, since qgetenv returns an
    // empty array for both.
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(RunLock, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Declared after the folder and so destroyed before it: the variable is restored before its
    // folder is deleted.
    ScopedEnvironment xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    RunLock first;
    ASSERT_TRUE(first.acquire());
    EXPECT_EQ(first.path(), QDir(runtime.path()).filePath(QStringLiteral("Arvella-Runwindow-Lock")));
    EXPECT_TRUE(first.acquire()) << "asking again while held changes nothing";
    {
        // Its own open file description: refused even in the same process.
        RunLock second;
        EXPECT_FALSE(second.acquire());
        EXPECT_EQ(second.state(), RunLock::State::HeldElsewhere);
        // Being refused by another holder is an outcome, not an error, so no errno is kept; the
        // Failed cases further down do carry one.
        EXPECT_EQ(second.error(), 0);
    }
    first.release();
    EXPECT_EQ(first.state(), RunLock::State::NotTried);
    RunLock third;
    EXPECT_TRUE(third.acquire());
    // Going away lets go as well.
    {
        RunLock scoped;
        EXPECT_FALSE(scoped.acquire());
    }
    // A refused object that goes away must leave the real holder's state alone.
    EXPECT_TRUE(third.isHeld());
}

// The second process of the test below: tries the lock in the folder it was given.
TEST(RunLockChild, DISABLED_TriesTheLock)
{
    // The DISABLED_ prefix keeps this out of normal runs; the check also covers a run that asks
    // for disabled tests.
    if (!isChildRun())
        GTEST_SKIP() << "runs as the second process of RunLock.ASecondProcessIsRefused";
    RunLock lock;
    const bool held = lock.acquire();
    // The state's number lets the parent tell a lock held elsewhere from one that failed.
    reportFromChild(held ? QStringLiteral("held") : QStringLiteral("refused %1").arg(int(lock.state())));
}

TEST(RunLock, ASecondProcessIsRefusedAndTheLockDiesWithItsHolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnvironment xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QMap<QByteArray, QByteArray> environment{{"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())}};
    {
        RunLock lock;
        ASSERT_TRUE(lock.acquire());
        const auto child = runTestInChild(QStringLiteral("RunLockChild.DISABLED_TriesTheLock"), environment);
        ASSERT_TRUE(child.started);
        // A refused child still exits with 0, because the outcome travels in the report.
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.report.trimmed(),
                  QStringLiteral("refused %1").arg(int(RunLock::State::HeldElsewhere)));
    }
    // Released: the next process gets it (and lets go when it ends).
    const auto child = runTestInChild(QStringLiteral("RunLockChild.DISABLED_TriesTheLock"), environment);
    EXPECT_EQ(child.report.trimmed(), QStringLiteral("held"));
    RunLock after;
    EXPECT_TRUE(after.acquire()) << "the ended child left no lock behind";
}

TEST(RunLock, WithoutARuntimeFolderAPrivateTemporaryFolderIsUsedAndCheckedFirst)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const QString expectedFolder = QDir(temp.path()).filePath(QStringLiteral("arvella-%1").arg(geteuid()));
    const QByteArray folder = QFile::encodeName(expectedFolder);

    struct Case
    {
        const char* what;
        QByteArray runtime; // XDG_RUNTIME_DIR, empty: unset
        std::function<void()> prepare;
        bool acquired;
        int error;
    };
    // The order matters, as the cases share one fallback folder: the first creates it, the second
    // finds it there, the third opens its mode, the fourth swaps it for a link and the fifth
    // removes that link.
    const Case cases[] = {
        {"unset runtime folder: made private", QByteArray(), [] {}, true, 0},
        {"runtime folder that does not exist", "/nonexistent/run", [] {}, true, 0},
        {"fallback open to others", QByteArray(), [&] { ASSERT_EQ(chmod(folder.constData(), 0777), 0); },
         false, EACCES},
        {"fallback replaced by a link", QByteArray(),
         [&] {
             ASSERT_EQ(chmod(folder.constData(), 0700), 0);
             ASSERT_TRUE(QDir(expectedFolder).removeRecursively());
             // The link leads to an existing folder of the same user, so a check that followed it
             // would find nothing wrong with the owner.
             ASSERT_EQ(symlink(QFile::encodeName(temp.path()).constData(), folder.constData()), 0);
         },
         false, EACCES},
        {"lock file replaced by a link", QByteArray(),
         [&] {
             // unlink removes the link itself and leaves the temporary folder behind it in place.
             ASSERT_EQ(unlink(folder.constData()), 0);
             ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
             const QByteArray file = folder + "/Arvella-Runwindow-Lock";
             ASSERT_EQ(symlink("/etc/passwd", file.constData()), 0);
         },
         false, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment xdg("XDG_RUNTIME_DIR", c.runtime);
        c.prepare();
        RunLock lock;
        EXPECT_EQ(lock.acquire(), c.acquired);
        EXPECT_EQ(lock.error(), c.error);
        if (c.acquired) {
            EXPECT_EQ(QFileInfo(lock.path()).absolutePath(), expectedFolder);
            struct stat info
            {
            };
            ASSERT_EQ(stat(folder.constData(), &info), 0);
            // The mask drops the file type bits, leaving the permissions: owner only.
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        } else {
            EXPECT_EQ(lock.state(), RunLock::State::Failed);
        }
    }
}
