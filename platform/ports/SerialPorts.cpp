/*
 * Chooses the serial ports the process uses: serialPorts() returns the installed override if there
 * is one, otherwise the backend fixed on first use.
 */
#include "platform/ports/SerialPorts.h"

#include "platform/core/Platform.h"
#include "platform/ports/SimSerialPorts.h"
#include "platform/ports/TermiosSerialPorts.h"

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<ISerialPorts*> portsOverride{nullptr};

TermiosSerialPorts& termiosSerialPorts()
{
    static TermiosSerialPorts ports;
    return ports;
}

ISerialPorts& processSerialPorts()
{
    static ISerialPorts& chosen = selectedBackend() == Backend::Sim ? static_cast<ISerialPorts&>(simSerialPorts())
                                                                    : termiosSerialPorts();
    return chosen;
}

} // namespace

SimSerialPorts& simSerialPorts()
{
    static SimSerialPorts ports;
    return ports;
}

ISerialPorts& serialPorts()
{
    // Looked up on each call, so an override takes effect even after the process's own ports were
    // chosen.
    if (ISerialPorts* installed = portsOverride.load(std::memory_order_acquire))
        return *installed;
    return processSerialPorts();
}

void setSerialPortsForTesting(ISerialPorts* ports)
{
    // Pairs with the acquire load in serialPorts().
    portsOverride.store(ports, std::memory_order_release);
}

} // namespace arvella::platform
