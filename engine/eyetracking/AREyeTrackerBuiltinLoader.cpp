/*
 * Holds the loader in one atomic pointer, so installing it and asking for it may happen on
 * different threads.
 */
#include "engine/eyetracking/AREyeTrackerBuiltinLoader.h"

#include <atomic>

namespace arvella {

namespace {
std::atomic<AREyeTrackerBuiltinLoader*> installedLoader{nullptr};
}

AREyeTrackerBuiltinLoader* builtinEyeTrackerLoader()
{
    return installedLoader.load();
}

void setBuiltinEyeTrackerLoader(AREyeTrackerBuiltinLoader* loader)
{
    installedLoader.store(loader);
}

} // namespace arvella
