/*
 * Saves text through BackupSave::save against simulated prompts, system information and code
 * pages, then checks the question the dialog was asked, the bytes that reached a temporary desktop
 * and the messages that were sent. The fixture installs its simulators as process-wide overrides
 * before a test and removes them after it, so the code under test finds them without being handed
 * them. A test that expects the dialog must queue its answer before it calls save. Messages
 * collect in the shared g_sent, which is emptied wherever one save has to be judged alone. The
 * last test reaches the save as the fallback of a DataUpload.
 */
#include "engine/native/data/BackupSave.h"

#include "engine/data/DataUpload.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/TextEncoding.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/system/SimSystemInfo.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/CodePageConverter.h"
#include "platform/text/LocaleCodePage.h"
#include "platform/text/SimCodePageConverter.h"
#include "platform/web/SimWebTransport.h"
#include "platform/web/WebTransport.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace arvella;
using arvella::testing::g_sent;
using platform::SaveFileAnswer;

namespace {

// Windows-1252 holds the e-acute but not the z with a dot, the l with a stroke or the check mark,
// so this text comes through whole only when it is written as UTF-8.
const QString DataText = QStringLiteral("date\ttime\tresponse\r\n"
                                        "010224\t10:00:00\t\u017b\u00f3\u0142w \u2713\r\n"
                                        "010224\t10:00:00\tcaf\u00e9\r\n");

// Keeps the order of sending, so comparing the whole list also proves that no further message of
// that kind was sent.
QStringList texts(RuntimeMessageKind kind)
{
    QStringList result;
    for (const RuntimeMessage& message : g_sent) {
        if (message.kind() == kind)
            result << message.text();
    }
    return result;
}

// The marker makes a file that is not there fail a comparison differently from one that is there
// but empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The backup save with the simulated save dialog, a desktop in a temporary folder and the
// default locale code page (windows-1252).
class BackupSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::widgetApplication();
        ASSERT_TRUE(m_desktop.isValid());
        platform::setPromptsForTesting(&m_prompts);
        m_system.setDesktopFolder(m_desktop.path());
        platform::setSystemInfoForTesting(&m_system);
        // Presence is kept apart from the value so that TearDown can restore a variable that was
        // set to nothing as well as one that was not set.
        m_hadLocale = qEnvironmentVariableIsSet(platform::LocaleCodePageVariable);
        m_oldLocale = qgetenv(platform::LocaleCodePageVariable);
        // A code page named in the environment of whoever runs the tests would change the bytes
        // expected of the legacy formats.
        qunsetenv(platform::LocaleCodePageVariable);
        platform::setCodePageConverterForTesting(&m_codePages);
        // Runs once the variable and the converter are both in place, so that nothing worked out
        // under earlier settings is carried into the test. TearDown keeps the same order.
        resetTextEncodingsForTesting();
        g_sent.clear();
    }

    // The simulators are members of the fixture, which is destroyed right after this, so the
    // overrides must be dropped here or they would point at dead objects.
    void TearDown() override
    {
        platform::setCodePageConverterForTesting(nullptr);
        if (m_hadLocale)
            qputenv(platform::LocaleCodePageVariable, m_oldLocale);
        else
            qunsetenv(platform::LocaleCodePageVariable);
        resetTextEncodingsForTesting();
        platform::setSystemInfoForTesting(nullptr);
        platform::setPromptsForTesting(nullptr);
    }

    // Only joins the text, so the file need not exist. An absolute name would come back unchanged.
    QString onDesktop(const QString& name) const { return QDir(m_desktop.path()).filePath(name); }

    // The files on the desktop, by name.
    QStringList desktopFiles() const
    {
        // Hidden and system files are listed too, so a temporary file left under a dot name would
        // show up. The fixed order lets tests compare the whole list.
        return QDir(m_desktop.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir m_desktop;
    platform::SimPrompts m_prompts;
    platform::SimSystemInfo m_system;
    platform::SimCodePageConverter m_codePages;
    arvella::testing::MessageCapture m_capture;
    bool m_hadLocale = false;
    QByteArray m_oldLocale;
};

TEST_F(BackupSaveTest, TheDialogOffersTheDataFilesOwnNameAndTypeOnTheDesktop)
{
    struct Case
    {
        QString fileName;
        QString description;
        QStringList patterns;
        QString suffix;
    };
    // The file's own extension leads the patterns and its partner follows: .ardat pairs with .dat
    // and .ardatc with .arv, in either direction. Only the part after the last dot counts, so the
    // dated log name gives "log", and old.ARV gives the lower-case suffix "arv" while the offered
    // name keeps its capitals.
    const Case cases[] = {
        {QStringLiteral("stroop.ardat"), QStringLiteral("Data File (*.ardat, *.dat)"),
         {QStringLiteral("*.ardat"), QStringLiteral("*.dat")}, QStringLiteral("ardat")},
        {QStringLiteral("stroop_P07_2024-01-02-10-00-00-000.ardatc"), QStringLiteral("Data File (*.ardatc, *.arv)"),
         {QStringLiteral("*.ardatc"), QStringLiteral("*.arv")}, QStringLiteral("ardatc")},
        {QStringLiteral("stroop.2024-01-02-10-00-00-000.log"), QStringLiteral("Log File (*.log)"),
         {QStringLiteral("*.log")}, QStringLiteral("log")},
        {QStringLiteral("old.dat"), QStringLiteral("Data File (*.dat, *.ardat)"),
         {QStringLiteral("*.dat"), QStringLiteral("*.ardat")}, QStringLiteral("dat")},
        {QStringLiteral("old.ARV"), QStringLiteral("Data File (*.arv, *.ardatc)"),
         {QStringLiteral("*.arv"), QStringLiteral("*.ardatc")}, QStringLiteral("arv")},
        {QStringLiteral("summary.txt"), QStringLiteral("Data File (*.txt)"), {QStringLiteral("*.txt")},
         QStringLiteral("txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        BackupSaveSettings settings;
        settings.fileName = c.fileName;
        // The answer is a bare name, yet the file is looked for on the desktop below: a relative
        // answer counts from the offered folder.
        m_prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, c.fileName, 0});
        ASSERT_TRUE(BackupSave::save(DataText, settings));
        // The list of questions grows with each pass of the loop, so the last one belongs to this
        // case.
        const platform::AskedSaveFile asked = m_prompts.askedSaveFiles().constLast();
        EXPECT_EQ(asked.question.title, QStringLiteral("Save Data File"));
        EXPECT_EQ(asked.question.folder, m_desktop.path());
        EXPECT_EQ(asked.question.fileName, c.fileName);
        EXPECT_EQ(asked.question.filterDescription, c.description);
        EXPECT_EQ(asked.question.filterPatterns, c.patterns);
        EXPECT_EQ(asked.question.defaultSuffix, c.suffix);
        EXPECT_TRUE(QFile::exists(onDesktop(c.fileName)));
    }
}

TEST_F(BackupSaveTest, CurrentFormatsAndLogsAreSavedAsUtf8AndLegacyFilesInTheLocaleEncoding)
{
    struct Case
    {
        QString fileName;
        QString text;
        bool encrypted;
        QByteArray expected; // before any encryption
    };
    const QByteArray utf8 = DataText.toUtf8();
    // Holds only characters of windows-1252, so the legacy formats can write it. The e-acute
    // becomes the single byte E9 there, where UTF-8 would take two.
    const QString latin = QStringLiteral("date\r\ncaf\u00e9\r\n");
    // The extension decides the encoding, whatever its case, and encryption has no say in it:
    // b.ardatc and f.arv are both encrypted, but the first holds UTF-8 and the second
    // windows-1252.
    const Case cases[] = {
        {QStringLiteral("a.ardat"), DataText, false, utf8},
        // Characters no 8-bit code page holds survive in an encrypted backup too.
        {QStringLiteral("b.ardatc"), DataText, true, utf8},
        {QStringLiteral("c.log"), DataText, false, utf8},
        {QStringLiteral("d.ARDAT"), DataText, false, utf8},
        {QStringLiteral("e.dat"), latin, false, QByteArray("date\r\ncaf\xe9\r\n")},
        {QStringLiteral("f.arv"), latin, true, QByteArray("date\r\ncaf\xe9\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        // Without this the list of success messages below would also hold those of the earlier
        // cases.
        g_sent.clear();
        const QString& text = c.text;
        BackupSaveSettings settings;
        settings.fileName = c.fileName;
        settings.encrypted = c.encrypted;
        settings.key = QStringLiteral("lab key");
        m_prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, c.fileName, 0});
        ASSERT_TRUE(BackupSave::save(text, settings));
        const QByteArray bytes = readFile(onDesktop(c.fileName));
        if (c.encrypted) {
            // The cipher and one zero byte: the form the document reader opens.
            EXPECT_EQ(bytes.size(), c.expected.size() + 1);
            QByteArray document;
            // The extra zero byte is gone again after decryption: f.arv has 12 bytes of text,
            // takes 13 on disk and must give back 12.
            ASSERT_EQ(EncryptedDocument::decrypt(bytes, settings.key, PasswordEncoding::Latin1, document),
                      EncryptedDocument::Status::Ok);
            EXPECT_EQ(document, c.expected);
        } else {
            EXPECT_EQ(bytes, c.expected);
        }
        EXPECT_EQ(texts(RuntimeMessageKind::Message),
                  QStringList{QStringLiteral("Backup save to %1 succeeded. ").arg(onDesktop(c.fileName))});
    }

    // A locale encoding that cannot write the text leaves the data unsaved, and says so.
    m_codePages.failCodePage(1252);
    // Code page 1252 has already served e.dat and f.arv in this test, so the encodings are reset
    // for the failure to be met.
    resetTextEncodingsForTesting();
    g_sent.clear();
    BackupSaveSettings legacy;
    legacy.fileName = QStringLiteral("g.dat");
    m_prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, legacy.fileName, 0});
    // The same text was saved as e.dat above, so only the failing code page can account for the
    // refusal.
    EXPECT_FALSE(BackupSave::save(latin, legacy));
    EXPECT_EQ(texts(RuntimeMessageKind::ExecutionError),
              QStringList{QStringLiteral("Backup save failed with error code 0.")});
    // Not even an empty file may be left under the chosen name.
    EXPECT_FALSE(QFile::exists(onDesktop(legacy.fileName)));
}

