/*
 * Runs DataUpload from its settings to the bytes that arrive and checks both ends: what the object
 * reports, and what the test servers or folders received. The fixture starts a web and an FTP
 * server on temporary folders and installs its own transport, clock and identity before a test
 * body runs. A test then fills a DataUploadSettings, hands it to a DataUpload and calls deliver
 * with a backup callback that just counts its calls. Messages in g_sent, the captured requests,
 * the backup count and the clock carry over from one delivery to the next within a test, so loops
 * reset them or measure from a start value.
 */
#include "engine/data/DataUpload.h"

#include "engine/files/ARCrypt.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/web/CurlWebTransport.h"
#include "platform/web/GzipInflater.h"
#include "platform/web/WebTransport.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestServer.h"
#include "tests/support/WebBackends.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// Expected waits are written in milliseconds while the clock is read in counts, so 10000 ms is
// compared as 10000 * CountsPerMs. The comparisons are exact, so this relies on CountsPerSecond
// being a multiple of 1000; the integer division would drop a remainder.
constexpr qint64 CountsPerMs = platform::CountsPerSecond / 1000;

// A data text as the data element writes it: a header line and rows, each ending "\r\n", with
// characters that only UTF-8 can carry.
const QString DataText = QStringLiteral("date\ttime\tsubject\tresponse\r\n"
                                        "010224\t10:00:00\tP/07\t\u017b\u00f3\u0142w \u2713\r\n"
                                        "010224\t10:00:00\tP/07\tcaf\u00e9\r\n");

// Compared as a whole, double space included, with %1 filled by the settings' file name rather
// than the full path. A change of wording in the engine has to be repeated here.
const QString UnableToSave =
    QStringLiteral("Arvella was unable to save the data to:  %1.  Click OK to save the data file to your local "
                   "computer. Contact the researchers for instructions on how to send the data file to them.");

// Keeps the order of sending and covers everything since g_sent was last cleared, so a caller that
// skips the clearing also sees the messages of earlier deliveries.
QStringList texts(RuntimeMessageKind kind)
{
    QStringList result;
    for (const RuntimeMessage& message : g_sent) {
        if (message.kind() == kind)
            result << message.text();
    }
    return result;
}

// For messages whose beginning is fixed and whose remainder is not compared.
int countStarting(const QStringList& list, const QString& prefix)
{
    int count = 0;
    for (const QString& text : list)
        count += text.startsWith(prefix) ? 1 : 0;
    return count;
}

