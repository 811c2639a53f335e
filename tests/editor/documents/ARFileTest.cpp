/*
 * Checks how ARFile takes a file's kind from its suffix, decodes plain bytes to text, and encrypts
 * and decrypts its bytes in place. An object comes from ARFile::create, is filled by load or
 * setBytes, changed by encrypt or decrypt and written by save; the tests look at bytes, text, type
 * and password between those steps. decrypt answers 0 for success, 1 when there is nothing to
 * decrypt and 2 for a wrong password. Failures to read or write are seen in the shared g_sent.
 * Some tests pass files to or from the engine's own functions, which holds both sides to one
 * format.
 */
#include "editor/documents/ARFile.h"
#include "editor/documents/ARencryptedFile.h"
#include "editor/documents/FileTypes.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/script/ScriptReader.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using arvella::testing::g_sent;
using arvella::testing::MessageCaptureTest;

namespace {

// Holds no tab at all, so its content is judged a script whatever suffix it is saved under.
const QString ScriptText = QStringLiteral("<expt>\n/blocks = [1 = b]\n</expt>\n<block b>\n</block>\n");
// Five lines of two tabs each, the last one ended by a line feed too, so it passes the four-line
// test for a table with one line to spare.
const QString TableText = QStringLiteral("subject\tgroup\tlatency\n1\t1\t512\n1\t1\t498\n1\t1\t503\n1\t1\t611\n");

class ARFileTest : public MessageCaptureTest
{
protected:
    QString path(const QString& name) const { return folder.filePath(name); }

