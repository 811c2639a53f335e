#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// Limits every transfer runs under, so that a stalled or hostile server cannot hang the engine or
// fill its memory.
struct WebSettings
{
    qint32 connectTimeoutMs = 30'000;  // to establish the connection
    qint32 transferTimeoutMs = 600'000; // for the whole transfer; 0 for none
    qint32 stallTimeoutMs = 60'000;     // with no data arriving while the reply is awaited or read
    qint64 maxBodyBytes = qint64(512) << 20;     // of a body as received
    qint64 maxInflatedBytes = qint64(512) << 20; // of a gzip body once inflated
    qint32 maxRedirects = 10;
    // Certificates trusted besides the system's (a PEM file); empty for the system's alone.
    // Certificate and host-name checks are always on.
    QString extraCaFile;
};

// The settings new requests start with; setWebSettings changes them for the whole process.
WebSettings webSettings();
void setWebSettings(const WebSettings& settings);

enum class WebMethod
{
    Get,
    Post,
    // ftp only: stores the body as the file the address names, byte for byte (binary transfer
    // type), replacing a file of that name. The server's folders are entered as the address's path
    // names them; none is created. Over http it fails with UnsupportedProtocol.
    Upload,
};

using WebHeaders = QList<QPair<QByteArray, QByteArray>>;

// One http, https or ftp request. Proxies come from the environment (http_proxy, https_proxy,
// ftp_proxy, all_proxy, no_proxy).
struct WebRequest
{
    WebMethod method = WebMethod::Get;
    QString url;
    QByteArray userAgent;
    WebHeaders headers;        // sent as they are, after the library's own
    QByteArray body;           // of a Post
    QByteArray contentType;    // of a Post
    QString user;              // ftp login (anonymous when empty) or http authentication
    QString password;
    // False: a redirect is the reply itself (its status and Location header), never followed.
    // Uploads of data set it, so that data sent to a moved address is never taken as delivered.
    bool followRedirects = true;
    WebSettings settings = webSettings();
};

// Case-insensitive lookup of a header's value; the first match, or a null array.
QByteArray findHeader(const WebHeaders& headers, const QByteArray& name);

} // namespace arvella::platform
