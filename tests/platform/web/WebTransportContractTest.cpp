/*
 * Holds the simulated web and the libcurl transport to the same behaviour by running each test
 * once per backend. The fixture creates the backend from the test parameter, and the tests ask it
 * for http and ftp addresses, so they never depend on where its servers are. Most exchanges go
 * through get, which joins opening and reading into one result; tests that need the transfer
 * itself call open directly. A difference between the two backends shows up as a test that fails
 * for only one of them.
 */
#include "platform/web/GzipInflater.h"
#include "platform/web/WebError.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/WebBackends.h"

#include <gtest/gtest.h>

#include <functional>

using namespace arvella::platform;
using namespace arvella::testing;

namespace {

// Every case runs on the simulated web and on libcurl against the local servers.
class WebTransportContract : public ::testing::TestWithParam<std::function<WebBackend*()>>
{
protected:
    void SetUp() override
    {
        // The first call fetches the factory for this run and the second runs it. The factory
        // returns a bare pointer that m_backend takes over, so each test has a backend of its own.
        m_backend.reset(GetParam()());
        QString why;
        if (!m_backend->setUp(why))
            ARVELLA_ENVIRONMENT_SKIP(m_backend->name() + std::string(": ") + why.toStdString());
    }

    WebRequest request(const QString& url) const
    {
        WebRequest r;
        r.url = url;
        r.userAgent = "Mozilla/5.0 (compatible; Tests/1; Linux)";
        r.settings = testWebSettings();
        return r;
    }

    // Opens and reads the whole body; the error of whichever step failed.
    bool get(const WebRequest& r, qint32& status, QByteArray& body, WebError& error, QByteArray* statusText = nullptr,
             QByteArray* encoding = nullptr)
    {
        // Callers reuse the same variable for several requests, so an open that fails must not
        // leave the previous body in it.
        body.clear();
        std::unique_ptr<IWebTransfer> transfer = m_backend->transport().open(r, error);
        if (!transfer)
            return false;
        // Taken before the body is read, so the status is known even when the read fails. If the
        // open fails, status keeps the caller's value.
        status = transfer->status();
        if (statusText)
            *statusText = transfer->statusText();
        if (encoding)
            *encoding = transfer->header("content-encoding");
        if (!readWebBody(*transfer, body)) {
            // The transfer is destroyed on return, so its error is copied out first. The bytes
            // read before the failure remain in body.
            error = transfer->error();
            return false;
        }
        // Success means that a reply was received in full, whatever its status: a 404 or 401 also
        // returns true, and the caller has to look at status.
        return true;
    }

    std::unique_ptr<WebBackend> m_backend;
};

TEST_P(WebTransportContract, HttpRepliesCarryStatusTextsAndBodies)
{
    struct Case
    {
        const char* path;
        qint32 status;
        QByteArray statusText;
        QByteArray body;
    };
    // The status text is the server's own wording, not a standard phrase looked up from the
    // number, so 404 comes with "No Such File" here.
    const Case cases[] = {
        {"/files/a.txt", 200, "OK", fixtureText()},
        {"/files/binary.dat", 200, "OK", fixtureBinary()},
        {"/files/nothing.txt", 404, "No Such File", "missing"},
        {"/status/503?text=Come%20Back%20Later", 503, "Come Back Later", "status body"},
        {"/auth/a.txt", 401, "Unauthorized", QByteArray()},
    };
    for (const Case& c : cases) {
        qint32 status = 0;
        QByteArray body;
        QByteArray statusText;
        WebError error;
        ASSERT_TRUE(get(request(m_backend->http(QString::fromLatin1(c.path))), status, body, error, &statusText))
            << c.path << ": " << error.text.toStdString();
        EXPECT_EQ(status, c.status) << c.path;
        EXPECT_EQ(statusText, c.statusText) << c.path;
        // A null body in the table means "don't compare", used for the 401 row. An empty but
        // non-null array would be compared.
        if (!c.body.isNull()) {
            EXPECT_TRUE(body == c.body) << c.path << " gave " << body.size() << " bytes";
        }
        EXPECT_FALSE(lastWebError().failed()) << c.path;
    }
}

TEST_P(WebTransportContract, GzipBodiesArriveAsSentForTheEngineToInflate)
{
    WebRequest r = request(m_backend->http(QStringLiteral("/gzip/a.txt")));
    r.headers = {{"Accept-Encoding", "gzip"}};
    qint32 status = 0;
    QByteArray body;
    QByteArray encoding;
    WebError error;
    ASSERT_TRUE(get(r, status, body, error, nullptr, &encoding)) << error.text.toStdString();
    EXPECT_EQ(encoding, "gzip");
    QByteArray inflated;
    // A transport that unpacked the body itself would fail here, since the inflater reports plain
    // text as Corrupt.
    EXPECT_EQ(GzipInflater::inflate(body, 0, inflated), GzipInflater::Result::Inflated);
    EXPECT_EQ(inflated, fixtureText());
}

TEST_P(WebTransportContract, RedirectsAreFollowedAndPostsBecomeGetsOn303)
{
    for (const int code : {301, 302, 303, 307}) {
        const QString target = m_backend->http(QStringLiteral("/files/a.txt"));
        qint32 status = 0;
        QByteArray body;
        WebError error;
        ASSERT_TRUE(get(request(m_backend->http(redirectPath(target, code))), status, body, error))
            << code << ": " << error.text.toStdString();
        // This is the status of the final page: 301 or 303 here would mean that the redirect had
        // been handed back instead of followed.
        EXPECT_EQ(status, 200) << code;
        EXPECT_EQ(body, fixtureText()) << code;
    }
}

TEST_P(WebTransportContract, CredentialsOpenAGuardedAddress)
{
    WebRequest r = request(m_backend->http(QStringLiteral("/auth/a.txt")));
    r.user = QStringLiteral("user");
    r.password = QStringLiteral("secret");
    qint32 status = 0;
    QByteArray body;
    WebError error;
    ASSERT_TRUE(get(r, status, body, error)) << error.text.toStdString();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, fixtureText()) << "no body of the refused first try may come before it";

