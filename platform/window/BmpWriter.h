#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace arvella::platform {

// Screen-capture files: 32-bit bottom-up bitmaps. The file is a 14-byte file header ("BM", the
// file size, two reserved zeros, the pixel offset 54), a 40-byte info header (size 40, width,
// positive height for bottom-up rows, 1 plane, 32 bits per pixel, no compression, every other
// field 0) and the pixels: blue, green, red and a zero byte each, the bottom row first, no row
// padding. A 640 x 480 image gives 54 + 1228800 = 1228854 bytes.
class BmpWriter
{
public:
    // Where a write stopped.
    enum class Stage
    {
        None,         // written
        EmptyImage,   // nothing to write
        CreateFolder, // the file's folder was missing and could not be made
        CreateFile,   // the file could not be created or replaced
        WriteFileHeader,
        WriteInfoHeader,
        WritePixels,
    };

    static constexpr int FileHeaderSize = 14;
    static constexpr int InfoHeaderSize = 40;
    static constexpr int HeaderSize = FileHeaderSize + InfoHeaderSize;

    // The whole file for image (any format; alpha is dropped). Empty for a null image.
    static QByteArray encode(const QImage& image);
    // The bytes of the pixel part alone: height * width * 4.
    static qint64 pixelSize(int width, int height);

    // Writes image to path, creating the path's folder when it does not exist and replacing an
    // existing file. On failure returns false with the stage and errno (0 when unknown) kept.
    bool write(const QImage& image, const QString& path);

    Stage failedStage() const { return m_stage; }
    int error() const { return m_error; }

private:
    bool fail(Stage stage, int error);

    Stage m_stage = Stage::None;
    int m_error = 0;
};

} // namespace arvella::platform
