#pragma once

#include "platform/files/IFileSystem.h"

namespace arvella::platform {

class SimFileSystem;

// The process's file operations for data files: SimFileSystem when selectedBackend() is Sim, else
// PosixFileSystem. The choice is made on the first call and kept for the life of the process.
IFileSystem& fileSystem();

// The simulated file operations of the process, for injecting faults; the same object
// fileSystem() returns under the Sim backend.
SimFileSystem& simFileSystem();

// Puts system in place of the process's file operations until called again; nullptr restores
// the process's own. The caller keeps ownership and keeps system alive while it is installed.
void setFileSystemForTesting(IFileSystem* system);

} // namespace arvella::platform