// A file that cannot be opened gives a marker text instead of an empty array, so a failed
// comparison shows whether the file was absent or merely empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Deliveries against the real servers on 127.0.0.1 through libcurl, on the virtual clock.
class DataUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders come first because the servers are started with them as their roots.
        // ftp/data and unc/sub are the folders that deliveries are expected to reach; the tests
        // that want a failure name a folder that is not created here.
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("files"))));
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("ftp/data"))));
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("unc/sub"))));
        if (!m_http.start(arvella::testing::TestServer::Kind::Http,
                          {QStringLiteral("--root"), m_root.filePath(QStringLiteral("files")), QStringLiteral("--capture"),
                           capturePath()}))
            ARVELLA_ENVIRONMENT_SKIP(m_http.why().toStdString());
        if (!m_ftp.start(arvella::testing::TestServer::Kind::Ftp,
                         {QStringLiteral("--root"), m_root.filePath(QStringLiteral("ftp")), QStringLiteral("--writable")}))
            ARVELLA_ENVIRONMENT_SKIP(m_ftp.why().toStdString());

        // Each old value has to be read before the call that replaces it, or TearDown would put
        // the test's own values back.
        m_savedSettings = platform::webSettings();
        platform::setWebSettings(arvella::testing::testWebSettings());
        // The transport is the real one, so requests do reach the servers, while the clock is
        // virtual: the two 5000 ms pauses of a failing delivery move a counter instead of holding
        // up the test.
        platform::setWebTransportForTesting(&m_curl);
        platform::setClockForTesting(&m_clock);
        m_savedMappings = Path::mappings();
        m_savedIdentity = webIdentity();
        // These values come back in the upload address that the first test spells out. The slashes
        // of the script path are there to be escaped, as %2Fhome%2Flab%2Fstroop.arx.
        WebIdentity identity;
        identity.runScriptPath = QStringLiteral("/home/lab/stroop.arx");
        identity.runUserId = QStringLiteral("lab7");
        identity.ipAddress = QStringLiteral("192.168.1.10");
        identity.macAddress = QStringLiteral("02-00-5E-10-00-01");
        setWebIdentity(identity);
        // Done last, so that a test starts with no messages, whatever the setup or an earlier test
        // sent.
        g_sent.clear();
    }

    void TearDown() override
    {
        // The clock and the transport are members of this fixture, so the global pointers to them
        // must be withdrawn before the fixture is destroyed; otherwise they would dangle into the
        // next test.
        platform::setClockForTesting(nullptr);
        platform::setWebTransportForTesting(nullptr);
        platform::setWebSettings(m_savedSettings);
        Path::setMappings(m_savedMappings);
        setWebIdentity(m_savedIdentity);
    }

    // SetUp passes this same path to the web server, so the writer and posts() agree on it. It
    // lies beside the served folder, not inside it.
    QString capturePath() const { return m_root.filePath(QStringLiteral("posts.jsonl")); }

    // Every POST the web server received, oldest first.
    QList<QJsonObject> posts() const
    {
        QList<QJsonObject> result;
        QFile capture(capturePath());
        // No file means no request has been captured. The loops depend on this when they remove
        // the file to start counting from zero.
        if (!capture.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : capture.readAll().split('\n')) {
            // A text that ends in a newline splits into one more, empty piece. Without this check
            // one request would be counted as two.
            if (!line.trimmed().isEmpty())
                result << QJsonDocument::fromJson(line).object();
        }
        return result;
    }

    // The capture holds the body as a string with one character per byte, so Latin-1 turns each
    // character back into its byte. UTF-8 would make two bytes of every value from 0x80 up, such
    // as the 0x8b in a gzip header, and the body would no longer inflate.
    static QByteArray bodyOf(const QJsonObject& post) { return post.value(QStringLiteral("body")).toString().toLatin1(); }

    // A list of pairs instead of a map, because the order of arrival is itself tested and a
    // repeated header stays visible.
    static QList<QPair<QString, QString>> headersOf(const QJsonObject& post)
    {
        QList<QPair<QString, QString>> result;
        for (const QJsonValue& pair : post.value(QStringLiteral("headers")).toArray())
            result.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
        return result;
    }

    // Returns the first match, ignoring case as HTTP header names require. An absent header gives
    // a null string, which isEmpty() does not tell apart from a header with an empty value.
    static QString header(const QJsonObject& post, const QString& name)
    {
        for (const auto& [key, value] : headersOf(post)) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return QString();
    }

    // The subject id holds a slash on purpose, so the query must escape it as P%2F07. No user id
    // is set, hence no login is sent unless a test adds one. A caller with a complete address of
    // its own passes an empty path and overwrites fullPath.
    DataUploadSettings httpSettings(const QString& path) const
    {
        DataUploadSettings settings;
        settings.locationKind = PathKind::Http;
        settings.fullPath = m_http.url(QStringLiteral("http"), path);
        settings.fileName = QStringLiteral("stroop.2024-01-02-10-00-00-000.ardat");
        settings.baseName = QStringLiteral("stroop");
        settings.extension = QStringLiteral("ardat");
        settings.groupId = QStringLiteral("2");
        settings.subjectId = QStringLiteral("P/07");
        return settings;
    }

    // The folder must end with a slash, as the file name is appended directly: "/data/" becomes
    // "/data/stroop.2024-01-02-10-00-00-000.ardat". For the same reason fileName is set before
    // fullPath.
    DataUploadSettings ftpSettings(const QString& folder) const
    {
        DataUploadSettings settings;
        settings.locationKind = PathKind::Ftp;
        settings.fileName = QStringLiteral("stroop.2024-01-02-10-00-00-000.ardat");
        settings.fullPath = m_ftp.url(QStringLiteral("ftp"), folder + settings.fileName);
        settings.baseName = QStringLiteral("stroop");
        settings.extension = QStringLiteral("ardat");
        settings.userId = QStringLiteral("user");
        settings.password = QStringLiteral("secret");
        return settings;
    }

    // Delivers DataText; the backup save is counted and answers backupResult.
    bool deliver(DataUpload& upload, bool backupResult = false)
    {
        // The result is true either because the data arrived or because the backup answered true.
        // Callers that pass true must therefore look at m_backups to learn which of the two
        // happened.
        return upload.deliver(DataText, [this, backupResult] {
            ++m_backups;
            return backupResult;
        });
    }

    // Declared before the servers and so destroyed after them: the folder they work in outlasts
    // them.
    QTemporaryDir m_root;
    arvella::testing::TestServer m_http;
    arvella::testing::TestServer m_ftp;
    platform::CurlWebTransport m_curl;
    platform::SimClock m_clock;
    platform::WebSettings m_savedSettings;
    PathMappings m_savedMappings;
    WebIdentity m_savedIdentity;
    arvella::testing::MessageCapture m_capture;
    int m_backups = 0;
};

