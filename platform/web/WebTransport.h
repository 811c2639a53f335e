#pragma once

#include "platform/web/IWebTransport.h"

namespace arvella::platform {

class SimWebTransport;

// The process's web transport: SimWebTransport when selectedBackend() is Sim, else
// CurlWebTransport. Chosen on the first call and kept.
IWebTransport& webTransport();

// The process's simulated transport, which scripted runs fill with responses; it is the one
// webTransport() answers with only under the Sim backend.
SimWebTransport& simWebTransport();

// Puts transport in place of the process's until called again; nullptr restores it. The caller
// keeps ownership and keeps it alive while installed.
void setWebTransportForTesting(IWebTransport* transport);

} // namespace arvella::platform
