#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace arvella::platform {

// A small HTTP server for one Flash player page: on 127.0.0.1 at a port the system picks, under a
// random path prefix, it answers GET requests for the page, the files of the player package folder
// and the one movie being played, and nothing else (other methods 405, other paths 404; no path
// climbs out of the package folder). WebAssembly modules go out as "application/wasm", as
// browsers demand. It runs on the thread that made it, as its events are delivered, and stops
// listening when it is destroyed. The browser fetches no file: URL and lets a page fetch no scheme
// of ours, so this is how the player gets its module and the movie.
class LocalMovieServer final : public QObject
{
    Q_OBJECT

public:
    // packageFolder: the folder served under "<prefix>/ruffle/"; page: the bytes of
    // "<prefix>/player.html".
    LocalMovieServer(const QString& packageFolder, const QByteArray& page, QObject* parent = nullptr);
    ~LocalMovieServer() override;

    // Starts listening; false (with the reason in errorString) when no port can be had.
    bool listen();
    QString errorString() const { return m_server.errorString(); }

    // The file served as "<prefix>/movie.swf" from now on (empty: none).
    void setMovie(const QString& path) { m_moviePath = path; }

    // "http://127.0.0.1:<port>/<prefix>/"; the page is pageUrl(), the movie movieUrl().
    QString baseUrl() const;
    QString pageUrl() const { return baseUrl() + QStringLiteral("player.html"); }
    QString movieUrl() const { return baseUrl() + QStringLiteral("movie.swf"); }

    // What a response to a request line's method and path holds: status code, content type, body.
    struct Response
    {
        int status = 404;
        QByteArray contentType;
        QByteArray body;
    };
    Response respond(const QByteArray& method, const QByteArray& target) const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer m_server;
    QString m_packageFolder;
    QByteArray m_page;
    QString m_moviePath;
    QString m_prefix;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

} // namespace arvella::platform
