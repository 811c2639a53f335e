/*
 * Builds real zip archives in a temporary folder, unpacks them through UnZipFile and compares the
 * resulting tree, the error text and whether the archive is still open. The usual path is
 * writeZip, open, extractAll, then readFile and listTree on the destination. Names, links and
 * total size are checked for the whole archive before anything is written, while damage and
 * conflicts surface entry by entry and leave earlier entries in place. Tests that loop over cases
 * reuse one archive path and clear the destination each time round.
 */
#include "engine/files/UnZipFile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <zip.h>
#include <zlib.h>

#include <vector>

using namespace arvella;

namespace {

// One entry to be written. An empty data field with a name ending in "/" makes a folder entry. The
// defaults let most tables give just a name and contents.
struct ZipEntry
{
    // Raw bytes, passed on as they are, so separators, dots and UTF-8 reach the archive unaltered.
    QByteArray name;
    QByteArray data;
    bool deflated = true;
    const char* password = nullptr; // encrypts the entry
};

// Writes an archive with minizip's writer, which stores any name it is given, hostile ones too.
void writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    // Create mode replaces an existing file, which lets the looping tests write to the same path
    // again and again. The ASSERT macros below return from the function they stand in, which is
    // why the helpers using them return void.
    zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path.toStdString();
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        // The writer wants the CRC ahead of the data for the header of an encrypted entry. Without
        // a password it has no use for this value and works out its own while writing.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size()));
        // Method 0 stores the data byte for byte, which lets a test find the payload in the
        // finished file. Negative window bits select raw deflate without a zlib header, the form
        // the zip format uses.
        ASSERT_EQ(zipOpenNewFileInZip3_64(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          e.deflated ? Z_DEFLATED : 0, e.deflated ? Z_DEFAULT_COMPRESSION : 0,
                                          0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, e.password, crc,
                                          0),
                  ZIP_OK)
            << e.name.constData();
        // An empty entry needs no write call; opening and closing it is enough.
        if (!e.data.isEmpty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Closing writes the central directory at the end of the file. Without it a reader finds no
    // entries.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Returns a marker for a file that cannot be opened, so that a missing file is not mistaken for an
// empty one when compared with QByteArray().
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the contents of an existing file but makes no folders; the parent must be there
// already.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every path below folder, relative and sorted, folders marked with a trailing "/".
QStringList listTree(const QString& folder)
{
    QStringList paths;
    // Hidden and System entries are included so that leftovers and links that lead nowhere show up
    // as well. Links are not followed, as no flag asks for it, and a folder that does not exist
    // gives an empty list.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString relative = QDir(folder).relativeFilePath(info.filePath());
        // A link to a folder gets no slash, which sets it apart from a real folder in the list.
        if (info.isDir() && !info.isSymLink())
            relative += u'/';
        paths << relative;
    }
    // The order goes by character code, which the expected lists must match: "a..b.txt" comes
    // before "a/" because '.' is 2E and '/' is 2F.
    paths.sort();
    return paths;
}

class UnZipFileTest : public ::testing::Test
{
protected:
    // Works out paths but creates nothing beneath root, so the tests can see whether extractAll
    // makes the destination by itself.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Destination and the "outside" the hostile archives aim at share one parent.
        destination = root.filePath(QStringLiteral("work/out"));
        outside = root.filePath(QStringLiteral("work"));
        archive = root.filePath(QStringLiteral("package.arzip"));
    }

    // Deletes the whole tree when the fixture is destroyed, whatever the test left in it.
    QTemporaryDir root;
    QString destination;
    QString outside;
    QString archive;
};

} // namespace

