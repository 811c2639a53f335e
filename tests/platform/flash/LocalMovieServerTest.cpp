// The player page's HTTP server: what it serves under its prefix, what it refuses, and the wire.

#include "platform/flash/LocalMovieServer.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

using namespace arvella::platform;

namespace {

// ASSERT_TRUE returns from the function it stands in, so this helper has to return void. A failed
// open ends only the helper, and the caller goes on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A package folder with a script, a module and a file beside it that must stay private.
struct Folders
{
    Folders()
    {
        EXPECT_TRUE(root.isValid());
        // QFile::open creates no folders, so the package folder and its subfolder must exist
        // before the first file is written.
        QDir(root.path()).mkpath(QStringLiteral("ruffle/sub"));
        writeFile(package() + QStringLiteral("/ruffle.js"), "script");
        // The content begins with a zero byte, so its length has to be given; without it the array
        // would be empty.
        writeFile(package() + QStringLiteral("/core.wasm"), QByteArray("\0asm", 4));
        writeFile(package() + QStringLiteral("/sub/empty.json"), QByteArray());
        writeFile(root.filePath(QStringLiteral("secret.txt")), "private");
        writeFile(root.filePath(QStringLiteral("movie.swf")), "FWS movie");
        // The link has a servable name inside the package, but leads to the private file beside
        // it. A check of the request's text alone would not notice that.
        QFile::link(root.filePath(QStringLiteral("secret.txt")), package() + QStringLiteral("/link.js"));
    }
    QString package() const { return root.filePath(QStringLiteral("ruffle")); }
    // The folder is deleted with its contents when this object goes, so the tests declare Folders
    // before the server that reads from it.
    QTemporaryDir root;
};

// The path part of the server's base URL ("/<prefix>/").
QByteArray prefixOf(const LocalMovieServer& server)
{
    // The path starts and ends with a slash, so callers append a name directly. One test asks for
    // it without calling listen(), so the prefix must exist as soon as the server is constructed.
    return QUrl(server.baseUrl()).path().toUtf8();
}

// One request on the wire and the whole answer, with the server answering on this thread; a set-up
// limit of 30 s for a machine under load, not a measurement.
QByteArray exchange(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    QByteArray answer;
    QElapsedTimer limit;
    limit.start();
    bool sent = false;
    while (limit.elapsed() < 30000) {
        // Client and server share this thread's event loop. A blocking wait on the client socket
        // would keep the server from running, and no answer would come.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The socket stays connected over many rounds of the loop; the flag keeps the request from
        // being written again in each.
        if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(request);
            sent = true;
        }
        answer += socket.readAll();
        // The answer counts as complete when the connection closes. A server that kept it open
        // would hold the loop until the time limit.
        if (sent && socket.state() == QAbstractSocket::UnconnectedState)
            break;
        // UnknownSocketError is what error() gives before anything has failed, so this ends the
        // loop for a refused connection but not for one that is still to start.
        if (!sent && socket.state() == QAbstractSocket::UnconnectedState && socket.error() != QAbstractSocket::UnknownSocketError)
            break;
    }
    return answer + socket.readAll();
}

} // namespace

