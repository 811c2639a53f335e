/*
 * Exercises the engine's reads of http and ftp addresses, the messages sent when they fail, and
 * the identity strings and addresses it builds for the web. A read is judged from three places:
 * its return value, the buffer or path it fills, and the messages that the notify callback records
 * in g_sent. The transport, settings, credentials prompt, identity, callback and environment
 * variables belong to the whole process, so tests set them first and put them back afterwards. The
 * first fixture runs against local servers; the later suites compare strings or use a simulated
 * transport.
 */
#include "engine/files/Path.h"

#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"
#include "platform/web/SimCredentialsPrompt.h"
#include "platform/web/WebTransport.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/WebBackends.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;
using namespace arvella::testing;

namespace {

// Filters g_sent by kind and keeps the order of sending, so callers can pick a message by its
// position.
QStringList texts(RuntimeMessageKind kind)
{
    QStringList result;
    for (const RuntimeMessage& m : g_sent) {
        if (m.kind() == kind)
            result << m.text();
    }
    return result;
}

// Web reads of the engine against the real servers on 127.0.0.1 through libcurl.
class PathWebTest : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from here, so where the backend can't start, the test body doesn't run
    // and the reason is reported. The other steps replace process-wide state, saving the old value
    // first where one has to be restored.
    void SetUp() override
    {
        QString why;
        if (!m_backend.setUp(why))
            GTEST_SKIP() << why.toStdString();
        // An unset variable gives a null array, which differs from a variable set to nothing;
        // TearDown relies on that to choose between unsetting and restoring.
        m_savedTemp = qgetenv("TMPDIR");
        // Qt's temporary path follows TMPDIR on Unix, so files made there land in m_temp and are
        // deleted with the fixture.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_savedSettings = platform::webSettings();
        platform::setWebSettings(testWebSettings());
        platform::setWebTransportForTesting(&m_backend.transport());
        platform::setCredentialsPrompt(&m_prompt);
        // Accepted credentials outlive the read that asked for them, so those of an earlier test
        // could open a guarded address without a prompt.
        Path::forgetCredentials();
        Path::setSimulatedRunQuery(nullptr);
        setWebIdentity(WebIdentity());
        // Cleared before the callback is installed, so a test's message counts start from zero.
        g_sent.clear();
        setNotifyCallback(&recordMessage);
    }
    // The prompt and the transport were handed over as pointers to members of this fixture, so
    // they must be detached before the fixture is destroyed.
    void TearDown() override
    {
        setNotifyCallback(nullptr);
        platform::setCredentialsPrompt(nullptr);
        platform::setWebTransportForTesting(nullptr);
        platform::setWebSettings(m_savedSettings);
        Path::forgetCredentials();
        Path::setSimulatedRunQuery(nullptr);
        if (m_savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTemp);
    }

    QString http(const QString& path) const { return m_backend.http(path); }

    // Puts a file in the folder the local server reads from. The file is closed, and so flushed,
    // when the function returns, which lets a request made afterwards see all the bytes. A failed
    // ASSERT_TRUE leaves only this function, not the calling test.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_backend.filesFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_temp;
    QByteArray m_savedTemp;
    CurlBackend m_backend;
    platform::SimCredentialsPrompt m_prompt;
    platform::WebSettings m_savedSettings;
};

