/*
 * Chooses the object behind the process's file operations: an installed override comes first, then
 * the backend's own.
 */
#include "platform/files/FileSystem.h"

#include "platform/core/Platform.h"
#include "platform/files/PosixFileSystem.h"
#include "platform/files/SimFileSystem.h"

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<IFileSystem*> systemOverride{nullptr};

PosixFileSystem& posixFileSystem()
{
    static PosixFileSystem system;
    return system;
}

IFileSystem& processFileSystem()
{
    static IFileSystem& chosen = selectedBackend() == Backend::Sim ? static_cast<IFileSystem&>(simFileSystem())
                                                                   : posixFileSystem();
    return chosen;
}

} // namespace

SimFileSystem& simFileSystem()
{
    static SimFileSystem system;
    return system;
}

IFileSystem& fileSystem()
{
    // The acquire load pairs with the release store in setFileSystemForTesting, so a thread that
    // sees the pointer also sees what was written to the object before it was installed.
    if (IFileSystem* installed = systemOverride.load(std::memory_order_acquire))
        return *installed;
    return processFileSystem();
}

void setFileSystemForTesting(IFileSystem* system)
{
    systemOverride.store(system, std::memory_order_release);
}

} // namespace arvella::platform
