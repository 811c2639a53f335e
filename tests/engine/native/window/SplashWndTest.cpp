/*
 * Exercises the splash window with real widgets: where it is placed, how the pixels of an encoded
 * picture end up on it, and what the caller gets when there is nothing to decode. Pictures are
 * made in memory, encoded as PNG and passed to create(); the shown widget is then grabbed and
 * single pixels are compared. A picture handed over with setSplashPicture() lives outside the
 * window objects, so it lasts from one test to the next unless it is cleared.
 */
#include "engine/native/window/SplashWnd.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

using namespace arvella;

namespace {

// PNG is lossless and keeps alpha, so colours can be compared exactly after the round trip.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture of the size, red, with a blue block from (450, 300) on when it reaches that far.
QImage picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 300; y < size.height(); ++y)
        for (int x = 450; x < size.width(); ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

class SplashWndTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        // Widgets need an application object first; a fatal failure here also keeps the test body
        // from running.
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
    }
    void TearDown() override
    {
        setSplashPicture(QByteArray());
        MessageCaptureTest::TearDown();
    }
};

TEST_F(SplashWndTest, TheWindowIsCentredOnTheDesktop)
{
    // Halves round down: on 1025 x 769 the left edge (1025 - 450) / 2 = 287.5 becomes 287. The
    // third desktop starts at x = 1920, which is added to (1280 - 450) / 2 = 415.
    const struct
    {
        QRect desktop;
        QPoint topLeft;
        QPoint bottomRightOutside;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), QPoint(735, 390), QPoint(1185, 690)},
        {QRect(0, 0, 1025, 769), QPoint(287, 234), QPoint(737, 534)},
        {QRect(1920, 0, 1280, 1024), QPoint(1920 + 415, 362), QPoint(1920 + 865, 662)},
    };
    for (const auto& entry : cases) {
        const QRect rect = SplashWnd::windowRect(entry.desktop);
        EXPECT_EQ(rect.topLeft(), entry.topLeft);
        // QRect::bottomRight() is the last pixel inside the rectangle, hence the added (1, 1).
        EXPECT_EQ(rect.bottomRight() + QPoint(1, 1), entry.bottomRightOutside);
        EXPECT_EQ(rect.size(), QSize(450, 300));
    }
}

TEST_F(SplashWndTest, ThePictureIsDrawnAtTheTopLeftAndCutToTheWindow)
{
    const struct
    {
        QSize size;
        QPoint inside;
        QPoint outside; // a point of the window that the picture does not reach, if any
    } cases[] = {
        {QSize(450, 300), QPoint(449, 299), QPoint(-1, -1)},
        {QSize(600, 400), QPoint(449, 299), QPoint(-1, -1)},
        {QSize(100, 50), QPoint(99, 49), QPoint(200, 200)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.size.width());
        SplashWnd splash;
        EXPECT_FALSE(splash.isVisible());
        ASSERT_TRUE(splash.create(png(picture(entry.size)))) << splash.failureText().toStdString();
        EXPECT_TRUE(splash.isVisible());
        EXPECT_TRUE(splash.pictureDrawn());
        EXPECT_TRUE(splash.failureText().isEmpty());
        EXPECT_EQ(splash.windowTitle(), QStringLiteral("Loading Arvella Experiment..."));
        EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(splash.geometry(), SplashWnd::windowRect(QGuiApplication::primaryScreen()->geometry()));

        const QImage shown = splash.grab().toImage();
        ASSERT_EQ(shown.size(), QSize(450, 300));
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
        // Tells cutting from scaling: shrunk to fit, the 600 x 400 picture would have its blue
        // block from about (337, 225) on, and this corner would be blue.
        EXPECT_EQ(shown.pixelColor(entry.inside), QColor(Qt::red));
        if (entry.outside.x() >= 0) {
            EXPECT_NE(shown.pixelColor(entry.outside), QColor(Qt::red));
        }
    }
}

TEST_F(SplashWndTest, TransparentPixelsShowWhite)
{
    QImage image(450, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(10, 10, Qt::green);
    SplashWnd splash;
    ASSERT_TRUE(splash.create(png(image)));
    const QImage shown = splash.grab().toImage();
    // Alpha 0 lets the background through, so white must lie beneath the picture.
    EXPECT_EQ(shown.pixelColor(200, 200), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(SplashWndTest, WithoutAUsablePictureNoWindowShowsAndTheHostIsToldWhy)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no picture", QByteArray()},
        {"not a picture", QByteArray("\x89PNG broken beyond repair")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        SplashWnd splash;
        EXPECT_FALSE(splash.create(entry.bytes));
        EXPECT_FALSE(splash.isVisible());
        EXPECT_FALSE(splash.failureText().isEmpty());
        EXPECT_TRUE(splash.picture().isNull());
    }
    // Neither is an error of the run: nothing is reported.
    EXPECT_TRUE(arvella::testing::g_sent.empty());
}

TEST_F(SplashWndTest, CreateShowsThePictureTheHostHandedOver)
{
    SplashWnd none;
    // Without an argument create() takes the stored picture, which is empty here because TearDown
    // clears it after each test.
    EXPECT_FALSE(none.create());

    setSplashPicture(png(picture(QSize(450, 300))));
    EXPECT_FALSE(splashPicture().isEmpty());
    SplashWnd splash;
    ASSERT_TRUE(splash.create());
    EXPECT_EQ(splash.grab().toImage().pixelColor(225, 150), QColor(Qt::red));
}

} // namespace