    // The function must return void because the ASSERT macros return from it; a failure here
    // leaves this helper only, and the calling test goes on. The file is closed when it goes out
    // of scope, so the bytes are on disk once the call returns.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Removed with the fixture, and gtest builds a new fixture for each test, so tests may reuse
    // file names.
    QTemporaryDir folder;
};

TEST(FileTypesTest, SuffixesGiveTheirKindExactlyAndEncryptedKindsTheirObject)
{
    // Only the last suffix counts, so a.tar.arx is a script, and case matters, so a.ARX is
    // unknown.
    const struct
    {
        const char* path;
        int type;
        bool encrypted;
    } cases[] = {
        {"/d/a.exp", FileType::Script, false},    {"/d/a.dat", FileType::Data, false},
        {"/d/a.arv", FileType::Script, true},     {"/d/a.log", FileType::Log, false},
        {"/d/a.arx", FileType::Script, false},    {"/d/a.arxc", FileType::Script, true},
        {"/d/a.ardat", FileType::Data, false},    {"/d/a.ardatc", FileType::Data, true},
        {"/d/a.arzip", FileType::Package, false}, {"/d/a.ARX", FileType::Unknown, false},
        {"/d/a.ARXC", FileType::Unknown, false},  {"/d/a.txt", FileType::Unknown, false},
        {"/d/noSuffix", FileType::Unknown, false}, {"/d/a.tar.arx", FileType::Script, false},
    };
    for (const auto& entry : cases) {
        const QString path = QString::fromLatin1(entry.path);
        SCOPED_TRACE(entry.path);
        EXPECT_EQ(ARFile::fileTypeOf(path), entry.type);
        const QSharedPointer<ARFile> file = ARFile::create(path);
        // Even an unknown suffix gives an object, which is why the other tests use the result of
        // create without a null check.
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(file->isEncrypted(), entry.encrypted);
        EXPECT_EQ(file->fileType(), entry.type);
        EXPECT_EQ(file->fileName(), path);
        EXPECT_TRUE(file->text().isEmpty());
    }
}

TEST(FileTypesTest, PackagesAreArzipInAnyCase)
{
    // The argument is the bare suffix without its dot. Unlike fileTypeOf, this check ignores case.
    EXPECT_TRUE(isPackageFile(QStringLiteral("arzip")));
    EXPECT_TRUE(isPackageFile(QStringLiteral("ArZip")));
    EXPECT_FALSE(isPackageFile(QStringLiteral("zip")));
    EXPECT_FALSE(isPackageFile(QString()));
}

TEST(FileTypesTest, FourLinesWithTheSameTabsMakeATable)
{
    // Tabs are compared line by line, not in total: in the seventh row the third line has two tabs
    // and its neighbours one, which is enough to make the text a script.
    const struct
    {
        const char* text;
        int kind;
    } cases[] = {
        {"a\tb\n1\t2\n3\t4\n5\t6\n", FileType::Data},
        {"a\tb\n1\t2\n3\t4\n", FileType::Script},            // three lines are not enough
        {"a\tb\n1\t2\n3\t4\n5\t6", FileType::Script},        // the fourth line has no line feed
        {"a\t\tb\nc\n", FileType::Script},                    // two tabs, then none
        {"title\n\nnote\na\tb\n1\t2\n3\t4\n5\t6\n", FileType::Data}, // lines without tabs lead
        {"a\tb\r\n1\t2\r\n3\t4\r\n5\t6\r\n", FileType::Data}, // carriage returns are ordinary
        {"a\tb\n1\t2\n3\t4\t\n5\t6\n", FileType::Script},     // one line differs
        {"", FileType::Script},
        {"no tabs\nat all\nin\nthis\ntext\n", FileType::Script},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(detectTextKind(QString::fromLatin1(entry.text)), entry.kind) << entry.text;
    EXPECT_EQ(detectTextKind(TableText), FileType::Data);
    EXPECT_EQ(detectTextKind(ScriptText), FileType::Script);
}

TEST_F(ARFileTest, PlainFilesDecodeByTheirFormat)
{
    // In the two latin files 0xe9 is followed by a line feed or a space, which is not valid UTF-8.
    // Byte 0x80 is the euro sign in windows-1252 but a control character in Latin-1, so latin.exp
    // tells those two apart.
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf8.arx", QStringLiteral("<text t>\n/items = (\"Grüße\")\n</text>").toUtf8(),
         QStringLiteral("<text t>\n/items = (\"Grüße\")\n</text>")},
        // The current formats are UTF-8 only: anything else yields no text.
        {"latin.arx", QByteArray("caf\xe9\n"), QString()},
        // Older formats try the locale encoding (windows-1252) first.
        {"latin.exp", QByteArray("caf\xe9 \x80\n"), QStringLiteral("café €\n")},
        {"empty.ardat", QByteArray(), QString()},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        writeBytes(path(QString::fromLatin1(entry.name)), entry.bytes);
        const QSharedPointer<ARFile> file = ARFile::create(path(QString::fromLatin1(entry.name)));
        // Text that cannot be decoded is not a failed load: latin.arx loads, keeps its bytes and
        // merely has no text.
        ASSERT_TRUE(file->load());
        EXPECT_EQ(file->bytes(), entry.bytes);
        EXPECT_EQ(file->text(), entry.text);
        // A plain file has nothing to decrypt and refuses to be encrypted; neither call may touch
        // the bytes, which are compared again below.
        EXPECT_EQ(file->decrypt(QStringLiteral("any")), 1);
        EXPECT_FALSE(file->encrypt(QStringLiteral("any")));
        EXPECT_EQ(file->bytes(), entry.bytes);
    }
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ARFileTest, AFileThatCannotBeReadLeavesNoBytesAndIsReported)
{
    for (const char* name : {"missing.arx", "missing.ardatc"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, or the message about the first file would satisfy the check for
        // the second.
        g_sent.clear();
        const QSharedPointer<ARFile> file = ARFile::create(path(QString::fromLatin1(name)));
        // Gives load something to discard; without it the empty bytes below would prove nothing.
        file->setBytes("old");
        EXPECT_FALSE(file->load());
        EXPECT_TRUE(file->bytes().isEmpty());
        EXPECT_TRUE(file->text().isEmpty());
        EXPECT_FALSE(g_sent.empty());
    }
}

TEST_F(ARFileTest, EncryptedDocumentsRoundTripAndRefuseWrongPasswords)
{
    // typeAfter follows the decrypted content, not the suffix: script.ardatc ends as a script and
    // table.arxc as data.
    const struct
    {
        const char* name;
        QString document;
        QString password;
        int typeAfter;
    } cases[] = {
        {"script.arxc", ScriptText, QStringLiteral("s3cret"), FileType::Script},
        {"table.ardatc", TableText, QStringLiteral("s3cret"), FileType::Data},
        {"script.ardatc", ScriptText, QStringLiteral("s3cret"), FileType::Script},
        {"table.arxc", TableText, QStringLiteral("pässwörd"), FileType::Data},
        {"legacy.arv", ScriptText, QStringLiteral("密码"), FileType::Script},
        {"empty.arxc", QString(), QStringLiteral("s3cret"), FileType::Script},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString filePath = path(QString::fromLatin1(entry.name));
        {
            // The saving object lives in its own block, so what is opened below can come only from
            // the disk.
            const QSharedPointer<ARFile> saved = ARFile::create(filePath);
            ASSERT_TRUE(saved->isEncrypted());
            saved->setBytes(entry.document.toUtf8());
            ASSERT_TRUE(saved->encrypt(entry.password));
            // A terminating zero is encrypted along with the document. The empty document
            // therefore becomes one byte, which sets it apart from an empty file.
            EXPECT_EQ(saved->bytes().size(), entry.document.toUtf8().size() + 1);
            EXPECT_EQ(saved->password(), entry.password);
            ASSERT_TRUE(saved->save());
        }

        const QSharedPointer<ARFile> opened = ARFile::create(filePath);
        ASSERT_TRUE(opened->load());
        EXPECT_TRUE(opened->text().isEmpty());
        EXPECT_EQ(opened->decrypt(QStringLiteral("wrong")), 2);
        // Passwords are case sensitive: "S3CRET" must fail for "s3cret". The Chinese password has
        // no upper case, so the changed password would be the right one and the check is skipped.
        if (entry.password.toUpper() != entry.password) {
            EXPECT_EQ(opened->decrypt(entry.password.toUpper()), 2);
        }
        EXPECT_TRUE(opened->text().isEmpty());
        // The failed attempts above must have left the encrypted bytes as they were, or the right
        // password would no longer work.
        EXPECT_EQ(opened->decrypt(entry.password), 0);
        EXPECT_EQ(opened->text(), entry.document);
        EXPECT_EQ(opened->bytes(), entry.document.toUtf8());
        EXPECT_EQ(opened->fileType(), entry.typeAfter);
        EXPECT_EQ(opened->password(), entry.password);
        // Decrypting again does not garble the document.
        EXPECT_EQ(opened->decrypt(entry.password), 0);
        // The password is still checked after a success, and a wrong one must not cost the text
        // already decrypted.
        EXPECT_EQ(opened->decrypt(QStringLiteral("wrong")), 2);
        EXPECT_EQ(opened->text(), entry.document);

        // Loading again forgets the decryption.
        ASSERT_TRUE(opened->load());
        EXPECT_TRUE(opened->text().isEmpty());
        // The kind falls back to the suffix's: table.arxc was data once decrypted and is a script
        // again after load.
        EXPECT_EQ(opened->fileType(), ARFile::fileTypeOf(filePath));
    }
}

TEST_F(ARFileTest, APasswordBeyondLatin1IsNotReducedToQuestionMarks)
{
    const QString filePath = path(QStringLiteral("cjk.arxc"));
    const QSharedPointer<ARFile> saved = ARFile::create(filePath);
    saved->setBytes(ScriptText.toUtf8());
    ASSERT_TRUE(saved->encrypt(QStringLiteral("密码")));
    ASSERT_TRUE(saved->save());

    const QSharedPointer<ARFile> opened = ARFile::create(filePath);
    ASSERT_TRUE(opened->load());
    EXPECT_EQ(opened->decrypt(QStringLiteral("??")), 2);
    EXPECT_EQ(opened->decrypt(QStringLiteral("密码")), 0);
    // The engine reads it with the same password.
    QString text;
    EXPECT_TRUE(arvella::readScript(text, filePath, QStringLiteral("密码")));
    EXPECT_EQ(text, ScriptText);
}

// Keys of either encoding are tried in turn, and the format cannot tell every wrong key from the
// right one (one pair of keys in 256 agrees on the final zero byte for a given length): the
// password and text below are a pair for which the keys disagree.
TEST_F(ARFileTest, TheShellAndTheEngineReadEachOthersFiles)
{
    // Saved by the shell, read by the engine's script reader.
    const QString shellPath = path(QStringLiteral("shell.arxc"));
    const QSharedPointer<ARFile> saved = ARFile::create(shellPath);
    saved->setBytes(ScriptText.toUtf8());
    ASSERT_TRUE(saved->encrypt(QStringLiteral("Grüße")));
    ASSERT_TRUE(saved->save());
    QString text;
    EXPECT_TRUE(arvella::readScript(text, shellPath, QStringLiteral("Grüße")));
    EXPECT_EQ(text, ScriptText);

    // Keyed the engine's way (UTF-8), read by the shell.
    const QString enginePath = path(QStringLiteral("engine.arxc"));
    // The password is 5 bytes in Latin-1 and 7 in UTF-8, hence two different keys, and the shell
    // has to find the one that fits.
    writeBytes(enginePath, arvella::EncryptedDocument::encrypt(ScriptText.toUtf8(), QStringLiteral("Grüße"),
                                                               arvella::PasswordEncoding::Utf8));
    const QSharedPointer<ARFile> opened = ARFile::create(enginePath);
    ASSERT_TRUE(opened->load());
    EXPECT_EQ(opened->decrypt(QStringLiteral("Grüße")), 0);
    EXPECT_EQ(opened->text(), ScriptText);
}

TEST_F(ARFileTest, AnEmptyPasswordMeansTheDefaultPassword)
{
    const QString filePath = path(QStringLiteral("default.ardatc"));
    writeBytes(filePath, arvella::EncryptedDocument::encrypt(TableText.toUtf8(), arvella::defaultFilePassword(),
                                                             arvella::PasswordEncoding::Latin1));
    const QSharedPointer<ARFile> opened = ARFile::create(filePath);
    ASSERT_TRUE(opened->load());
    EXPECT_EQ(opened->decrypt(QString()), 0);
    EXPECT_EQ(opened->text(), TableText);
    EXPECT_EQ(opened->fileType(), FileType::Data);
}

TEST_F(ARFileTest, AnEmptyEncryptedFileNeverDecrypts)
{
    const QString filePath = path(QStringLiteral("nothing.arxc"));
    // Zero bytes lack even the encrypted terminating zero, so decrypt answers 1, not 2, whatever
    // the password.
    writeBytes(filePath, QByteArray());
    const QSharedPointer<ARFile> opened = ARFile::create(filePath);
    ASSERT_TRUE(opened->load());
    EXPECT_EQ(opened->decrypt(QStringLiteral("s3cret")), 1);
    EXPECT_EQ(opened->decrypt(QString()), 1);
    EXPECT_TRUE(opened->text().isEmpty());
    EXPECT_EQ(opened->fileType(), FileType::Script);
}

TEST_F(ARFileTest, DecryptedEightBitTextReadsAsLatin1AndEndsAtItsFirstZero)
{
    const QString filePath = path(QStringLiteral("old.ardatc"));
    QByteArray document("caf\xe9\t1\n");
    // Appended separately because a zero inside the literal would end the QByteArray there.
    document.append('\0');
    document.append("tail");
    writeBytes(filePath, arvella::EncryptedDocument::encrypt(document, QStringLiteral("k"),
                                                             arvella::PasswordEncoding::Latin1));
    const QSharedPointer<ARFile> opened = ARFile::create(filePath);
    ASSERT_TRUE(opened->load());
    ASSERT_EQ(opened->decrypt(QStringLiteral("k")), 0);
    EXPECT_EQ(opened->text(), QStringLiteral("café\t1\n"));
    // The text stops after 7 characters, while the bytes keep all 12: 7 before the zero, the zero
    // itself and the 4 of "tail".
    EXPECT_EQ(opened->bytes(), document);
}

TEST_F(ARFileTest, AFailedSaveIsReportedAndKeepsNothingHalfWritten)
{
    // save does not create missing folders, so this path cannot be written.
    const QSharedPointer<ARFile> file = ARFile::create(path(QStringLiteral("no/such/folder/a.arx")));
    file->setBytes("<expt>\n</expt>\n");
    EXPECT_FALSE(file->save());
    EXPECT_FALSE(g_sent.empty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no/such/folder/a.arx"))));

    // An empty document saves as an empty file.
    const QString emptyPath = path(QStringLiteral("empty.arx"));
    // Starts with 8 bytes, so a size of 0 afterwards shows that the save really replaced the
    // content.
    writeBytes(emptyPath, "old text");
    const QSharedPointer<ARFile> empty = ARFile::create(emptyPath);
    empty->setBytes(QByteArray());
    EXPECT_TRUE(empty->save());
    EXPECT_EQ(QFileInfo(emptyPath).size(), 0);
}

} // namespace
