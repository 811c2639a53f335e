#pragma once

#include "platform/ports/ISerialPorts.h"

namespace arvella::platform {

class SimSerialPorts;

// The process's serial ports: SimSerialPorts when selectedBackend() is Sim, else
// TermiosSerialPorts. The choice is made on the first call and kept for the life of the process.
ISerialPorts& serialPorts();

// The simulated ports of the process, for adding devices and injecting faults; the same object
// serialPorts() returns under the Sim backend.
SimSerialPorts& simSerialPorts();

// Puts ports in place of the process's serial ports until called again; nullptr restores the
// process's own. The caller keeps ownership and keeps ports alive while they are installed.
void setSerialPortsForTesting(ISerialPorts* ports);

} // namespace arvella::platform
