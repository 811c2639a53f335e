#pragma once

#include "platform/text/ICodePageConverter.h"

namespace arvella::platform {

// The process's code pages: SimCodePageConverter when selectedBackend() is Sim, else
// IcuCodePageConverter. The choice is made on the first call and kept for the life of the
// process.
ICodePageConverter& codePageConverter();

// The simulated converter of the process, for injecting faults; the same object
// codePageConverter() returns under the Sim backend.
class SimCodePageConverter;
SimCodePageConverter& simCodePageConverter();

// Puts converter in place of the process's converter until called again; nullptr restores the
// process's own. The caller keeps ownership and must keep converter alive while it is installed.
void setCodePageConverterForTesting(ICodePageConverter* converter);

} // namespace arvella::platform
