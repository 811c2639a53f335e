/*
 * Carries out the file operations with direct system calls and turns errno into a FileError at the
 * point of failure. PosixFileSystem::open yields a PosixOpenFile that owns the descriptor and
 * takes over the sync setting; from then on reads, writes and syncs go through that object. The
 * path operations keep no state: on success they reset the caller's error, on failure they fill
 * it.
 */
#include "platform/files/PosixFileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace arvella::platform {

namespace {

class PosixOpenFile final : public IOpenFile
{
public:
    PosixOpenFile(int descriptor, PosixFileSystem::Sync sync) : m_descriptor(descriptor), m_sync(sync) {}
    ~PosixOpenFile() override { close(); }

    qint64 size() override
    {
        struct stat status{};
        if (!usable()) {
            fail(EBADF);
            return -1;
        }
        if (::fstat(m_descriptor, &status) != 0) {
            fail();
            return -1;
        }
        return qint64(status.st_size);
    }

    bool readAt(qint64 offset, qint64 count, QByteArray& out) override
    {
        out.clear();
        if (!usable())
            return fail(EBADF);
        if (offset < 0 || count < 0)
            return fail(EINVAL);
        // Sized for the full count up front and cut to what arrived at the end: with 100 bytes in
        // the file, offset 90 and count 20, the first pread gives 10, the second 0, and out ends
        // with 10 bytes.
        out.resize(count);
        qint64 done = 0;
        while (done < count) {
            const ssize_t read = ::pread(m_descriptor, out.data() + done, size_t(count - done), off_t(offset + done));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                out.clear();
                return fail();
            }
            if (read == 0)
                break;
            done += read;
        }
        out.resize(done);
        return true;
    }

    bool append(const QByteArray& bytes) override
    {
        if (!usable())
            return fail(EBADF);
        const char* data = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(m_descriptor, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return fail();
            // A write that takes nothing and reports nothing could keep this loop turning for
            // ever, so it counts as a failure.
            if (written == 0)
                return fail(EIO);
            data += written;
            left -= written;
        }
        return true;
    }

    bool sync() override
    {
        if (!usable())
            return fail(EBADF);
        if (m_sync == PosixFileSystem::Sync::ToKernel)
            return true;
        while (::fdatasync(m_descriptor) != 0) {
            if (errno != EINTR)
                return fail();
        }
        return true;
    }

    bool close() override
    {
        if (m_descriptor < 0)
            return true;
        const int descriptor = m_descriptor;
        // Forgotten before the call, so that the destructor or a second close() cannot close a
        // number the system may have given to another file meanwhile.
        m_descriptor = -1;
        // Linux releases the descriptor even when close reports an error: it is never retried.
        if (::close(descriptor) != 0 && errno != EINTR)
            return fail();
        return true;
    }

    const FileError& error() const override { return m_error; }

private:
    bool usable() const { return m_descriptor >= 0; }
    bool fail(int number = 0)
    {
        // With number 0 errno is read here, so fail() has to come right after the failed call. A
        // later success does not clear m_error; it tells something only after an operation has
        // failed.
        m_error = PosixFileSystem::systemError(number != 0 ? number : errno);
        return false;
    }

    int m_descriptor = -1;
    PosixFileSystem::Sync m_sync;
    FileError m_error;
};

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

FileError PosixFileSystem::systemError(int number)
{
    return FileError{number, QString::fromLocal8Bit(std::strerror(number))};
}

std::unique_ptr<IOpenFile> PosixFileSystem::open(const QString& path, FileOpenMode mode, FileError& error)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileOpenMode::Append:
        flags |= O_RDWR | O_APPEND | O_CREAT;
        break;
    case FileOpenMode::CreateNew:
        flags |= O_WRONLY | O_APPEND | O_CREAT | O_EXCL;
        break;
    case FileOpenMode::Replace:
        // Without O_APPEND, writes follow the descriptor's own position, which starts at 0 in the
        // emptied file and moves on with each write. Like CreateNew this opens for writing only,
        // so reading bytes back through readAt fails.
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    }
    if (path.isEmpty()) {
        error = systemError(ENOENT);
        return nullptr;
    }
    int descriptor = -1;
    do {
        descriptor = ::open(nativeName(path).constData(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = systemError(errno);
        return nullptr;
    }
    error = FileError{};
    return std::make_unique<PosixOpenFile>(descriptor, m_sync);
}

bool PosixFileSystem::renameNoReplace(const QString& from, const QString& to, FileError& error)
{
    const QByteArray source = nativeName(from);
    const QByteArray target = nativeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        error = FileError{};
        return true;
    }
    // Only these two numbers can mean that the flag is not supported; another failure, such as
    // EEXIST for a taken target, is final and does not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS) {
        error = systemError(errno);
        return false;
    }
    // A file system without the flag: a new link fails on an existing target just the same.
    if (::link(source.constData(), target.constData()) != 0) {
        error = systemError(errno);
        return false;
    }
    if (::unlink(source.constData()) != 0) {
        // Saved first, because the clean-up unlink may overwrite errno.
        const int number = errno;
        // Both names now lead to the file; the new one goes again so that nothing changed.
        ::unlink(target.constData());
        error = systemError(number);
        return false;
    }
    error = FileError{};
    return true;
}

bool PosixFileSystem::remove(const QString& path, FileError& error)
{
    if (::unlink(nativeName(path).constData()) != 0) {
        error = systemError(errno);
        return false;
    }
    error = FileError{};
    return true;
}

qint64 PosixFileSystem::fileSize(const QString& path, FileError& error)
{
    struct stat status{};
    // stat follows a symbolic link and gives the size of its target, whereas the unlink in
    // remove() takes away the link itself.
    if (::stat(nativeName(path).constData(), &status) != 0) {
        error = systemError(errno);
        return -1;
    }
    error = FileError{};
    return qint64(status.st_size);
}

} // namespace arvella::platform
