/*
 * Serves the player page, the movie and the package's files over HTTP to clients on this machine.
 * The constructor makes a random path prefix, listen() binds a port, and baseUrl() joins both, so
 * it is of use only after listen() has succeeded. A connection's bytes gather in m_requests until
 * the request head is complete; respond() then turns method and target into a status and a body,
 * and the socket is closed after the answer.
 */
#include "platform/flash/LocalMovieServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>

namespace arvella::platform {

namespace {

// A request head larger than this is no request of the player's.
constexpr qsizetype MaximumRequestHead = 16 * 1024;

QByteArray contentTypeFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Browsers compile WebAssembly while it streams in only when it arrives under this type.
    if (suffix == QLatin1String("wasm"))
        return "application/wasm";
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    if (suffix == QLatin1String("html"))
        return "text/html; charset=utf-8";
    if (suffix == QLatin1String("swf"))
        return "application/x-shockwave-flash";
    if (suffix == QLatin1String("json") || suffix == QLatin1String("map"))
        return "application/json";
    return "application/octet-stream";
}

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 405:
        return "Method Not Allowed";
    default:
        return "Not Found";
    }
}

// The file's bytes when it is a regular file inside folder (after resolving links); else null.
QByteArray readInside(const QString& folder, const QString& relative)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(QDir(folder).filePath(relative)).canonicalFilePath();
    // The slash after root matters: for a root of /a/ruffle it keeps out /a/ruffle2/x, which
    // begins with the same letters. canonicalFilePath() is empty for a path that does not exist.
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + u'/') || !QFileInfo(canonical).isFile())
        return QByteArray();
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    // An empty file is still a file: keep it apart from "not found".
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

} // namespace

LocalMovieServer::LocalMovieServer(const QString& packageFolder, const QByteArray& page, QObject* parent)
    : QObject(parent), m_packageFolder(packageFolder), m_page(page)
{
    // 128 random bits: no other process on the machine can guess where the files are.
    QRandomGenerator* random = QRandomGenerator::system();
    // Each number is padded to eight hexadecimal digits, 0x2f giving 0000002f, so the prefix has
    // 32 characters whatever the values.
    for (int i = 0; i < 4; ++i)
        m_prefix += QStringLiteral("%1").arg(random->generate(), 8, 16, QLatin1Char('0'));
    connect(&m_server, &QTcpServer::newConnection, this, &LocalMovieServer::onNewConnection);
}

LocalMovieServer::~LocalMovieServer()
{
    m_server.close();
}

bool LocalMovieServer::listen()
{
    // Port 0 lets the system pick a free one; a repeated call keeps the port already bound.
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, 0);
}

QString LocalMovieServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/").arg(m_server.serverPort()).arg(m_prefix);
}

LocalMovieServer::Response LocalMovieServer::respond(const QByteArray& method, const QByteArray& target) const
{
    Response response;
    if (method != "GET") {
        response.status = 405;
        return response;
    }
    // The path without query or fragment, percent-decoded; separators stay as they were sent.
    QByteArray rawPath = target;
    const qsizetype cut = rawPath.indexOf('?') >= 0 ? rawPath.indexOf('?') : rawPath.indexOf('#');
    if (cut >= 0)
        rawPath.truncate(cut);
    // Decoded before the checks below, so that %2e%2e is compared as the two dots it stands for.
    const QString path = QUrl::fromPercentEncoding(rawPath);
    const QString root = QStringLiteral("/%1/").arg(m_prefix);
    if (!path.startsWith(root))
        return response;
    const QString rest = path.mid(root.size());
    // Null means not found, while an empty body that is not null is a file without content and
    // answers 200.
    QByteArray body;
    if (rest == QLatin1String("player.html")) {
        body = m_page;
    } else if (rest == QLatin1String("movie.swf")) {
        if (!m_moviePath.isEmpty()) {
            QFile file(m_moviePath);
            if (file.open(QIODevice::ReadOnly)) {
                body = file.readAll();
                if (body.isNull())
                    body = QByteArray("");
            }
        }
    } else if (rest.startsWith(QLatin1String("ruffle/"))) {
        // Seven is the length of "ruffle/": ruffle/ruffle.js leaves ruffle.js.
        const QString relative = rest.mid(7);
        // No step out of the folder, whatever the file system would make of it.
        if (!relative.isEmpty() && !relative.split(u'/').contains(QStringLiteral("..")) && !relative.contains(u'\\'))
            body = readInside(m_packageFolder, relative);
    }
    if (body.isNull())
        return response;
    response.status = 200;
    response.contentType = contentTypeFor(rest);
    response.body = body;
    return response;
}

void LocalMovieServer::onNewConnection()
{
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Drops a head left unfinished when the client goes early.
            m_requests.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalMovieServer::onReadyRead(QTcpSocket* socket)
{
    // head refers into m_requests and must not be used after the remove below.
    QByteArray& head = m_requests[socket];
    head += socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    // A head may arrive in pieces, so an unfinished one waits for the next readyRead. Once more
    // than 16384 bytes have come without the blank line, the request goes on to the 400 below.
    if (end < 0 && head.size() <= MaximumRequestHead)
        return;
    Response response;
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (end < 0 || requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/"))
        response.status = 400;
    else
        response = respond(requestLine[0], requestLine[1]);
    m_requests.remove(socket);
    // One request per connection: the answer, then the connection closes.
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonFor(response.status) + "\r\n";
    if (response.status == 200)
        answer += "Content-Type: " + response.contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    answer += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(answer);
    socket->write(response.body);
    // Closes only after the bytes still waiting in the socket have been sent.
    socket->disconnectFromHost();
}

} // namespace arvella::platform
