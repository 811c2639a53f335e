#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella::platform {

// What went wrong in a file operation: the system's error number (errno) and its text. Code 0
// means no error.
struct FileError
{
    int code = 0;
    QString text;
};

// How IFileSystem::open opens a file.
enum class FileOpenMode
{
    // Reading and writing, every write at the end; the file is created when it is missing and
    // an existing one is kept as it is.
    Append,
    // Writing only, every write at the end; a new file, and an existing one makes the open fail
    // (EEXIST): nothing that is there already is ever replaced.
    CreateNew,
    // Writing only; the file is created, or an existing one is emptied first.
    Replace,
};

// One open file of the data files, written at its end and read back to check its end. Each
// operation answers false on a failure and keeps the failure in error(). The file is closed by
// close() or when the object goes.
class IOpenFile
{
public:
    virtual ~IOpenFile() = default;

    // The file's size now in bytes; -1 on a failure.
    virtual qint64 size() = 0;
    // Reads up to count bytes from offset into out (fewer at the end of the file).
    virtual bool readAt(qint64 offset, qint64 count, QByteArray& out) = 0;
    // Writes all bytes at the end of the file, going on after short writes. After a failure the
    // bytes written before it stay in the file.
    virtual bool append(const QByteArray& bytes) = 0;
    // Hands what was written to the storage device (fdatasync), so that it outlives a crash of
    // the system as well as of the program.
    virtual bool sync() = 0;
    // Closes the file; false when the system reported a failure while closing. Closing a closed
    // file does nothing and answers true.
    virtual bool close() = 0;
    virtual const FileError& error() const = 0;
};

// The file operations of the data files: appending records one by one, checking the end of an
// existing file, moving an invalid file aside without ever replacing another one, and writing a
// whole file. Paths are local file names (Qt's form, forward slashes). Run thread only.
class IFileSystem
{
public:
    virtual ~IFileSystem() = default;

    // The file at path in the mode; null on a failure, described in error.
    virtual std::unique_ptr<IOpenFile> open(const QString& path, FileOpenMode mode, FileError& error) = 0;
    // Renames from to to, but never over an existing file: an existing target makes it fail
    // with EEXIST and leaves both files as they were.
    virtual bool renameNoReplace(const QString& from, const QString& to, FileError& error) = 0;
    // Removes the file at path.
    virtual bool remove(const QString& path, FileError& error) = 0;
    // The size of the file at path, -1 when it cannot be read (error says why).
    virtual qint64 fileSize(const QString& path, FileError& error) = 0;
};

} // namespace arvella::platform
