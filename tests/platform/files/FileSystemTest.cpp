// The file operations of the data files on both backends: appending and reading back, the open
// modes that never replace a file by accident, renames that refuse an existing target, and the
// simulated disk's faults.

#include "platform/files/FileSystem.h"
#include "platform/files/PosixFileSystem.h"
#include "platform/files/SimFileSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

namespace arvella::platform {
namespace {

// Reads through QFile and not through the backend under test, so a backend cannot confirm its own
// mistakes. The marker keeps a missing file apart from an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT here leaves only this helper; the calling test is marked as failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The contract both backends keep, the simulated one without faults.
class FileSystemContract : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The parameter is a plain C string, so it is wrapped to compare the text and not the
        // pointers.
        if (QByteArray(GetParam()) == "sim")
            m_system = std::make_unique<SimFileSystem>();
        else
            m_system = std::make_unique<PosixFileSystem>();
    }

    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QLatin1String(name)); }

    // Declared before m_system and therefore destroyed after it, so the folder outlives the
    // backend working in it.
    QTemporaryDir m_dir;
    std::unique_ptr<IFileSystem> m_system;
};

TEST_P(FileSystemContract, AppendKeepsWhatIsThereAndReadsItBack)
{
    const QString file = path("data.ardat");
    writeFile(file, "head\r\n");
    FileError error;
    std::unique_ptr<IOpenFile> open = m_system->open(file, FileOpenMode::Append, error);
    ASSERT_TRUE(open) << error.text.toStdString();
    EXPECT_EQ(open->size(), 6);
    QByteArray end;
    // The arguments are offset and length: two bytes from offset 4 of the six are the line end.
    // From offset 5 only one byte is left, and the shorter result still counts as success.
    ASSERT_TRUE(open->readAt(4, 2, end));
    EXPECT_EQ(end, "\r\n");
    ASSERT_TRUE(open->readAt(5, 10, end)) << "reading past the end gives what is there";
    EXPECT_EQ(end, "\n");
    ASSERT_TRUE(open->append("row 1\r\n"));
    ASSERT_TRUE(open->sync());
    // Six bytes of head and seven of the new row make 13, so the size follows appends on the open
    // file.
    EXPECT_EQ(open->size(), 13);
    EXPECT_TRUE(open->close());
    EXPECT_TRUE(open->close()) << "a second close does nothing";
    // The simulated files sync no further than the kernel, but a closed file is no file to them either.
    EXPECT_FALSE(open->sync());
    EXPECT_EQ(open->error().code, EBADF);
    EXPECT_EQ(contents(file), "head\r\nrow 1\r\n");
    EXPECT_EQ(m_system->fileSize(file, error), 13);
}

