/*
 * Checks how names written for Windows, Linux and the web are classified, cleaned, combined and
 * finally matched to files on a Linux disk. The PathText tests work on strings alone, while the
 * PathTest fixture adds a temporary folder and the list g_sent, into which the messages of a run
 * are recorded. Names with a drive or a share reach a file only through path mappings, which apply
 * to the whole process and are reset around each fixture test. Copies made by readFile land in a
 * private download folder, whose place follows TMPDIR. Several tests compare the system's error
 * detail, which a failing read or write leaves behind.
 */
#include "engine/files/Path.h"

#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ReportSite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;

namespace {

// Starts each test with no recorded messages, no mappings and a TMPDIR of its own, and puts the
// mappings and TMPDIR back afterwards.
class PathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_sent.clear();
        Path::setMappings(PathMappings());
        ASSERT_TRUE(m_dir.isValid());
        // Downloads land below the test's own folder, not in the machine's temporary folder.
        m_savedTemp = qgetenv("TMPDIR");
        // m_dir was created together with the fixture object, before this change, so it lies in
        // the machine's temporary folder itself.
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override
    {
        Path::setMappings(PathMappings());
        // A null array means that the variable was not set at all. It is then removed again, since
        // an empty TMPDIR would not be the same state as none.
        if (m_savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTemp);
    }

    // Creates the missing folders on the way, so "root/sub/deeper/c.arx" needs no preparation. The
    // file is closed on return, and the bytes are on disk before the test uses the path.
    QString file(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // One failure can send messages of several kinds, so the tests count and compare those of a
    // single kind, in the order they were sent.
    static QStringList texts(RuntimeMessageKind kind)
    {
        QStringList result;
        for (const RuntimeMessage& m : g_sent) {
            if (m.kind() == kind)
                result << m.text();
        }
        return result;
    }

    QTemporaryDir m_dir;
    QByteArray m_savedTemp;
    // A current script whose run records every message in g_sent.
    arvella::testing::MessageCapture m_capture;
};

const char* kindName(PathKind kind)
{
    // Indexed by the value of the enum: the names must stay in the order in which PathKind
    // declares its values, and a new kind needs a name here, or the index would run past the end.
    static const char* const names[] = {"None", "Local", "Unc", "Ftp", "Mailto", "Http", "Https"};
    return names[int(kind)];
}

TEST(PathText, KindsAndAbsoluteFlags)
{
    struct Case
    {
        const char* path;
        PathKind kind;
        bool absolute;
    };
    // Schemes are recognised in any case but need both slashes: "http:/one/slash" is a local name.
    // "c:data" counts as absolute although no root follows the drive, so no folder is put before
    // it. Two leading separators make a UNC name, in whatever mixture of slash and backslash.
    const Case cases[] = {
        {"", PathKind::None, false},
        {"HTTP://host/a", PathKind::Http, true},
        {"http://host/a", PathKind::Http, true},
        {"hTTps://host/a", PathKind::Https, true},
        {"FTP://host/a", PathKind::Ftp, true},
        {"MailTo:someone@example.org", PathKind::Mailto, true},
        {"\\\\server\\share\\a.txt", PathKind::Unc, true},
        {"//server/share/a.txt", PathKind::Unc, true},
        {"data\\a.txt", PathKind::Local, false},
        {"data/a.txt", PathKind::Local, false},
        {"c:data", PathKind::Local, true},
        {"c:\\exp\\a.txt", PathKind::Local, true},
        {"http:/one/slash", PathKind::Local, true},
        // Linux rows: a leading slash is absolute; a lone backslash root is not.
        {"/home/user/exp/a.txt", PathKind::Local, true},
        {"/\\server\\share\\a.txt", PathKind::Unc, true},
        {"\\/server/share", PathKind::Unc, true},
        {"/", PathKind::Local, true},
        {"\\exp\\a.txt", PathKind::Local, false},
        {"./a.txt", PathKind::Local, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a flag that is not written fails the
        // check.
        bool absolute = !c.absolute;
        EXPECT_EQ(Path::kind(QString::fromUtf8(c.path), &absolute), c.kind)
            << c.path << " is " << kindName(Path::kind(QString::fromUtf8(c.path)));
        EXPECT_EQ(absolute, c.absolute) << c.path;
    }
}

TEST(PathText, CombineCleansTheResult)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* extension;
        const char* expected;
    };
    // Steps of ".." stop at a root and are kept where there is none. "c:/exp/" with "../.." loses
    // "exp" and has nothing left to remove, which gives "c:/"; "c:exp" with "../../a" keeps the
    // second step and gives "c:../a". In the row with "ab:c" the first ".." removes that segment
    // and the second removes "exp", leaving "c:/a.png". An absolute name replaces the folder, and
    // an extension is added with its dot.
    const Case cases[] = {
        {"c:\\exp\\", "pics\\a.png", "", "c:/exp/pics/a.png"},
        {"", "pics/a.png", "", "pics/a.png"},
        {"", "pics\\.\\a.png", "", "pics/a.png"},
        {"c:/exp", "d:/other/a.png", "", "d:/other/a.png"},
        {"c:/exp", "data", "txt", "c:/exp/data.txt"},
        {"c:/exp/", "../..", "", "c:/"},
        {"c:exp", "../../a", "", "c:../a"},
        {"data", "../../a", "", "../a"},
        {"a", "..", "", "."},
        // A colon in a segment that ".." takes away made the name look absolute; it is not.
        {"/home/u/exp", ":x/../a.png", "", "/home/u/exp/a.png"},
        {"c:/exp", "ab:c/../../a.png", "", "c:/a.png"},
        // Linux rows.
        {"/home/u/exp", "../shared/./a.png", "", "/home/u/shared/a.png"},
        {"/home/u/exp", "/data/a.png", "", "/data/a.png"},
        {"/home//u///exp/", "a.png", "", "/home/u/exp/a.png"},
        {"/", "../..", "", "/"},
        {"/a/", "", "", "/a"},
        // A leading "//" is a UNC name and stays.
        {"//server/share/exp", "a//b/", "", "//server/share/exp/a/b"},
        {"\\\\server\\share", "exp\\..\\a.txt", "", "//server/share/a.txt"},
    };
    for (const Case& c : cases) {
        QString out;
        Path::combine(out, QString::fromUtf8(c.folder), QString::fromUtf8(c.name), QString::fromUtf8(c.extension));
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.folder << " + " << c.name;
    }
}