TEST_F(DataUploadTest, TheUploadPostsTheWholeTextGzippedWithTheServiceHeaders)
{
    DataUpload upload(httpSettings(QStringLiteral("/upload")));
    EXPECT_TRUE(deliver(upload));
    EXPECT_EQ(upload.attempts(), 1);
    EXPECT_EQ(m_backups, 0);
    EXPECT_EQ(m_clock.counts(), 0) << "no wait after a delivery";
    EXPECT_TRUE(texts(RuntimeMessageKind::ExecutionError).isEmpty()) << texts(RuntimeMessageKind::ExecutionError).join('\n').toStdString();

    const QList<QJsonObject> sent = posts();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject& post = sent.first();
    // The expected signature is computed with the engine's own function and key, so this test
    // fixes what is signed and where it stands in the address, not the cipher itself.
    const QString signature = encryptString(QStringLiteral("/home/lab/stroop.arx"), uploadPassKey());
    ASSERT_FALSE(signature.isEmpty());
    // One call of arg replaces just the lowest-numbered marker, here %1. The "%2" of each "%2F"
    // also looks like a marker to QString and survives because of that; a second arg call would
    // replace it and destroy the escapes.
    EXPECT_EQ(post.value(QStringLiteral("path")).toString(),
              QStringLiteral("/upload?Extension=.ardat&AltName=stroop&Signature=%1&ScriptPath=%2Fhome%2Flab%2Fstroop.arx"
                             "&UserID=lab7&Version=4.0.10.0&GroupID=2&SubjectID=P%2F07&IpAddress=192.168.1.10"
                             "&MacAddress=02-00-5E-10-00-01")
                  .arg(signature));

    EXPECT_EQ(header(post, QStringLiteral("Content-Type")), QStringLiteral("application/arvella"));
    EXPECT_EQ(header(post, QStringLiteral("Content-Encoding")), QStringLiteral("gzip"));
    EXPECT_EQ(header(post, QStringLiteral("User-Agent")), userAgent());
    EXPECT_EQ(header(post, QStringLiteral("Referer")), siteUrl());
    EXPECT_EQ(header(post, QStringLiteral("Accept")), QStringLiteral("*/*"));
    EXPECT_EQ(header(post, QStringLiteral("Pragma")), QStringLiteral("no-cache"));
    // The length is announced, and the body follows at once without a "100 continue" round trip.
    EXPECT_EQ(header(post, QStringLiteral("Content-Length")).toLongLong(), bodyOf(post).size());
    EXPECT_TRUE(header(post, QStringLiteral("Expect")).isEmpty());
    EXPECT_TRUE(header(post, QStringLiteral("Authorization")).isEmpty()) << "no login without a user id";
    // The service's two headers come in their order.
    qsizetype type = -1;
    qsizetype encoding = -1;
    const auto headers = headersOf(post);
    // A position of -1 means the header was not found. A missing Content-Type would then pass the
    // comparison below, but the value checks above have already failed in that case.
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers.at(i).first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            type = i;
        if (headers.at(i).first.compare(QLatin1String("Content-Encoding"), Qt::CaseInsensitive) == 0)
            encoding = i;
    }
    EXPECT_LT(type, encoding);

    // The whole text, to its final "\r\n".
    QByteArray inflated;
    // Asserted, because the comparisons below mean nothing on a body that did not inflate.
    ASSERT_EQ(platform::GzipInflater::inflate(bodyOf(post), 0, inflated), platform::GzipInflater::Result::Inflated);
    EXPECT_EQ(inflated, DataText.toUtf8());
    EXPECT_TRUE(inflated.endsWith("\r\n"));
}

