// A run window with two navigation buttons over presented frames, as a participant's screen shows
// it: the Qt controls under Xvfb with a window manager, compared with a golden picture.
//
// ARVELLA_UPDATE_GOLDEN=1 writes the screenshot as the new golden picture (look at it first).

#include "engine/display/ARFont.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/window/RunWindow.h"
#include "engine/survey/NavigationButton.h"
#include "tests/support/ColourSetting.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

using namespace arvella;
using arvella::testing::Colour;

namespace {

// The environment variable that carries the picture's path from the parent test to its child: the
// parent sets it for the run, the child reads it when saving.
constexpr char ShotVariable[] = "ARVELLA_TEST_SCREENSHOT";

const QString GoldenPath = QStringLiteral(ARVELLA_TEST_DATA "/survey/navigation-buttons.png");

// Where the buttons are, in screen pixels of an 800 x 600 screen covered by the run window.
const PixelRect BackRect{100, 500, 120, 40};
const PixelRect NextRect{580, 500, 120, 40};

// PixelRect holds a width and a height, not a right and bottom edge, so the four values pass
// straight into QRect's constructor.
QRect toQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

} // namespace

// The parent half: it starts a desktop of its own, runs DISABLED_Child on it, then loads the
// picture the child saved and compares it. A missing or failed desktop skips the test instead of
// failing it.
TEST(NavigationButtonsOnScreen, TwoButtonsShowOverTheFramesAsTheGoldenPicture)
{
    if (!testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    const QString shotPath = desktop.folder() + QStringLiteral("/shot.png");
    const testsupport::ChildResult child = testsupport::runTestOnDesktop(
        desktop, QStringLiteral("NavigationButtonsOnScreen.DISABLED_Child"), {{ShotVariable, QFile::encodeName(shotPath)}});
    ASSERT_TRUE(child.started);
    ASSERT_EQ(child.exitCode, 0) << qPrintable(child.report);
    // Exit code 0 is not enough, since a skipped test also ends with 0; this text is reported only
    // after the picture has been saved.
    ASSERT_TRUE(child.report.contains(QStringLiteral("shot taken"))) << qPrintable(child.report);
    const QImage shot(shotPath);
    ASSERT_FALSE(shot.isNull());
    const QImage golden = arvella::testsupport::goldenPicture(shot, GoldenPath);
    ASSERT_FALSE(golden.isNull()) << "no golden picture at " << qPrintable(GoldenPath);
    // The buttons with their captions, and the frame around them.
    const QList<QRect> compared = {toQRect(BackRect).adjusted(-10, -10, 10, 10),
                                   toQRect(NextRect).adjusted(-10, -10, 10, 10), QRect(300, 100, 200, 200)};
    // Only the three rectangles count, the rest of the screen may differ. The margin of 10 turns
    // BackRect into 90,490 140x60, so the frame around each button is compared too. An empty
    // result means a match.
    EXPECT_EQ(testsupport::compareWithGolden(shot, golden, compared, 24, 40), QString());
}

// The child half. The DISABLED_ prefix keeps it out of ordinary runs, and the check below skips it
// when disabled tests are run without the parent.
TEST(NavigationButtonsOnScreen, DISABLED_Child)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    arvella::testing::MessageCapture run;
    auto window = std::make_unique<RunWindow>(run.context);
    auto renderer = std::make_unique<Direct2DGraphics>(run.context);
    ASSERT_TRUE(renderer->initialize());
    ASSERT_TRUE(window->create());
    ASSERT_TRUE(renderer->open());
    Colour grey(96, 96, 160);
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(renderer->clearScreen(grey.setting));
        ASSERT_TRUE(renderer->present(true, false));
    }
    NavigationButton back(run.context);
    NavigationButton next(run.context);
    ASSERT_TRUE(back.create(QStringLiteral("Back"), BackRect, nullptr, NavigationButton::BackId));
    ASSERT_TRUE(next.create(QStringLiteral("Next"), NextRect, nullptr, NavigationButton::NextId));
    // Frames go on being presented with the buttons in place, and the events are processed after
    // each so that Qt can show and paint them.
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(renderer->clearScreen(grey.setting));
        ASSERT_TRUE(renderer->present(true, false));
        QCoreApplication::processEvents();
    }
    window->setFocus();
    QCoreApplication::processEvents();
    // Window 0 is the whole screen, so the picture's coordinates are the screen pixels of BackRect
    // and NextRect.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_TRUE(shot.save(qEnvironmentVariable(ShotVariable)));
    testsupport::reportFromChild(QStringLiteral("shot taken"));
    // The buttons are locals that outlive the window reset below, so they are hidden while it
    // still exists; the renderer goes before the window too.
    back.hide();
    next.hide();
    renderer.reset();
    window.reset();
}
