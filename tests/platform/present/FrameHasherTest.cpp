#include "platform/present/FrameHasher.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

using namespace arvella::platform;

namespace {

constexpr QRgb Grey = 0xff808080;
constexpr QRgb Red = 0xffff0000;
constexpr QRgb Blue = 0xff0000ff;

// 200 pixels of 32 bits: four pieces of a line, the last of 32 bytes.
QImage filled(QRgb colour, QSize size = QSize(200, 48), QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

void fill(QImage& image, const QRect& rect, QRgb colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            image.setPixel(x, y, colour);
    }
}

} // namespace

// Frames drawn one after another into one image: each step draws a rectangle (or nothing) and
// hands the hasher the dirty rect, or shows the frame again. The hasher reads only the lines the
// dirty rect covers, yet every hash is that of the whole frame.
TEST(FrameHasher, ReadsOnlyTheDirtyLinesAndHashesTheWholeFrame)
{
    enum class Hand
    {
        Dirty,
        Again,
        ResetThenDirty,
    };
    struct Step
    {
        const char* what;
        QRect drawn; // filled with the colour; empty: nothing drawn
        QRgb colour;
        Hand hand;
        QRect dirty;
        quint64 linesRead;
    };
    const Step steps[] = {
        {"the first frame is read whole, whatever its dirty rect", QRect(0, 0, 200, 48), Grey, Hand::Dirty,
         QRect(10, 10, 4, 4), 48},
        {"a small drawing: its lines", QRect(10, 10, 4, 4), Red, Hand::Dirty, QRect(10, 10, 4, 4), 4},
        {"on the same lines in another piece", QRect(150, 10, 4, 4), Red, Hand::Dirty, QRect(150, 10, 4, 4), 4},
        {"across pieces, in the last", QRect(60, 12, 140, 2), Blue, Hand::Dirty, QRect(60, 12, 140, 2), 2},
        {"a wide drawing of one line: one line", QRect(0, 20, 200, 1), Blue, Hand::Dirty, QRect(0, 20, 200, 1), 1},
        {"a dirty rect partly off the frame: the lines on it", QRect(196, 40, 4, 8), Red, Hand::Dirty,
         QRect(196, 40, 10, 20), 8},
        {"a dirty rect off the frame: nothing", QRect(), Grey, Hand::Dirty, QRect(300, 100, 5, 5), 0},
        {"shown again: nothing", QRect(), Grey, Hand::Again, QRect(), 0},
        {"no dirty rect: the whole frame", QRect(0, 0, 2, 2), Blue, Hand::Dirty, QRect(), 48},
        {"after a reset: the whole frame", QRect(30, 30, 2, 2), Grey, Hand::ResetThenDirty, QRect(30, 30, 2, 2), 48},
        {"drawn back as it was: its lines", QRect(30, 30, 2, 2), Blue, Hand::Dirty, QRect(30, 30, 2, 2), 2},
    };
    QImage image(200, 48, QImage::Format_RGB32);
    FrameHasher hasher;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.drawn.isEmpty())
            fill(image, step.drawn, step.colour);
        const quint64 before = hasher.linesRead();
        quint64 hash = 0;
        switch (step.hand) {
        case Hand::Dirty:
            hash = hasher.hash(image, step.dirty);
            break;
        case Hand::Again:
            hash = hasher.hashAgain(image);
            break;
        case Hand::ResetThenDirty:
            hasher.reset();
            hash = hasher.hash(image, step.dirty);
            break;
        }
        EXPECT_EQ(hasher.linesRead() - before, step.linesRead);
        EXPECT_EQ(hash, frameImageHash(image));
    }
}

// What the dirty rect leaves out is not read: like a screen given only the dirty part of a frame,
// the hash keeps the pieces of 256 bytes from before that the rect does not touch.
TEST(FrameHasher, AChangeOutsideTheDirtyRectIsNotSeen)
{
    QImage image = filled(Grey);
    FrameHasher hasher;
    hasher.hash(image, QRect());
    QImage screen = image.copy();
    image.setPixel(5, 2, Blue);
    image.setPixel(9, 2, Blue); // in the same piece of the line
    image.setPixel(150, 2, Red); // in another piece
    image.setPixel(5, 30, Red); // on another line
    const quint64 hash = hasher.hash(image, QRect(5, 2, 1, 1));
    screen.setPixel(5, 2, Blue);
    screen.setPixel(9, 2, Blue);
    EXPECT_EQ(hash, frameImageHash(screen));
    EXPECT_NE(hash, frameImageHash(image));
}

// A frame that cannot continue the last one is read whole, with any dirty rect and when shown
// again; a null frame hashes 0 and leaves nothing to continue.
TEST(FrameHasher, AFrameOfAnotherSizeOrFormatIsReadWhole)
{
    struct Case
    {
        const char* what;
        QImage next;
        bool continues;
    };
    const Case cases[] = {
        {"the same size and format", filled(Red), true},
        {"another height", filled(Red, QSize(200, 40)), false},
        {"another width", filled(Red, QSize(190, 48)), false},
        {"another format", filled(Red, QSize(200, 48), QImage::Format_ARGB32_Premultiplied), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool again : {false, true}) {
            FrameHasher hasher;
            hasher.hash(filled(Grey), QRect());
            const quint64 before = hasher.linesRead();
            const quint64 hash = again ? hasher.hashAgain(c.next) : hasher.hash(c.next, QRect(0, 0, 1, 1));
            const quint64 read = hasher.linesRead() - before;
            if (c.continues) {
                EXPECT_EQ(read, again ? 0u : 1u);
            } else {
                EXPECT_EQ(read, quint64(c.next.height()));
                EXPECT_EQ(hash, frameImageHash(c.next));
            }
        }
    }

    FrameHasher hasher;
    hasher.hash(filled(Grey), QRect());
    EXPECT_EQ(hasher.hash(QImage(), QRect(0, 0, 1, 1)), 0u);
    EXPECT_EQ(hasher.hashAgain(QImage()), 0u);
    const quint64 before = hasher.linesRead();
    EXPECT_EQ(hasher.hash(filled(Grey), QRect(0, 0, 1, 1)), frameImageHash(filled(Grey)));
    EXPECT_EQ(hasher.linesRead() - before, 48u) << "after a null frame the next is read whole";
}

// Pixels of fewer bytes than four, or of a part of a byte, are found in their pieces too: one
// pixel set far along a line and hashed with its dirty rect gives the whole frame's hash.
TEST(FrameHasher, APixelOfAnyDepthIsReadInItsPiece)
{
    struct Case
    {
        QImage::Format format;
        uint value; // a colour index, or an RGB colour
    };
    const Case cases[] = {
        {QImage::Format_Mono, 1},
        {QImage::Format_Indexed8, 1},
        {QImage::Format_RGB888, qRgb(1, 2, 3)},
        {QImage::Format_RGB32, qRgb(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        QImage image(2101, 3, c.format);
        if (image.colorCount() > 0 || c.format == QImage::Format_Indexed8)
            image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.fill(0);
        FrameHasher hasher;
        hasher.hash(image, QRect());
        for (const int x : {2100, 2051, 1027, 3}) {
            image.setPixel(x, 1, c.value);
            EXPECT_EQ(hasher.hash(image, QRect(x, 1, 1, 1)), frameImageHash(image)) << "x " << x;
        }
    }
}