// Cleaning once is cleaning for good: a drive hidden behind "." or "x/.." steps is the drive at
// once, not only on the second cleaning.
TEST(PathText, CleaningTwiceChangesNothing)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // In "./c:." the first step drops "./", the drive comes to the front, and the "." behind it
    // goes as well, which leaves "c:". In "../c:x" the ".." stays in front, so no drive appears. A
    // name that would begin with "mailto:" after cleaning keeps or gets a "./", because without it
    // the file name would turn into a mail address: "a/../MailTo:x/./y" becomes "./MailTo:x/y".
    const Case cases[] = {
        {"./c:.", "c:"},
        {"./c:/exp/./a.png", "c:/exp/a.png"},
        {"a/../c:x", "c:x"},
        {".\\d:..\\a", "d:../a"},
        {"../c:x", "../c:x"},
        {"c:.", "c:"},
        {"./a:b:c", "a:b:c"},
        {"x/./y:", "x/y:"},
        {"//server/./c:", "//server/c:"},
        {"./.", "."},
        {"./mailto:x", "./mailto:x"},
        {"a/../MailTo:x/./y", "./MailTo:x/y"},
        {"mailto:x", "mailto:x"},
    };
    for (const Case& c : cases) {
        const QString once = Path::clean(QString::fromUtf8(c.path));
        EXPECT_EQ(once, QString::fromUtf8(c.expected)) << c.path;
        EXPECT_EQ(Path::clean(once), once) << c.path;
    }
}

