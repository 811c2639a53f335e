// The GStreamer movie player in a real run window under Xvfb, on clips gst-launch-1.0 makes at
// test time (a 320 x 240 test pattern of 2 s in VP8/WebM, a 0.5 s one, a tone without picture, a
// text file named like a movie): sizes, the end of the media with and without loop, sound only,
// the messages for a file it cannot play, and what the X server shows of the picture over the
// OpenGL frames. Each case runs in a child process on xcb. No timing is asserted here.
//
// ARVELLA_VIDEO_SCREENSHOT=<file.png> keeps the screen the picture test saw.

#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/media/MediaPlayerControl.h"
#include "engine/native/window/RunWindow.h"
#include "engine/expressions/ExpressionSetting.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ColourSetting.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/GlRunWindow.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

constexpr char ClipsVariable[] = "ARVELLA_TEST_CLIPS";

// Runs gst-launch-1.0 with the pipeline; false when it failed.
bool gstLaunch(const QString& pipeline)
{
    QProcess process;
    process.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
    return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The clips of the tests in folder: empty, or what could not be made.
QString makeClips(const QString& folder)
{
    const QString video = QStringLiteral(
        "videotestsrc num-buffers=%1 ! video/x-raw,width=320,height=240,framerate=30/1 ! vp8enc ! webmmux ! "
        "filesink location=%2");
    if (!gstLaunch(video.arg(60).arg(QDir(folder).filePath(QStringLiteral("clip.webm")))))
        return QStringLiteral("gst-launch-1.0 made no WebM clip");
    if (!gstLaunch(video.arg(15).arg(QDir(folder).filePath(QStringLiteral("short.webm")))))
        return QStringLiteral("gst-launch-1.0 made no short clip");
    if (!gstLaunch(QStringLiteral("audiotestsrc num-buffers=20 ! audioconvert ! vorbisenc ! oggmux ! filesink location=%1")
                       .arg(QDir(folder).filePath(QStringLiteral("tone.ogg")))))
        return QStringLiteral("gst-launch-1.0 made no Ogg tone");
    QFile text(QDir(folder).filePath(QStringLiteral("clip.mp4")));
    if (!text.open(QIODevice::WriteOnly) || text.write("This is no movie at all.\n") < 0)
        return QStringLiteral("no text file");
    return QString();
}

// Runs the child test on an 800 x 600 desktop with openbox, with the clips made for it.
testsupport::ChildResult runWithClips(const QString& childTest, QString& missing)
{
    testsupport::ChildResult child;
    if (!testsupport::DesktopSession::isInstalled()) {
        missing = QStringLiteral("Xvfb or openbox is not installed");
        return child;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty()) {
        missing = QStringLiteral("gst-launch-1.0 is not installed");
        return child;
    }
    QTemporaryDir clips;
    if (missing = makeClips(clips.path()); !missing.isEmpty())
        return child;
    testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning()) {
        missing = QStringLiteral("Xvfb with openbox did not start");
        return child;
    }
    // GStreamer keeps its registry and type tables for the life of the process, its X image sink
    // its shared-memory image and the plug-ins it scans their own tables (not ours).
    const QString suppressions = clips.filePath(QStringLiteral("gst.supp"));
    QFile file(suppressions);
    if (file.open(QIODevice::WriteOnly))
        file.write("leak:libdbus-1.so\nleak:libgst\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
                   "leak:libasound.so\nleak:libvpx.so\nleak:libvorbis\nleak:libogg.so\nleak:liborc\nleak:libXext.so\n"
                   "leak:libsrt\n");
    file.close();
    QByteArray lsan = qgetenv("LSAN_OPTIONS");
    lsan += (lsan.isEmpty() ? "" : ":") + QByteArray("suppressions=") + QFile::encodeName(suppressions);
    return testsupport::runTestInChild(childTest, {{"DISPLAY", desktop.display()},
                                                   {"QT_QPA_PLATFORM", "xcb"},
                                                   {"ARVELLA_PLATFORM", "real"},
                                                   {"XDG_RUNTIME_DIR", QFile::encodeName(clips.path())},
                                                   {ClipsVariable, QFile::encodeName(clips.path())},
                                                   {"ARVELLA_AUDIO_DEVICE", "null"},
                                                   {"LSAN_OPTIONS", lsan},
                                                   {"ARVELLA_VIDEO_SCREENSHOT", qgetenv("ARVELLA_VIDEO_SCREENSHOT")}});
}

QString clip(const char* name)
{
    return QDir(qEnvironmentVariable(ClipsVariable)).filePath(QLatin1String(name));
}