TEST_F(UnZipFileTest, ExtractsFoldersAndFiles)
{
    // The fixed seed gives the same bytes in each run. Random data hardly shrinks, so the stored
    // and the deflated entry both carry close to 300000 bytes.
    QRandomGenerator generator(5);
    QByteArray large(300000, Qt::Uninitialized);
    for (char& c : large)
        c = char(generator.bounded(256));

    // Backslashes count as separators, while "." steps and doubled slashes vanish: "w\v.txt" ends
    // up as w/v.txt, "./c.txt" as c.txt and "d//e.txt" as d/e.txt. Two dots matter only when they
    // form a whole step, so "..f" and "a..b.txt" stay ordinary names. The folder entry "./" is the
    // destination itself and adds nothing.
    writeZip(archive, {
                          {"a/", ""},
                          {"a/b.txt", "bee"},
                          {"x/y/z.txt", "deep, without folder entries"},
                          {"stored.bin", large, false},
                          {"deflated.bin", large},
                          {"empty.txt", ""},
                          {"w\\v.txt", "a Windows separator"},
                          {"./c.txt", "dot step"},
                          {"d//e.txt", "double separator"},
                          {"a..b.txt", "dots inside a name"},
                          {"..f/g.txt", "dots at the start of a step"},
                          {"caf\xc3\xa9/\xc3\xbc.txt", "UTF-8 name"},
                          {"./", ""},
                      });
    // Existing files are overwritten.
    ASSERT_TRUE(QDir().mkpath(destination + QStringLiteral("/a")));
    // Longer than the new contents on purpose: if the file were overwritten without being cut, a
    // tail would remain after "bee".
    writeFile(destination + QStringLiteral("/a/b.txt"), "old contents, longer than the new");

    UnZipFile zip;
    ASSERT_TRUE(zip.open(archive)) << zip.errorText().toStdString();
    EXPECT_TRUE(zip.isOpen());
    ASSERT_TRUE(zip.extractAll(destination)) << zip.errorText().toStdString();
    EXPECT_TRUE(zip.errorText().isEmpty());
    EXPECT_TRUE(zip.close());
    EXPECT_FALSE(zip.isOpen());

    // Compares the full tree, so a surplus file fails as much as a missing one. The folders x/ and
    // x/y/ appear although the archive has no entries for them.
    EXPECT_EQ(
        listTree(destination),
        (QStringList{QStringLiteral("..f/"), QStringLiteral("..f/g.txt"), QStringLiteral("a..b.txt"),
                     QStringLiteral("a/"), QStringLiteral("a/b.txt"), QStringLiteral("c.txt"),
                     QStringLiteral(u"café/"), QStringLiteral(u"café/ü.txt"), QStringLiteral("d/"),
                     QStringLiteral("d/e.txt"), QStringLiteral("deflated.bin"), QStringLiteral("empty.txt"),
                     QStringLiteral("stored.bin"), QStringLiteral("w/"), QStringLiteral("w/v.txt"),
                     QStringLiteral("x/"), QStringLiteral("x/y/"), QStringLiteral("x/y/z.txt")}));
    EXPECT_EQ(readFile(destination + QStringLiteral("/a/b.txt")), QByteArray("bee"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/x/y/z.txt")),
              QByteArray("deep, without folder entries"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/stored.bin")), large);
    EXPECT_EQ(readFile(destination + QStringLiteral("/deflated.bin")), large);
    EXPECT_EQ(readFile(destination + QStringLiteral("/empty.txt")), QByteArray());
    EXPECT_EQ(readFile(destination + QStringLiteral(u"/café/ü.txt")), QByteArray("UTF-8 name"));
}

TEST_F(UnZipFileTest, OpenFailures)
{
    const QString text = root.filePath(QStringLiteral("notes.txt"));
    writeFile(text, "this is no zip archive\n");
    struct Case
    {
        QString path;
        QString error;
    };
    // A file that can be read but is no archive fails without a message; one that cannot be read
    // gives the fixed text.
    const Case cases[] = {
        {text, QString()}, // readable, but no archive
        {root.filePath(QStringLiteral("missing.arzip")), QStringLiteral("Unable to open archive.")},
        {root.path(), QStringLiteral("Unable to open archive.")}, // a folder
    };
    for (const Case& c : cases) {
        UnZipFile zip;
        EXPECT_FALSE(zip.open(c.path)) << c.path.toStdString();
        EXPECT_EQ(zip.errorText(), c.error) << c.path.toStdString();
        EXPECT_FALSE(zip.isOpen());
        // The path is kept even though opening failed, so a caller can still name the file in a
        // message.
        EXPECT_EQ(zip.archivePath(), c.path);
        // Extracting without an open archive fails with a message of its own, which takes the
        // place of whatever open had left.
        EXPECT_FALSE(zip.extractAll(destination));
        EXPECT_EQ(zip.errorText(), QStringLiteral("Can't unzip when no file has been opened!"));
    }
    EXPECT_FALSE(QFileInfo::exists(destination)) << "nothing is created without an archive";
}

TEST_F(UnZipFileTest, NamesLeadingOutsideAreRefusedBeforeAnythingIsWritten)
{
    // Points into the temporary folder, so that a file written there would appear in the listing
    // of outside.
    const QString absolute = outside + QStringLiteral("/absolute.txt");
    // What counts is where the steps end up. "a/b/../../../evil.txt" goes two down and three up,
    // one above the destination; in "a/./../.." the dot step does not count, so it is one down and
    // two up. Leading separators, server paths and drive letters are refused in both slash styles,
    // and "C:evil.txt" shows that a drive needs no slash after it.
    const QByteArray names[] = {
        "../evil.txt",
        "a/../../evil.txt",
        "a/b/../../../evil.txt",
        "..\\evil.txt",
        "a\\..\\..\\evil.txt",
        "..",
        "../",
        absolute.toUtf8(),
        "/evil.txt",
        "\\evil.txt",
        "\\\\server\\share\\evil.txt",
        "//server/share/evil.txt",
        "C:evil.txt",
        "C:/evil.txt",
        "c:\\evil.txt",
        "Z:",
        ".", // a file entry that would be the destination itself
        "a/./../..",
    };
    for (const QByteArray& name : names) {
        QDir(destination).removeRecursively();
        // The bad entry stands between two harmless ones. As first.txt must not appear either,
        // names have to be checked in a pass of their own before the writing starts.
        writeZip(archive, {{"first.txt", "harmless"}, {name, "evil"}, {"last.txt", "harmless"}});
        UnZipFile zip;
        ASSERT_TRUE(zip.open(archive));
        EXPECT_FALSE(zip.extractAll(destination)) << name.constData();
        // Compares the beginning only; the reason that follows the name is left open.
        EXPECT_TRUE(zip.errorText().startsWith(
            QStringLiteral("Refused to extract '%1'").arg(QString::fromUtf8(name))))
            << zip.errorText().toStdString();
        EXPECT_FALSE(zip.isOpen()) << "a refusal closes the archive";
        // Not even the harmless entries are written; outside, only the destination folder is new.
        EXPECT_EQ(listTree(destination), QStringList()) << name.constData();
        EXPECT_EQ(listTree(outside), QStringList{QStringLiteral("out/")}) << name.constData();
        // Where "/evil.txt" and its backslash twin would land if the leading separator were
        // honoured.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/evil.txt")));
    }
}

TEST_F(UnZipFileTest, ExistingSymbolicLinksInTheDestinationAreNotFollowed)
{
    // Sits beside the folder work under the same root, so the links lead out of the destination
    // but stay within the temporary folder.
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString victim = elsewhere + QStringLiteral("/victim.txt");
    struct Case
    {
        const char* what;
        const char* link; // made in the destination
        QString pointsTo;
        QByteArray entry;
    };
    // The rows put the link at different places: as a folder on the way, deeper down with new
    // folders behind it, and as the target itself. The dangling link matters because its target
    // does not exist, so looking for an existing file would not reveal it, yet writing through it
    // would create elsewhere/created.txt.
    const Case cases[] = {
        {"through a linked folder", "linked", elsewhere, "linked/victim.txt"},
        {"through a linked folder, deeper", "sub/linked", elsewhere, "sub/linked/new/file.txt"},
        {"onto a linked file", "victim.txt", victim, "victim.txt"},
        {"onto a dangling link", "dangling.txt", elsewhere + QStringLiteral("/created.txt"), "dangling.txt"},
        {"a folder entry through a link", "linked", elsewhere, "linked/newfolder/"},
    };
    for (const Case& c : cases) {
        // Removes links without following them, so elsewhere survives the clean-up between cases.
        QDir(destination).removeRecursively();
        writeFile(victim, "precious");
        const QString link = destination + u'/' + QString::fromLatin1(c.link);
        // The folder that holds the link has to exist first: for "sub/linked" this makes sub.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(c.pointsTo, link)) << c.what;
        writeZip(archive, {{"first.txt", "harmless"}, {c.entry, "evil"}});

        UnZipFile zip;
        ASSERT_TRUE(zip.open(archive));
        EXPECT_FALSE(zip.extractAll(destination)) << c.what;
        EXPECT_TRUE(zip.errorText().startsWith(
            QStringLiteral("Refused to extract '%1'").arg(QString::fromUtf8(c.entry))))
            << c.what << ": " << zip.errorText().toStdString();
        // As with bad names, a link is found before the first entry is written, although first.txt
        // itself is harmless.
        EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/first.txt"))) << c.what;
        EXPECT_EQ(readFile(victim), QByteArray("precious")) << c.what;
        // Catches new files and folders made through a link, which the unchanged victim alone
        // would not show.
        EXPECT_EQ(listTree(elsewhere), QStringList{QStringLiteral("victim.txt")}) << c.what;
    }
}

TEST_F(UnZipFileTest, CorruptedEntryFailsAndKeepsTheOldFile)
{
    const QByteArray payload = "PAYLOAD-THAT-WILL-BE-DAMAGED-0123456789";
    // bad.txt is stored, not deflated, so that its payload can be found word for word in the
    // archive file below.
    writeZip(archive, {{"good.txt", "fine"}, {"bad.txt", payload, false}, {"after.txt", "never reached"}});
    // Flip one byte of the stored data: the sizes still agree, only the CRC tells.
    QByteArray bytes = readFile(archive);
    const qsizetype at = bytes.indexOf(payload);
    ASSERT_GE(at, 0);
    // Index 5 of the payload is the second 'A' of "PAYLOAD", so the write really changes a byte.
    bytes[at + 5] = 'X';
    writeFile(archive, bytes);

    ASSERT_TRUE(QDir().mkpath(destination));
    writeFile(destination + QStringLiteral("/bad.txt"), "the old, sound version");

    UnZipFile zip;
    ASSERT_TRUE(zip.open(archive));
    EXPECT_FALSE(zip.extractAll(destination));
    EXPECT_EQ(zip.errorText(), QStringLiteral("Failure while reading 'bad.txt'"));
    EXPECT_FALSE(zip.isOpen());
    // Entries finished before the damaged one stay; a failure partway does not undo them.
    EXPECT_EQ(readFile(destination + QStringLiteral("/good.txt")), QByteArray("fine"));
    // The CRC is known to be wrong only once the entry has been read to its end, so the old file
    // may not be touched before then.
    EXPECT_EQ(readFile(destination + QStringLiteral("/bad.txt")), QByteArray("the old, sound version"));
    EXPECT_EQ(listTree(destination), (QStringList{QStringLiteral("bad.txt"), QStringLiteral("good.txt")}))
        << "no temporary file is left behind";
}

TEST_F(UnZipFileTest, CorruptedDeflateDataFails)
{
    QByteArray payload;
    QRandomGenerator generator(9);
    // Digits and spaces compress well but not to nothing, which leaves a long run of compressed
    // data to damage.
    for (int i = 0; i < 20000; ++i)
        payload += QByteArray::number(generator.bounded(1000)) + ' ';
    writeZip(archive, {{"data.txt", payload}});
    QByteArray bytes = readFile(archive);
    // Damage the middle of the compressed data.
    const qsizetype middle = bytes.size() / 2;
    // XOR with a value other than zero changes each of the 16 bytes, whatever it was.
    for (qsizetype i = middle; i < middle + 16; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    writeFile(archive, bytes);

    UnZipFile zip;
    ASSERT_TRUE(zip.open(archive));
    EXPECT_FALSE(zip.extractAll(destination));
    // Broken compressed data and a wrong CRC give the same message, so a caller cannot tell them
    // apart by the text.
    EXPECT_EQ(zip.errorText(), QStringLiteral("Failure while reading 'data.txt'"));
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/data.txt")));
}

TEST_F(UnZipFileTest, PasswordsApplyOnlyToEncryptedEntries)
{
    // Debian's minizip reads no encrypted entries (it is built without decryption): with a
    // password they fail to open with its parameter error, without one their bytes do not
    // survive the checks. Entries that are not encrypted extract either way.
    struct Case
    {
        const char* what;
        QString password;
        QString error;
    };
    const Case cases[] = {
        {"with a password", QStringLiteral(u"s\u00e9same"),
         QStringLiteral("Failed to open file 'secret.txt' from archive. Error: -102")},
        {"without a password", QString(), QStringLiteral("Failure while reading 'secret.txt'")},
    };
    for (const Case& c : cases) {
        QDir(destination).removeRecursively();
        // The plain entry comes first, so it is written before the encrypted one fails. The
        // archive is encrypted with the Latin-1 bytes of the password, é being the single byte E9.
        writeZip(archive, {{"plain.txt", "open"}, {"secret.txt", "hidden words", true, "s\xe9same"}});
        UnZipFile zip;
        ASSERT_TRUE(zip.open(archive, c.password));
        EXPECT_FALSE(zip.extractAll(destination)) << c.what;
        EXPECT_EQ(zip.errorText(), c.error) << c.what;
        EXPECT_EQ(readFile(destination + QStringLiteral("/plain.txt")), QByteArray("open")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/secret.txt"))) << c.what;
    }
}

TEST_F(UnZipFileTest, CanOverwriteDecidesAboutExistingTargets)
{
    // Agrees to existing folders and declines existing files, and notes the name of each target it
    // is asked about.
    class KeepExisting : public UnZipFile
    {
    public:
        bool canOverwrite(const QFileInfo& existing) override
        {
            asked << existing.fileName();
            return existing.isDir();
        }
        QStringList asked;
    };
    writeZip(archive, {{"a/", ""}, {"a/new.txt", "new"}, {"keep.txt", "replacement"}});
    ASSERT_TRUE(QDir().mkpath(destination + QStringLiteral("/a")));
    writeFile(destination + QStringLiteral("/keep.txt"), "kept");

    KeepExisting zip;
    ASSERT_TRUE(zip.open(archive));
    // Declining an overwrite fails the extraction as a whole instead of skipping that one entry.
    EXPECT_FALSE(zip.extractAll(destination));
    EXPECT_EQ(zip.errorText(), QStringLiteral("Failed to overwrite '%1'.")
                                   .arg(QDir(destination).absoluteFilePath(QStringLiteral("keep.txt"))));
    // The hook is asked about targets that already exist. a/new.txt is therefore absent, and its
    // parent folder is not asked about a second time.
    EXPECT_EQ(zip.asked, (QStringList{QStringLiteral("a"), QStringLiteral("keep.txt")}));
    EXPECT_EQ(readFile(destination + QStringLiteral("/a/new.txt")), QByteArray("new"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/keep.txt")), QByteArray("kept"));
}

TEST_F(UnZipFileTest, FolderAndFileConflicts)
{
    struct Case
    {
        const char* what;
        std::vector<ZipEntry> entries;
        QString error;
    };
    // The messages carry absolute paths, so the expected texts are built from one.
    const QString out = QDir(destination).absolutePath();
    // These names stay inside the destination and pass the check made in advance. The clash arises
    // during writing, when the first entry has already put a file or a folder in the place the
    // second one needs.
    const Case cases[] = {
        {"a file where a folder is needed",
         {{"a", "file"}, {"a/b.txt", "x"}},
         QStringLiteral("Failed to make directory '%1/a'").arg(out)},
        {"a file over a folder",
         {{"a/", ""}, {"a", "file"}},
         QStringLiteral("Failed to open '%1/a' for write! Error: ").arg(out)},
    };
    for (const Case& c : cases) {
        QDir(destination).removeRecursively();
        writeZip(archive, c.entries);
        UnZipFile zip;
        ASSERT_TRUE(zip.open(archive));
        EXPECT_FALSE(zip.extractAll(destination)) << c.what;
        // The second message ends with a reason taken from elsewhere, so the comparison stops at
        // "Error: ".
        EXPECT_TRUE(zip.errorText().startsWith(c.error)) << c.what << ": " << zip.errorText().toStdString();
    }
}

TEST_F(UnZipFileTest, DestinationThatCannotBeMade)
{
    writeZip(archive, {{"a.txt", "x"}});
    const QString blocker = root.filePath(QStringLiteral("blocker"));
    // A folder cannot be made beneath a plain file, so creating the destination fails on each
    // platform without a need to change permissions.
    writeFile(blocker, "a file, not a folder");
    UnZipFile zip;
    ASSERT_TRUE(zip.open(archive));
    EXPECT_FALSE(zip.extractAll(blocker + QStringLiteral("/sub")));
    EXPECT_EQ(zip.errorText(),
              QStringLiteral("Failed to make directory '%1'").arg(blocker + QStringLiteral("/sub")));
    EXPECT_FALSE(zip.isOpen());
    // close empties the error text and always succeeds.
    EXPECT_TRUE(zip.close());
    EXPECT_TRUE(zip.errorText().isEmpty());
}

TEST_F(UnZipFileTest, SetErrorClosesAndReopeningWorks)
{
    writeZip(archive, {{"a.txt", "x"}});
    UnZipFile zip;
    ASSERT_TRUE(zip.open(archive));
    // Reporting an error from outside also closes the archive, just as a failed extraction does.
    zip.setError(QStringLiteral("stopped"));
    EXPECT_EQ(zip.errorText(), QStringLiteral("stopped"));
    EXPECT_FALSE(zip.isOpen());
    ASSERT_TRUE(zip.open(archive));
    // A successful open clears the error of the previous round.
    EXPECT_TRUE(zip.errorText().isEmpty());
    // Opening again while open replaces the archive.
    ASSERT_TRUE(zip.open(archive));
    EXPECT_TRUE(zip.extractAll(destination));
    EXPECT_EQ(readFile(destination + QStringLiteral("/a.txt")), QByteArray("x"));
}

// What an archive may unpack to is bounded by the sizes its entries give, all entries together,
// checked before the first byte is written; the reader never writes more than an entry's size.
TEST_F(UnZipFileTest, ArchivesThatWouldUnpackPastTheLimitAreRefused)
{
    EXPECT_EQ(UnZipFile().maxExtractedBytes(), UnZipFile::DefaultMaxExtractedBytes);
    const QByteArray piece(600, 'x');
    struct Case
    {
        quint64 limit;
        bool extracted;
    };
    // Two entries of 600 bytes add up to 1200. A limit of 1000 would admit either one alone but
    // not both, 599 not even the first, and 1200 is met exactly, so a total equal to the limit is
    // still accepted. The repeated 'x' deflates to far less, which shows that unpacked sizes are
    // what is counted.
    const Case cases[] = {{1000, false}, {599, false}, {1200, true}};
    for (const Case& c : cases) {
        QDir(destination).removeRecursively();
        writeZip(archive, {{"a.txt", piece}, {"sub/b.txt", piece}});
        UnZipFile zip;
        zip.setMaxExtractedBytes(c.limit);
        ASSERT_TRUE(zip.open(archive));
        EXPECT_EQ(zip.extractAll(destination), c.extracted) << c.limit;
        if (c.extracted) {
            EXPECT_EQ(readFile(destination + QStringLiteral("/sub/b.txt")), piece);
        } else {
            EXPECT_EQ(zip.errorText(), QStringLiteral("Refused to extract '%1': its entries would unpack to more "
                                                      "than %2 bytes.")
                                           .arg(QDir::toNativeSeparators(archive), QString::number(c.limit)));
            // Nothing may be written, not even a.txt, which would have fitted within the limit of
            // 1000 by itself.
            EXPECT_EQ(listTree(destination), QStringList()) << c.limit;
        }
    }
}