TEST(LocalMovieServerTest, ServesThePageThePackageAndTheMovieOnly)
{
    Folders folders;
    // This test calls respond() directly and never listens, so it checks the choice of answer
    // apart from sockets and HTTP parsing.
    LocalMovieServer server(folders.package(), "<html>page</html>");
    server.setMovie(folders.root.filePath(QStringLiteral("movie.swf")));
    const QByteArray prefix = prefixOf(server);
    // Two slashes and 128 / 4 = 32 hex digits make 34 characters.
    ASSERT_EQ(prefix.size(), 34) << "a prefix of 128 random bits in hex: " << prefix.constData();
    // A query after the question mark does not change which file is served. %2e is an escaped dot
    // and %5c an escaped backslash, so those targets climb out of the folder only after decoding.
    // An existing folder is answered like a missing file, and refusals carry neither type nor
    // body.
    const struct
    {
        const char* method;
        QByteArray target;
        int status;
        QByteArray type;
        QByteArray body;
    } cases[] = {
        {"GET", prefix + "player.html", 200, "text/html; charset=utf-8", "<html>page</html>"},
        {"GET", prefix + "ruffle/ruffle.js", 200, "text/javascript", "script"},
        {"GET", prefix + "ruffle/core.wasm", 200, "application/wasm", QByteArray("\0asm", 4)},
        {"GET", prefix + "ruffle/core.wasm?v=2", 200, "application/wasm", QByteArray("\0asm", 4)},
        {"GET", prefix + "ruffle/sub/empty.json", 200, "application/json", ""},
        {"GET", prefix + "movie.swf?3", 200, "application/x-shockwave-flash", "FWS movie"},
        {"GET", prefix + "ruffle/../secret.txt", 404, "", ""},
        {"GET", prefix + "ruffle/%2e%2e/secret.txt", 404, "", ""},
        {"GET", prefix + "ruffle/sub/../../secret.txt", 404, "", ""},
        {"GET", prefix + "ruffle/link.js", 404, "", ""}, // a link out of the folder
        {"GET", prefix + "ruffle/..%5csecret.txt", 404, "", ""},
        {"GET", prefix + "ruffle/", 404, "", ""},
        {"GET", prefix + "ruffle/sub", 404, "", ""},
        {"GET", prefix + "secret.txt", 404, "", ""},
        {"GET", "/player.html", 404, "", ""},
        {"GET", "/wrongprefix/player.html", 404, "", ""},
        {"POST", prefix + "player.html", 405, "", ""},
        {"HEAD", prefix + "movie.swf", 405, "", ""},
    };
    for (const auto& c : cases) {
        const LocalMovieServer::Response response = server.respond(c.method, c.target);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.target.constData();
        EXPECT_EQ(response.contentType, c.type) << c.target.constData();
        EXPECT_EQ(response.body, c.body) << c.target.constData();
    }
    // Without a movie, or once the movie is gone, there is nothing to serve.
    server.setMovie(QString());
    EXPECT_EQ(server.respond("GET", prefix + "movie.swf").status, 404);
    server.setMovie(folders.root.filePath(QStringLiteral("gone.swf")));
    EXPECT_EQ(server.respond("GET", prefix + "movie.swf").status, 404);
}

TEST(LocalMovieServerTest, AnswersOnLoopbackAndStopsWithTheServer)
{
    // The sockets need an application object for their events, so it comes before the server.
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    Folders folders;
    // Kept outside the block below, so that the port is still known after the server has been
    // destroyed at the block's end.
    quint16 port = 0;
    {
        LocalMovieServer server(folders.package(), "page");
        ASSERT_TRUE(server.listen()) << qPrintable(server.errorString());
        const QUrl base(server.baseUrl());
        EXPECT_EQ(base.host(), QStringLiteral("127.0.0.1"));
        port = quint16(base.port());
        EXPECT_EQ(server.pageUrl(), server.baseUrl() + QStringLiteral("player.html"));

        const QByteArray module = exchange(port, "GET " + prefixOf(server) + "ruffle/core.wasm HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_TRUE(module.startsWith("HTTP/1.1 200 OK\r\n")) << module.constData();
        EXPECT_TRUE(module.contains("\r\nContent-Type: application/wasm\r\n")) << module.constData();
        EXPECT_TRUE(module.contains("\r\nContent-Length: 4\r\n")) << module.constData();
        // Four bytes of line ends and four of content make 8. Matching the end of the answer shows
        // that the body directly follows the blank line and that nothing comes after it.
        EXPECT_TRUE(module.endsWith(QByteArray("\r\n\r\n\0asm", 8)));

        const QByteArray posted = exchange(port, "POST " + prefixOf(server) + "player.html HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(posted.startsWith("HTTP/1.1 405 ")) << posted.constData();
        // The line has neither a target nor a version, so it fails as a request before any path is
        // looked up.
        const QByteArray garbage = exchange(port, "hello\r\n\r\n");
        EXPECT_TRUE(garbage.startsWith("HTTP/1.1 400 ")) << garbage.constData();
    }
    // Gone with the server: nobody answers on the port.
    EXPECT_EQ(exchange(port, "GET / HTTP/1.1\r\n\r\n"), QByteArray());
}
