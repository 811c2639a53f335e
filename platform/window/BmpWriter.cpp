#include "platform/window/BmpWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvella::platform {

namespace {

void putUInt16(char* at, quint16 value)
{
    qToLittleEndian(value, at);
}

void putUInt32(char* at, quint32 value)
{
    qToLittleEndian(value, at);
}

QByteArray fileHeader(qint64 pixelBytes)
{
    QByteArray header(BmpWriter::FileHeaderSize, '\0');
    header[0] = 'B';
    header[1] = 'M';
    putUInt32(header.data() + 2, quint32(pixelBytes + BmpWriter::HeaderSize));
    // Two reserved 16-bit fields stay 0.
    putUInt32(header.data() + 10, quint32(BmpWriter::HeaderSize));
    return header;
}

QByteArray infoHeader(int width, int height)
{
    QByteArray header(BmpWriter::InfoHeaderSize, '\0');
    putUInt32(header.data(), quint32(BmpWriter::InfoHeaderSize));
    putUInt32(header.data() + 4, quint32(width));
    putUInt32(header.data() + 8, quint32(height)); // positive: rows bottom-up
    putUInt16(header.data() + 12, 1);              // planes
    putUInt16(header.data() + 14, 32);             // bits per pixel
    // Compression (none), image size, resolutions and colour counts stay 0.
    return header;
}

// Blue, green, red, 0 for each pixel, bottom row first. RGB32 keeps 0xffRRGGBB per pixel, which
// is B, G, R, 0xff in memory on a little-endian machine; the fourth byte is written as 0.
QByteArray pixels(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    QByteArray bytes(qsizetype(BmpWriter::pixelSize(width, height)), '\0');
    char* out = bytes.data();
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            *out++ = char(qBlue(pixel));
            *out++ = char(qGreen(pixel));
            *out++ = char(qRed(pixel));
            *out++ = 0;
        }
    }
    return bytes;
}

// Makes path and its missing parents; errno tells why when it fails.
bool makeFolders(const QByteArray& path)
{
    struct stat info
    {
    };
    if (stat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeFolders(path.left(slash)))
        return false;
    return mkdir(path.constData(), 0777) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

QByteArray BmpWriter::encode(const QImage& image)
{
    if (image.isNull())
        return QByteArray();
    return fileHeader(pixelSize(image.width(), image.height())) + infoHeader(image.width(), image.height()) +
           pixels(image);
}

qint64 BmpWriter::pixelSize(int width, int height)
{
    // Rows of 32-bit pixels are always whole 4-byte words: ((width * 32 + 31) / 32) * 4.
    return qint64(height) * ((qint64(width) * 32 + 31) / 32) * 4;
}

bool BmpWriter::write(const QImage& image, const QString& path)
{
    m_stage = Stage::None;
    m_error = 0;
    if (image.isNull())
        return fail(Stage::EmptyImage, 0);

    if (!makeFolders(QFile::encodeName(QFileInfo(path).absolutePath())))
        return fail(Stage::CreateFolder, errno);

    // Always replaced; a link in place of the file is not followed.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return fail(Stage::CreateFile, errno);

    const qint64 pixelBytes = pixelSize(image.width(), image.height());
    bool written = writeAll(fd, fileHeader(pixelBytes));
    Stage stage = Stage::WriteFileHeader;
    if (written) {
        stage = Stage::WriteInfoHeader;
        written = writeAll(fd, infoHeader(image.width(), image.height()));
    }
    if (written) {
        stage = Stage::WritePixels;
        written = writeAll(fd, pixels(image));
    }
    const int writeError = errno;
    if (::close(fd) != 0 && written) {
        // A full disk may only show when the data is flushed.
        return fail(Stage::WritePixels, errno);
    }
    if (!written)
        return fail(stage, writeError);
    return true;
}

bool BmpWriter::fail(Stage stage, int error)
{
    m_stage = stage;
    m_error = error;
    return false;
}

} // namespace arvella::platform