TEST_F(PathWebTest, DownloadsInflateGzipAndCutAfterInflating)
{
    const QByteArray text = QByteArray("line of text\n").repeated(1000); // 13000 bytes
    write(QStringLiteral("long.txt"), text);

    struct Case
    {
        QString path;
        // Zero means no limit. A limit above the body's size changes nothing: 50000 still gives
        // all 13000 bytes of long.txt.
        qint64 maximum;
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("/files/a.txt"), 0, fixtureText()},
        {QStringLiteral("/files/binary.dat"), 0, fixtureBinary()},
        {QStringLiteral("/files/binary.dat"), 100000, fixtureBinary().left(100000)},
        {QStringLiteral("/gzip/long.txt"), 0, text},
        {QStringLiteral("/gzip/long.txt?case=GZIP"), 0, text},
        // The limit counts inflated bytes: the compressed body is far shorter than 5000.
        {QStringLiteral("/gzip/long.txt"), 5000, text.left(5000)},
        {QStringLiteral("/gzip/long.txt"), 50000, text},
        {redirectPath(http(QStringLiteral("/gzip/a.txt"))), 0, fixtureText()},
    };
    for (const Case& c : cases) {
        // Old content in the buffer shows that a download replaces what is there and doesn't
        // append to it.
        QByteArray bytes = "stale";
        EXPECT_TRUE(Path::httpDownload(bytes, http(c.path), c.maximum)) << c.path.toStdString();
        // Comparing inside EXPECT_TRUE prints just the size on failure; EXPECT_EQ would dump the
        // whole body.
        EXPECT_TRUE(bytes == c.expected) << c.path.toStdString() << ": " << bytes.size() << " bytes";
    }
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(PathWebTest, FailedDownloadsSayWhy)
{
    platform::WebSettings settings = testWebSettings();
    // This setting is a ceiling, unlike the maximum argument, which cuts the result and still
    // succeeds: long.txt inflates to 5000 bytes, passes 1000, and the read fails with libcurl's
    // code 63. TearDown restores the old settings.
    settings.maxInflatedBytes = 1000;
    platform::setWebSettings(settings);
    write(QStringLiteral("long.txt"), QByteArray(5000, 'z'));

    struct Case
    {
        QString path;
        RuntimeMessageKind kind;
        QString text; // the start of the message
    };
    const QString missing = http(QStringLiteral("/files/nothing.txt"));
    // Three forms of failure are covered. An HTTP error status quotes the address and the server's
    // reason, a failed transfer gives libcurl's number (61 bad encoding, 63 too large, 28 timed
    // out), and /empty is reported as a Debug message, not as an execution error.
    const Case cases[] = {
        {QStringLiteral("/files/nothing.txt"), RuntimeMessageKind::ExecutionError,
         QStringLiteral("Could not load file %1. No Such File").arg(missing)},
        {QStringLiteral("/status/503?text=Come%20Back%20Later"), RuntimeMessageKind::ExecutionError,
         QStringLiteral("Could not load file %1. Come Back Later")
             .arg(http(QStringLiteral("/status/503?text=Come%20Back%20Later")))},
        {QStringLiteral("/auth/a.txt"), RuntimeMessageKind::ExecutionError,
         QStringLiteral("Could not load file %1. Unauthorized").arg(http(QStringLiteral("/auth/a.txt")))},
        {QStringLiteral("/badgzip"), RuntimeMessageKind::ExecutionError, QStringLiteral("Internet error 61: ")},
        {QStringLiteral("/gzip/long.txt"), RuntimeMessageKind::ExecutionError, QStringLiteral("Internet error 63: ")},
        {QStringLiteral("/stall?bytes=10"), RuntimeMessageKind::ExecutionError, QStringLiteral("Internet error 28: ")},
        {QStringLiteral("/empty"), RuntimeMessageKind::Debug, QStringLiteral("Arvella Error: Line 205, File PathWeb. ")},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        QByteArray bytes = "stale";
        EXPECT_FALSE(Path::httpDownload(bytes, http(c.path))) << c.path.toStdString();
        // A failed read leaves the buffer empty, so neither the old content nor a partly received
        // body reaches the caller.
        EXPECT_TRUE(bytes.isEmpty()) << c.path.toStdString();
        // Must be an ASSERT: front() on an empty container is undefined. It also proves that one
        // failure sends one message, not several.
        ASSERT_EQ(g_sent.size(), 1u) << c.path.toStdString();
        EXPECT_EQ(g_sent.front().kind(), c.kind) << c.path.toStdString();
        EXPECT_TRUE(g_sent.front().text().startsWith(c.text)) << g_sent.front().text().toStdString();
    }

    // No server at all: the transfer library's code and text.
    g_sent.clear();
    QByteArray bytes;
    // With nothing listening on the port, the connection is refused, which libcurl reports as code
    // 7.
    EXPECT_FALSE(Path::httpDownload(bytes, QStringLiteral("http://127.0.0.1:1/a.txt")));
    ASSERT_EQ(texts(RuntimeMessageKind::ExecutionError).size(), 1);
    EXPECT_TRUE(texts(RuntimeMessageKind::ExecutionError).first().startsWith(QStringLiteral("Internet error 7: ")));
}

TEST_F(PathWebTest, StatusFailuresWhileBuildingOnlyKeepTheDetail)
{
    const std::unique_ptr<Script> script = Script::create();
    // httpDownload isn't given the script, so it has to find the building state by itself. In that
    // state the missing file, which otherwise sends an execution error, sends nothing.
    script->setBuilding(true);
    QByteArray bytes;
    EXPECT_FALSE(Path::httpDownload(bytes, http(QStringLiteral("/files/nothing.txt"))));
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(reports::lastErrorDetail(), QStringLiteral("No Such File"));

    // The next read starts with a clean detail, so a later failure never quotes this one.
    EXPECT_TRUE(Path::httpDownload(bytes, http(QStringLiteral("/files/a.txt"))));
    EXPECT_TRUE(reports::lastErrorDetail().isEmpty());
}

