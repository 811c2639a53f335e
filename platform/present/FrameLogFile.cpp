/*
 * Appends frame-log records to a text file through a raw POSIX descriptor. The static line
 * builders turn records into tab-separated bytes, and writeLine pushes such bytes to the
 * descriptor that open stored; the caller hands the one's result to the other. m_fd carries the
 * state: -1 means closed, and writeLine then fails with a reason. openFrameLogFileFromEnvironment
 * decides from the environment whether a FrameLog gets a file at all.
 */
#include "platform/present/FrameLogFile.h"

#include "platform/core/EnvironmentSetting.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A text field of a line: no tab, line break or other control character.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    for (char& c : bytes) {
        // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character are
        // 0x80 and up, and as negative values they would test below 0x20 and turn into "?".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return bytes.isEmpty() ? QByteArrayLiteral("?") : bytes;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray number(quint64 value)
{
    return QByteArray::number(value);
}

} // namespace

FrameLogFile::~FrameLogFile()
{
    close();
}

bool FrameLogFile::open(const QString& path, QString& error)
{
    close();
    if (path.isEmpty()) {
        error = QStringLiteral("no file name");
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    int fd;
    // A signal can interrupt open before it finishes; only that failure is tried again.
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void FrameLogFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // With -1 stored, close can run again from open or the destructor without closing a descriptor
    // number that may since belong to another file.
    m_fd = -1;
    m_path.clear();
}

bool FrameLogFile::writeLine(const QByteArray& line, QString& error)
{
    if (m_fd < 0) {
        error = QStringLiteral("the file is not open");
        return false;
    }
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = systemError(errno);
            return false;
        }
        if (written == 0) {
            error = QStringLiteral("nothing could be written");
            return false;
        }
        // A short write goes on with the rest: of 40 bytes with 25 written, the next pass offers
        // the last 15.
        data += written;
        left -= written;
    }
    return true;
}

QByteArray FrameLogFile::startLine(qint64 frequency, const QString& presenter)
{
    // The cast picks an overload: a plain int converts equally well to qint64 and quint64, so the
    // call would be ambiguous.
    return "start\t" + number(qint64(FormatVersion)) + '\t' + number(frequency) + '\t' + field(presenter)
           + '\n';
}

QByteArray FrameLogFile::frameLine(const FrameRecord& record)
{
    // The hash is padded to the 16 digits parseLine insists on: 0x1f becomes fourteen zeros and
    // "1f".
    return "frame\t" + number(record.sequence) + '\t' + number(record.vblankIndex) + '\t'
           + number(record.presentTime) + '\t' + number(record.onsetTime) + '\t'
           + number(record.scanoutFrames) + '\t' + (record.waited ? '1' : '0') + '\t'
           + (record.missed ? '1' : '0') + '\t'
           + QByteArray::number(record.imageHash, 16).rightJustified(16, '0') + '\n';
}

QByteArray FrameLogFile::inputLine(const InputRecord& record)
{
    return "input\t" + number(record.sequence) + '\t' + number(record.stamp) + '\t'
           + number(record.frameSequence) + '\n';
}

QByteArray FrameLogFile::pictureLine(const PictureRecord& record)
{
    return "picture\t" + number(record.stamp) + '\t' + number(record.frameSequence) + '\n';
}

QByteArray FrameLogFile::stopLine(quint64 frames, quint64 inputs)
{
    return "stop\t" + number(frames) + '\t' + number(inputs) + '\n';
}

QString frameLogFilePath()
{
    return QFile::decodeName(environmentSetting(FrameLogFileVariable));
}

bool openFrameLogFileFromEnvironment(FrameLog& log, qint64 frequency, const QString& presenter,
                                     QString& error)
{
    const QString path = frameLogFilePath();
    if (path.isEmpty()) {
        log.closeFile();
        return true;
    }
    if (log.hasFile() && log.filePath() == path)
        return true;
    QString reason;
    if (log.openFile(path, frequency, presenter, reason))
        return true;
    // One arg call fills all three places at once, so a "%2" inside the path stays plain text.
    error = QStringLiteral("The frame log \"%1\" named by %2 cannot be opened: %3")
                .arg(path, QLatin1String(FrameLogFileVariable), reason);
    return false;
}

} // namespace arvella::platform
