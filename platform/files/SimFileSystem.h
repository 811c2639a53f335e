#pragma once

#include "platform/files/IFileSystem.h"
#include "platform/files/PosixFileSystem.h"

#include <QMutex>

namespace arvella::platform {

// The file operations of tests and headless runs: the real files (tests read back what was
// written), synced only as far as the kernel, with faults that a test injects to see that no data
// is lost when the disk fails. A fault stays until it is cleared or reset() is called.
// Thread-safe.
class SimFileSystem final : public IFileSystem
{
public:
    std::unique_ptr<IOpenFile> open(const QString& path, FileOpenMode mode, FileError& error) override;
    bool renameNoReplace(const QString& from, const QString& to, FileError& error) override;
    bool remove(const QString& path, FileError& error) override;
    qint64 fileSize(const QString& path, FileError& error) override;

    // Every open fails with the error number (0 clears the fault).
    void failOpens(int number);
    // Writes go through for bytes more bytes in all; then the disk is full: the write that
    // crosses the limit stores its first part and fails with ENOSPC, later ones store nothing.
    // A negative limit clears the fault.
    void limitWrites(qint64 bytes);
    // Every sync fails with the error number (0 clears the fault).
    void failSyncs(int number);
    // Every rename fails with the error number, leaving both files alone (0 clears the fault).
    void failRenames(int number);
    // No faults.
    void reset();

private:
    friend class SimOpenFile;
    // How many of count bytes a write may store now; takes them from the limit.
    qint64 takeWriteAllowance(qint64 count);
    int syncFault() const;

    mutable QMutex m_mutex;
    // A simulated run's rows need not outlive a crash of the system: a sync goes no further than
    // the kernel (handing each row to the disk cost a millisecond or more per trial).
    PosixFileSystem m_system{PosixFileSystem::Sync::ToKernel};
    int m_openFault = 0;
    qint64 m_writeLimit = -1;
    int m_syncFault = 0;
    int m_renameFault = 0;
};

} // namespace arvella::platform
