/*
 * Serves one set of fixtures through two interchangeable backends, so a test written against the
 * base class can fetch the same text, binary and empty files from either. setUp() has to succeed
 * before anything is fetched: one backend fills a table of replies in memory, the other writes
 * real files and starts an HTTP and an FTP server on them. Tests then build addresses with http()
 * and ftp(), since the host part differs between backends, and pass them to transport(). What a
 * POST delivered is read back through lastPostBody(), from the recorded requests in one case and
 * from a capture file in the other.
 */
#pragma once

// The two web backends set up with the same content, so one contract suite runs on both: the
// simulated web with a table of replies, and libcurl against the test servers on 127.0.0.1.

#include "platform/web/CurlWebTransport.h"
#include "platform/web/SimWebTransport.h"
#include "tests/support/GzipTestData.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace arvella::testing {

// Short limits keep the suite fast.
inline platform::WebSettings testWebSettings()
{
    platform::WebSettings settings;
    settings.connectTimeoutMs = 3000;
    settings.transferTimeoutMs = 8000;
    // Shorter than the transfer limit, so a connection that goes quiet is given up after 1 s
    // instead of using up the full 8 s.
    settings.stallTimeoutMs = 1000;
    return settings;
}

inline QByteArray fixtureText()
{
    return "hello from the server\n";
}

// Larger than the curl transport's buffer, so a read of it pauses and resumes the connection.
inline QByteArray fixtureBinary()
{
    // Made once and then shared, so the served bytes and the expected ones are the same. The 17
    // extra bytes give 3145745 in all, which is no multiple of a power-of-two buffer, so the last
    // piece is a partial one.
    static const QByteArray bytes = noisyBytes(3 * 1024 * 1024 + 17);
    return bytes;
}

class WebBackend
{
public:
    virtual ~WebBackend() = default;
    virtual const char* name() const = 0;
    // False with why when the backend cannot run here.
    virtual bool setUp(QString& why) = 0;
    virtual platform::IWebTransport& transport() = 0;
    // The address of an endpoint of http_server.py ("/files/a.txt") or a file on the ftp server.
    virtual QString http(const QString& pathAndQuery) const = 0;
    virtual QString ftp(const QString& path) const = 0;
    // The body of the latest POST the server received.
    virtual QByteArray lastPostBody() const = 0;
};

inline QString redirectPath(const QString& target, int code = 302)
{
    // The target goes in last: encoded it holds sequences such as "%3A" and "%2F", which a later
    // arg() would take for place markers. The encoding also keeps a "&" or "?" of the target from
    // ending the "to" value.
    return QStringLiteral("/redirect?code=%1&to=%2")
        .arg(code)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(target)));
}

class SimBackend final : public WebBackend
{
public:
    const char* name() const override { return "sim"; }
    platform::IWebTransport& transport() override { return m_sim; }
    platform::SimWebTransport& sim() { return m_sim; }

    QString http(const QString& pathAndQuery) const override
    {
        // The path brings its own leading slash here, while ftp() adds the slash itself:
        // "/files/a.txt" but "a.txt".
        return QStringLiteral("http://sim.test") + pathAndQuery;
    }
    QString ftp(const QString& path) const override { return QStringLiteral("ftp://sim.test/") + path; }

    QByteArray lastPostBody() const override
    {
        const QList<platform::WebRequest> requests = m_sim.requests();
        // Goes from the newest request back, so a GET made after the POST does not hide it.
        for (qsizetype i = requests.size() - 1; i >= 0; --i) {
            if (requests.at(i).method == platform::WebMethod::Post)
                return requests.at(i).body;
        }
        return QByteArray();
    }

