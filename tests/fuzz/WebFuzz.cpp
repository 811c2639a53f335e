// A web server's reply as the engine reads it: the input's first byte chooses the caller's size
// limit (0: none); the rest is the reply's head (its lines up to the first empty line, read as the
// transfer library hands them over, status line first) and its body. The simulated web serves the
// reply at the address asked for and again at the address its Location names, so that redirects,
// their loops and their refusals are followed; the engine then downloads and checks the address.
//
// Properties: a download that succeeds answered with a status below 400 and gives the body (cut
// at the caller's limit; inflated and cut when it is gzip); a declared length above the largest
// body the transport accepts fails; a
// failed download leaves nothing; an address that exists answered below 400.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/Path.h"
#include "platform/web/HttpReplyHead.h"
#include "platform/web/SimWebTransport.h"
#include "platform/web/WebTransport.h"

#include <QUrl>

using namespace arvella;

namespace {

const QString Address = QStringLiteral("http://fuzz.example/reply");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 maximum = qint64(data[0]) * 7;
    const QByteArray reply = fuzz::bytesOf(data + 1, size - 1);

    qsizetype headEnd = reply.indexOf("\r\n\r\n");
    qsizetype bodyStart = headEnd < 0 ? -1 : headEnd + 4;
    const qsizetype bareEnd = reply.indexOf("\n\n");
    if (bareEnd >= 0 && (headEnd < 0 || bareEnd < headEnd)) {
        headEnd = bareEnd;
        bodyStart = bareEnd + 2;
    }
    const QByteArray headText = headEnd < 0 ? reply : reply.left(headEnd);
    const QByteArray body = bodyStart < 0 ? QByteArray() : reply.mid(bodyStart);

    platform::HttpReplyHead head;
    for (const QByteArray& line : headText.split('\n'))
        head.takeLine(line + '\n');
    for (const auto& [name, value] : head.headers()) {
        fuzz::check(name == name.trimmed() && value == value.trimmed(), "header names and values are trimmed");
        fuzz::check(!name.contains(':'), "a header's name ends at its first colon");
    }

    platform::SimWebResponse response;
    response.status = head.status();
    response.statusText = head.statusText();
    response.headers = head.headers();
    response.body = body;
    platform::SimWebTransport& web = platform::simWebTransport();
    web.clear();
    web.setResponse(Address, response);
    const QByteArray location = platform::findHeader(head.headers(), "Location").trimmed();
    if (!location.isEmpty()) {
        const QUrl next = QUrl(Address).resolved(QUrl::fromEncoded(location));
        if (next.isValid())
            web.setResponse(QString::fromLatin1(next.toEncoded()), response);
    }

    fuzz::Session session;
    QByteArray out("left over");
    const bool downloaded = Path::httpDownload(out, Address, maximum);
    const bool gzip = platform::findHeader(head.headers(), "Content-Encoding").trimmed().compare("gzip", Qt::CaseInsensitive) == 0;
    if (downloaded) {
        fuzz::check(head.status() < 400, "a download succeeds only below status 400",
                    QString::number(head.status()));
        if (!gzip) {
            fuzz::check(out == (maximum > 0 ? body.left(maximum) : body), "a download gives the body, cut at the limit");
        }
        bool known = false;
        const qint64 declared = platform::findHeader(head.headers(), "Content-Length").trimmed().toLongLong(&known);
        fuzz::check(!(known && declared > platform::WebRequest().settings.maxBodyBytes),
                    "a declared length above the largest body accepted fails");
        fuzz::check(maximum <= 0 || out.size() <= maximum, "a download never exceeds the caller's limit");
    } else {
        fuzz::check(out.isEmpty(), "a failed download leaves nothing behind");
    }
    if (Path::urlExists(Address, true))
        fuzz::check(head.status() < 400, "an address exists only below status 400", QString::number(head.status()));
    web.clear();
    return 0;
}
