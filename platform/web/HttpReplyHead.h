#pragma once

#include "platform/web/WebRequest.h"

#include <QByteArray>
#include <QtGlobal>

namespace arvella::platform {

// The head of an HTTP reply as its lines arrive from the server: the status line's code and reason
// phrase, then the header lines in the order they came. A new status line starts the head over
// (interim replies, authentication round trips, redirects the library follows itself).
class HttpReplyHead
{
public:
    // Takes one line as received, with or without its line end. A status line ("HTTP/1.1 200 OK")
    // sets the status and text; a line with a name before a colon adds a header; other lines
    // (the blank line ending the head, folded or broken lines) are ignored.
    void takeLine(QByteArray line);

    qint32 status() const { return m_status; }
    QByteArray statusText() const { return m_statusText; }
    const WebHeaders& headers() const { return m_headers; }

    // The status after a transfer: the library's own count when it knows one.
    void setStatus(qint32 status) { m_status = status; }

private:
    qint32 m_status = 0;
    QByteArray m_statusText;
    WebHeaders m_headers;
};

} // namespace arvella::platform
