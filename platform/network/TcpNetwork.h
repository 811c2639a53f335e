#pragma once

#include "platform/network/ITcpNetwork.h"

namespace arvella::platform {

class SimTcpNetwork;

// The process's TCP sockets: SimTcpNetwork when selectedBackend() is Sim, else PosixTcpNetwork.
// The choice is made on the first call and kept for the life of the process.
ITcpNetwork& tcpNetwork();

// The simulated network of the process, for tests and simulated runs to connect clients; the same
// object tcpNetwork() returns under the Sim backend.
SimTcpNetwork& simTcpNetwork();

// Puts network in place of the process's sockets until called again; nullptr restores the
// process's own. The caller keeps ownership and keeps network alive while it is installed.
void setTcpNetworkForTesting(ITcpNetwork* network);

} // namespace arvella::platform