TEST_F(PathWebTest, RequestsCarryTheUserAgentAndAskForGzip)
{
    WebIdentity identity;
    // Holds a semicolon of its own and is copied as it stands to the end of the user agent;
    // edition and version come from the default identity.
    identity.osVersionName = QStringLiteral("Linux 6.1.0; x86_64");
    setWebIdentity(identity);
    QByteArray echo;
    ASSERT_TRUE(Path::httpDownload(echo, http(QStringLiteral("/echo"))));
    // The body of /echo lists the request's headers one per line, so the newline in the expected
    // text proves that nothing follows the closing bracket.
    EXPECT_TRUE(echo.contains("User-Agent: Mozilla/5.0 (compatible; ArvellaDesktop/4.0.10.0; Linux 6.1.0; x86_64)\n"))
        << echo.constData();
    EXPECT_TRUE(echo.contains("Accept-Encoding: gzip\n")) << echo.constData();
}

TEST_F(PathWebTest, UrlExistsAsksForCredentialsOutsideSimulatedRuns)
{
    EXPECT_TRUE(Path::urlExists(http(QStringLiteral("/files/a.txt"))));
    EXPECT_TRUE(m_prompt.asked().isEmpty());

    // A wrong answer is asked again; the right one opens the address and is kept for the origin.
    m_prompt.queueCredentials(QStringLiteral("user"), QStringLiteral("wrong"));
    // Answers are used in the order queued: the first is refused, the second accepted, hence two
    // prompts below.
    m_prompt.queueCredentials(QStringLiteral("user"), QStringLiteral("secret"));
    const QString guarded = http(QStringLiteral("/auth/a.txt"));
    EXPECT_TRUE(Path::urlExists(guarded));
    ASSERT_EQ(m_prompt.asked().size(), 2);
    EXPECT_EQ(m_prompt.asked().first().realm, QStringLiteral("tests"));
    QByteArray bytes;
    // No credentials are passed and none are left in the queue, so this succeeds through those
    // kept by urlExists.
    EXPECT_TRUE(Path::httpDownload(bytes, guarded));
    EXPECT_EQ(bytes, fixtureText());
    EXPECT_TRUE(g_sent.empty());

    // Cancelled, or in a simulated run (never asked), the address stays closed.
    Path::forgetCredentials();
    m_prompt.clear();
    // Nothing is queued now, which the prompt treats as a cancel: it is asked once and not again.
    EXPECT_FALSE(Path::urlExists(guarded));
    EXPECT_EQ(m_prompt.asked().size(), 1);
    // Comparing the whole list also proves that the successful reads above sent no execution
    // error.
    EXPECT_EQ(texts(RuntimeMessageKind::ExecutionError),
              QStringList{QStringLiteral("Could not load file %1. Unauthorized").arg(guarded)});

    m_prompt.clear();
    // The right answer is ready, so the refusal below can only come from the prompt not being
    // asked.
    m_prompt.queueCredentials(QStringLiteral("user"), QStringLiteral("secret"));
    Path::setSimulatedRunQuery([] { return true; });
    EXPECT_FALSE(Path::urlExists(guarded, true));
    EXPECT_TRUE(m_prompt.asked().isEmpty());

    // Drops the message of the cancelled attempt, so the check below sees only what the quiet call
    // sends.
    g_sent.clear();
    EXPECT_FALSE(Path::urlExists(http(QStringLiteral("/files/nothing.txt")), true));
    EXPECT_TRUE(g_sent.empty()) << "quiet";
    // Quiet holds back the message but not the detail, which callers can still read.
    EXPECT_EQ(reports::lastErrorDetail(), QStringLiteral("No Such File"));
}