TEST_P(FileSystemContract, OpenModesNeverReplaceByAccident)
{
    const QString file = path("kept.ardat");
    FileError error;
    {
        std::unique_ptr<IOpenFile> created = m_system->open(file, FileOpenMode::Append, error);
        ASSERT_TRUE(created) << "append creates a missing file";
        ASSERT_TRUE(created->append("a\r\n"));
    }
    EXPECT_FALSE(m_system->open(file, FileOpenMode::CreateNew, error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_FALSE(error.text.isEmpty());
    // The refused open must not have truncated the file on its way to the error.
    EXPECT_EQ(contents(file), "a\r\n");

    std::unique_ptr<IOpenFile> replaced = m_system->open(file, FileOpenMode::Replace, error);
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(replaced->append("b"));
    // Destroying the file object closes it before the contents are read. Only "b" is left, as
    // Replace starts from an empty file.
    replaced.reset();
    EXPECT_EQ(contents(file), "b");

    // Append creates a missing file but not a missing folder.
    EXPECT_FALSE(m_system->open(path("missing/folder.ardat"), FileOpenMode::Append, error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_P(FileSystemContract, RenameRefusesAnExistingTarget)
{
    const QString from = path("invalid.ardat");
    const QString to = path("invalid_moved.ardat");
    writeFile(from, "broken");
    writeFile(to, "someone else's");
    FileError error;
    // A plain POSIX rename() would silently replace the target, so both files are read afterwards
    // to show that neither changed.
    EXPECT_FALSE(m_system->renameNoReplace(from, to, error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(contents(from), "broken");
    EXPECT_EQ(contents(to), "someone else's");

    ASSERT_TRUE(m_system->remove(to, error));
    ASSERT_TRUE(m_system->renameNoReplace(from, to, error)) << error.text.toStdString();
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(contents(to), "broken");
    // -1 reports the failure, since 0 is the size of an empty file; the reason is in error.
    EXPECT_EQ(m_system->fileSize(from, error), -1);
    EXPECT_EQ(error.code, ENOENT);
}

INSTANTIATE_TEST_SUITE_P(Backends, FileSystemContract, ::testing::Values("posix", "sim"));

class SimFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
    SimFileSystem m_system;
};

TEST_F(SimFileSystemTest, AFullDiskStoresThePartThatFitsAndFailsTheRest)
{
    const QString file = path("full.ardat");
    FileError error;
    std::unique_ptr<IOpenFile> open = m_system.open(file, FileOpenMode::Append, error);
    ASSERT_TRUE(open);
    // The limit counts bytes over several writes: "abc" uses three of the five, "defgh" stores
    // "de" and fails with ENOSPC, and "i" finds no room at all.
    m_system.limitWrites(5);
    ASSERT_TRUE(open->append("abc"));
    EXPECT_FALSE(open->append("defgh"));
    EXPECT_EQ(open->error().code, ENOSPC);
    EXPECT_FALSE(open->append("i"));
    EXPECT_EQ(contents(file), "abcde") << "a write that crosses the limit stores its first part";

    // -1 lifts the limit. The same open file carries on after the part already stored, which is
    // not rolled back.
    m_system.limitWrites(-1);
    EXPECT_TRUE(open->append("z"));
    EXPECT_EQ(contents(file), "abcdez");
}

TEST_F(SimFileSystemTest, InjectedFaultsFailTheirOperationsUntilReset)
{
    const QString file = path("faults.ardat");
    const QString moved = path("moved.ardat");
    writeFile(file, "x\r\n");
    FileError error;

    m_system.failOpens(EACCES);
    EXPECT_FALSE(m_system.open(file, FileOpenMode::Append, error));
    EXPECT_EQ(error.code, EACCES);

    m_system.reset();
    std::unique_ptr<IOpenFile> open = m_system.open(file, FileOpenMode::Append, error);
    ASSERT_TRUE(open);
    // Set after the file was opened, and it still applies to that file.
    m_system.failSyncs(EIO);
    EXPECT_FALSE(open->sync());
    EXPECT_EQ(open->error().code, EIO);

    m_system.failRenames(EXDEV);
    EXPECT_FALSE(m_system.renameNoReplace(file, moved, error));
    EXPECT_EQ(error.code, EXDEV);
    // A failed rename must leave the source in place and create no target.
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(moved));

    // One reset() clears both the sync and the rename fault, and the file opened earlier works
    // again without being reopened.
    m_system.reset();
    EXPECT_TRUE(open->sync());
    EXPECT_TRUE(m_system.renameNoReplace(file, moved, error));
}

TEST(FileSystemAccessor, TheSimulatedPlatformUsesTheSimulatedDisk)
{
    // The letter case is ignored, as in the choice of the backend, so "SIM" runs this test too. An
    // unset variable reads as empty and skips it.
    if (qEnvironmentVariable("ARVELLA_PLATFORM").compare(QLatin1String("sim"), Qt::CaseInsensitive) != 0)
        GTEST_SKIP() << "runs on the simulated platform";
    EXPECT_EQ(&fileSystem(), &simFileSystem());
    PosixFileSystem replacement;
    // The accessor hands out this very object, which lives on the test's stack, so it must be
    // taken out again before the test returns.
    setFileSystemForTesting(&replacement);
    EXPECT_EQ(&fileSystem(), &replacement);
    // nullptr brings back the file system that belongs to the selected platform.
    setFileSystemForTesting(nullptr);
    EXPECT_EQ(&fileSystem(), &simFileSystem());
}

} // namespace
} // namespace arvella::platform
