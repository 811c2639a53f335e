#pragma once

#include "platform/web/IWebTransport.h"

namespace arvella::platform {

// http, https and ftp through libcurl. The body is streamed: a transfer pauses while its buffer is
// full and resumes as it is read. gzip is asked for by the caller's header and never decoded here.
// Certificate and host-name checks stay on; proxies come from the environment. An ftp upload
// stores its body on the server named by the address, on the address's port (21 when it names
// none), in binary transfer type.
class CurlWebTransport final : public IWebTransport
{
public:
    CurlWebTransport();

protected:
    std::unique_ptr<IWebTransfer> openOnce(const WebRequest& request, WebError& error) override;
};

} // namespace arvella::platform
