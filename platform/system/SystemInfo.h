#pragma once

#include "platform/system/ISystemInfo.h"

namespace arvella::platform {

class SimSystemInfo;

// The process's system facts: SimSystemInfo when selectedBackend() is Sim, else LinuxSystemInfo.
// The choice is made on the first call and kept for the life of the process.
ISystemInfo& systemInfo();

// The simulated machine of the process, for changing its facts and injecting faults; the same
// object systemInfo() returns under the Sim backend.
SimSystemInfo& simSystemInfo();

// Puts info in place of the process's system facts until called again; nullptr restores the
// process's own. The caller keeps ownership and must keep info alive while it is installed.
void setSystemInfoForTesting(ISystemInfo* info);

} // namespace arvella::platform