    bool setUp(QString&) override
    {
        using platform::SimWebResponse;
        auto file = [](const QByteArray& body) {
            SimWebResponse response;
            response.body = body;
            return response;
        };
        // Each reply is registered under the full address that http() or ftp() builds, query
        // included, so tests must ask with the same spelling.
        m_sim.setResponse(http("/files/a.txt"), file(fixtureText()));
        m_sim.setResponse(http("/files/binary.dat"), file(fixtureBinary()));
        m_sim.setResponse(http("/big?bytes=5000"), file(QByteArray(5000, 'b')));
        SimWebResponse gzipped = file(gzipOf(fixtureText()));
        // The body is stored compressed, and this header is what tells the client to unpack it to
        // get fixtureText() back.
        gzipped.headers = {{"Content-Encoding", "gzip"}};
        m_sim.setResponse(http("/gzip/a.txt"), gzipped);
        SimWebResponse missing = file("missing");
        missing.status = 404;
        missing.statusText = "No Such File";
        m_sim.setResponse(http("/files/nothing.txt"), missing);
        SimWebResponse unavailable = file("status body");
        unavailable.status = 503;
        unavailable.statusText = "Come Back Later";
        m_sim.setResponse(http("/status/503?text=Come%20Back%20Later"), unavailable);
        SimWebResponse guarded = file(fixtureText());
        guarded.user = QStringLiteral("user");
        guarded.password = QStringLiteral("secret");
        m_sim.setResponse(http("/auth/a.txt"), guarded);
        // The reply is the same whatever was posted; the posted bytes are checked through
        // lastPostBody().
        SimWebResponse echo = file("echo");
        m_sim.setResponse(http("/echo"), echo);
        for (const int code : {301, 302, 303, 307}) {
            const QString target = http("/files/a.txt");
            SimWebResponse moved = file("moved");
            moved.status = code;
            moved.headers = {{"Location", target.toUtf8()}};
            // redirectPath() makes the key here too, so a test reaches this reply by passing it
            // the same absolute target and one of these four codes.
            m_sim.setResponse(http(redirectPath(target, code)), moved);
        }
        // ftp: the same files, for anonymous logins and the account ftp_server.py has.
        m_sim.addFtpAccount(ftp(QString()), QStringLiteral("user"), QStringLiteral("secret"));
        m_sim.setResponse(ftp("a.txt"), file(fixtureText()));
        m_sim.setResponse(ftp("binary.dat"), file(fixtureBinary()));
        m_sim.setResponse(ftp("empty.txt"), file(QByteArray()));
        return true;
    }

private:
    platform::SimWebTransport m_sim;
};

class CurlBackend final : public WebBackend
{
public:
    const char* name() const override { return "curl"; }
    platform::IWebTransport& transport() override { return m_curl; }

    QString http(const QString& pathAndQuery) const override
    {
        return m_http.url(QStringLiteral("http"), pathAndQuery);
    }
    QString ftp(const QString& path) const override { return m_ftp.url(QStringLiteral("ftp"), QStringLiteral("/") + path); }

    QByteArray lastPostBody() const override
    {
        QFile capture(m_root.filePath(QStringLiteral("posts.jsonl")));
        if (!capture.open(QIODevice::ReadOnly))
            return QByteArray();
        // Without trimming, the newline after the last record would leave an empty last item. An
        // empty capture gives one empty item, which has no body field and so ends in the empty
        // return below.
        const QList<QByteArray> lines = capture.readAll().trimmed().split('\n');
        const QByteArray last = lines.isEmpty() ? QByteArray() : lines.last();
        // {"path": ..., "body": "..."}: the body is the last field, Latin-1 text without escapes
        // in these tests.
        const qsizetype at = last.indexOf("\"body\": \"");
        if (at < 0)
            return QByteArray();
        // The marker is 9 characters long, and the last 2 are the closing quote and brace:
        // {"path": "/echo", "body": "abc"} leaves abc"} and then abc.
        QByteArray body = last.mid(at + 9);
        body.chop(2);
        return body;
    }

    bool setUp(QString& why) override
    {
        if (!m_root.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        // A subfolder, so that the capture file beside it stays out of the served files.
        m_files = m_root.filePath(QStringLiteral("files"));
        QDir().mkpath(m_files);
        write(QStringLiteral("a.txt"), fixtureText());
        write(QStringLiteral("binary.dat"), fixtureBinary());
        write(QStringLiteral("empty.txt"), QByteArray());
        if (!m_http.start(TestServer::Kind::Http,
                          {QStringLiteral("--root"), m_files, QStringLiteral("--capture"),
                           m_root.filePath(QStringLiteral("posts.jsonl"))})) {
            why = m_http.why();
            return false;
        }
        // The account may store files (below "incoming", as uploads do); anonymous users may not.
        QDir().mkpath(m_files + QStringLiteral("/incoming"));
        // The same folder as the HTTP server's, so both offer the files written above.
        if (!m_ftp.start(TestServer::Kind::Ftp, {QStringLiteral("--root"), m_files, QStringLiteral("--writable")})) {
            why = m_ftp.why();
            return false;
        }
        return true;
    }

    QString filesFolder() const { return m_files; }
    const TestServer& httpServer() const { return m_http; }

private:
    // Needs m_files set and its folder made; an existing file of that name is replaced.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_files + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Declared first so that it is destroyed last: the transport and both servers go before their
    // folder is removed.
    QTemporaryDir m_root;
    QString m_files;
    TestServer m_http;
    TestServer m_ftp;
    platform::CurlWebTransport m_curl;
};

} // namespace arvella::testing