TEST_F(BackupSaveTest, CancelledFailedAndUnwritableChoicesAreReported)
{
    BackupSaveSettings settings;
    settings.fileName = QStringLiteral("stroop.ardat");

    struct Case
    {
        SaveFileAnswer answer;
        // Only the start of each message is compared, because a system error goes on with further
        // text.
        QStringList errorStarts;
    };
    // A cancelled dialog is reported as an execution error like the others, and DialogFailure
    // appears in its message as 65535.
    const Case cases[] = {
        {{SaveFileAnswer::Outcome::Cancelled, QString(), 0}, {QStringLiteral("Backup save was canceled.")}},
        {{SaveFileAnswer::Outcome::Failed, QString(), SaveFileAnswer::DialogFailure},
         {QStringLiteral("Backup save failed with error code 65535.")}},
        // A folder that is not there: the system error, then the code.
        {{SaveFileAnswer::Outcome::Chosen, QStringLiteral("missing/stroop.ardat"), 0},
         {QStringLiteral("System error 2"), QStringLiteral("Backup save failed with error code 2.")}},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        m_prompts.queueSaveFileAnswer(c.answer);
        EXPECT_FALSE(BackupSave::save(DataText, settings));
        const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(errors.size(), c.errorStarts.size()) << errors.join('\n').toStdString();
        for (qsizetype i = 0; i < errors.size(); ++i)
            EXPECT_TRUE(errors.at(i).startsWith(c.errorStarts.at(i))) << errors.at(i).toStdString();
        EXPECT_TRUE(texts(RuntimeMessageKind::Message).isEmpty());
    }
    // Looked at once after all the cases: none of them may leave a file behind, hidden ones
    // included.
    EXPECT_TRUE(desktopFiles().isEmpty());
}

