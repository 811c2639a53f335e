#pragma once

// A screenshot of a whole X display taken from outside any Qt program: "xwd -root" (x11-apps)
// writes the root window in X's dump format, read here into a QImage. For tests of a program that
// runs in a process of its own on a private desktop (DesktopSession).

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtEndian>

namespace arvella::testsupport {

// Reads an X window dump of a TrueColor screen (24 or 32 bits per pixel, ZPixmap); a null image
// for anything else.
inline QImage readXwd(const QByteArray& bytes)
{
    constexpr int Fields = 25;
    if (bytes.size() < Fields * 4)
        return QImage();
    const auto field = [&bytes](int index) { return qFromBigEndian<quint32>(bytes.constData() + index * 4); };
    const quint32 headerSize = field(0);
    const quint32 format = field(2);
    const int width = static_cast<int>(field(4));
    const int height = static_cast<int>(field(5));
    const quint32 byteOrder = field(7);
    const quint32 bitsPerPixel = field(11);
    const quint32 bytesPerLine = field(12);
    const quint32 redMask = field(14);
    const quint32 greenMask = field(15);
    const quint32 blueMask = field(16);
    const quint32 colours = field(19);
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width <= 0 || height <= 0 ||
        start + qint64(bytesPerLine) * height > bytes.size())
        return QImage();
    const auto shift = [](quint32 mask) {
        int bits = 0;
        while (mask != 0 && (mask & 1U) == 0) {
            mask >>= 1;
            ++bits;
        }
        return bits;
    };
    const int bytesPer = static_cast<int>(bitsPerPixel / 8);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const uchar*>(bytes.constData() + start + qint64(y) * bytesPerLine);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar* p = line + x * bytesPer;
            quint32 pixel = 0;
            for (int b = 0; b < bytesPer; ++b)
                pixel |= quint32(p[b]) << (byteOrder == 0 ? 8 * b : 8 * (bytesPer - 1 - b));
            out[x] = qRgb((pixel & redMask) >> shift(redMask), (pixel & greenMask) >> shift(greenMask),
                          (pixel & blueMask) >> shift(blueMask));
        }
    }
    return image;
}

// The root window of display as it is now; null when xwd is missing or fails.
inline QImage grabDisplay(const QByteArray& display)
{
    const QString xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
    if (xwd.isEmpty())
        return QImage();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    process.setProcessEnvironment(environment);
    process.start(xwd, {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return readXwd(process.readAllStandardOutput());
}

} // namespace arvella::testsupport