// Lets Qt deliver events until done says so or 20 s of real time passed (a set-up wait on a busy
// machine, not a measurement).
bool processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool isChild()
{
    if (!testsupport::isChildRun())
        return false;
    if (testsupport::widgetApplication() == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        ADD_FAILURE() << "the child needs the xcb platform";
        return false;
    }
    return true;
}

// A run window of 400 x 300 with the OpenGL renderer open on it, and the player.
struct GlRun : testsupport::GlRunWindow
{
    GlRun() : GlRunWindow(400.0, 300.0) {}
    ~GlRun() { player.reset(); }
    std::unique_ptr<MediaPlayerControl> player;
};

QStringList sentTexts()
{
    QStringList texts;
    for (const RuntimeMessage& message : g_sent)
        texts << message.text();
    return texts;
}

} // namespace

TEST(MediaPlayerControlOnX11, PlaysToTheEndLoopsAndReportsWhatItCannotPlay)
{
    QString missing;
    const testsupport::ChildResult child = runWithClips(QStringLiteral("MediaPlayerControlOnX11.DISABLED_PlayerChild"), missing);
    if (!missing.isEmpty())
        ARVELLA_ENVIRONMENT_SKIP(missing.toStdString());
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    for (const char* line : {"size 320x240", "ended", "looped and playing", "sound only 0x0 rect kept", "sound ended",
                             "refused with both messages"})
        EXPECT_TRUE(child.report.contains(QLatin1String(line))) << line << "\n" << qPrintable(child.report);
}

TEST(MediaPlayerControlOnX11, DISABLED_PlayerChild)
{
    if (!isChild())
        GTEST_SKIP();
    GlRun run;
    ASSERT_TRUE(run.open());
    run.player = std::make_unique<MediaPlayerControl>(run.window.get());
    MediaPlayerControl& player = *run.player;
    const auto playing = [&player] {
        bool running = false;
        EXPECT_TRUE(player.isPlaying(running));
        return running;
    };

    // A movie played to its end.
    ASSERT_TRUE(player.initialize()) << sentTexts().join(u'\n').toStdString();
    ASSERT_TRUE(player.load(clip("clip.webm"), false)) << sentTexts().join(u'\n').toStdString();
    EXPECT_TRUE(run.window->hasAnimation(&player)) << "updated by the run window";
    qint32 width = 0;
    qint32 height = 0;
    ASSERT_TRUE(player.videoSize(width, height));
    testsupport::reportFromChild(QStringLiteral("size %1x%2").arg(width).arg(height));
    ASSERT_TRUE(player.setRect(10, 10, 160, 120));
    ASSERT_TRUE(player.show() && player.play());
    EXPECT_TRUE(playing());
    if (processEventsUntil([&] { return !playing(); }))
        testsupport::reportFromChild(QStringLiteral("ended"));
    ASSERT_TRUE(player.stop() && player.hide());

    // The short movie looping: its end restarts it, and it plays on.
    ASSERT_TRUE(player.load(clip("short.webm"), true));
    ASSERT_TRUE(player.setRect(10, 10, 160, 120));
    ASSERT_TRUE(player.show() && player.play());
    if (processEventsUntil([&] { return player.restarts() >= 2 || !playing(); }) && playing())
        testsupport::reportFromChild(QStringLiteral("looped and playing"));
    ASSERT_TRUE(player.stop() && player.hide() && player.close());
    EXPECT_FALSE(run.window->hasAnimation(&player)) << "off the update list when closed";
    EXPECT_TRUE(player.close()) << "a second close does nothing";

    // Sound only: no picture, window operations without effect.
    ASSERT_TRUE(player.initialize());
    ASSERT_TRUE(player.load(clip("tone.ogg"), false)) << sentTexts().join(u'\n').toStdString();
    ASSERT_TRUE(player.videoSize(width, height));
    PixelRect kept{1, 2, 3, 4};
    const bool windowless = player.setRect(50, 50, 100, 100) && player.show() && player.rect(kept) && player.hide();
    if (windowless && width == 0 && height == 0 && kept.left == 1 && kept.width == 3)
        testsupport::reportFromChild(QStringLiteral("sound only %1x%2 rect kept").arg(width).arg(height));
    ASSERT_TRUE(player.play());
    if (processEventsUntil([&] { return !playing(); }))
        testsupport::reportFromChild(QStringLiteral("sound ended"));
    ASSERT_TRUE(player.close());

    // A text file named like a movie.
    g_sent.clear();
    ASSERT_TRUE(player.initialize());
    EXPECT_FALSE(player.load(clip("clip.mp4"), false));
    const QStringList sent = sentTexts();
    const QString unable = QStringLiteral("Unable to the load media file '%1'. Verify the file is of a supported video "
                                          "format.")
                               .arg(clip("clip.mp4"));
    if (sent.size() == 2 &&
        sent[0].startsWith(QStringLiteral("Arvella Media Error: Cannot play back the file: the format is not supported. ")) &&
        sent[1] == unable)
        testsupport::reportFromChild(QStringLiteral("refused with both messages"));
    else
        testsupport::reportFromChild(sent.join(u'\n'));
}

