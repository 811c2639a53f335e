/*
 * Runs the file operations on real files and lets injected faults strike first. SimFileSystem
 * holds the faults under its mutex; a SimOpenFile asks it again on every append and sync, so a
 * fault set after the file was opened still takes effect. Sizes, reads, removals and closing pass
 * straight through.
 */
#include "platform/files/SimFileSystem.h"

#include <QMutexLocker>

#include <cerrno>

namespace arvella::platform {

// A real open file whose writes and syncs pass the simulated faults first.
class SimOpenFile final : public IOpenFile
{
public:
    SimOpenFile(SimFileSystem& system, std::unique_ptr<IOpenFile> file)
        : m_system(system), m_file(std::move(file))
    {
    }

    qint64 size() override { return m_file->size(); }
    bool readAt(qint64 offset, qint64 count, QByteArray& out) override { return m_file->readAt(offset, count, out); }

    bool append(const QByteArray& bytes) override
    {
        // The allowance is taken before anything is written. With a limit of 10, a first append of
        // 6 passes and leaves 4; a second of 6 stores 4 bytes and fails with ENOSPC; a third
        // stores none. An empty append passes even at limit 0, since the allowance of 0 equals its
        // size.
        const qint64 allowed = m_system.takeWriteAllowance(bytes.size());
        if (allowed == bytes.size())
            return m_file->append(bytes);
        if (allowed > 0 && !m_file->append(bytes.left(allowed)))
            return false;
        m_error = PosixFileSystem::systemError(ENOSPC);
        return false;
    }

    bool sync() override
    {
        if (const int fault = m_system.syncFault()) {
            m_error = PosixFileSystem::systemError(fault);
            return false;
        }
        return m_file->sync();
    }

    bool close() override { return m_file->close(); }

    const FileError& error() const override { return m_error.code != 0 ? m_error : m_file->error(); }

private:
    // Held by reference: the file system has to outlive the files it opened.
    SimFileSystem& m_system;
    std::unique_ptr<IOpenFile> m_file;
    FileError m_error;
};

std::unique_ptr<IOpenFile> SimFileSystem::open(const QString& path, FileOpenMode mode, FileError& error)
{
    {
        // The fault strikes before the real open, so that Replace does not empty a file and
        // CreateNew does not make one. The lock ends with this block and is not held during the
        // disk call.
        QMutexLocker lock(&m_mutex);
        if (m_openFault != 0) {
            error = PosixFileSystem::systemError(m_openFault);
            return nullptr;
        }
    }
    std::unique_ptr<IOpenFile> file = m_system.open(path, mode, error);
    if (!file)
        return nullptr;
    return std::make_unique<SimOpenFile>(*this, std::move(file));
}

bool SimFileSystem::renameNoReplace(const QString& from, const QString& to, FileError& error)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_renameFault != 0) {
            error = PosixFileSystem::systemError(m_renameFault);
            return false;
        }
    }
    return m_system.renameNoReplace(from, to, error);
}

bool SimFileSystem::remove(const QString& path, FileError& error)
{
    return m_system.remove(path, error);
}

qint64 SimFileSystem::fileSize(const QString& path, FileError& error)
{
    return m_system.fileSize(path, error);
}

void SimFileSystem::failOpens(int number)
{
    QMutexLocker lock(&m_mutex);
    m_openFault = number;
}

void SimFileSystem::limitWrites(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    // Every negative limit is stored as -1, the mark for no limit; 0 is a real limit, a disk
    // already full.
    m_writeLimit = bytes < 0 ? -1 : bytes;
}

void SimFileSystem::failSyncs(int number)
{
    QMutexLocker lock(&m_mutex);
    m_syncFault = number;
}

void SimFileSystem::failRenames(int number)
{
    QMutexLocker lock(&m_mutex);
    m_renameFault = number;
}

void SimFileSystem::reset()
{
    QMutexLocker lock(&m_mutex);
    m_openFault = 0;
    m_writeLimit = -1;
    m_syncFault = 0;
    m_renameFault = 0;
}

qint64 SimFileSystem::takeWriteAllowance(qint64 count)
{
    QMutexLocker lock(&m_mutex);
    if (m_writeLimit < 0)
        return count;
    const qint64 allowed = qMin(count, m_writeLimit);
    m_writeLimit -= allowed;
    return allowed;
}

int SimFileSystem::syncFault() const
{
    QMutexLocker lock(&m_mutex);
    return m_syncFault;
}

} // namespace arvella::platform