    r.password = QStringLiteral("wrong");
    // Over http a refused login is still a complete reply, so get succeeds and only the status
    // tells. Over ftp the same mistake makes the open fail with LoginDenied.
    ASSERT_TRUE(get(r, status, body, error));
    EXPECT_EQ(status, 401);
}

TEST_P(WebTransportContract, BodiesBeyondTheLimitFail)
{
    WebRequest r = request(m_backend->http(QStringLiteral("/big?bytes=5000")));
    r.settings.maxBodyBytes = 1000;
    qint32 status = 0;
    QByteArray body;
    WebError error;
    // The limit may stop the transfer in the open or in the read; get reports the error of either
    // step, so both pass.
    EXPECT_FALSE(get(r, status, body, error));
    EXPECT_EQ(error.code, WebErrorCode::FileSizeExceeded);
    EXPECT_EQ(lastWebError().code, WebErrorCode::FileSizeExceeded);

    // The limit is inclusive: a body of exactly 5000 bytes still fits.
    r.settings.maxBodyBytes = 5000;
    ASSERT_TRUE(get(r, status, body, error)) << error.text.toStdString();
    EXPECT_EQ(body.size(), 5000);
}

TEST_P(WebTransportContract, PostsDeliverTheirBody)
{
    WebRequest r = request(m_backend->http(QStringLiteral("/echo")));
    r.method = WebMethod::Post;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = "Subject=12&Group=3&Data=a%20b";
    qint32 status = 0;
    QByteArray body;
    WebError error;
    ASSERT_TRUE(get(r, status, body, error)) << error.text.toStdString();
    EXPECT_EQ(status, 200);
    // The backend reports what its server received. "%20" has to arrive as those three characters,
    // since the body is sent as given, without encoding or decoding.
    EXPECT_EQ(m_backend->lastPostBody(), r.body);
}

TEST_P(WebTransportContract, FtpDownloadsAndRefusals)
{
    struct Case
    {
        const char* file;
        const char* user;
        const char* password;
        quint32 error;
        QByteArray body;
    };
    // An empty file is a success with no bytes, unlike a missing one. The last row has both a
    // wrong password and a missing file, and the login error must win.
    const Case cases[] = {
        {"a.txt", "", "", WebErrorCode::Ok, fixtureText()},
        {"binary.dat", "", "", WebErrorCode::Ok, fixtureBinary()},
        {"empty.txt", "", "", WebErrorCode::Ok, QByteArray()},
        {"nothing.txt", "", "", WebErrorCode::RemoteFileNotFound, QByteArray()},
        // The server's account, then logins it refuses before it looks for any file.
        {"a.txt", "user", "secret", WebErrorCode::Ok, fixtureText()},
        {"a.txt", "user", "wrong", WebErrorCode::LoginDenied, QByteArray()},
        {"a.txt", "nobody", "secret", WebErrorCode::LoginDenied, QByteArray()},
        {"nothing.txt", "user", "wrong", WebErrorCode::LoginDenied, QByteArray()},
    };
    for (const Case& c : cases) {
        WebRequest r = request(m_backend->ftp(QString::fromLatin1(c.file)));
        r.user = QString::fromLatin1(c.user);
        r.password = QString::fromLatin1(c.password);
        qint32 status = 0;
        QByteArray body;
        WebError error;
        const bool ok = get(r, status, body, error);
        EXPECT_EQ(ok, c.error == WebErrorCode::Ok)
            << c.file << " as " << c.user << ": " << error.text.toStdString();
        // Checked for successful rows as well, where the code has to be Ok.
        EXPECT_EQ(error.code, c.error) << c.file << " as " << c.user << ": " << error.text.toStdString();
        if (ok) {
            EXPECT_TRUE(body == c.body) << c.file << " as " << c.user;
        }
    }
}

