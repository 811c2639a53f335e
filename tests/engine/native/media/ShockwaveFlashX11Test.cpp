// A Flash movie played by the player package in a web view over the stimulus rectangle of a run
// window, under Xvfb with a window manager: it shows the movie's red background there, the player
// reports the movie's size, and without loop it stops playing at the end of its timeline.

#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/media/ShockwaveFlash.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/flash/IFlashPage.h"
#include "platform/flash/RuffleFlashPage.h"
#include "tests/support/ColourSetting.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SwfFixture.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WebEngineChild.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

using namespace arvella;
using arvella::testing::Colour;

namespace {

// Splits one check over two processes. The first test starts a desktop and runs the second on it
// as a child process, passing the screenshot path through the environment variable named here. The
// child plays a generated movie, presents frames until the screen turns red, saves what it saw,
// then polls until playing ends. It judges little of the picture itself: the parent looks for the
// reported lines and tests pixels of the saved image.
constexpr char ShotVariable[] = "ARVELLA_TEST_SCREENSHOT";

// The stimulus rectangle, in client pixels of an 800 x 600 run window covering the screen.
const QRect StimulusRect(120, 90, 550, 400);

// Thresholds instead of equality, so a slightly shifted red such as (230, 30, 30) still counts,
// while the child's clear colour (96, 96, 160) cannot pass.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Points inside the rectangle, a few pixels off its edges, and its centre.
QList<QPoint> pointsInside(const QRect& rect)
{
    // For the stimulus rectangle this gives corners from (124, 94) to (665, 485), because QRect's
    // right and bottom are the last pixels inside, 669 and 489.
    const QRect inner = rect.adjusted(4, 4, -4, -4);
    return {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()};
}

} // namespace

TEST(ShockwaveFlashOnScreen, ARedMovieShowsOverTheStimulusRectangleAndEndsWithItsTimeline)
{
    const QString package = QStringLiteral(ARVELLA_SOURCE_DIR "/resources/ruffle");
    // What the machine lacks skips the test instead of failing it; the two installation checks
    // come before the costlier start of a desktop.
    if (!platform::isFlashPackageInstalled(package))
        ARVELLA_ENVIRONMENT_SKIP("the Flash player package is not installed (scripts/setup installs it)");
    if (!testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    const QString shotPath = desktop.folder() + QStringLiteral("/shot.png");
    // The DISABLED_ prefix keeps the child out of an ordinary googletest run, so it has to be
    // started by its full name.
    const testsupport::ChildResult child = testsupport::runTestOnDesktop(
        desktop, QStringLiteral("ShockwaveFlashOnScreen.DISABLED_Child"),
        testsupport::webEngineChildEnvironment(
            {{ShotVariable, QFile::encodeName(shotPath)}, {"ARVELLA_RUFFLE_DIR", QFile::encodeName(package)}}));
    ASSERT_TRUE(child.started);
    ASSERT_EQ(child.exitCode, 0) << qPrintable(child.report);
    // Matches only the start of the child's line, which goes on with the video size and the frame
    // count. The child's plan sets no size, so 550x400 is the fixture's own.
    EXPECT_TRUE(child.report.contains(QStringLiteral("player size 550x400"))) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("stopped"))) << qPrintable(child.report);
    const QImage shot(shotPath);
    ASSERT_FALSE(shot.isNull()) << qPrintable(child.report);
    for (const QPoint& point : pointsInside(StimulusRect))
        EXPECT_TRUE(isRed(shot.pixel(point))) << point.x() << "," << point.y() << " " << std::hex << shot.pixel(point);
    // Around the rectangle the run window's frame shows.
    for (const QPoint& point : {QPoint(StimulusRect.left() - 10, StimulusRect.top() - 10),
                                QPoint(StimulusRect.right() + 10, StimulusRect.bottom() + 10)})
        EXPECT_FALSE(isRed(shot.pixel(point))) << point.x() << "," << point.y();
}

