/*
 * Checks password-protected documents at three levels: the file suffixes that mark them,
 * encryption and decryption of bytes in memory, and readScript on files in a temporary folder. An
 * encrypted document carries one zero byte at its end, which decryption takes off again, and a
 * password with non-ASCII characters may have been turned into a key in either of two encodings.
 * Messages sent while a script is read are collected in g_messages, which the fixture empties
 * before a test and searches for passwords after it. The default password and the web identity
 * outlive a test, so the tests that change them put them back.
 */
#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/ScriptReader.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

using namespace arvella;

namespace {

// Global because collectMessage is a plain function with no object of its own to store messages
// in.
std::vector<RuntimeMessage> g_messages;

void collectMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// Each accented character fits in one Latin-1 byte but needs two in UTF-8, so the 9 characters
// give 9 or 13 bytes and therefore two different keys.
const QString NonAsciiPassword = QStringLiteral("Gr\u00fc\u00dfe-\u00e9t\u00e9");

} // namespace

TEST(EncryptedDocument, SuffixTests)
{
    struct Case
    {
        QString path;
        QString suffix;
        bool encrypted;
        bool legacy;
        bool current;
    };
    // The suffix keeps its case, while the three flags ignore it. Only the last dot of the last
    // path segment counts: "archive.tar.gz" gives "gz" and "folder.v2/script" gives nothing. For a
    // URL the query and fragment are cut first. The flags are independent of each other: an ARV
    // file is both encrypted and legacy, and "notes.txt" is neither legacy nor current.
    const Case cases[] = {
        {"SCRIPT.ARXC", "ARXC", true, false, true},
        {"/exp/old.exp", "exp", false, true, false},
        {"c:\\exp\\old.ARV", "ARV", true, true, false},
        {"data/s1.ardatc", "ardatc", true, false, true},
        {"data/s1.ardat", "ardat", false, false, true},
        {"legacy.dat", "dat", false, true, false},
        {"plain.arx", "arx", false, false, true},
        {"notes.txt", "txt", false, false, false},
        {"folder.v2/script", "", false, false, false},
        {"archive.tar.gz", "gz", false, false, false},
        {"http://host/exp/a.arxc?v=2#top", "arxc", true, false, true},
        {"", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(fileSuffix(c.path), c.suffix);
        EXPECT_EQ(isEncryptedExtension(fileSuffix(c.path)), c.encrypted);
        EXPECT_EQ(isLegacyFile(c.path), c.legacy);
        EXPECT_EQ(isCurrentFormatFile(c.path), c.current);
    }
}

TEST(EncryptedDocument, RoundTrips)
{
    struct Case
    {
        QByteArray document;
        QString password;
        PasswordEncoding encoding;
    };
    // The row with a zero byte inside must come back whole, all 11 bytes, so decryption may take
    // off the final zero only and not cut at the first. The empty document gives a file of a
    // single byte.
    const Case cases[] = {
        {"<trial t1>\r\n/ stimulusframes = [1 = s1]\r\n</trial>", "secret", PasswordEncoding::Latin1},
        {"<trial t1></trial>", "secret", PasswordEncoding::Utf8},
        {QStringLiteral("<text \u00e9>").toUtf8(), NonAsciiPassword, PasswordEncoding::Utf8},
        {QStringLiteral("<text \u00e9>").toUtf8(), NonAsciiPassword, PasswordEncoding::Latin1},
        {QByteArray("zero\0inside", 11), "p", PasswordEncoding::Latin1},
        {QByteArray(), "p", PasswordEncoding::Latin1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        const QByteArray file = EncryptedDocument::encrypt(c.document, c.password, c.encoding);
        // The ciphertext of the document and one zero byte, nothing else.
        ASSERT_EQ(file.size(), c.document.size() + 1);
        QByteArray plain;
        // The plain cipher is used here because EncryptedDocument::decrypt removes the final zero
        // byte, and this check has to see it.
        ARCrypt::decrypt(file, passwordBytes(c.password, c.encoding), plain);
        EXPECT_EQ(plain, c.document + '\0');

        QByteArray document = "untouched";
        // Starts as the wrong answer, so the check at the end passes only if decrypt really sets
        // it.
        PasswordEncoding used = otherPasswordEncoding(c.encoding);
        ASSERT_EQ(EncryptedDocument::decrypt(file, c.password, c.encoding, document, &used),
                  EncryptedDocument::Status::Ok);
        EXPECT_EQ(document, c.document);
        EXPECT_EQ(used, c.encoding);
    }
}

TEST(EncryptedDocument, FailuresLeaveTheDocumentAlone)
{
    const QByteArray file = EncryptedDocument::encrypt("<trial t1></trial>", "secret", PasswordEncoding::Latin1);
    struct Case
    {
        QByteArray bytes;
        QString password;
        EncryptedDocument::Status status;
    };
    // Passwords are case-sensitive. The third row has the right password but has lost its last
    // byte: the rest decrypts correctly, yet ends in ">" and not in the zero byte, and is reported
    // as a wrong password. A file without bytes has a status of its own.
    const Case cases[] = {
        {file, "Secret", EncryptedDocument::Status::WrongPassword},
        {file, NonAsciiPassword, EncryptedDocument::Status::WrongPassword},
        {file.left(file.size() - 1), "secret", EncryptedDocument::Status::WrongPassword},
        {QByteArray(), "secret", EncryptedDocument::Status::Empty},
    };
    for (const Case& c : cases) {
        // A marker and not an empty array, so that clearing the output on failure would show as
        // well as writing to it.
        QByteArray document = "untouched";
        EXPECT_EQ(EncryptedDocument::decrypt(c.bytes, c.password, PasswordEncoding::Latin1, document), c.status);
        EXPECT_EQ(document, QByteArray("untouched"));
    }
}

// The engine keys with UTF-8, the shell with Latin-1: a non-ASCII password still opens the other
// side's files, by one retry with the other bytes.
TEST(EncryptedDocument, NonAsciiPasswordOpensTheOtherSidesFiles)
{
    const QByteArray document = "<expt e></expt>";
    struct Case
    {
        QString password;
        PasswordEncoding writtenWith;
        PasswordEncoding readWith;
    };
    // The euro sign has no Latin-1 byte. In the last row the Latin-1 key is therefore made from "?
    // uro", while the UTF-8 bytes begin with E2 82 AC.
    const Case cases[] = {
        {NonAsciiPassword, PasswordEncoding::Latin1, PasswordEncoding::Utf8},
        {NonAsciiPassword, PasswordEncoding::Utf8, PasswordEncoding::Latin1},
        {QStringLiteral("\u20ac uro"), PasswordEncoding::Latin1, PasswordEncoding::Utf8},
    };
    for (const Case& c : cases) {
        const QByteArray file = EncryptedDocument::encrypt(document, c.password, c.writtenWith);
        // The two encodings really give different files.
        EXPECT_NE(file, EncryptedDocument::encrypt(document, c.password, c.readWith));
        QByteArray read;
        // Begins with the encoding that does not fit, so the last check shows that decrypt reports
        // the encoding that opened the file and not the one it was asked to use.
        PasswordEncoding used = c.readWith;
        ASSERT_EQ(EncryptedDocument::decrypt(file, c.password, c.readWith, read, &used),
                  EncryptedDocument::Status::Ok);
        EXPECT_EQ(read, document);
        EXPECT_EQ(used, c.writtenWith);
    }
}

TEST(EncryptedDocument, DefaultPasswordSetting)
{
    // Read before anything is changed, to compare with later. The file password is a bare GUID of
    // 36 characters; the host key has the same form in braces.
    const QString builtIn = defaultFilePassword();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$"))
                    .match(builtIn)
                    .hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}\\}$"))
                    .match(hostPasswordKey())
                    .hasMatch());

    // An empty password means the setting, whatever it holds.
    const QByteArray document = "<page p></page>";
    // A failed EXPECT_TRUE prints the expression and not the two values, so the bytes stay out of
    // the test log.
    EXPECT_TRUE(EncryptedDocument::encrypt(document, QString(), PasswordEncoding::Latin1) ==
                EncryptedDocument::encrypt(document, builtIn, PasswordEncoding::Latin1));
    setDefaultFilePassword(QStringLiteral("site password"));
    // The empty password is resolved at the time of the call: this file is keyed with "site
    // password", as the read with that password spelled out shows.
    const QByteArray file = EncryptedDocument::encrypt(document, QString(), PasswordEncoding::Latin1);
    QByteArray read;
    EXPECT_EQ(EncryptedDocument::decrypt(file, QStringLiteral("site password"), PasswordEncoding::Latin1, read),
              EncryptedDocument::Status::Ok);
    // An empty setting brings the built-in password back. The other tests need this too, as the
    // setting lasts beyond this one.
    setDefaultFilePassword(QString());
    EXPECT_TRUE(defaultFilePassword() == builtIn);
    // The same empty password now stands for the built-in one, which does not fit the file written
    // under the earlier setting.
    EXPECT_EQ(EncryptedDocument::decrypt(file, QString(), PasswordEncoding::Latin1, read),
              EncryptedDocument::Status::WrongPassword);
}