TEST_P(WebTransportContract, RedirectsAreTheReplyWhenNotFollowed)
{
    for (const int code : {301, 302, 303, 307}) {
        const QString target = m_backend->http(QStringLiteral("/files/a.txt"));
        WebRequest r = request(m_backend->http(redirectPath(target, code)));
        r.method = WebMethod::Post;
        r.body = "data";
        r.followRedirects = false;
        WebError error;
        // Opened directly because the Location header is needed, which get does not pass on.
        std::unique_ptr<IWebTransfer> transfer = m_backend->transport().open(r, error);
        ASSERT_NE(transfer, nullptr) << code << ": " << error.text.toStdString();
        EXPECT_EQ(transfer->status(), code);
        // The header must hold the target exactly as the server sent it, since the caller now
        // decides whether to go there.
        EXPECT_EQ(transfer->header("Location"), target.toUtf8()) << code;
    }
}

TEST_P(WebTransportContract, FtpUploadsStoreTheBodyByteForByte)
{
    // Line ends, zero bytes and bytes above 127 arrive unchanged (binary transfer type).
    const QByteArray bytes = QByteArray("date\ttime\r\n\xc3\xa9\0\r\n", 16) + fixtureBinary();
    WebRequest upload = request(m_backend->ftp(QStringLiteral("incoming/run.ardat")));
    upload.method = WebMethod::Upload;
    upload.body = bytes;
    upload.user = QStringLiteral("user");
    upload.password = QStringLiteral("secret");
    WebError error;
    std::unique_ptr<IWebTransfer> transfer = m_backend->transport().open(upload, error);
    ASSERT_NE(transfer, nullptr) << error.text.toStdString();
    // For an upload, status is the ftp server's reply code; 226 reports a completed transfer.
    EXPECT_EQ(transfer->status(), 226);
    // Releases the upload before the same file is fetched, so the two transfers don't overlap.
    transfer.reset();

    // A new request, so that the upload's method and body don't carry over; only the address and
    // the login are taken from it.
    WebRequest download = request(upload.url);
    download.user = upload.user;
    download.password = upload.password;
    qint32 status = 0;
    QByteArray body;
    ASSERT_TRUE(get(download, status, body, error)) << error.text.toStdString();
    EXPECT_TRUE(body == bytes) << body.size() << " bytes came back of " << bytes.size();

    // A refused login stores nothing; uploads go to ftp only.
    upload.url = m_backend->ftp(QStringLiteral("incoming/other.ardat"));
    upload.password = QStringLiteral("wrong");
    EXPECT_EQ(m_backend->transport().open(upload, error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::LoginDenied) << error.text.toStdString();
    // The right password is put back so that the http address is the only thing left to refuse.
    upload.password = QStringLiteral("secret");
    upload.url = m_backend->http(QStringLiteral("/upload"));
    EXPECT_EQ(m_backend->transport().open(upload, error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::UnsupportedProtocol);
}

// The parameters are factories rather than backends, so nothing is created until a test's SetUp
// calls one.
INSTANTIATE_TEST_SUITE_P(Backends, WebTransportContract,
                         ::testing::Values(std::function<WebBackend*()>([] { return new SimBackend; }),
                                           std::function<WebBackend*()>([] { return new CurlBackend; })),
                         [](const ::testing::TestParamInfo<std::function<WebBackend*()>>& info) {
                             // The names follow the order of the factories above, and every index
                             // but 0 becomes "Curl". A third backend needs its own name here,
                             // because GoogleTest rejects duplicate names within a suite.
                             return info.index == 0 ? std::string("Sim") : std::string("Curl");
                         });

} // namespace