TEST(ShockwaveFlashOnScreen, DISABLED_Child)
{
    // Covers a run with disabled tests enabled: without the parent there is no desktop or
    // screenshot path to work with.
    if (!testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    // The picture is grabbed from the screen, so the child needs a real X11 session, not an
    // offscreen platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    arvella::testing::SwfPlan plan;
    plan.frameCount = 24;
    plan.hasBackground = true;
    plan.background = qRgb(255, 0, 0);
    const QString movie = folder.filePath(QStringLiteral("red.swf"));
    ASSERT_TRUE(arvella::testing::writeSwfMovie(movie, plan));

    // The page the player makes, observed.
    platform::IFlashPage* page = nullptr;
    // The factory hands ownership to its caller and keeps a bare pointer, which stays null until a
    // page is made and must not be used after the player drops the page.
    platform::setFlashPageFactoryForTesting([&page] {
        auto made = std::make_unique<platform::RuffleFlashPage>();
        page = made.get();
        return made;
    });

    arvella::testing::MessageCapture run;
    auto window = std::make_unique<RunWindow>(run.context);
    auto renderer = std::make_unique<Direct2DGraphics>(run.context);
    ASSERT_TRUE(renderer->initialize());
    ASSERT_TRUE(window->create());
    ASSERT_TRUE(renderer->open());
    Colour grey(96, 96, 160);
    // An ASSERT inside a lambda leaves only the lambda: a failed present marks the test as failed,
    // but the loops below go on. The pumping wait lets events be handled between frames.
    const auto presentFrame = [&] {
        ASSERT_TRUE(renderer->clearScreen(grey.setting));
        ASSERT_TRUE(renderer->present(true, false))
            << qPrintable(arvella::testing::g_sent.empty() ? QString() : arvella::testing::g_sent.back().text());
        waitMsPumping(20);
    };
    presentFrame();

    ShockwaveFlash flash;
    ASSERT_TRUE(flash.initialize()) << qPrintable(arvella::testing::g_sent.empty() ? QString() : arvella::testing::g_sent[0].text());
    ASSERT_TRUE(flash.load(movie, false)) << qPrintable(page ? page->errorText() : QString());
    qint32 width = 0;
    qint32 height = 0;
    ASSERT_TRUE(flash.videoSize(width, height));
    platform::FlashMovieInfo info;
    // Asks the page directly, past ShockwaveFlash, so the report can set the player's own size
    // beside the one videoSize gives.
    ASSERT_TRUE(page != nullptr && page->movieInfo(info)) << "the player itself tells the size";
    testsupport::reportFromChild(QStringLiteral("player size %1x%2, video size %3x%4, %5 frames at %6 per second")
                                     .arg(info.width).arg(info.height).arg(width).arg(height)
                                     .arg(info.frameCount).arg(info.frameRate));
    ASSERT_TRUE(flash.setRect(StimulusRect.x(), StimulusRect.y(), StimulusRect.width(), StimulusRect.height()));
    PixelRect shown{0, 0, 0, 0};
    ASSERT_TRUE(flash.rect(shown));
    EXPECT_EQ(QRect(shown.left, shown.top, shown.width, shown.height), StimulusRect) << "client coordinates";

    ASSERT_TRUE(flash.show());
    ASSERT_TRUE(flash.play());
    const qint64 playedAt = platform::clock().counts();
    bool playing = false;
    ASSERT_TRUE(flash.isPlaying(playing));
    EXPECT_TRUE(playing);

    // Frames go on until the movie shows (a set-up limit of 60 s on a loaded machine).
    QImage shot;
    // One deadline, counted from play, bounds both the wait for red and the wait for the end.
    const qint64 limit = playedAt + 60 * platform::clock().frequency();
    bool red = false;
    while (!red && platform::clock().counts() < limit) {
        presentFrame();
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // Starts true for every shot, and one point that is not red turns it false, so all five
        // must be red in the same shot.
        red = true;
        for (const QPoint& point : pointsInside(StimulusRect))
            red = red && isRed(shot.pixel(point));
    }
    // Saved even when the time ran out before red appeared; the parent's pixel checks then fail
    // and name the points.
    ASSERT_TRUE(shot.save(qEnvironmentVariable(ShotVariable)));
    testsupport::reportFromChild(QStringLiteral("shot taken"));

    while (playing && platform::clock().counts() < limit) {
        presentFrame();
        ASSERT_TRUE(flash.isPlaying(playing));
    }
    EXPECT_FALSE(playing);
    const double seconds = double(platform::clock().counts() - playedAt) / double(platform::clock().frequency());
    // 24 / 12 = 2.0 s is the shortest full run. Polling only adds to the measured time, so there
    // is no upper bound to check.
    EXPECT_GE(seconds, 2.0) << "24 frames at 12 per second";
    // The parent searches for this word, so it is sent only when the player really reported its
    // end.
    if (!playing)
        testsupport::reportFromChild(QStringLiteral("stopped %1 s after play").arg(seconds));
    ASSERT_TRUE(flash.stop() && flash.hide() && flash.close());
    // The factory captures a local variable by reference and must not outlive this test.
    platform::setFlashPageFactoryForTesting({});
    renderer.reset();
    window.reset();
}
