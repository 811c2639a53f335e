/*
 * Checks the BMP encoder byte by byte and then the writer that puts its output on disk. The
 * encoding tests read header fields at fixed offsets and compare the pixel data after byte 54. The
 * file tests compare what write leaves on disk with what encode returns, and drive write into
 * failures that the operating system produces, expecting both the stage reached and the errno
 * value. The paths are Linux ones: the failure cases rely on symbolic links and on /dev/full.
 */
#include "platform/window/BmpWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <unistd.h>

using namespace arvella::platform;

namespace {

// Reads by copying bytes, so offsets such as 2 that aren't aligned for a 32-bit value are fine.
// Nothing checks the range: the caller makes sure that four bytes follow the offset.
quint32 u32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

TEST(BmpWriter, HeadersDescribeA32BitBottomUpPictureOfTheImagesSize)
{
    struct Case
    {
        int width;
        int height;
        qint64 fileSize;
    };
    // The size is 54 header bytes plus four bytes per pixel: 3 x 2 gives 54 + 24 = 78. Rows of
    // 32-bit pixels are multiples of four bytes already, so no row padding is added.
    const Case cases[] = {
        {640, 480, 1228854}, // 54 + 1228800
        {1, 1, 58},
        {3, 2, 78},
        {1920, 1080, 54 + 1920 * 1080 * 4},
    };
    for (const Case& c : cases) {
        QImage image(c.width, c.height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QByteArray file = BmpWriter::encode(image);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Fatal on purpose: the reads below go up to byte 53 and would run past a shorter array.
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(file.left(2), QByteArray("BM"));
        EXPECT_EQ(u32(file, 2), quint32(c.fileSize)); // bfSize
        EXPECT_EQ(u16(file, 6), 0);                   // reserved
        EXPECT_EQ(u16(file, 8), 0);
        EXPECT_EQ(u32(file, 10), 54u); // bfOffBits
        EXPECT_EQ(u32(file, 14), 40u); // biSize
        EXPECT_EQ(qint32(u32(file, 18)), c.width);
        EXPECT_EQ(qint32(u32(file, 22)), c.height); // positive: bottom-up
        EXPECT_EQ(u16(file, 26), 1);                // planes
        EXPECT_EQ(u16(file, 28), 32);               // bits per pixel
        // Covers the six remaining fields, at 30, 34, 38, 42, 46 and 50. Zero stands for no
        // compression, and the format lets an uncompressed picture leave its image size at zero.
        for (int at = 30; at < 54; at += 4)
            EXPECT_EQ(u32(file, at), 0u) << "info header offset " << at;
    }
    EXPECT_TRUE(BmpWriter::encode(QImage()).isEmpty());
}

TEST(BmpWriter, PixelsAreBlueGreenRedZeroWithTheBottomRowFirst)
{
    // Top row red, green, blue; bottom row white, black, a colour with alpha (dropped).
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(255, 255, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    // Stored as blue 30, green 20, red 10 and a zero byte, that is 1e140a00; the alpha of 255
    // doesn't appear.
    image.setPixel(2, 1, qRgba(10, 20, 30, 255));
    const QByteArray pixels = BmpWriter::encode(image).mid(54);
    const QByteArray expected = QByteArray::fromHex("ffffff00"
                                                    "00000000"
                                                    "1e140a00" // bottom row
                                                    "0000ff00"
                                                    "00ff0000"
                                                    "ff000000"); // top row
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(pixels.toHex(), expected.toHex());
}

TEST(BmpWriter, WritesIntoAMissingFolderAndReplacesAnOldFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Neither of the two folders exists yet, so write has to create both levels.
    const QString path = QDir(temp.path()).filePath(QStringLiteral("screens/run 1/shot.bmp"));
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));

    BmpWriter writer;
    ASSERT_TRUE(writer.write(image, path));
    EXPECT_EQ(writer.failedStage(), BmpWriter::Stage::None);
    EXPECT_EQ(QFileInfo(path).size(), 1228854);

    // A larger old file is cut down, not overwritten in part.
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::white);
    // The new file takes 54 + 16 = 70 bytes. Any rest of the 1,228,854 old ones would show up in
    // readAll below.
    ASSERT_TRUE(writer.write(small, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), BmpWriter::encode(small));
}

TEST(BmpWriter, AFailureNamesTheStageAndTheSystemError)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString plainFile = QDir(temp.path()).filePath(QStringLiteral("plain"));
    {
        // Creates an empty file and closes it at the end of the block. It serves as a non-folder
        // in the middle of a path and as the link's target, and its size must still be 0 at the
        // end.
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString link = QDir(temp.path()).filePath(QStringLiteral("link.bmp"));
    ASSERT_EQ(symlink(QFile::encodeName(plainFile).constData(), QFile::encodeName(link).constData()), 0);

    struct Case
    {
        QString path;
        BmpWriter::Stage stage;
        int error;
    };
    // Each path fails at a different point: a plain file used as a folder, a folder used as a
    // file, a link, and a device that can be opened but refuses every write as if the disk were
    // full. The last one therefore fails at the first write, the file header.
    const Case cases[] = {
        {plainFile + QStringLiteral("/sub/shot.bmp"), BmpWriter::Stage::CreateFolder, ENOTDIR},
        {temp.path(), BmpWriter::Stage::CreateFile, EISDIR},
        {link, BmpWriter::Stage::CreateFile, ELOOP}, // a link is never followed
        {QStringLiteral("/dev/full"), BmpWriter::Stage::WriteFileHeader, ENOSPC},
    };
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (const Case& c : cases) {
        // A fresh writer for each case, so that stage and error can't be left over from the one
        // before.
        BmpWriter writer;
        EXPECT_FALSE(writer.write(image, c.path)) << c.path.toStdString();
        EXPECT_EQ(writer.failedStage(), c.stage) << c.path.toStdString();
        EXPECT_EQ(writer.error(), c.error) << c.path.toStdString();
    }
    BmpWriter writer;
    // The folder exists and is writable, so only the null image can be the reason for the failure.
    EXPECT_FALSE(writer.write(QImage(), QDir(temp.path()).filePath(QStringLiteral("none.bmp"))));
    EXPECT_EQ(writer.failedStage(), BmpWriter::Stage::EmptyImage);
    EXPECT_EQ(QFileInfo(plainFile).size(), 0) << "the link's target stays untouched";
}