TEST(MediaPlayerControlOnX11, ThePictureFillsItsRectangleAboveTheFrames)
{
    QString missing;
    const testsupport::ChildResult child = runWithClips(QStringLiteral("MediaPlayerControlOnX11.DISABLED_PictureChild"), missing);
    if (!missing.isEmpty())
        ARVELLA_ENVIRONMENT_SKIP(missing.toStdString());
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("bars over the rectangle, frames around it")))
        << qPrintable(child.report);
}

TEST(MediaPlayerControlOnX11, DISABLED_PictureChild)
{
    if (!isChild())
        GTEST_SKIP();
    GlRun run;
    ASSERT_TRUE(run.open());
    run.window->setGeometry(0, 0, 400, 300);
    run.player = std::make_unique<MediaPlayerControl>(run.window.get());
    MediaPlayerControl& player = *run.player;
    ASSERT_TRUE(player.initialize());
    ASSERT_TRUE(player.load(clip("clip.webm"), true)) << sentTexts().join(u'\n').toStdString();
    // Twice the clip's width: the picture is scaled up to fill it.
    const QRect area(40, 30, 280, 210);
    ASSERT_TRUE(player.setRect(area.x(), area.y(), area.width(), area.height()));
    arvella::testing::Colour orange(255, 128, 0);
    ASSERT_TRUE(run.renderer->clearScreen(orange.setting));
    ASSERT_TRUE(run.renderer->present(true, false));
    ASSERT_TRUE(player.show() && player.play());
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_TRUE(run.renderer->clearScreen(orange.setting));
        ASSERT_TRUE(run.renderer->present(true, false)) << "frame " << frame;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(player.stop());
    QCoreApplication::processEvents();
    const QImage shot = run.window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (const QString keep = qEnvironmentVariable("ARVELLA_VIDEO_SCREENSHOT"); !keep.isEmpty())
        shot.save(keep);
    const QPoint origin = run.window->mapToGlobal(QPoint(0, 0));
    const auto near = [](QRgb pixel, QRgb expected) {
        return std::abs(qRed(pixel) - qRed(expected)) < 48 && std::abs(qGreen(pixel) - qGreen(expected)) < 48 &&
               std::abs(qBlue(pixel) - qBlue(expected)) < 48;
    };
    // The test pattern's seven bars across the top two thirds of the picture.
    const QRgb bars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                         qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};
    QStringList wrong;
    for (int bar = 0; bar < 7; ++bar) {
        const QPoint at = origin + QPoint(area.x() + area.width() * (2 * bar + 1) / 14, area.y() + area.height() / 3);
        if (!near(shot.pixel(at), bars[bar]))
            wrong << QStringLiteral("bar %1 at %2,%3 is %4").arg(bar).arg(at.x()).arg(at.y()).arg(shot.pixel(at), 8, 16);
    }
    // The corners of the picture are its own (it fills the rectangle), and the frame shows around it.
    const QPoint inside[] = {area.topLeft() + QPoint(2, 2), area.bottomRight() - QPoint(2, 2)};
    for (const QPoint& point : inside) {
        if (near(shot.pixel(origin + point), qRgb(255, 128, 0)))
            wrong << QStringLiteral("the frame shows at %1,%2").arg(point.x()).arg(point.y());
    }
    const QPoint outside[] = {area.topLeft() - QPoint(3, 3), area.bottomRight() + QPoint(3, 3)};
    for (const QPoint& point : outside) {
        if (!near(shot.pixel(origin + point), qRgb(255, 128, 0)))
            wrong << QStringLiteral("no frame at %1,%2").arg(point.x()).arg(point.y());
    }
    testsupport::reportFromChild(wrong.isEmpty() ? QStringLiteral("bars over the rectangle, frames around it")
                                                 : wrong.join(u'\n'));
    ASSERT_TRUE(player.close());
}
