/*
 * Finds the run's port object through the current script, or null when there is none.
 */
#include "engine/devices/ParallelPort.h"

#include "engine/host/RunContext.h"
#include "engine/script/Script.h"

namespace arvella {

ParallelPort* runParallelPort()
{
    const Script* script = Script::current();
    return script != nullptr ? script->runContext().parallelPort() : nullptr;
}

} // namespace arvella
