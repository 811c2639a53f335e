/*
 * Checks compareWithGolden on small in-memory pictures: an empty string means a match, and
 * otherwise the text says which rectangle failed and why.
 */
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

#include <QImage>

using arvella::testsupport::compareWithGolden;

namespace {

QImage filled(QRgb colour)
{
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(CompareWithGolden, PixelsApartByMoreThanTheToleranceFailTheirRectangleOnly)
{
    const QImage golden = filled(qRgb(100, 100, 100));
    QImage shot = golden;
    // 100 pixels get 30 more green, all inside changed (5 to 24) and outside untouched (50 to 69).
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 20; ++x)
            shot.setPixel(x, y, qRgb(100, 130, 100));
    }
    const QRect changed(5, 5, 20, 20);
    const QRect untouched(50, 50, 20, 20);
    EXPECT_EQ(compareWithGolden(shot, golden, {untouched}, 10, 0), QString());
    EXPECT_EQ(compareWithGolden(shot, golden, {changed, untouched}, 10, 0), QStringLiteral("100 pixels differ in 5,5 20x20"));
    // Within the tolerance, or few enough differing pixels, it matches.
    EXPECT_EQ(compareWithGolden(shot, golden, {changed}, 30, 0), QString());
    // Both limits are inclusive: a difference of exactly 30 passed above, and exactly 100 pixels
    // pass here.
    EXPECT_EQ(compareWithGolden(shot, golden, {changed}, 10, 100), QString());
}

TEST(CompareWithGolden, MissingPicturesAndRectanglesOffThePictureFail)
{
    const QImage golden = filled(qRgb(0, 0, 0));
    EXPECT_EQ(compareWithGolden(QImage(), golden, {QRect(0, 0, 1, 1)}, 0, 0), QStringLiteral("no picture"));
    // 90 + 20 exceeds the width of 100, so even a picture compared with itself fails.
    EXPECT_EQ(compareWithGolden(golden, golden, {QRect(90, 70, 20, 20)}, 0, 0),
              QStringLiteral("rectangle 90,70 20x20 is off the picture"));
}
