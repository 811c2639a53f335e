#include "platform/window/RunLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

bool isExistingFolder(const QByteArray& path)
{
    struct stat info
    {
    };
    return !path.isEmpty() && stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder under the shared temporary folder is only trusted when it is a real folder (no link),
// ours, and closed to everyone else; otherwise another user could pre-create it and hold or
// replace the lock.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat info
    {
    };
    if (lstat(path.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 0077) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

} // namespace

RunLock::~RunLock()
{
    release();
}

bool RunLock::acquire()
{
    if (m_state == State::Held)
        return true;
    m_error = 0;
    const QString folder = lockFolder();
    if (folder.isEmpty()) {
        m_error = errno != 0 ? errno : EACCES;
        m_state = State::Failed;
        return false;
    }
    m_path = QDir(folder).filePath(QString::fromLatin1(Name));
    const QByteArray path = QFile::encodeName(m_path);

    // No link is followed: the file is made here or must be a plain file already.
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = errno;
        m_state = State::Failed;
        return false;
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            m_state = State::HeldElsewhere;
            return false;
        }
        m_error = error;
        m_state = State::Failed;
        return false;
    }
    m_fd = fd;
    m_state = State::Held;
    return true;
}

void RunLock::release()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a waiting opener lock a file that is no longer the
    // one others open. Closing the last descriptor lets go of the lock.
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
    m_state = State::NotTried;
}

QString RunLock::lockFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isExistingFolder(runtime))
        return QFile::decodeName(runtime);

    const QByteArray folder =
        QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("arvella-%1").arg(geteuid())));
    errno = 0;
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (!isPrivateFolder(folder))
        return QString();
    return QFile::decodeName(folder);
}

} // namespace arvella::platform
