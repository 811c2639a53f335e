/*
 * Picks the transport web requests go through: an installed override wins on every call, otherwise
 * the choice made from the selected backend is kept.
 */
#include "platform/web/WebTransport.h"

#include "platform/core/Platform.h"
#include "platform/web/CurlWebTransport.h"
#include "platform/web/SimWebTransport.h"

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<IWebTransport*> transportOverride{nullptr};

} // namespace

SimWebTransport& simWebTransport()
{
    static SimWebTransport simulated;
    return simulated;
}

IWebTransport& webTransport()
{
    if (IWebTransport* installed = transportOverride.load(std::memory_order_acquire))
        return *installed;
    // Constructed on the first call without an override, even when the simulated transport is then
    // chosen.
    static CurlWebTransport real;
    static IWebTransport& chosen =
        selectedBackend() == Backend::Sim ? static_cast<IWebTransport&>(simWebTransport()) : real;
    return chosen;
}

void setWebTransportForTesting(IWebTransport* transport)
{
    transportOverride.store(transport, std::memory_order_release);
}

} // namespace arvella::platform