TEST(PathText, ResolveAgainstEachKindOfBase)
{
    struct Case
    {
        const char* name;
        const char* base;
        bool resolved;
        const char* expected;
    };
    // A relative name needs a base it can be attached to: a web address, a folder or nothing, but
    // not an ftp or mailto address. The slash between the two is added where the base lacks it. An
    // absolute name wins over any base here; a local one is still cleaned, while a URL passes
    // through as written, with its case and its ".." steps.
    const Case cases[] = {
        {"pics/a.png", "http://host/exp/", true, "http://host/exp/pics/a.png"},
        {"pics\\a.png", "http://host/exp", true, "http://host/exp/pics/a.png"},
        {"pics/a.png", "https://host", true, "https://host/pics/a.png"},
        {"pics/a.png", "c:\\exp\\", true, "c:/exp/pics/a.png"},
        {"pics/a.png", "", true, "pics/a.png"},
        {"pics/a.png", "ftp://host/exp/", false, ""},
        {"pics/a.png", "mailto:someone@example.org", false, ""},
        {"", "c:/exp/", false, ""},
        {"HTTP://Other/A.png", "c:/exp", true, "HTTP://Other/A.png"},
        {"ftp://host/x/../a.png", "c:/exp", true, "ftp://host/x/../a.png"},
        {"c:\\x\\..\\y.png", "/base", true, "c:/y.png"},
        {"\\\\srv\\share\\a.png", "", true, "//srv/share/a.png"},
        // Linux rows.
        {"a.png", "/home/u/exp/", true, "/home/u/exp/a.png"},
        {"../a.png", "/home/u/exp", true, "/home/u/a.png"},
        {"/data/./a.png", "http://host/", true, "/data/a.png"},
        {"sub/a.png", "//srv/share/exp/", true, "//srv/share/exp/sub/a.png"},
    };
    for (const Case& c : cases) {
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(Path::resolve(QString::fromUtf8(c.name), QString::fromUtf8(c.base), out), c.resolved)
            << c.name << " against " << c.base;
        // The content of the output after a failure is left open: only the return value is
        // compared then.
        if (c.resolved) {
            EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.name << " against " << c.base;
        }
    }
}

TEST_F(PathTest, FolderOfEachKind)
{
    struct Case
    {
        const char* path;
        bool found;
        const char* expected;
    };
    // File or folder is decided by the text alone: a dot in the last segment makes it a file.
    // "c:/exp/script.arx" loses its name and ends in a slash, while "c:/exp/sub" is taken for the
    // folder itself and gets no slash. A dot in an earlier segment, as in "/home/u.v/exp", does
    // not count, nor does one in a query: "sub?x=1.2" is cut to "sub" first.
    const Case cases[] = {
        {"c:\\exp\\script.arx", true, "c:/exp/"},
        {"c:\\exp\\sub", true, "c:/exp/sub"},
        {"c:\\exp\\.\\sub\\..\\s.arx", true, "c:/exp/"},
        {"http://host/a/b.html?x=1", true, "http://host/a/"},
        {"https://host/a/b.html#part", true, "https://host/a/"},
        {"http://host/a/sub?x=1.2", true, "http://host/a/sub"},
        {"http://host", true, "http://host"},
        {"/home/u/exp/s.arx", true, "/home/u/exp/"},
        {"/home/u.v/exp", true, "/home/u.v/exp"},
        {"//srv/share/s.arx", true, "//srv/share/"},
        {"", false, ""},
        {"ftp://host/a.txt", false, ""},
        {"mailto:someone@example.org", false, ""},
    };
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(Path::folder(QString::fromUtf8(c.path), out), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.path;
        }
    }
    // The empty path and the ftp and mailto addresses fail without a message; the relative path
    // below is the case that sends one.
    EXPECT_TRUE(g_sent.empty());

    // A relative local path has no folder to give; the failure is an engine report.
    QString out;
    EXPECT_FALSE(Path::folder(QStringLiteral("data\\a.txt"), out));
    const QStringList debug = texts(RuntimeMessageKind::Debug);
    ASSERT_EQ(debug.size(), 1);
    EXPECT_TRUE(debug[0].startsWith(QStringLiteral("Arvella Error: Line "))) << debug[0].toStdString();
    EXPECT_TRUE(testsupport::namesRealReportSite(debug[0], QStringLiteral("files\\Path"))) << debug[0].toStdString();
}

