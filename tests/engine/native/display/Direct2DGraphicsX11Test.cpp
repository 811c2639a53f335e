// The renderer on OpenGL in a real run window under Xvfb: text drawn and presented frame after
// frame, a native control kept visible above the frames, and a second thread presenting while the
// run window's thread draws. Xvfb's Mesa ignores the swap interval, so no timing is asserted here
// (the simulated presenter's tests do that). Each case runs in a child process on xcb.

#include "engine/display/ARFont.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/present/GlPresenter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/GlRunWindow.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/ColourSetting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace arvella;
using arvella::testing::Colour;

namespace {

// Runs the named disabled child test under a fresh Xvfb and answers its report.
testsupport::ChildResult runOnXvfb(const QString& childTest)
{
    testsupport::ChildResult result;
    testsupport::XvfbServer server(QSize(800, 600));
    if (!server.isRunning()) {
        ADD_FAILURE() << "Xvfb did not start";
        return result;
    }
    QTemporaryDir runtime;
    const QByteArray lsanOptions = testsupport::lsanOptionsForX11Child(runtime.path());
    return testsupport::runTestInChild(childTest, {{"DISPLAY", server.display()},
                                                   {"QT_QPA_PLATFORM", "xcb"},
                                                   {"ARVELLA_PLATFORM", "real"},
                                                   {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
                                                   {"LSAN_OPTIONS", lsanOptions}});
}

// A run window of 320 x 240 with the OpenGL renderer open on it.
struct GlRun : testsupport::GlRunWindow
{
    GlRun() : GlRunWindow(320.0, 240.0) {}
};

bool isChild(const char* parent)
{
    if (!testsupport::isChildRun())
        return false;
    if (testsupport::widgetApplication() == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        ADD_FAILURE() << parent << " needs the xcb platform";
        return false;
    }
    return true;
}

} // namespace

TEST(Direct2DGraphicsOnX11, DrawsTextAndPresents120FramesWithoutGlErrors)
{
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    const testsupport::ChildResult child = runOnXvfb(QStringLiteral("Direct2DGraphicsOnX11.DISABLED_TextChild"));
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("frames 120 errors 0"))) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("text shown"))) << qPrintable(child.report);
}

TEST(Direct2DGraphicsOnX11, DISABLED_TextChild)
{
    if (!isChild("DrawsTextAndPresents120FramesWithoutGlErrors"))
        GTEST_SKIP();
    GlRun run;
    ASSERT_TRUE(run.open());
    ASSERT_NE(run.gl(), nullptr);
    auto font = std::make_unique<ARFont>(nullptr);
    font->setFace(QStringLiteral("Liberation Sans"));
    font->setFixedHeight(ARExtent(40, ARExtent::Px));
    Colour white(255, 255, 255);
    Colour black(0, 0, 0);
    run.renderer->presenter().frameLog().clear();
    for (int frame = 0; frame < 120; ++frame) {
        ASSERT_TRUE(run.renderer->clearScreen(white.setting));
        ASSERT_TRUE(run.renderer->drawText(QStringLiteral("Frame %1").arg(frame), black.setting, white.setting,
                                           true, 0, font.get(), QRect(0, 100, 320, 60), nullptr, false, nullptr));
        ASSERT_TRUE(run.renderer->present(true, false)) << "frame " << frame;
    }
    testsupport::reportFromChild(QStringLiteral("frames %1 errors %2")
                                     .arg(run.renderer->presenter().frameLog().size())
                                     .arg(run.gl()->glErrorCount()));
    // Dark pixels of the text in the band, white above it.
    const QImage shown = run.shown();
    int dark = 0;
    for (int y = 100; y < 160; ++y) {
        for (int x = 0; x < 320; ++x)
            dark += qGray(shown.pixel(x, y)) < 100 ? 1 : 0;
    }
    if (dark > 100 && shown.pixel(5, 5) == qRgb(255, 255, 255))
        testsupport::reportFromChild(QStringLiteral("text shown"));
    else
        testsupport::reportFromChild(QStringLiteral("dark %1 corner %2").arg(dark).arg(shown.pixel(5, 5), 8, 16));
}

