#pragma once

#include "platform/ports/IPortIo.h"

namespace arvella::platform {

class SimPortIo;

// The process's parallel-port register access: SimPortIo when selectedBackend() is Sim, else
// PpdevPortIo on the system's devices. The choice is made on the first call and kept for the life
// of the process.
IPortIo& portIo();

// The simulated register file of the process, for tests and simulated runs to set the lines and
// read the log; the same object portIo() returns under the Sim backend.
SimPortIo& simPortIo();

// Puts io in place of the process's port access until called again; nullptr restores the
// process's own. The caller keeps ownership and keeps io alive while it is installed.
void setPortIoForTesting(IPortIo* io);

} // namespace arvella::platform