TEST(PathText, SeparatorsAndNames)
{
    struct Separator
    {
        const char* path;
        const char* expected;
    };
    // The separator added follows the style of the path. "c:\a/b" contains both kinds and gets a
    // backslash, although its last separator is a slash. A path without any separator stays as it
    // is.
    const Separator separators[] = {
        {"abc", "abc"},        {"c:\\a/b", "c:\\a/b\\"}, {"c:/a", "c:/a/"},
        {"c:/a/", "c:/a/"},    {"c:\\a\\", "c:\\a\\"},   {"http://h/x", "http://h/x/"},
        {"", ""},
    };
    for (const Separator& c : separators) {
        QString path = QString::fromUtf8(c.path);
        Path::ensureTrailingSeparator(path);
        EXPECT_EQ(path, QString::fromUtf8(c.expected)) << c.path;
    }

    struct Name
    {
        const char* path;
        const char* baseName;
        bool hasFileName;
    };
    // The base name ends at the last dot, so "b.tar.gz" gives "b.tar". For ".hidden" nothing is
    // left before that dot, yet the path does have a file name; for a path that ends in a
    // separator both are missing.
    const Name names[] = {
        {"a/b.tar.gz", "b.tar", true},   {"c:\\x\\noext", "noext", true}, {"dir/", "", false},
        {"file.txt", "file", true},      {"c:\\dir\\", "", false},        {"/home/u/.hidden", "", true},
    };
    for (const Name& c : names) {
        EXPECT_EQ(Path::completeBaseName(QString::fromUtf8(c.path)), QString::fromUtf8(c.baseName)) << c.path;
        EXPECT_EQ(Path::hasFileName(QString::fromUtf8(c.path)), c.hasFileName) << c.path;
    }
}

TEST_F(PathTest, ReadsAndWritesLocalFiles)
{
    const QString path = file(QStringLiteral("exp/data.bin"), "0123456789");
    QByteArray bytes;
    EXPECT_TRUE(Path::readLocalFile(bytes, path));
    EXPECT_EQ(bytes, "0123456789");
    // The third argument limits the number of bytes read. The result replaces the 10 bytes from
    // the read before and is not appended to them.
    EXPECT_TRUE(Path::readLocalFile(bytes, path, 4));
    EXPECT_EQ(bytes, "0123");
    EXPECT_TRUE(Path::fetch(bytes, path, QString(), QString(), 20));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(g_sent.empty());

    // Writing: empty names and empty bytes fail without a word; folders are found ignoring case.
    EXPECT_FALSE(Path::writeLocalFile(QString(), "x"));
    EXPECT_FALSE(Path::writeLocalFile(m_dir.filePath(QStringLiteral("empty.txt")), QByteArray()));
    EXPECT_TRUE(g_sent.empty());
    // The folder on disk is "exp". The write must find it and not create a second folder "EXP"
    // next to it, which the next check shows by looking under the real name.
    EXPECT_TRUE(Path::writeLocalFile(m_dir.filePath(QStringLiteral("EXP/new.txt")), "new"));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("exp/new.txt"))));
    // 5 bytes are written over 10. Without truncation the file would now hold "short56789".
    EXPECT_TRUE(Path::writeLocalFile(path, "short"));
    EXPECT_TRUE(Path::readLocalFile(bytes, path));
    EXPECT_EQ(bytes, "short") << "an existing file is truncated";
}

