/*
 * Splits the lines of an HTTP reply head into status code, reason phrase and headers.
 */
#include "platform/web/HttpReplyHead.h"

#include <QList>

namespace arvella::platform {

void HttpReplyHead::takeLine(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        m_headers.clear();
        m_statusText.clear();
        const QList<QByteArray> parts = line.split(' ');
        m_status = parts.size() > 1 ? parts.at(1).toInt() : 0;
        // The second space starts the phrase: index 12 in "HTTP/1.1 200 OK". "HTTP/2 200" has
        // none, so the text stays empty.
        const qsizetype textStart = line.indexOf(' ', line.indexOf(' ') + 1);
        if (textStart > 0)
            m_statusText = line.mid(textStart + 1).trimmed();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
}

} // namespace arvella::platform