TEST_F(DataUploadTest, OnlySuccessStatusesDeliverAndOnlyServerErrorsAndNetworkFailuresAreRetried)
{
    // The attempts column is not the number of requests. A refusal that is not retried, such as
    // 404, reads 3 attempts with one post and no waiting: the count stands at the limit although
    // nothing more was sent. With 503 the three attempts are three posts, and the wait is 2 * 5000
    // = 10000 ms, since no pause follows the last one.
    struct Case
    {
        QString url;
        // Checked through the backup count, because the backup answers true in this loop and
        // deliver therefore returns true in every case.
        bool delivered;
        int posts;         // requests the server received
        int attempts;
        qint64 waitedMs;   // on the virtual clock
        // Counts failures to reach the server. An answer with an error status is not one of them,
        // so 503 has 0 here and the closed port has 3.
        int internetErrors;
        int unableMessages;
    };
    // The target address is a query value of its own and must be escaped, or its characters could
    // be read as part of the outer address. The escapes it gains, %3A and %2F, have higher numbers
    // than %1, so arg(302) fills in the code alone.
    const QString moved = QStringLiteral("/redirect?code=%1&to=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(m_http.url(QStringLiteral("http"), QStringLiteral("/upload"))));
    const Case cases[] = {
        {m_http.url(QStringLiteral("http"), QStringLiteral("/upload")), true, 1, 1, 0, 0, 0},
        {m_http.url(QStringLiteral("http"), QStringLiteral("/status/201")), true, 1, 1, 0, 0, 0},
        // A redirect is not a delivery, and it is never followed: the data stay where they are.
        {m_http.url(QStringLiteral("http"), moved.arg(302)), false, 1, 3, 0, 0, 1},
        {m_http.url(QStringLiteral("http"), moved.arg(307)), false, 1, 3, 0, 0, 1},
        // A client error goes straight to the backup save after one message.
        {m_http.url(QStringLiteral("http"), QStringLiteral("/status/404")), false, 1, 3, 0, 0, 1},
        {m_http.url(QStringLiteral("http"), QStringLiteral("/status/403")), false, 1, 3, 0, 0, 1},
        // A server error is tried three times, 5000 ms apart.
        {m_http.url(QStringLiteral("http"), QStringLiteral("/status/503")), false, 3, 3, 10000, 0, 1},
        // Nobody listening: the same, with the failure of each attempt reported.
        {QStringLiteral("http://127.0.0.1:1/upload"), false, 0, 3, 10000, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        g_sent.clear();
        QFile::remove(capturePath());
        m_backups = 0;
        // The clock runs on from case to case, so each case measures a difference. The case after
        // 503, for example, starts with 10000 ms already on it.
        const qint64 start = m_clock.counts();

        DataUploadSettings settings = httpSettings(QString());
        settings.fullPath = c.url;
        DataUpload upload(settings);
        EXPECT_EQ(deliver(upload, true), true) << "the backup save's result is the delivery's";
        EXPECT_EQ(m_backups, c.delivered ? 0 : 1);
        EXPECT_EQ(int(posts().size()), c.posts);
        EXPECT_EQ(upload.attempts(), c.attempts);
        EXPECT_EQ(m_clock.counts() - start, c.waitedMs * CountsPerMs);
        const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
        EXPECT_EQ(countStarting(errors, QStringLiteral("Internet error 7: ")), c.internetErrors) << errors.join('\n').toStdString();
        // Exactly one such message per failed delivery, not one per attempt.
        EXPECT_EQ(int(errors.count(UnableToSave.arg(settings.fileName))), c.unableMessages) << errors.join('\n').toStdString();
    }

    // Without a backup save that works, a failed delivery fails.
    DataUpload refused(httpSettings(QStringLiteral("/status/404")));
    // The backup now answers false, which separates this from the 404 case above: same refusal,
    // opposite result.
    EXPECT_FALSE(deliver(refused, false));
}

TEST_F(DataUploadTest, TheServerLoginIsSentWithTheWholeBodyAndNeverShown)
{
    struct Case
    {
        QString path;
        QString password;
        bool delivered;
    };
    const Case cases[] = {
        {QStringLiteral("/authupload"), QStringLiteral("secret"), true},
        // A server that asks for no login still gets the whole body at once.
        {QStringLiteral("/upload"), QStringLiteral("secret"), true},
        {QStringLiteral("/authupload"), QStringLiteral("wrong-secret"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QFile::remove(capturePath());
        m_backups = 0;
        DataUploadSettings settings = httpSettings(c.path);
        // A user id is what makes the upload send a login; the first test checks that none is sent
        // without it.
        settings.userId = QStringLiteral("user");
        settings.password = c.password;
        DataUpload upload(settings);
        EXPECT_TRUE(deliver(upload, true));
        EXPECT_EQ(m_backups, c.delivered ? 0 : 1);
        // The number of requests is left open here, so the last one stands for the delivery. Even
        // the refused login must have arrived with a body that inflates to the whole text.
        const QList<QJsonObject> sent = posts();
        ASSERT_FALSE(sent.isEmpty());
        QByteArray inflated;
        ASSERT_EQ(platform::GzipInflater::inflate(bodyOf(sent.last()), 0, inflated),
                  platform::GzipInflater::Result::Inflated);
        EXPECT_EQ(inflated, DataText.toUtf8());
        if (c.delivered) {
            // When the data count as delivered, each captured request is checked and not just the
            // last, since any of them may be the one the server accepted.
            for (const QJsonObject& post : sent) {
                EXPECT_EQ(header(post, QStringLiteral("Content-Length")).toLongLong(), bodyOf(post).size());
                EXPECT_FALSE(bodyOf(post).isEmpty()) << "a request without its body could be taken as delivered";
            }
        }
    }
    // g_sent is not cleared inside the loop, so this covers the messages of all three cases.
    // Searching for "secret" also finds "wrong-secret".
    for (const RuntimeMessage& message : g_sent)
        EXPECT_FALSE(message.text().contains(QStringLiteral("secret"))) << message.text().toStdString();
}

TEST_F(DataUploadTest, AHostedRunWithoutItsUserIdCannotUploadAndEndsInTheBackupSave)
{
    // Changes a copy and installs it for this test; TearDown puts back the identity that SetUp
    // saved.
    WebIdentity identity = webIdentity();
    identity.runUserId.clear();
    setWebIdentity(identity);
    DataUpload upload(httpSettings(QStringLiteral("/upload")));
    EXPECT_TRUE(deliver(upload, true));
    EXPECT_EQ(m_backups, 1);
    // A missing user id is treated like a passing failure, not like a 404: the three attempts are
    // made with both pauses, 10000 ms in all, though no request ever leaves.
    EXPECT_EQ(upload.attempts(), 3);
    EXPECT_TRUE(posts().isEmpty());
    EXPECT_EQ(m_clock.counts(), 10000 * CountsPerMs);
    // Comparing the whole list also shows that the failed attempts report nothing themselves; the
    // final message is the single one.
    EXPECT_EQ(texts(RuntimeMessageKind::ExecutionError),
              QStringList{UnableToSave.arg(upload.settings().fileName)});

    // Without a base name neither.
    QString url;
    // The user id is put back so that the base name is the one thing missing below. The query that
    // succeeds first proves that the rest of the settings is sufficient.
    identity.runUserId = QStringLiteral("lab7");
    setWebIdentity(identity);
    DataUploadSettings settings = httpSettings(QStringLiteral("/upload"));
    EXPECT_TRUE(DataUpload(settings).uploadQuery(url));
    settings.baseName.clear();
    EXPECT_FALSE(DataUpload(settings).uploadQuery(url));
}

TEST_F(DataUploadTest, FtpStoresTheWholeFileInTheAddressFolderOnItsPort)
{
    // The test server listens on a port of its own, never 21: the address's port is used.
    ASSERT_NE(m_ftp.port(), 21);
    DataUpload upload(ftpSettings(QStringLiteral("/data/")));
    EXPECT_TRUE(deliver(upload));
    EXPECT_EQ(upload.attempts(), 1);
    EXPECT_EQ(m_backups, 0);
    const QString stored = m_root.filePath(QStringLiteral("ftp/data/")) + upload.settings().fileName;
    EXPECT_EQ(readFile(stored), DataText.toUtf8());
    EXPECT_TRUE(texts(RuntimeMessageKind::ExecutionError).isEmpty());

    // Encrypted: the cipher of the UTF-8 text and one zero byte, which the document reader opens.
    DataUploadSettings settings = ftpSettings(QStringLiteral("/data/"));
    // Just fileName changes, while fullPath still ends in the .ardat name from ftpSettings. The
    // file is expected under the new name, so the address supplies the folder and fileName
    // supplies the name.
    settings.fileName = QStringLiteral("stroop.2024-01-02-10-00-00-000.ardatc");
    settings.encrypted = true;
    settings.key = QStringLiteral("lab key");
    DataUpload encrypted(settings);
    EXPECT_TRUE(deliver(encrypted));
    const QByteArray cipher = readFile(m_root.filePath(QStringLiteral("ftp/data/")) + settings.fileName);
    EXPECT_EQ(cipher.size(), DataText.toUtf8().size() + 1);
    QByteArray document;
    // The result equals the plain text, so the added zero byte is gone again after decryption and
    // never reaches the reader's data.
    EXPECT_EQ(EncryptedDocument::decrypt(cipher, settings.key, PasswordEncoding::Latin1, document),
              EncryptedDocument::Status::Ok);
    EXPECT_EQ(document, DataText.toUtf8());
}

TEST_F(DataUploadTest, RefusedFtpDeliveriesAreRetriedThenEndInTheBackupSave)
{
    struct Case
    {
        QString folder;
        QString password;
    };
    // One delivery fails at the login and one at the folder. Both are tried three times, unlike a
    // refusal such as 403 or 404 over HTTP, which ends after one request.
    const Case cases[] = {
        {QStringLiteral("/data/"), QStringLiteral("wrong")},
        {QStringLiteral("/missing/"), QStringLiteral("secret")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        g_sent.clear();
        m_backups = 0;
        const qint64 start = m_clock.counts();
        DataUploadSettings settings = ftpSettings(c.folder);
        settings.password = c.password;
        DataUpload upload(settings);
        EXPECT_FALSE(deliver(upload, false));
        EXPECT_EQ(m_backups, 1);
        EXPECT_EQ(upload.attempts(), 3);
        EXPECT_EQ(m_clock.counts() - start, 10000 * CountsPerMs);
        const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
        // Each attempt reports its own failure, and the message about the backup follows once, so
        // a failed FTP delivery sends four messages of these two sorts.
        EXPECT_EQ(countStarting(errors, QStringLiteral("Internet error ")), 3) << errors.join('\n').toStdString();
        EXPECT_EQ(int(errors.count(UnableToSave.arg(settings.fileName))), 1);
        for (const QString& error : errors)
            EXPECT_FALSE(error.contains(c.password)) << error.toStdString();
    }
    // The wrong login aimed at this very file, and it must not leave even an empty one behind.
    EXPECT_FALSE(QFile::exists(m_root.filePath(QStringLiteral("ftp/data/stroop.2024-01-02-10-00-00-000.ardat"))));
}

TEST_F(DataUploadTest, UncAndLocalFilesAreWrittenWholeOnceWithoutWaiting)
{
    PathMappings mappings;
    // The share is entered with forward slashes while the cases below use backslashes, so the
    // lookup has to treat both alike. \\labserver\data\sub\x then leads to unc/sub/x in the
    // temporary folder.
    mappings.shares.insert(QStringLiteral("//labserver/data"), m_root.filePath(QStringLiteral("unc")));
    Path::setMappings(mappings);
    const QString uncFile = m_root.filePath(QStringLiteral("unc/sub/stroop_P07_2024-01-02-10-00-00-000.ardat"));
    // Whatever was there before is replaced, not appended to.
    {
        // The old content is longer than the new text, so a write that did not truncate would
        // leave a tail of x. The inner block closes the file, and with that flushes it, before the
        // delivery writes to the same path.
        QFile old(uncFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }

    struct Case
    {
        PathKind kind;
        QString fullPath;
        QString file; // where it lands; empty: nowhere
        bool encrypted;
    };
    const Case cases[] = {
        {PathKind::Unc, QStringLiteral("\\\\labserver\\data\\sub\\stroop_P07_2024-01-02-10-00-00-000.ardat"), uncFile,
         false},
        {PathKind::Local, m_root.filePath(QStringLiteral("stroop_P07_2024-01-02-10-00-00-000.ardatc")),
         m_root.filePath(QStringLiteral("stroop_P07_2024-01-02-10-00-00-000.ardatc")), true},
        // A folder that is not there, and a share nobody mapped: one attempt, then the backup save.
        {PathKind::Unc, QStringLiteral("\\\\labserver\\data\\missing\\stroop.ardat"), QString(), false},
        {PathKind::Unc, QStringLiteral("\\\\otherserver\\data\\stroop.ardat"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullPath.toStdString());
        g_sent.clear();
        m_backups = 0;
        DataUploadSettings settings;
        settings.locationKind = c.kind;
        settings.fullPath = c.fullPath;
        // Backslashes are a separator to QFileInfo on Windows alone, so they are replaced first;
        // elsewhere the entire UNC path would count as the file name. The replacement works in
        // place and so needs a copy of the const path.
        settings.fileName = QFileInfo(QString(c.fullPath).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        settings.encrypted = c.encrypted;
        DataUpload upload(settings);
        const bool written = !c.file.isEmpty();
        // The backup answers false, so true can come from the written file alone.
        EXPECT_EQ(deliver(upload, false), written);
        EXPECT_EQ(upload.attempts(), 1);
        EXPECT_EQ(m_backups, written ? 0 : 1);
        // Compared with zero without a start value, because no case here may wait; a pause in one
        // case would also show in those after it.
        EXPECT_EQ(m_clock.counts(), 0);
        const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
        if (written) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            const QByteArray bytes = readFile(c.file);
            QByteArray document = bytes;
            if (c.encrypted) {
                EXPECT_EQ(EncryptedDocument::decrypt(bytes, QString(), PasswordEncoding::Latin1, document),
                          EncryptedDocument::Status::Ok)
                    << "the default file password";
            }
            EXPECT_EQ(document, DataText.toUtf8());
        } else {
            // Asserted before the two entries are read by index. The file error comes first, then
            // the message about the backup.
            ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
            EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("File error "))) << errors.at(0).toStdString();
            EXPECT_EQ(errors.at(1), UnableToSave.arg(settings.fileName));
        }
    }
}

TEST_F(DataUploadTest, MailAddressesTakeNothingAndOtherKindsFailWithoutABackup)
{
    DataUploadSettings settings;
    settings.locationKind = PathKind::Mailto;
    settings.fullPath = QStringLiteral("mailto:lab@example.org");
    DataUpload mail(settings);
    // The backup would answer false, so the true result is the delivery's own: a mail address
    // counts as done although nothing is written or sent.
    EXPECT_TRUE(deliver(mail));
    EXPECT_EQ(m_backups, 0);
    EXPECT_TRUE(g_sent.empty());

    settings.locationKind = PathKind::None;
    DataUpload none(settings);
    // Here the backup would answer true, so the false result, together with the count of 0, shows
    // that it was not asked.
    EXPECT_FALSE(deliver(none, true));
    EXPECT_EQ(m_backups, 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(g_sent.front().text().startsWith(QStringLiteral("Arvella Error: Line "))) << g_sent.front().text().toStdString();
}

// Needs no fixture, since the functions it calls are static. It therefore still runs where the
// servers cannot start and the tests above are skipped.
TEST(DataUploadBytes, EncryptedTextsEndWithTheZeroByteEveryReaderNeeds)
{
    // The empty key stands for the default password. The third key has a letter that is one byte
    // in Latin-1 and two in UTF-8, so it decrypts below only if the writer also turns keys into
    // Latin-1 bytes.
    for (const QString& key : {QString(), QStringLiteral("lab key"), QStringLiteral("Schl\u00fcssel")}) {
        const QByteArray plain = DataUpload::deliveryBytes(DataText, false, key);
        EXPECT_EQ(plain, DataText.toUtf8()) << "the whole text, to its final \\r\\n";
        const QByteArray cipher = DataUpload::deliveryBytes(DataText, true, key);
        EXPECT_EQ(cipher.size(), plain.size() + 1);
        QByteArray document;
        EXPECT_EQ(EncryptedDocument::decrypt(cipher, key, PasswordEncoding::Latin1, document),
                  EncryptedDocument::Status::Ok)
            << key.toStdString();
        EXPECT_EQ(document, plain);
    }
    // These limits explain the waits seen above: one attempt leaves no gap to wait in, three
    // attempts leave two gaps of 5000 ms.
    EXPECT_EQ(DataUpload::attemptLimit(PathKind::Local), 1);
    EXPECT_EQ(DataUpload::attemptLimit(PathKind::Unc), 1);
    EXPECT_EQ(DataUpload::attemptLimit(PathKind::Ftp), 3);
    EXPECT_EQ(DataUpload::attemptLimit(PathKind::Https), 3);
}

} // namespace
