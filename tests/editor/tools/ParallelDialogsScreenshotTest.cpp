// What a person sees of the two parallel-port dialogs: shown on Xvfb with openbox, each window
// with its frame is compared with its golden picture.

#include "editor/tools/ParallelPortLogDialog.h"
#include "editor/tools/ParallelPortMonitorDialog.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr const char* ShotFolderVariable = "ARVELLA_TEST_PARALLEL_SHOTS";
const char* const Shots[] = {"ParallelPortMonitorDialog.png", "ParallelPortLogDialog.png"};

QString goldenPath(const char* name)
{
    return QDir(QStringLiteral(ARVELLA_SOURCE_DIR "/tests/editor/tools/golden")).filePath(QLatin1String(name));
}

// The window with its frame, as the screen shows it once the window manager made it active.
bool shoot(QWidget& window, const QString& path)
{
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    // A settled picture: pending paints done, the frame drawn as active.
    QTest::qWait(300);
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return shot.save(path);
}

// The child: the dialogs on the desktop's display, each saved as a picture.
TEST(ParallelDialogsOnScreen, DISABLED_ShowBothDialogs)
{
    ASSERT_TRUE(arvella::testsupport::isChildRun());
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    // A caret that does not blink: the same picture whenever it is taken.
    QApplication::setCursorFlashTime(0);
    const QDir folder(qEnvironmentVariable(ShotFolderVariable));

    ParallelPortMonitorDialog monitor;
    ASSERT_TRUE(shoot(monitor, folder.filePath(QLatin1String(Shots[0]))));
    monitor.hide();

    ParallelPortLogDialog log(&monitor);
    log.setPort(monitor.port());
    log.setPortNumber(1);
    log.setBaseAddress(0x378);
    log.findChild<QLineEdit*>(QStringLiteral("logFileLineEdit"))
        ->setText(QStringLiteral("/tmp/Parallel_1_20240307T0915.ardat"));
    log.updateUI();
    ASSERT_TRUE(shoot(log, folder.filePath(QLatin1String(Shots[1]))));
    arvella::testsupport::reportFromChild(QStringLiteral("shots taken"));
}

TEST(ParallelDialogsOnScreen, MatchTheirGoldenPictures)
{
    if (!arvella::testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    arvella::testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    QString folder = qEnvironmentVariable("ARVELLA_TEST_SCREENSHOTS");
    folder = folder.isEmpty() ? desktop.folder() : (QDir().mkpath(folder), folder);

    QTemporaryDir runtime;
    const auto child = arvella::testsupport::runTestInChild(
        QStringLiteral("ParallelDialogsOnScreen.DISABLED_ShowBothDialogs"),
        {{"DISPLAY", desktop.display()},
         {"QT_QPA_PLATFORM", "xcb"},
         // The simulated machine: LPT1 at 0x378 whatever this machine has.
         {"ARVELLA_PLATFORM", "sim"},
         {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
         {"LSAN_OPTIONS", arvella::testsupport::lsanOptionsForX11Child(runtime.path())},
         {ShotFolderVariable, QFile::encodeName(folder)}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0);
    ASSERT_TRUE(child.report.contains(QStringLiteral("shots taken"))) << qPrintable(child.report);

    for (const char* name : Shots) {
        SCOPED_TRACE(name);
        const QImage shot(QDir(folder).filePath(QLatin1String(name)));
        const QImage golden(goldenPath(name));
        ASSERT_FALSE(golden.isNull()) << "no golden picture; the shot is " << qPrintable(QDir(folder).filePath(QLatin1String(name)));
        ASSERT_EQ(shot.size(), golden.size());
        EXPECT_EQ(arvella::testsupport::compareWithGolden(shot, golden, {shot.rect()}, 24, shot.width() * shot.height() / 200),
                  QString());
    }
}

} // namespace