TEST_F(PathTest, FailedReadsReportAndLeaveNothing)
{
    struct Case
    {
        QString path;
        const char* errorText;
    };
    const Case cases[] = {
        {m_dir.filePath(QStringLiteral("missing.txt")), "No such file or directory"},
        {m_dir.path(), nullptr}, // a folder is no file
    };
    for (const Case& c : cases) {
        g_sent.clear();
        // An older detail is planted so that the check below can tell whether this failure has put
        // its own in place.
        reports::setLastErrorDetail(QStringLiteral("an older failure"));
        // A failed read empties the output, so old bytes cannot be mistaken for the content of the
        // file.
        QByteArray bytes = "stale";
        EXPECT_FALSE(Path::readLocalFile(bytes, c.path)) << c.path.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
        const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
        ASSERT_EQ(errors.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("File error "))) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(c.path)) << errors.first().toStdString();
        EXPECT_TRUE(testsupport::namesRealReportSite(errors.first(), QStringLiteral("files\\Path")))
            << errors.first().toStdString();
        EXPECT_NE(reports::lastErrorDetail(), QStringLiteral("an older failure"));
        // The folder row has no text to compare; it only has to replace the older detail.
        if (c.errorText) {
            EXPECT_TRUE(reports::lastErrorDetail().startsWith(QString::fromUtf8(c.errorText)))
                << reports::lastErrorDetail().toStdString();
        }
    }

    // While a script is built the file error is only a Debug line: the builder reports its own.
    m_capture.script->setBuilding(true);
    g_sent.clear();
    QByteArray bytes;
    EXPECT_FALSE(Path::readLocalFile(bytes, m_dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_TRUE(texts(RuntimeMessageKind::ExecutionError).isEmpty());
    EXPECT_EQ(texts(RuntimeMessageKind::Debug).size(), 1);
}

TEST_F(PathTest, EachFailureCarriesTheSystemsOwnErrorCode)
{
    const QString plain = file(QStringLiteral("plain.txt"), "x");
    // The numbers are the errno values of Linux. "/dev/full" can be opened and refuses the bytes
    // only when they are written, so writeLocalFile must also notice errors that come after
    // opening. The drive in the last row is not mapped and is reported with the code of a missing
    // file.
    const struct
    {
        const char* what;
        bool write;
        QString path;
        const char* detail;
    } cases[] = {
        {"a missing file", false, m_dir.filePath(QStringLiteral("missing.txt")), "No such file or directory (Error code: 2)"},
        {"a file below a file", false, plain + QStringLiteral("/inner.txt"), "Not a directory (Error code: 20)"},
        {"a folder read as a file", false, m_dir.path(), "(Error code: 21)"},
        {"a folder written as a file", true, m_dir.path(), "(Error code: 21)"},
        {"a full disk", true, QStringLiteral("/dev/full"), "No space left on device (Error code: 28)"},
        {"a drive with no folder", true, QStringLiteral("Q:\\data\\x.txt"), "(Error code: 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row is left out on a system that does not have this device.
        if (c.path == QLatin1String("/dev/full") && !QFileInfo::exists(c.path))
            continue;
        g_sent.clear();
        QByteArray bytes;
        EXPECT_FALSE(c.write ? Path::writeLocalFile(c.path, "data") : Path::readLocalFile(bytes, c.path));
        EXPECT_TRUE(reports::lastErrorDetail().endsWith(QString::fromLatin1(c.detail)))
            << reports::lastErrorDetail().toStdString();
        // One failure sends exactly one error; a second report from a deeper level would be
        // counted here.
        EXPECT_EQ(texts(RuntimeMessageKind::ExecutionError).size(), 1);
    }
}

// A drive or share is mapped to a folder that is its root: no name on it, drive-relative or one
// whose ".." steps a "." once hid, reaches a file beside that folder.
TEST_F(PathTest, NamesOnAMappedDriveStayInItsFolder)
{
    // Lies directly beside the mapped folder "Exp", where a single ".." too many would lead.
    file(QStringLiteral("outside.txt"), "must never be read");
    file(QStringLiteral("Exp/data.txt"), "data");
    PathMappings mappings;
    mappings.drives.insert(QLatin1Char('c'), m_dir.filePath(QStringLiteral("Exp")));
    mappings.shares.insert(QStringLiteral("//server/share"), m_dir.filePath(QStringLiteral("Exp")));
    Path::setMappings(mappings);
    struct Case
    {
        const char* path;
        const char* bytes; // null: no file
    };
    // The ".." steps end at the root of the drive or share, as they do at "/". So "c:../data.txt"
    // is "Exp/data.txt" and is found, while "c:../outside.txt" becomes "Exp/outside.txt", which
    // does not exist.
    const Case cases[] = {
        {"c:../outside.txt", nullptr}, {"c:..\\..\\outside.txt", nullptr}, {"./c:../outside.txt", nullptr},
        {"c:/../outside.txt", nullptr}, {"//server/share/../outside.txt", nullptr},
        {"c:../data.txt", "data"}, {"./c:data.txt", "data"}, {"c:/../data.txt", "data"},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        EXPECT_EQ(Path::readLocalFile(bytes, QString::fromUtf8(c.path)), c.bytes != nullptr) << c.path;
        // A null pointer gives an empty QByteArray, so the rows without a file also check that
        // nothing was read.
        EXPECT_EQ(bytes, QByteArray(c.bytes)) << c.path;
    }
    Path::setMappings(PathMappings());
}

TEST_F(PathTest, NamesWrittenOnWindowsFindTheirFiles)
{
    file(QStringLiteral("Exp/Pics/Photo.PNG"), "png");
    file(QStringLiteral("Exp/data.txt"), "data");
    // Linux allows a folder with the name "c:". Opened as an ordinary relative path from "cwd",
    // "c:/exp/a.txt" would lead to this file.
    file(QStringLiteral("cwd/c:/exp/a.txt"), "must never be read");

    struct Case
    {
        QString path;
        bool found;
        QByteArray bytes;
    };
    PathMappings mappings;
    // The drive is entered with a capital letter here and the share with mixed case, while the
    // rows below spell both in several ways: case does not matter on either side.
    mappings.drives.insert(QLatin1Char('C'), m_dir.path());
    mappings.shares.insert(QStringLiteral("//Server/Share"), m_dir.filePath(QStringLiteral("Exp")));
    const QString root = m_dir.path();

    // Without mappings a drive name or share names no file, not even one below the working folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.filePath(QStringLiteral("cwd"))));
    QByteArray bytes;
    EXPECT_FALSE(Path::readLocalFile(bytes, QStringLiteral("c:/exp/a.txt")));
    EXPECT_FALSE(Path::exists(QStringLiteral("c:/exp/a.txt")));
    EXPECT_FALSE(Path::readLocalFile(bytes, QStringLiteral("//server/share/data.txt")));
    // Two errors for the two reads: Path::exists answers false without sending one.
    ASSERT_EQ(texts(RuntimeMessageKind::ExecutionError).size(), 2);
    EXPECT_TRUE(texts(RuntimeMessageKind::ExecutionError).first().contains(QStringLiteral("not mapped")) ||
                texts(RuntimeMessageKind::ExecutionError).first().contains(QStringLiteral("no folder is set")));
    // The working folder belongs to the whole process, and this one is deleted together with
    // m_dir.
    QDir::setCurrent(previous);

    Path::setMappings(mappings);
    // Each segment is matched to the disk ignoring case. "C:\exp\pics\PHOTO.png" starts at the
    // mapped folder and goes through "Exp" and "Pics" to "Photo.PNG". The share is mapped to "Exp"
    // itself, so its names begin one level deeper. A known server with another share is not
    // mapped, and a mapped or existing folder does not help a file that is missing.
    const Case cases[] = {
        {root + QStringLiteral("/exp/pics/photo.png"), true, "png"},
        {root + QStringLiteral("/EXP/DATA.TXT"), true, "data"},
        {root + QStringLiteral("/Exp/Pics/Photo.PNG"), true, "png"},
        {QStringLiteral("C:\\exp\\pics\\PHOTO.png"), true, "png"},
        {QStringLiteral("c:/Exp/data.txt"), true, "data"},
        {QStringLiteral("\\\\SERVER\\share\\pics\\photo.png"), true, "png"},
        {QStringLiteral("//server/share/data.txt"), true, "data"},
        {QStringLiteral("d:/exp/data.txt"), false, {}},
        {QStringLiteral("//server/other/data.txt"), false, {}},
        {root + QStringLiteral("/exp/pics/missing.png"), false, {}},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        EXPECT_EQ(Path::exists(c.path), c.found) << c.path.toStdString();
        EXPECT_EQ(Path::readLocalFile(bytes, c.path), c.found) << c.path.toStdString();
        EXPECT_EQ(bytes, c.bytes) << c.path.toStdString();
    }
}

TEST_F(PathTest, MappingsComeFromSettings)
{
    const QString ini = m_dir.filePath(QStringLiteral("arvella.ini"));
    {
        // This object lives in a block of its own, because its destructor saves the values before
        // the second object reads the same file.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("PathMappings/Drive/C"), QStringLiteral("/mnt/c"));
        settings.setValue(QStringLiteral("PathMappings/Share/Lab/Stimuli"), QStringLiteral("/srv/stimuli"));
        // This entry and the next must be ignored: "Bad" is more than a drive letter, and "Other"
        // is not the group that holds the mappings.
        settings.setValue(QStringLiteral("PathMappings/Drive/Bad"), QStringLiteral("/ignored"));
        settings.setValue(QStringLiteral("Other/Drive/D"), QStringLiteral("/ignored"));
    }
    QSettings settings(ini, QSettings::IniFormat);
    const PathMappings mappings = Path::mappingsFromSettings(settings);
    // The keys come out in lower case and shares get their leading slashes, so "Share/Lab/Stimuli"
    // becomes "//lab/stimuli".
    EXPECT_EQ(mappings.drives, (QMap<QChar, QString>{{QLatin1Char('c'), QStringLiteral("/mnt/c")}}));
    EXPECT_EQ(mappings.shares, (QMap<QString, QString>{{QStringLiteral("//lab/stimuli"), QStringLiteral("/srv/stimuli")}}));
    // Reading the settings only returns the mappings; they take effect through setMappings.
    EXPECT_TRUE(Path::mappings().drives.isEmpty()) << "off until someone sets them";
}

TEST_F(PathTest, ReadFileCopiesIntoThePrivateFolder)
{
    const QString source = file(QStringLiteral("exp/pic.png"), "picture bytes");
    QString copy;
    ASSERT_TRUE(Path::readFile(source, copy));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("pic.png"));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), Path::downloadFolder());
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "picture bytes");

    struct stat info;
    // lstat does not follow links, so a link in the place of the folder would fail the next check
    // even if it led to a folder.
    ASSERT_EQ(::lstat(QFile::encodeName(Path::downloadFolder()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask leaves the permission bits, and 0700 gives them to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());

    // An empty file copies to an empty file.
    const QString empty = file(QStringLiteral("exp/empty.txt"), QByteArray());
    // writeLocalFile refuses empty bytes, but copying an empty file has to succeed.
    ASSERT_TRUE(Path::readFile(empty, copy));
    EXPECT_EQ(QFileInfo(copy).size(), 0);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(PathTest, ReadFileNeverWritesThroughALink)
{
    const QString source = file(QStringLiteral("exp/victim-name.txt"), "new content");
    const QString victim = file(QStringLiteral("victim.txt"), "keep me");
    QString target;
    // Gives the same name that readFile will choose for this source, so the link can be put there
    // in advance. Anything already at that place has to go first, as QFile::link does not replace
    // a file.
    Path::temporaryFileFor(source, target);
    ASSERT_FALSE(target.isEmpty());
    QFile::remove(target);
    ASSERT_TRUE(QFile::link(victim, target));

    QString copy;
    EXPECT_FALSE(Path::readFile(source, copy));
    const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Unable to save temporary file '%1'. ").arg(target)))
        << errors.last().toStdString();
    // Opened under its own name: had the copy followed the link, this file would hold "new
    // content".
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // Removes the link and not the file it leads to.
    QFile::remove(target);
}

TEST_F(PathTest, AFailedReadFileSendsOneMessageAndWritesNothing)
{
    const QString missing = m_dir.filePath(QStringLiteral("gone/never-copied-4711.png"));
    QString target;
    Path::temporaryFileFor(missing, target);
    // Makes sure that no file is there beforehand, so the last check on target speaks about this
    // call alone.
    QFile::remove(target);

    // While a script is built the file error is a Debug line, so one message remains.
    m_capture.script->setBuilding(true);
    QString copy = QStringLiteral("unchanged");
    EXPECT_FALSE(Path::readFile(missing, copy));
    const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
    ASSERT_EQ(errors.size(), 1);
    // The reason found by the inner read is carried into the message of readFile, which is the one
    // the user sees. The output path keeps its old value, unlike the bytes of a failed
    // readLocalFile.
    EXPECT_EQ(errors.first(), QStringLiteral("Unable to open file '%1'. No such file or directory (Error code: 2)").arg(missing));
    EXPECT_EQ(copy, QStringLiteral("unchanged"));
    EXPECT_FALSE(QFile::exists(target));

    g_sent.clear();
    EXPECT_FALSE(Path::readFile(QStringLiteral("mailto:someone@example.org"), copy));
    // Nothing was asked of the system for this address, so the message ends after the full stop.
    // The detail left by the failure just before must not be added to it.
    EXPECT_EQ(texts(RuntimeMessageKind::ExecutionError),
              QStringList{QStringLiteral("Unable to open file 'mailto:someone@example.org'. ")});
}

TEST_F(PathTest, DownloadNamesAreSafe)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // The address is cut into segments before percent signs are decoded. "a%2Fb.png" is thus one
    // name, and its decoded slash becomes "_"; decoded first, it would have given "b.png". A zero
    // byte is replaced in the same way, while a space stays. Where no usable name remains, as for
    // an empty segment or for ".." in plain or encoded form, the name is "download".
    const Case cases[] = {
        {"http://host/a/b.png?x=1#frag", "b.png"},
        {"https://host/", "download"},
        {"http://host", "download"},
        {"http://host/?file=a.png", "download"},
        {"c:\\exp\\pic.png", "pic.png"},
        {"/home/u/exp/pic.png", "pic.png"},
        {"http://host/a%2Fb.png", "a_b.png"},
        {"http://host/a%20b.png", "a b.png"},
        {"ftp://host/..", "download"},
        {"http://host/%2E%2E", "download"},
        {"http://host/x%00y.txt", "x_y.txt"},
    };
    for (const Case& c : cases) {
        QString out;
        Path::temporaryFileFor(QString::fromUtf8(c.path), out);
        ASSERT_FALSE(out.isEmpty()) << c.path;
        EXPECT_EQ(QFileInfo(out).absolutePath(), Path::downloadFolder()) << c.path;
        EXPECT_EQ(QFileInfo(out).fileName(), QString::fromUtf8(c.name)) << c.path;
    }
    QString out;
    // The name would have 304 bytes. It is shortened in front of the suffix, so the file type can
    // still be told from it, and the limit is counted in UTF-8 bytes and not in characters.
    Path::temporaryFileFor(QStringLiteral("http://host/") + QString(300, QLatin1Char('n')) + QStringLiteral(".png"), out);
    EXPECT_LE(QFileInfo(out).fileName().toUtf8().size(), 200);
    EXPECT_TRUE(out.endsWith(QStringLiteral(".png")));
}

TEST_F(PathTest, FindFilesBySuffixSearchesDepthFirstOnce)
{
    file(QStringLiteral("root/a.arx"), "a");
    file(QStringLiteral("root/sub/b.ARX"), "b");
    file(QStringLiteral("root/sub/deeper/c.arx"), "c");
    file(QStringLiteral("root/.hidden/d.arx"), "d");
    file(QStringLiteral("root/x.tar.gz"), "x");
    file(QStringLiteral("root/notes.txt"), "n");
    const QString root = m_dir.filePath(QStringLiteral("root"));
    // A link back up would loop for ever without the visited set.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/loop")));
    // The paths found are canonical, so the expected ones have to be built from the canonical
    // root; they would differ if the temporary folder were itself reached through a link.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();

    QStringList found;
    // Suffixes match ignoring case and need not begin with a dot. "x.tar.gz" fits both ".gz" and
    // "tar.gz" and is listed once for each, so it appears twice below. The file in ".hidden" is
    // not expected, as hidden folders are skipped.
    Path::findFilesBySuffix(root, {QStringLiteral(".arx"), QStringLiteral(".gz"), QStringLiteral("tar.gz")}, found);
    // Both lists are sorted because the order in which a folder lists its entries is not fixed.
    found.sort();
    QStringList expected = {canonicalRoot + QStringLiteral("/a.arx"), canonicalRoot + QStringLiteral("/sub/b.ARX"),
                            canonicalRoot + QStringLiteral("/sub/deeper/c.arx"),
                            canonicalRoot + QStringLiteral("/x.tar.gz"), canonicalRoot + QStringLiteral("/x.tar.gz")};
    expected.sort();
    EXPECT_EQ(found, expected);

    QStringList none;
    // An empty root finds nothing; it does not stand for the working folder.
    Path::findFilesBySuffix(QString(), {QStringLiteral(".arx")}, none);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