TEST_F(BackupSaveTest, AFileThePersonChoseToReplaceIsReplacedWhole)
{
    const QString path = onDesktop(QStringLiteral("stroop.ardat"));
    {
        // The inner block closes the file, and so flushes it, before the save replaces it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Far longer than the 72 bytes of DataText in UTF-8, so a save that wrote over the start
        // without cutting the rest would be noticed.
        old.write(QByteArray(10000, 'x'));
    }
    BackupSaveSettings settings;
    settings.fileName = QStringLiteral("stroop.ardat");
    m_prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, path, 0});
    ASSERT_TRUE(BackupSave::save(DataText, settings));
    EXPECT_EQ(readFile(path), DataText.toUtf8());
    EXPECT_EQ(desktopFiles(), QStringList{QStringLiteral("stroop.ardat")}) << "no file is left beside it";
}

TEST_F(BackupSaveTest, SimulatedRunsSaveToTheDesktopWithoutAskingAndReplaceNothing)
{
    BackupSaveSettings settings;
    settings.fileName = QStringLiteral("stroop.ardat");
    // No answer is queued in this test, and the empty list of questions below shows that none was
    // needed.
    settings.simulatedRun = true;
    ASSERT_TRUE(BackupSave::save(DataText, settings));
    // The name is taken by now, so a number goes in before the extension, starting at 2: "stroop
    // (2).ardat", then "stroop (3).ardat".
    ASSERT_TRUE(BackupSave::save(QStringLiteral("second run\r\n"), settings));
    ASSERT_TRUE(BackupSave::save(QStringLiteral("third run\r\n"), settings));
    EXPECT_TRUE(m_prompts.askedSaveFiles().isEmpty());
    // A space sorts before a dot, which puts the numbered files ahead of the first one.
    EXPECT_EQ(desktopFiles(), (QStringList{QStringLiteral("stroop (2).ardat"), QStringLiteral("stroop (3).ardat"),
                                           QStringLiteral("stroop.ardat")}));
    EXPECT_EQ(readFile(onDesktop(QStringLiteral("stroop.ardat"))), DataText.toUtf8());
    EXPECT_EQ(readFile(onDesktop(QStringLiteral("stroop (2).ardat"))), QByteArray("second run\r\n"));
    // Three saves have each sent a message by now, and the last must name the numbered file rather
    // than the name that was asked for.
    EXPECT_EQ(texts(RuntimeMessageKind::Message).constLast(),
              QStringLiteral("Backup save to %1 succeeded. ").arg(onDesktop(QStringLiteral("stroop (3).ardat"))));

    // Without a desktop (or a home folder) there is nowhere to save.
    g_sent.clear();
    m_system.failDesktopFolder(true);
    EXPECT_FALSE(BackupSave::save(DataText, settings));
    EXPECT_EQ(texts(RuntimeMessageKind::ExecutionError),
              QStringList{QStringLiteral("Backup save failed with error code 2.")});
}

