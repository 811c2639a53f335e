/*
 * Checks the simulated web transport, which answers from replies registered per address and needs
 * no network. A test registers replies with setResponse, opens a request, and then looks at the
 * error, the body or the list of requests the simulation recorded. Redirect hops are recorded as
 * requests of their own, which lets the tests count them and see which credentials each one
 * carried. Latency is spent on a replaceable clock, and failures can be attached to a reply or to
 * the next open.
 */
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/web/SimWebTransport.h"
#include "tests/support/WebBackends.h"

#include <gtest/gtest.h>

using namespace arvella::platform;
using namespace arvella::testing;

namespace {

// Location may be a full address or a path such as "/b", which the transport resolves against the
// address that sent the redirect.
SimWebResponse redirectTo(const QString& target, qint32 status = 302)
{
    SimWebResponse response;
    response.status = status;
    response.headers = {{"Location", target.toUtf8()}};
    return response;
}

SimWebResponse page(const QByteArray& body)
{
    SimWebResponse response;
    response.body = body;
    return response;
}

// Uses the same settings the checks below read back, such as maxRedirects and connectTimeoutMs, so
// the expected values follow when those settings change.
WebRequest get(const QString& url)
{
    WebRequest request;
    request.url = url;
    request.settings = testWebSettings();
    return request;
}

TEST(SimWebTransport, RedirectsThatLeaveSafeGroundAreRefused)
{
    SimWebTransport sim;
    // The plain http target has a page of its own further down, so this open can't fail merely
    // because nothing is there.
    sim.setResponse(QStringLiteral("https://secure.test/a"), redirectTo(QStringLiteral("http://plain.test/a")));
    sim.setResponse(QStringLiteral("https://secure.test/relative"), redirectTo(QStringLiteral("/b")));
    sim.setResponse(QStringLiteral("https://secure.test/b"), page("b"));
    sim.setResponse(QStringLiteral("https://secure.test/ftp"), redirectTo(QStringLiteral("ftp://files.test/a")));
    sim.setResponse(QStringLiteral("http://plain.test/up"), redirectTo(QStringLiteral("https://secure.test/b")));
    sim.setResponse(QStringLiteral("http://plain.test/loop"), redirectTo(QStringLiteral("http://plain.test/loop")));
    sim.setResponse(QStringLiteral("http://plain.test/a"), page("plain"));

    struct Case
    {
        const char* url;
        quint32 error;
        QByteArray body;
        const char* text;
    };
    const Case cases[] = {
        {"https://secure.test/a", WebErrorCode::InsecureRedirect, {}, "Redirect to an insecure address refused."},
        {"https://secure.test/relative", WebErrorCode::Ok, "b", ""},
        {"https://secure.test/ftp", WebErrorCode::UnsupportedProtocol, {}, "Redirect to an unsupported address refused."},
        {"http://plain.test/up", WebErrorCode::Ok, "b", ""},
        {"http://plain.test/loop", WebErrorCode::TooManyRedirects, {}, nullptr},
    };
    for (const Case& c : cases) {
        WebError error;
        std::unique_ptr<IWebTransfer> transfer = sim.open(get(QString::fromLatin1(c.url)), error);
        EXPECT_EQ(error.code, c.error) << c.url;
        // The cases share one thread and one simulation, so a successful row after a failed one
        // also shows that the old error was cleared.
        EXPECT_EQ(lastWebError().code, c.error) << c.url;
        if (c.text) {
            EXPECT_EQ(error.text, QString::fromLatin1(c.text)) << c.url;
        }
        if (c.error != WebErrorCode::Ok) {
            EXPECT_EQ(transfer, nullptr) << c.url;
            continue;
        }
        ASSERT_NE(transfer, nullptr) << c.url;
        QByteArray body;
        ASSERT_TRUE(readWebBody(*transfer, body));
        EXPECT_EQ(body, c.body) << c.url;
    }
    // The loop stops after the allowed number of redirects.
    qsizetype loopRequests = 0;
    // The recorded list also holds the requests of the other rows, so only the loop's address is
    // counted.
    for (const WebRequest& request : sim.requests())
        loopRequests += request.url == QStringLiteral("http://plain.test/loop") ? 1 : 0;
    // The first request is not a redirect, hence the one extra: a limit of 5 would give 6
    // requests.
    EXPECT_EQ(loopRequests, testWebSettings().maxRedirects + 1);
}

TEST(SimWebTransport, CredentialsStayWithTheirOrigin)
{
    SimWebTransport sim;
    sim.setResponse(QStringLiteral("http://a.test/start"), redirectTo(QStringLiteral("http://a.test/next")));
    sim.setResponse(QStringLiteral("http://a.test/next"), redirectTo(QStringLiteral("http://b.test/end")));
    sim.setResponse(QStringLiteral("http://b.test/end"), page("end"));
    WebRequest request = get(QStringLiteral("http://a.test/start"));
    request.user = QStringLiteral("user");
    request.password = QStringLiteral("secret");
    WebError error;
    ASSERT_NE(sim.open(request, error), nullptr);

    const QList<WebRequest> sent = sim.requests();
    // An assertion that stops the test, because at(2) below is out of range when a hop is missing.
    // Entry 0 is the request as given, 1 the hop within a.test and 2 the hop to b.test.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(1).password, QStringLiteral("secret")) << "same origin keeps them";
    EXPECT_TRUE(sent.at(2).user.isEmpty() && sent.at(2).password.isEmpty()) << "another host never sees them";
}

TEST(SimWebTransport, FtpServersWithAccountsRefuseOtherLoginsBeforeLookingForTheFile)
{
    SimWebTransport sim;
    for (const char* url : {"ftp://a.test/f.txt", "ftp://b.test/f.txt"})
        sim.setResponse(QString::fromLatin1(url), page("file"));
    // Accounts belong to a server, not to a path: the one added below with "/any/path" also opens
    // /f.txt. A second account joins the first instead of replacing it.
    sim.addFtpAccount(QStringLiteral("ftp://a.test/"), QStringLiteral("user"), QStringLiteral("secret"));
    // Port 21 is the same server.
    sim.addFtpAccount(QStringLiteral("ftp://a.test:21/any/path"), QStringLiteral("second"),
                      QStringLiteral("pw"));

    struct Case
    {
        const char* url;
        const char* user;
        const char* password;
        quint32 error;
    };
    // Once a server has accounts, it takes no login, "anonymous" or one of its exact pairs, so
    // "user" with the password of "second" is denied. The login is judged first: a missing file
    // gives LoginDenied with a wrong password and RemoteFileNotFound only with the right one. Port
    // 2121 counts as another server, without accounts or files, so the wrong login passes and the
    // file is what is missing. b.test has no accounts and takes any login.
    const Case cases[] = {
        {"ftp://a.test/f.txt", "", "", WebErrorCode::Ok},
        {"ftp://a.test/f.txt", "anonymous", "me@example.org", WebErrorCode::Ok},
        {"ftp://a.test/f.txt", "user", "secret", WebErrorCode::Ok},
        {"ftp://a.test/f.txt", "second", "pw", WebErrorCode::Ok},
        {"ftp://a.test/f.txt", "user", "wrong", WebErrorCode::LoginDenied},
        {"ftp://a.test/f.txt", "user", "pw", WebErrorCode::LoginDenied},
        {"ftp://a.test/f.txt", "nobody", "secret", WebErrorCode::LoginDenied},
        {"ftp://a.test/missing.txt", "user", "wrong", WebErrorCode::LoginDenied},
        {"ftp://a.test/missing.txt", "user", "secret", WebErrorCode::RemoteFileNotFound},
        {"ftp://a.test:2121/f.txt", "user", "wrong", WebErrorCode::RemoteFileNotFound},
        {"ftp://b.test/f.txt", "user", "wrong", WebErrorCode::Ok},
    };
    for (const Case& c : cases) {
        WebRequest request = get(QString::fromLatin1(c.url));
        request.user = QString::fromLatin1(c.user);
        request.password = QString::fromLatin1(c.password);
        WebError error;
        const bool opened = sim.open(request, error) != nullptr;
        EXPECT_EQ(opened, c.error == WebErrorCode::Ok) << c.url << " as " << c.user;
        EXPECT_EQ(error.code, c.error) << c.url << " as " << c.user;
    }

    sim.clear();
    // The page is registered again so that the open can succeed. Had the account survived clear,
    // this wrong password would give LoginDenied as in the table.
    sim.setResponse(QStringLiteral("ftp://a.test/f.txt"), page("file"));
    WebRequest request = get(QStringLiteral("ftp://a.test/f.txt"));
    request.user = QStringLiteral("user");
    request.password = QStringLiteral("wrong");
    WebError error;
    EXPECT_NE(sim.open(request, error), nullptr) << "clear forgets the accounts";
}

TEST(SimWebTransport, RepliesTakeVirtualTimeAndSlowOnesTimeOut)
{
    SimClock clock;
    // From here on latency moves this clock instead of making the test wait.
    setClockForTesting(&clock);
    SimWebTransport sim;
    SimWebResponse slow = page("late");
    slow.latencyMs = 200;
    sim.setResponse(QStringLiteral("http://slow.test/"), slow);
    SimWebResponse dead = page("never");
    // Far beyond the connect timeout, so the page is never delivered.
    dead.latencyMs = 60'000;
    sim.setResponse(QStringLiteral("http://dead.test/"), dead);

    WebError error;
    const qint64 start = clock.counts();
    EXPECT_NE(sim.open(get(QStringLiteral("http://slow.test/")), error), nullptr);
    // Elapsed time is compared in clock counts, so milliseconds are multiplied by the counts per
    // millisecond. The match is exact: a reply may cost its latency and nothing more.
    EXPECT_EQ(clock.counts() - start, 200 * (CountsPerSecond / 1000));

    const qint64 before = clock.counts();
    EXPECT_EQ(sim.open(get(QStringLiteral("http://dead.test/")), error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::OperationTimedOut);
    // A timed-out open costs the connect timeout, not the full 60 seconds of latency. The cast
    // keeps the product in 64 bits.
    EXPECT_EQ(clock.counts() - before, qint64(testWebSettings().connectTimeoutMs) * (CountsPerSecond / 1000));
    // The clock is a local object, so it has to be taken out before it goes out of scope. The
    // checks above are all EXPECT, which carry on after a failure and so still reach this line; an
    // ASSERT would return early and skip it.
    setClockForTesting(nullptr);
}

TEST(SimWebTransport, InjectedFailures)
{
    SimWebTransport sim;
    SimWebResponse broken = page(QByteArray(10000, 'x'));
    // A break lets the open succeed and fails the read halfway, whereas the failure field used
    // below makes the open itself fail.
    broken.breakAfterBytes = 5000;
    broken.breakError = {WebErrorCode::OperationTimedOut, QStringLiteral("Operation too slow")};
    sim.setResponse(QStringLiteral("http://a.test/broken"), broken);
    SimWebResponse refused;
    refused.failure = {WebErrorCode::CouldNotConnect, QStringLiteral("Couldn't connect to server")};
    sim.setResponse(QStringLiteral("http://a.test/refused"), refused);
    sim.setResponse(QStringLiteral("http://a.test/fine"), page("fine"));

    WebError error;
    std::unique_ptr<IWebTransfer> transfer = sim.open(get(QStringLiteral("http://a.test/broken")), error);
    ASSERT_NE(transfer, nullptr);
    QByteArray body;
    EXPECT_FALSE(readWebBody(*transfer, body));
    EXPECT_EQ(body.size(), 5000) << "what came before the break is kept";
    // A failed read sets the last error too, not just a failed open.
    EXPECT_EQ(lastWebError().code, WebErrorCode::OperationTimedOut);

    EXPECT_EQ(sim.open(get(QStringLiteral("http://a.test/refused")), error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::CouldNotConnect);

    // Takes precedence over the reply registered for the address and is used up by one open, so
    // the same address works straight afterwards.
    sim.failNextOpen({WebErrorCode::CouldNotResolveHost, QStringLiteral("Could not resolve host")});
    EXPECT_EQ(sim.open(get(QStringLiteral("http://a.test/fine")), error), nullptr);
    EXPECT_EQ(error.code, WebErrorCode::CouldNotResolveHost);
    EXPECT_NE(sim.open(get(QStringLiteral("http://a.test/fine")), error), nullptr) << "only the next open fails";
    EXPECT_FALSE(lastWebError().failed()) << "a successful open clears the last error";
}

} // namespace
