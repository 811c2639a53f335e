/*
 * Checks the libcurl transport against local servers: timeouts, error codes of failed opens,
 * request headers and certificate checks. A test takes a request with the shared test settings,
 * changes the fields it is about and passes it to open. A null result leaves the reason in the
 * error argument, while a transfer that breaks later reports it through its own error().
 */
#include "platform/web/CurlWebTransport.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestServer.h"
#include "tests/support/WebBackends.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace arvella::platform;
using namespace arvella::testing;

namespace {

class CurlWebTransportTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each one sets up its own m_backend. When
    // that fails, the reason goes to the skip macro.
    void SetUp() override
    {
        QString why;
        if (!m_backend.setUp(why))
            ARVELLA_ENVIRONMENT_SKIP(why.toStdString());
    }

    WebRequest request(const QString& url) const
    {
        WebRequest r;
        r.url = url;
        r.settings = testWebSettings();
        return r;
    }

    CurlBackend m_backend;
};

TEST_F(CurlWebTransportTest, TimeoutsEndStalledTransfers)
{
    // Headers and part of the body, then silence: the stall limit ends the read.
    WebError error;
    std::unique_ptr<IWebTransfer> transfer =
        m_backend.transport().open(request(m_backend.http(QStringLiteral("/stall?bytes=100"))), error);
    ASSERT_NE(transfer, nullptr) << error.text.toStdString();
    EXPECT_EQ(transfer->status(), 200);
    QByteArray body;
    // The open has already succeeded with status 200, so the timeout surfaces in this read. The
    // 100 bytes that did arrive stay in body.
    EXPECT_FALSE(readWebBody(*transfer, body));
    EXPECT_EQ(body.size(), 100);
    EXPECT_EQ(transfer->error().code, WebErrorCode::OperationTimedOut) << transfer->error().text.toStdString();

    // No reply at all.
    WebRequest slow = request(m_backend.http(QStringLiteral("/slowreply")));
    slow.settings.transferTimeoutMs = 1500;
    // With no reply there is no transfer to ask, so the timeout has to come back through open's
    // error argument.
    EXPECT_EQ(m_backend.transport().open(slow, error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::OperationTimedOut) << error.text.toStdString();
}

TEST_F(CurlWebTransportTest, TransportFailuresCarryTheLibraryCodeAndText)
{
    struct Case
    {
        QString url;
        QString user;
        quint32 code;
    };
    // The ftp address comes from m_backend, so the table can only be built after SetUp. Only the
    // ftp row has a user to go with the wrong password set in the loop.
    const Case cases[] = {
        // A port nobody listens on: the http server's port plus one is very likely free, and any
        // refusal shows the same code.
        {QStringLiteral("http://127.0.0.1:1/"), {}, WebErrorCode::CouldNotConnect},
        {m_backend.ftp(QStringLiteral("a.txt")), QStringLiteral("user"), WebErrorCode::LoginDenied},
        {QStringLiteral("gopher://127.0.0.1/"), {}, WebErrorCode::UnsupportedProtocol},
    };
    for (const Case& c : cases) {
        WebRequest r = request(c.url);
        r.user = c.user;
        r.password = QStringLiteral("wrong");
        WebError error;
        EXPECT_EQ(m_backend.transport().open(r, error), nullptr) << c.url.toStdString();
        EXPECT_EQ(error.code, c.code) << c.url.toStdString() << ": " << error.text.toStdString();
        EXPECT_FALSE(error.text.isEmpty());
        EXPECT_EQ(lastWebError().code, c.code);
    }
}

TEST_F(CurlWebTransportTest, SendsTheUserAgentAndOnlyTheHeadersAskedFor)
{
    WebRequest r = request(m_backend.http(QStringLiteral("/echo")));
    r.userAgent = "Mozilla/5.0 (compatible; Arvella/4.0.10.0; Linux)";
    r.headers = {{"Accept-Encoding", "gzip"}};
    WebError error;
    std::unique_ptr<IWebTransfer> transfer = m_backend.transport().open(r, error);
    ASSERT_NE(transfer, nullptr) << error.text.toStdString();
    QByteArray echo;
    ASSERT_TRUE(readWebBody(*transfer, echo));
    // The line end is part of the search text, so a longer value fails: "Accept-Encoding: gzip,
    // br" would not match the check below.
    EXPECT_TRUE(echo.contains("User-Agent: Mozilla/5.0 (compatible; Arvella/4.0.10.0; Linux)\n")) << echo.constData();
    EXPECT_TRUE(echo.contains("Accept-Encoding: gzip\n")) << echo.constData();
}

TEST_F(CurlWebTransportTest, CertificatesAreCheckedAndHttpsNeverFallsBackToHttp)
{
    QTemporaryDir folder;
    QString certificate;
    QString key;
    if (!makeTestCertificate(folder.path(), certificate, key))
        ARVELLA_ENVIRONMENT_SKIP("openssl could not make a certificate");
    // Declared after folder and therefore destroyed before it, so the certificate files outlast
    // the server object that was started with them.
    TestServer tls;
    ASSERT_TRUE(tls.start(TestServer::Kind::Http,
                          {QStringLiteral("--root"), folder.path(), QStringLiteral("--cert"), certificate,
                           QStringLiteral("--key"), key}))
        << tls.why().toStdString();

    // A certificate nobody vouches for is refused.
    WebError error;
    WebRequest r = request(tls.url(QStringLiteral("https"), QStringLiteral("/echo")));
    EXPECT_EQ(m_backend.transport().open(r, error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::PeerFailedVerification) << error.text.toStdString();

    // Trusted, it works; a redirect from it to plain http is refused.
    r.settings.extraCaFile = certificate;
    EXPECT_NE(m_backend.transport().open(r, error), nullptr) << error.text.toStdString();
    // The CA file is still set on r, so the handshake passes and the redirect alone can cause the
    // failure.
    r.url = tls.url(QStringLiteral("https"), redirectPath(m_backend.http(QStringLiteral("/files/a.txt"))));
    EXPECT_EQ(m_backend.transport().open(r, error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::InsecureRedirect);
    EXPECT_EQ(error.text, QStringLiteral("Redirect to an insecure address refused."));
}

} // namespace