// Gives each test a temporary folder and an empty message list, and applies the password check in
// TearDown to all of them, whether the reads succeed or fail.
class ReadScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        g_messages.clear();
    }
    // The messages quote the path of the script, so a test file whose name contains "secret" would
    // fail here without any password having been sent.
    void TearDown() override
    {
        for (const RuntimeMessage& message : g_messages) {
            // Passwords never reach a message.
            EXPECT_FALSE(message.text().contains(QStringLiteral("secret")));
            EXPECT_FALSE(message.text().contains(NonAsciiPassword));
            EXPECT_FALSE(message.text().contains(defaultFilePassword()));
        }
    }

    // The file is closed when the function returns, which puts buffered bytes on disk before the
    // caller reads the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
    // A current script whose run collects every message in g_messages.
    arvella::testing::MessageCapture m_capture{&collectMessage};
};

TEST_F(ReadScript, EncryptedScripts)
{
    const QByteArray utf8Text = QStringLiteral("<text t>/ items = (\"caf\u00e9\")</text>").toUtf8();
    struct Case
    {
        const char* name;
        QByteArray document;
        QString writtenWith;
        PasswordEncoding encoding;
        QString readWith;
        QString expected;
    };
    // The 22 bytes of "zero.arxc" are 17 of text, the zero and "junk". EncryptedDocument::decrypt
    // hands zeros inside a document through, so the cut at the first one belongs to readScript.
    // The last row is written with the default password spelled out and read with an empty one.
    const Case cases[] = {
        {"ascii.arxc", "<trial t1></trial>", "secret", PasswordEncoding::Utf8, "secret", "<trial t1></trial>"},
        {"utf8.arxc", utf8Text, "secret", PasswordEncoding::Utf8, "secret", QString::fromUtf8(utf8Text)},
        // Not UTF-8: the bytes are read as Latin-1.
        {"latin1.arv", "<text t>/ items = (\"caf\xe9\")</text>", "secret", PasswordEncoding::Utf8, "secret",
         QStringLiteral("<text t>/ items = (\"caf\u00e9\")</text>")},
        // Saved by the shell (Latin-1 key) with a non-ASCII password.
        {"shell.arxc", "<block b></block>", NonAsciiPassword, PasswordEncoding::Latin1, NonAsciiPassword,
         "<block b></block>"},
        {"engine.arxc", "<block b></block>", NonAsciiPassword, PasswordEncoding::Utf8, NonAsciiPassword,
         "<block b></block>"},
        // The text ends at the first zero byte.
        {"zero.arxc", QByteArray("<trial a></trial>\0junk", 22), "secret", PasswordEncoding::Utf8, "secret",
         "<trial a></trial>"},
        {"default.ARXC", "<expt e></expt>", defaultFilePassword(), PasswordEncoding::Utf8, QString(), "<expt e></expt>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, EncryptedDocument::encrypt(c.document, c.writtenWith, c.encoding));
        QString text;
        EXPECT_TRUE(readScript(text, path, c.readWith));
        EXPECT_EQ(text, c.expected);
    }
    // Success is silent, also where the password fitted only in the other encoding or the text had
    // to be read as Latin-1.
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ReadScript, FailuresAreReportedAndLeaveTheTextAlone)
{
    const QByteArray script = "<trial t1></trial>";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool create;
        QString password;
        QString message;
    };
    // The "%1" is filled in with the path at run time, since the temporary folder has a new name
    // each time. "nul-only.arxc" holds one byte that decrypts to the final zero: EncryptedDocument
    // accepts that as an empty document, but readScript reports it as an empty file. A missing
    // file gets a different message depending on whether its suffix is an encrypted one.
    const Case cases[] = {
        {"wrong.arxc", EncryptedDocument::encrypt(script, "secret", PasswordEncoding::Utf8), true, "Secret",
         "Failed to read '%1'. The password is incorrect."},
        {"empty.arxc", QByteArray(), true, "secret", "Failed to read '%1'. The file is empty."},
        {"nul-only.arxc", EncryptedDocument::encrypt(QByteArray(), "secret", PasswordEncoding::Utf8), true,
         "secret", "Failed to read '%1'. The file is empty."},
        {"missing.arxc", QByteArray(), false, "secret",
         "File not found. Please verify that the file path '%1' is correct."},
        {"missing.arx", QByteArray(), false, QString(), "Unable to open file '%1'. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so that the message looked at below cannot come from the row
        // before.
        g_messages.clear();
        const QString path = c.create ? write(c.name, c.bytes) : m_folder.filePath(c.name);
        QString text = QStringLiteral("unchanged");
        EXPECT_FALSE(readScript(text, path, c.password));
        EXPECT_EQ(text, QStringLiteral("unchanged"));
        ASSERT_FALSE(g_messages.empty());
        // Only the last message is compared, so others may come before it. The ASSERT above keeps
        // back() from being called on an empty vector. The text is compared by its beginning, as
        // "Unable to open file" may go on with the system's reason.
        const RuntimeMessage& last = g_messages.back();
        EXPECT_EQ(last.kind(), RuntimeMessageKind::ExecutionError);
        EXPECT_TRUE(last.text().startsWith(c.message.arg(path))) << last.text().toStdString();
    }
}

TEST_F(ReadScript, PlainScriptsAreDecodedByTheirFormat)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    // The byte order mark of "signed.arx" must not show up in the text. In "legacy.exp" the byte
    // E9 is followed by ">", which is not valid UTF-8. An empty plain script is read successfully
    // and replaces the old text, while an empty encrypted one is an error.
    const Case cases[] = {
        {"current.arx", QStringLiteral("<text \u00e9></text>").toUtf8(), QStringLiteral("<text \u00e9></text>")},
        {"signed.arx", "\xef\xbb\xbf<text t></text>", "<text t></text>"},
        // Legacy scripts try the locale encoding (windows-1252) first.
        {"legacy.exp", "<text caf\xe9></text>", QStringLiteral("<text caf\u00e9></text>")},
        {"empty.arx", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QStringLiteral("unchanged");
        EXPECT_TRUE(readScript(text, write(c.name, c.bytes), QString()));
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_TRUE(g_messages.empty());
}

// A current-format script that is not UTF-8 is read as empty after a warning: the build that
// follows finds nothing to build, so the run still fails, but the reader itself succeeds.
TEST_F(ReadScript, AnUndecodableScriptIsReadAsEmptyAfterAWarning)
{
    g_messages.clear();
    // The bytes FF and FE occur nowhere in valid UTF-8, so this file cannot be decoded by chance.
    const QString path = write("not-utf8.arx", "<trial t1>\xff\xfe</trial>");
    QString text = QStringLiteral("unchanged");
    EXPECT_TRUE(readScript(text, path, QString()));
    EXPECT_TRUE(text.isEmpty());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages.front().kind(), RuntimeMessageKind::ScriptWarning);
    EXPECT_EQ(g_messages.front().text(), QStringLiteral("Could not find a valid encoding for: '%1'.").arg(path));
}

// A host other than the desktop shell hands the password over encrypted with the host key.
TEST_F(ReadScript, HostPasswordIsDecryptedFirst)
{
    const QString path = write("host.arxc", EncryptedDocument::encrypt("<trial t></trial>", "secret",
                                                                       PasswordEncoding::Utf8));
    // The identity holds beyond this test and is saved to be put back. The checks up to that point
    // are EXPECTs: a failed ASSERT would leave the function at once and keep the changed mode for
    // the tests that follow.
    const WebIdentity saved = webIdentity();
    WebIdentity host = saved;
    host.applicationMode = 1;
    setWebIdentity(host);
    QString text;
    EXPECT_TRUE(readScript(text, path, encryptString("secret", hostPasswordKey())));
    EXPECT_EQ(text, QStringLiteral("<trial t></trial>"));
    // With this host the plain password is taken for an encrypted one, so what comes out of
    // decrypting it does not open the file. With the saved identity the same call succeeds.
    EXPECT_FALSE(readScript(text, path, QStringLiteral("secret")));
    setWebIdentity(saved);
    EXPECT_TRUE(readScript(text, path, QStringLiteral("secret")));
}
