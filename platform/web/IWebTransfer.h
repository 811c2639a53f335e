#pragma once

#include "platform/web/WebError.h"
#include "platform/web/WebRequest.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// An open transfer whose reply has begun: its status and headers are known and its body can be
// read. Closing it (destroying it) ends the transfer, read to its end or not.
class IWebTransfer
{
public:
    virtual ~IWebTransfer() = default;

    // The HTTP status of the reply (for ftp the server's last reply code); 0 when none came.
    virtual qint32 status() const = 0;
    // The reason phrase of the HTTP status line ("Not Found"), empty when the server sent none.
    virtual QByteArray statusText() const = 0;
    // The reply's headers, in the order they came.
    virtual WebHeaders headers() const = 0;
    // The address that answered (after redirects).
    virtual QString url() const = 0;

    // Reads up to maximum bytes of the body into buffer: the count read, 0 at the end of the body,
    // -1 on failure (see error()). Blocks until data comes, the body ends or a limit is reached.
    virtual qint64 read(char* buffer, qint64 maximum) = 0;
    // The failure that ended the transfer, if any.
    virtual WebError error() const = 0;

    QByteArray header(const QByteArray& name) const { return findHeader(headers(), name); }
};

} // namespace arvella::platform