// Browser, video and survey controls are native child windows above the OpenGL surface: after
// every present the renderer raises them again.
TEST(Direct2DGraphicsOnX11, ANativeControlStaysAboveTheFrames)
{
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    const testsupport::ChildResult child = runOnXvfb(QStringLiteral("Direct2DGraphicsOnX11.DISABLED_ControlChild"));
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("control visible"))) << qPrintable(child.report);
}

TEST(Direct2DGraphicsOnX11, DISABLED_ControlChild)
{
    if (!isChild("ANativeControlStaysAboveTheFrames"))
        GTEST_SKIP();
    GlRun run;
    ASSERT_TRUE(run.open());
    // A control made after the surface, as a survey page makes its controls.
    auto* edit = new QLineEdit(run.window.get());
    edit->setGeometry(40, 40, 200, 30);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(0, 0, 255); border: none; }"));
    edit->show();
    edit->setFocus();
    Colour red(255, 0, 0);
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_TRUE(run.renderer->clearScreen(red.setting));
        ASSERT_TRUE(run.renderer->present(true, false));
    }
    const QImage shown = run.shown();
    const QRgb inside = shown.pixel(140, 55);
    const QRgb outside = shown.pixel(300, 200);
    if (qBlue(inside) > 200 && qRed(inside) < 50 && qRed(outside) > 200)
        testsupport::reportFromChild(QStringLiteral("control visible"));
    else
        testsupport::reportFromChild(
            QStringLiteral("inside %1 outside %2").arg(inside, 8, 16).arg(outside, 8, 16));
    // Without a window manager the window is never active: the focus is the one it would give.
    EXPECT_EQ(run.window->focusWidget(), edit) << "the control keeps the keyboard focus";
}

// Animation threads present from their own threads under the renderer's lock; the OpenGL context
// lives on the presenter's render thread, which never takes that lock, so neither side waits on
// the other for longer than one present.
TEST(Direct2DGraphicsOnX11, ASecondThreadPresentsWhileTheRunThreadDraws)
{
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    const testsupport::ChildResult child = runOnXvfb(QStringLiteral("Direct2DGraphicsOnX11.DISABLED_ThreadChild"));
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("presents 200 failures 0"))) << qPrintable(child.report);
}

TEST(Direct2DGraphicsOnX11, DISABLED_ThreadChild)
{
    if (!isChild("ASecondThreadPresentsWhileTheRunThreadDraws"))
        GTEST_SKIP();
    // A deadlock ends the child with a report instead of hanging the suite.
    platform::RealTimeWatchdog watchdog(std::chrono::seconds(60), QStringLiteral("presents from two threads"), [] {
        testsupport::reportFromChild(QStringLiteral("deadlock"));
        _exit(3);
    });
    GlRun run;
    ASSERT_TRUE(run.open());
    auto font = std::make_unique<ARFont>(nullptr);
    font->setFace(QStringLiteral("DejaVu Sans"));
    font->setFixedHeight(ARExtent(20, ARExtent::Px));
    std::atomic<int> failures{0};
    std::atomic<int> presents{0};

    std::thread animation([&] {
        Colour green(0, 255, 0);
        for (int frame = 0; frame < 100; ++frame) {
            GraphicsLocker locker(*run.renderer);
            if (!run.renderer->fillScreenRect(QRect(frame % 300, 200, 20, 20), green.setting)
                || !run.renderer->present(false, false))
                ++failures;
            ++presents;
        }
    });
    Colour white(255, 255, 255);
    Colour black(0, 0, 0);
    for (int frame = 0; frame < 100; ++frame) {
        if (!run.renderer->fillScreenRect(QRect(0, 0, 320, 100), white.setting)
            || !run.renderer->drawText(QStringLiteral("Run %1").arg(frame), black.setting, white.setting, false, 1,
                                       font.get(), QRect(0, 0, 320, 100), nullptr, false, nullptr)
            || !run.renderer->present(true, false))
            ++failures;
        ++presents;
        // The run window's painting and captures take the lock on this thread too.
        QCoreApplication::processEvents();
    }
    animation.join();
    testsupport::reportFromChild(QStringLiteral("presents %1 failures %2").arg(presents.load()).arg(failures.load()));
}
