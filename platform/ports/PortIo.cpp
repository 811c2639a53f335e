/*
 * Chooses the port access the process uses: portIo() returns the installed override if there is
 * one, otherwise the backend processPortIo() picked on its first call.
 */
#include "platform/ports/PortIo.h"

#include "platform/core/Platform.h"
#include "platform/ports/PpdevPortIo.h"
#include "platform/ports/SimPortIo.h"

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<IPortIo*> ioOverride{nullptr};

PpdevPortIo& ppdevPortIo()
{
    static PpdevPortIo io;
    return io;
}

IPortIo& processPortIo()
{
    // The cast gives both branches one type; the two classes share only the base.
    static IPortIo& chosen =
        selectedBackend() == Backend::Sim ? static_cast<IPortIo&>(simPortIo()) : ppdevPortIo();
    return chosen;
}

} // namespace

SimPortIo& simPortIo()
{
    static SimPortIo io;
    return io;
}

IPortIo& portIo()
{
    if (IPortIo* installed = ioOverride.load(std::memory_order_acquire))
        return *installed;
    return processPortIo();
}

void setPortIoForTesting(IPortIo* io)
{
    ioOverride.store(io, std::memory_order_release);
}

} // namespace arvella::platform
