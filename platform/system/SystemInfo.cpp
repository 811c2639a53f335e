/*
 * Hands out one process-wide system-information object: an installed override wins on each call,
 * otherwise the backend picked at the first call without an override answers from then on.
 */
#include "platform/system/SystemInfo.h"

#include "platform/core/Platform.h"
#include "platform/system/LinuxSystemInfo.h"
#include "platform/system/SimSystemInfo.h"

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<ISystemInfo*> infoOverride{nullptr};

LinuxSystemInfo& linuxSystemInfo()
{
    static LinuxSystemInfo info;
    return info;
}

ISystemInfo& processSystemInfo()
{
    // The cast gives both branches the common type ISystemInfo, and only the chosen branch
    // constructs its object here.
    static ISystemInfo& chosen = selectedBackend() == Backend::Sim
                                     ? static_cast<ISystemInfo&>(simSystemInfo())
                                     : linuxSystemInfo();
    return chosen;
}

} // namespace

SimSystemInfo& simSystemInfo()
{
    static SimSystemInfo info;
    return info;
}

ISystemInfo& systemInfo()
{
    if (ISystemInfo* installed = infoOverride.load(std::memory_order_acquire))
        return *installed;
    return processSystemInfo();
}

void setSystemInfoForTesting(ISystemInfo* info)
{
    infoOverride.store(info, std::memory_order_release);
}

} // namespace arvella::platform
