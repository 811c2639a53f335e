#pragma once

#include "platform/network/ITcpNetwork.h"

namespace arvella::platform {

// TCP on POSIX sockets. A listener is a non-blocking IPv4 stream socket bound to INADDR_ANY with
// SO_REUSEADDR (so the port of the trial before binds again at once, although its last
// connections linger in TIME_WAIT), listening with SOMAXCONN; accepted connections are
// non-blocking too (accept4), read with recv and written with send(MSG_NOSIGNAL), so a client
// that vanished is a failed send rather than a SIGPIPE. Every descriptor is close-on-exec.
class PosixTcpNetwork final : public ITcpNetwork
{
public:
    std::unique_ptr<ITcpListener> createListener() override;
};

} // namespace arvella::platform