TEST_F(PathWebTest, FtpReadsAndTests)
{
    const QString file = m_backend.ftp(QStringLiteral("binary.dat"));
    QByteArray bytes;
    EXPECT_TRUE(Path::fetch(bytes, file));
    EXPECT_TRUE(bytes == fixtureBinary());
    // The last argument limits the bytes, so the result is the first 10 of the file.
    EXPECT_TRUE(Path::fetch(bytes, file, QStringLiteral("user"), QStringLiteral("secret"), 10));
    EXPECT_EQ(bytes, fixtureBinary().left(10));
    qint64 length = 0;
    QByteArray buffer;
    EXPECT_TRUE(Path::ftpDownload(m_backend.ftp(QStringLiteral("a.txt")), QString(), QString(), length, buffer));
    EXPECT_EQ(length, fixtureText().size());
    EXPECT_TRUE(Path::exists(file));
    // An empty file still exists over FTP, although an empty body makes an HTTP download fail.
    EXPECT_TRUE(Path::exists(m_backend.ftp(QStringLiteral("empty.txt"))));
    EXPECT_TRUE(g_sent.empty());

    struct Case
    {
        QString url;
        QString user;
        QString start;
    };
    // libcurl's code 78 means the remote file wasn't found and 67 that the login was denied. With
    // an empty user the wrong password doesn't matter: the first row gets as far as the missing
    // file.
    const Case failures[] = {
        {m_backend.ftp(QStringLiteral("nothing.txt")), QString(), QStringLiteral("Internet error 78: ")},
        {m_backend.ftp(QStringLiteral("a.txt")), QStringLiteral("user"), QStringLiteral("Internet error 67: ")},
    };
    for (const Case& c : failures) {
        g_sent.clear();
        EXPECT_FALSE(Path::exists(c.url, c.user, QStringLiteral("wrong"))) << c.url.toStdString();
        EXPECT_FALSE(Path::fetch(bytes, c.url, c.user, QStringLiteral("wrong"))) << c.url.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
        const QStringList errors = texts(RuntimeMessageKind::ExecutionError);
        // exists and fetch send one execution error each, so index 1 below is the one from fetch.
        ASSERT_EQ(errors.size(), 2) << c.url.toStdString();
        EXPECT_TRUE(errors.at(1).startsWith(c.start)) << errors.at(1).toStdString();
    }
}

TEST_F(PathWebTest, ReadFileDownloadsUnderASafeName)
{
    QString copy;
    ASSERT_TRUE(Path::readFile(http(QStringLiteral("/files/a.txt?session=1")), copy));
    // The query is left out of the local name: "a.txt?session=1" is saved as "a.txt".
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("a.txt"));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), fixtureText());

    ASSERT_TRUE(Path::readFile(m_backend.ftp(QStringLiteral("binary.dat")), copy));
    EXPECT_EQ(QFileInfo(copy).size(), fixtureBinary().size());

    g_sent.clear();
    EXPECT_FALSE(Path::readFile(http(QStringLiteral("/files/nothing.txt")), copy));
    // readFile words the failure in its own way but keeps the server's reason at the end. Only the
    // last message is compared, so earlier ones from the download don't matter.
    EXPECT_EQ(texts(RuntimeMessageKind::ExecutionError).last(),
              QStringLiteral("Unable to open file '%1'. No Such File").arg(http(QStringLiteral("/files/nothing.txt"))));
}

// The engine's web identity and the addresses built from it need no server.
class WebIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override { setWebIdentity(WebIdentity()); }
    // The identity and the variable are process-wide, so leaving either set would change the
    // addresses built by later tests.
    void TearDown() override
    {
        setWebIdentity(WebIdentity());
        ::unsetenv("AR4SERVICEHOST");
    }
};

TEST_F(WebIdentityTest, EditionsUserAgentAndSite)
{
    const char* const editions[] = {"ArvellaDesktop", "ArvellaActiveX", "ArvellaWeb",
                                    "ArvellaDotNet",  "ArvellaJava",    "ArvellaPlayer"};
    // The mode is the index into the table, 0 to 5; the values just outside, -1 and 6, give an
    // empty name.
    for (qint32 mode = 0; mode < 6; ++mode)
        EXPECT_EQ(editionName(mode), QString::fromLatin1(editions[mode]));
    EXPECT_TRUE(editionName(-1).isEmpty());
    EXPECT_TRUE(editionName(6).isEmpty());

    // Only the start is compared, because the text after "Linux " isn't fixed by this test.
    EXPECT_TRUE(userAgent().startsWith(QStringLiteral("Mozilla/5.0 (compatible; ArvellaDesktop/4.0.10.0; Linux ")))
        << userAgent().toStdString();
    EXPECT_EQ(siteUrl(), QStringLiteral("http://www.arvella.org/ArvellaDesktop"));

    WebIdentity identity;
    // Mode 5 is the last edition, ArvellaPlayer. It changes both the user agent and the site
    // address, while the version and system name show up only in the user agent.
    identity.applicationMode = 5;
    identity.versionText = QStringLiteral("4.1.0.0");
    identity.osVersionName = QStringLiteral("Linux 6.1.0; aarch64");
    setWebIdentity(identity);
    EXPECT_EQ(userAgent(), QStringLiteral("Mozilla/5.0 (compatible; ArvellaPlayer/4.1.0.0; Linux 6.1.0; aarch64)"));
    EXPECT_EQ(siteUrl(), QStringLiteral("http://www.arvella.org/ArvellaPlayer"));
}

