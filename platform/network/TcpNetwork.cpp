/*
 * Picks the process's network once, by backend, and keeps it in a static; an installed override is
 * looked up on every tcpNetwork call and wins over it without changing that choice.
 */
#include "platform/network/TcpNetwork.h"

#include "platform/core/Platform.h"
#include "platform/network/PosixTcpNetwork.h"
#include "platform/network/SimTcpNetwork.h"

#include <atomic>

namespace arvella::platform {

namespace {

// Stored with release and read with acquire, so a thread that sees the pointer also sees the
// object built before it was installed.
std::atomic<ITcpNetwork*> networkOverride{nullptr};

PosixTcpNetwork& posixTcpNetwork()
{
    static PosixTcpNetwork network;
    return network;
}

ITcpNetwork& processTcpNetwork()
{
    static ITcpNetwork& chosen =
        selectedBackend() == Backend::Sim ? static_cast<ITcpNetwork&>(simTcpNetwork()) : posixTcpNetwork();
    return chosen;
}

} // namespace

SimTcpNetwork& simTcpNetwork()
{
    static SimTcpNetwork network;
    return network;
}

ITcpNetwork& tcpNetwork()
{
    if (ITcpNetwork* installed = networkOverride.load(std::memory_order_acquire))
        return *installed;
    return processTcpNetwork();
}

void setTcpNetworkForTesting(ITcpNetwork* network)
{
    networkOverride.store(network, std::memory_order_release);
}

} // namespace arvella::platform