TEST_F(BackupSaveTest, TheRunWindowShowsThePointerForTheDialog)
{
    arvella::testing::CapturingContext context;
    RunWindow window(context);
    window.setMouseMode(false, false);
    // Makes sure the pointer starts hidden, so that its being visible later is the work of the
    // save. The window is not passed to save, which has to reach it by itself.
    ASSERT_FALSE(window.cursorVisible());
    BackupSaveSettings settings;
    settings.fileName = QStringLiteral("stroop.ardat");
    m_prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, settings.fileName, 0});
    ASSERT_TRUE(BackupSave::save(DataText, settings));
    EXPECT_TRUE(window.mouseInputEnabled());
    EXPECT_TRUE(window.cursorVisible());
    EXPECT_GE(window.cursorShowCount(), 0);
}

// The whole way of data the service refused: the upload fails, the participant is told, and the
// save dialog keeps the data.
TEST_F(BackupSaveTest, ARefusedUploadFallsBackToTheSaveDialog)
{
    platform::SimClock clock;
    platform::setClockForTesting(&clock);
    platform::SimWebTransport web;
    platform::setWebTransportForTesting(&web);
    // The identity is shared by the whole process, so it is put back after the upload.
    const WebIdentity savedIdentity = webIdentity();
    WebIdentity identity;
    identity.runScriptPath = QStringLiteral("/home/lab/stroop.arx");
    identity.runUserId = QStringLiteral("lab7");
    setWebIdentity(identity);
    platform::SimWebResponse refused;
    refused.status = 403;
    refused.statusText = "Forbidden";
    DataUploadSettings upload;
    upload.locationKind = PathKind::Https;
    upload.fileName = QStringLiteral("stroop.2024-01-02-10-00-00-000.ardatc");
    upload.baseName = QStringLiteral("stroop");
    upload.extension = QStringLiteral("ardatc");
    upload.encrypted = true;
    upload.key = QStringLiteral("lab key");
    upload.fullPath = QStringLiteral("https://data.example.org/data/upload4.ashx");
    QString url;
    // A second DataUpload with the same settings works out the address beforehand, so the refusal
    // can be set for the very request that deliver will make.
    ASSERT_TRUE(DataUpload(upload).uploadQuery(url));
    web.setResponse(url, refused);

    m_prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, upload.fileName, 0});
    DataUpload delivery(upload);
    // The result is that of the fallback, so it is true although the upload was refused. The
    // fallback takes over the name, encryption and key, which makes the file on the desktop
    // readable with the upload's own key.
    const bool saved = delivery.deliver(DataText, [&upload, this] {
        BackupSaveSettings backup;
        backup.fileName = upload.fileName;
        backup.encrypted = upload.encrypted;
        backup.key = upload.key;
        return BackupSave::save(DataText, backup);
    });
    // The overrides point at locals of this test, so they go before the checks: a failed ASSERT
    // below returns at once and would skip any later cleanup.
    platform::setWebTransportForTesting(nullptr);
    platform::setClockForTesting(nullptr);
    setWebIdentity(savedIdentity);

    EXPECT_TRUE(saved);
    EXPECT_EQ(web.requests().size(), 1) << "a refusal is not tried again";
    // No simulated time has passed, so there was no wait for another try either.
    EXPECT_EQ(clock.counts(), 0);
    ASSERT_EQ(m_prompts.askedSaveFiles().size(), 1);
    QByteArray document;
    ASSERT_EQ(EncryptedDocument::decrypt(readFile(onDesktop(upload.fileName)), upload.key, PasswordEncoding::Latin1,
                                         document),
              EncryptedDocument::Status::Ok);
    EXPECT_EQ(document, DataText.toUtf8());
    // Exactly two messages, in this order: the failed upload first, then the save that made up for
    // it.
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent.at(0).kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_TRUE(g_sent.at(0).text().startsWith(QStringLiteral("Arvella was unable to save the data to:  %1.")
                                                    .arg(upload.fileName)));
    EXPECT_EQ(g_sent.at(1).kind(), RuntimeMessageKind::Message);
    EXPECT_EQ(g_sent.at(1).text(),
              QStringLiteral("Backup save to %1 succeeded. ").arg(onDesktop(upload.fileName)));
}

} // namespace