TEST_F(WebIdentityTest, ServiceHostComesFromTheEnvironment)
{
    struct Case
    {
        const char* environment; // null: unset
        const char* servicePath;
        const char* expected;
    };
    // A service path joins the host with one slash whether or not it starts with one. From the
    // variable only scheme, host and port are used: "/ignored/path" is dropped and port 8080
    // stays.
    const Case cases[] = {
        {nullptr, "data/upload4.ashx", "https://www.arvella.org/data/upload4.ashx"},
        {nullptr, "/download/4/checkforupdates.ashx", "https://www.arvella.org/download/4/checkforupdates.ashx"},
        {"http://127.0.0.1:8080/ignored/path", "data/upload4.ashx", "http://127.0.0.1:8080/data/upload4.ashx"},
        {"", "data/upload4.ashx", "data/upload4.ashx"},
    };
    for (const Case& c : cases) {
        // The final 1 lets setenv replace the value left by an earlier row; a null has to be unset
        // explicitly for the same reason.
        if (c.environment)
            ::setenv("AR4SERVICEHOST", c.environment, 1);
        else
            ::unsetenv("AR4SERVICEHOST");
        EXPECT_EQ(serviceHostUrl(QString::fromLatin1(c.servicePath)).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.expected))
            << (c.environment ? c.environment : "(unset)");
    }
}

TEST_F(WebIdentityTest, RunInformationIsPercentEncodedInOrder)
{
    WebIdentity identity;
    identity.runScriptPath = QStringLiteral("c:\\exp\\my script.arx");
    // The ampersand would end the value early if left as it is, so it must become %26; the
    // non-ASCII letter becomes its two UTF-8 bytes, %C3%BC.
    identity.runUserId = QStringLiteral("J\u00fcrgen&Co");
    identity.ipAddress = QStringLiteral("192.168.1.20");
    identity.macAddress = QStringLiteral("00-1A-2B-3C-4D-5E");
    setWebIdentity(identity);
    // The existing Extension parameter stays first and the run's values are appended after it,
    // with 3 as GroupID and 42 as SubjectID. Version comes from the default identity, since none
    // is set here.
    const QUrl url = addRunInfoQuery(QUrl(QStringLiteral("https://www.arvella.org/data/upload4.ashx?Extension=.txt")), 3, 42);
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.arvella.org/data/upload4.ashx?Extension=.txt"
                             "&ScriptPath=c%3A%5Cexp%5Cmy%20script.arx&UserID=J%C3%BCrgen%26Co&Version=4.0.10.0"
                             "&GroupID=3&SubjectID=42&IpAddress=192.168.1.20&MacAddress=00-1A-2B-3C-4D-5E"));
}

TEST(PathSite, SiteAddressesAreLowerCased)
{
    struct Case
    {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"http://www.arvella.org/Path/File.HTML?Q=A", "http://www.arvella.org/path/file.html?Q=A"},
        {"https://arvella.org/A/B", "https://arvella.org/a/b"},
        {"http://other.org/Path", "http://other.org/Path"},
        {"http://notarvella.org/Path", "http://notarvella.org/Path"},
        {"ftp://www.arvella.org/Path", "ftp://www.arvella.org/Path"},
        {"c:\\Exp\\A.txt", "c:\\Exp\\A.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path::normalizeSiteUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.expected)) << c.url;
}

// The simulated web stands in for a network the engine's reads never reach.
TEST(PathSimulatedWeb, ReadsFromTheSimulatedTable)
{
    platform::SimWebTransport sim;
    // The transport is held by pointer and sim is a local, so it has to be detached before sim
    // goes out of scope.
    platform::setWebTransportForTesting(&sim);
    platform::SimWebResponse page;
    page.body = gzipOf("simulated page");
    // Without this header the body would count as plain bytes, and the read would return the gzip
    // data uninflated.
    page.headers = {{"Content-Encoding", "gzip"}};
    sim.setResponse(QStringLiteral("http://sim.test/page.html"), page);

    QByteArray bytes;
    EXPECT_TRUE(Path::fetch(bytes, QStringLiteral("http://sim.test/page.html")));
    EXPECT_EQ(bytes, "simulated page");
    // An address with no response in the table counts as not existing.
    EXPECT_FALSE(Path::exists(QStringLiteral("http://sim.test/other.html")));
    ASSERT_FALSE(sim.requests().isEmpty());
    // The first recorded request is the one from fetch, so the simulated path asks for gzip just
    // as the real one does.
    EXPECT_EQ(platform::findHeader(sim.requests().first().headers, "accept-encoding"), "gzip");
    platform::setWebTransportForTesting(nullptr);
}

} // namespace
