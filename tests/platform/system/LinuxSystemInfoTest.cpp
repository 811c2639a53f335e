/*
 * Checks the processor speed, memory, kernel version and desktop folder that LinuxSystemInfo
 * reports. The speed and memory tests write small /proc and /sys files below a temporary FakeRoot
 * and pass its path to the constructor; total memory still comes from the running machine. The
 * desktop test points HOME and XDG_CONFIG_HOME at a temporary home through ScopedEnvironment
 * before it asks. Each case builds its root or home anew, so no file of one case is seen by the
 * next.
 */
#include "platform/system/LinuxSystemInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/sysinfo.h>

using namespace arvella::platform;

namespace {

// A root folder of prepared /proc and /sys files.
class FakeRoot
{
public:
    // Makes the folders above the file first, since QFile does not create them. The file is closed
    // when it goes out of scope, so its content is on disk before LinuxSystemInfo reads it.
    void write(const QString& relativePath, const QByteArray& content)
    {
        const QString path = m_dir.filePath(relativePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString path() const { return m_dir.path(); }

private:
    // Deletes the files along with the FakeRoot, which therefore has to outlive the reading.
    QTemporaryDir m_dir;
};

// These paths have no leading slash because QTemporaryDir::filePath takes relative paths only.
const QString BaseFrequency = QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency");
const QString MaxFrequency = QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
const QString CpuInfo = QStringLiteral("proc/cpuinfo");

} // namespace

TEST(LinuxSystemInfo, ReadsTheNominalProcessorSpeed)
{
    struct Case
    {
        const char* name;
        QByteArray base;    // empty: no file
        QByteArray maximum;
        QByteArray cpuinfo;
        quint32 expected;
    };
    // The sources are tried in order: base frequency, maximum, then cpuinfo; one that cannot be
    // read passes to the next. The cpufreq files hold kHz, so 2100000 gives 2100 and 2999500,
    // being 2999.5 MHz, rounds up to 3000. In cpuinfo the first "cpu MHz" line counts: 2399.999
    // gives 2400 and the second processor's 1200 is ignored. Without a usable speed the answer is
    // 0.
    const Case cases[] = {
        {"base before maximum", "2100000\n", "3900000\n", "cpu MHz\t\t: 800.000\n", 2100},
        {"maximum without base", "", "3900000\n", "cpu MHz\t\t: 800.000\n", 3900},
        {"unreadable base", "n/a\n", "2999500\n", "", 3000},
        {"cpuinfo last", "", "", "processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2399.999\n"
                                 "processor\t: 1\ncpu MHz\t\t: 1200.000\n", 2400},
        {"halves round up", "", "", "cpu MHz : 1999.5\n", 2000},
        {"no speed anywhere", "", "", "processor\t: 0\nBogoMIPS\t: 48.00\n", 0},
        {"negative speed", "", "", "cpu MHz : -5\n", 0},
        {"nothing at all", "", "", "", 0},
    };
    for (const Case& c : cases) {
        FakeRoot root;
        if (!c.base.isEmpty())
            root.write(BaseFrequency, c.base);
        if (!c.maximum.isEmpty())
            root.write(MaxFrequency, c.maximum);
        if (!c.cpuinfo.isEmpty())
            root.write(CpuInfo, c.cpuinfo);
        LinuxSystemInfo info(root.path());
        EXPECT_EQ(info.cpuSpeedMhz(), c.expected) << c.name;
    }
}

TEST(LinuxSystemInfo, AvailableMemoryComesFromMemAvailable)
{
    struct sysinfo system{};
    ASSERT_EQ(::sysinfo(&system), 0);
    // totalram counts units of mem_unit bytes; a unit of 0 is taken as 1.
    const quint64 total = quint64(system.totalram) * (system.mem_unit ? system.mem_unit : 1);

    struct Case
    {
        const char* name;
        QByteArray meminfo;
        quint64 expected; // 0: the fallback, free and buffers
    };
    // 1024 kB are 1 << 20 bytes. The second case is 2^54 - 1 kB, which still fits 64 bits as bytes
    // (2^64 - 1024) but exceeds any real total, so it is cut down to the total.
    const Case cases[] = {
        {"MemAvailable", "MemTotal:  999 kB\nMemFree: 1 kB\nMemAvailable:    1024 kB\n", 1 << 20},
        {"more than total", "MemAvailable: 18014398509481983 kB\n", total},
        {"missing line", "MemTotal: 1 kB\nMemFree: 1 kB\n", 0},
        {"garbage number", "MemAvailable: lots\n", 0},
    };
    for (const Case& c : cases) {
        FakeRoot root;
        root.write(QStringLiteral("proc/meminfo"), c.meminfo);
        LinuxSystemInfo info(root.path());
        MemoryStatus status;
        ASSERT_TRUE(info.memoryStatus(status)) << c.name;
        // The MemTotal lines in the prepared files have no effect; the total is the machine's own.
        EXPECT_EQ(status.totalBytes, total) << c.name;
        EXPECT_LE(status.availableBytes, status.totalBytes) << c.name;
        // The fallback's value changes from moment to moment, so it is only checked to be above
        // zero and, before this, within the total.
        if (c.expected != 0)
            EXPECT_EQ(status.availableBytes, c.expected) << c.name;
        else
            EXPECT_GT(status.availableBytes, 0u) << c.name;
    }
}

TEST(LinuxSystemInfo, NamesTheRunningKernel)
{
    // Made without a root, so it reads the running system.
    LinuxSystemInfo info;
    OsVersion version;
    ASSERT_TRUE(info.osVersion(version));
    // The release's leading numbers are what uname printed.
    EXPECT_TRUE(version.release.startsWith(QStringLiteral("%1.%2").arg(version.major).arg(version.minor)))
        << version.release.toStdString();
}

namespace {

// Sets an environment variable for the length of a scope.
class ScopedEnvironment
{
public:
    // The old value is read in the initialiser list, before qputenv replaces it. Only the pointer
    // to the name is kept, so the name must outlive the object, as a string literal does.
    ScopedEnvironment(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name))
    {
        // qgetenv returns an empty array both for an unset and for an empty variable. This flag
        // tells them apart, and it has to be taken before the variable is set.
        m_had = qEnvironmentVariableIsSet(name);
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
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

} // namespace

TEST(LinuxSystemInfo, TheDesktopIsMadeWhenMissingAndIsTheHomeFolderWithoutOne)
{
    struct Case
    {
        const char* userDirs; // the user's user-dirs.dirs, or null for none
        QString expected;     // below the home folder; empty for the home folder itself
    };
    const Case cases[] = {
        {nullptr, QStringLiteral("Desktop")},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", QStringLiteral("Schreibtisch")},
        // A user who turned the desktop off has it at home.
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", QString()},
        // A desktop that cannot be made (below a plain file) leaves the home folder.
        {"XDG_DESKTOP_DIR=\"$HOME/plain/Desktop\"\n", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs ? c.userDirs : "no user-dirs.dirs");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString config = home.filePath(QStringLiteral(".config"));
        ASSERT_TRUE(QDir().mkpath(config));
        QFile plain(home.filePath(QStringLiteral("plain")));
        // Creates an empty file where the last case needs a folder, which makes "plain/Desktop"
        // impossible to create.
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        if (c.userDirs != nullptr) {
            QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write(c.userDirs);
        }
        // Both are set, since an XDG_CONFIG_HOME from the tester's own session would otherwise
        // take precedence over .config in the home folder. They are restored at the end of each
        // case, before the temporary home is deleted.
        ScopedEnvironment homeVariable("HOME", QFile::encodeName(home.path()));
        ScopedEnvironment configVariable("XDG_CONFIG_HOME", QFile::encodeName(config));

        QString folder;
        ASSERT_TRUE(LinuxSystemInfo().desktopFolder(folder));
        // Both sides are compared as clean paths, without a trailing slash such as "$HOME/" has.
        const QString expected = c.expected.isEmpty() ? QDir::cleanPath(home.path())
                                                      : QDir::cleanPath(home.filePath(c.expected));
        EXPECT_EQ(folder, expected);
        // No case creates its desktop folder beforehand, so for the first two this shows that
        // desktopFolder made it.
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}
