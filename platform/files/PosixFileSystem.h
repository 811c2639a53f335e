#pragma once

#include "platform/files/IFileSystem.h"

namespace arvella::platform {

// The file operations on the POSIX calls: open with O_APPEND (and O_EXCL or O_TRUNC), write in a
// loop that survives short writes and interruptions, pread for reading back, fdatasync, and
// renameat2 with RENAME_NOREPLACE. Where the file system refuses that flag (EINVAL), the rename is
// made as link then unlink, which cannot replace a target either. Descriptors are close-on-exec.
class PosixFileSystem final : public IFileSystem
{
public:
    // How far an open file's sync takes what was written.
    enum class Sync
    {
        // To the storage device (fdatasync): the data outlive a crash of the system.
        ToDevice,
        // Not beyond the kernel, which has every write already: the data outlive a crash of the
        // program, not of the system. sync only checks that the file is open.
        ToKernel,
    };

    explicit PosixFileSystem(Sync sync = Sync::ToDevice) : m_sync(sync) {}

    std::unique_ptr<IOpenFile> open(const QString& path, FileOpenMode mode, FileError& error) override;
    bool renameNoReplace(const QString& from, const QString& to, FileError& error) override;
    bool remove(const QString& path, FileError& error) override;
    qint64 fileSize(const QString& path, FileError& error) override;

    // The error of errno now (or of number), with the system's text.
    static FileError systemError(int number);

private:
    Sync m_sync;
};

} // namespace arvella::platform
