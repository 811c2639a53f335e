#pragma once

#include "platform/web/IWebTransfer.h"
#include "platform/web/WebError.h"
#include "platform/web/WebRequest.h"

#include <memory>

namespace arvella::platform {

// Opens http, https and ftp transfers. Backends make one request per call of openOnce; open
// adds what every backend shares: redirects, the refusal of https-to-http redirects, the body
// size limit and the thread's last error.
class IWebTransport
{
public:
    virtual ~IWebTransport() = default;

    // Sends the request and follows redirects (at most settings.maxRedirects; none leads from
    // https to http, and credentials go only to the origin they were given for), unless the
    // request's followRedirects is false: a redirect is then returned as the reply. Returns the
    // transfer once the final reply has begun, whatever its status, or null with error set when no
    // reply came. The body is cut off with FileSizeExceeded past settings.maxBodyBytes.
    // Sets lastWebError() to the outcome.
    std::unique_ptr<IWebTransfer> open(const WebRequest& request, WebError& error);

protected:
    // One request without following redirects: null with error set when no reply came.
    virtual std::unique_ptr<IWebTransfer> openOnce(const WebRequest& request, WebError& error) = 0;
};

// Reads a transfer's body to its end, or to limit bytes when limit > 0, in chunks of at most
// chunkSize bytes, appending to out. Returns false on a failed read (lastWebError() set), keeping
// what was read.
bool readWebBody(IWebTransfer& transfer, QByteArray& out, qint64 limit = 0, qint64 chunkSize = 65536);

} // namespace arvella::platform
