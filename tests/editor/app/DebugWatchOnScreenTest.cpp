/*
 * Checks on a real X desktop that the debug dialog opened by a script's break appears over the
 * run's window and that the run then completes. The first test runs the second in a child process
 * on a private desktop, giving it a picture path through an environment variable. The child runs a
 * one-trial script while a timer waits for the dialog, saves the screen, notes the dialog's frame
 * and closes it. The parent then counts the colours inside that frame in the saved picture.
 */
#include "editor/app/ARRuntimeProxy.h"
#include "engine/native/host/EngineHost.h"
#include "platform/prompts/Prompts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Carries the picture's path from the parent test to the child, which reads it when the dialog is
// up.
constexpr const char* ShotVariable = "ARVELLA_DEBUG_WATCH_SHOT";

// The script breaks at the end of its one trial; a monkey answers.
const char* const Script = "<text greeting>\n/items = (\"Hello!\")\n</text>\n"
                           "<trial hello>\n/stimulustimes = [0 = greeting]\n/validresponse = (\" \")\n"
                           "/ontrialend = [script.debugbreak()]\n</trial>\n"
                           "<block main>\n/trials = [1 = hello]\n</block>\n";

TEST(DebugWatchOnScreen, TheDialogShowsAboveTheRunWindowAndTheRunGoesOnAfterIt)
{
    if (!arvella::testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    arvella::testsupport::DesktopSession desktop;
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    const QString shotPath = desktop.folder() + QStringLiteral("/debugwatch.png");
    const arvella::testsupport::ChildResult child = arvella::testsupport::runTestOnDesktop(
        desktop, QStringLiteral("DebugWatchOnScreen.DISABLED_Child"), {{ShotVariable, QFile::encodeName(shotPath)}});
    ASSERT_TRUE(child.started);
    ASSERT_EQ(child.exitCode, 0) << qPrintable(child.report);
    // The report reads like "dialog 100 80 400 300": a tag, then x, y, width and height. If no
    // dialog was seen the report is empty and splits into one word, so the size check stops the
    // test before the indexes are used.
    const QStringList words = child.report.trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 5) << qPrintable(child.report);
    ASSERT_EQ(words.at(0), QStringLiteral("dialog"));
    const QRect dialog(words.at(1).toInt(), words.at(2).toInt(), words.at(3).toInt(), words.at(4).toInt());
    const QImage shot(shotPath);
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.rect().contains(dialog.center()));
    // The dialog is drawn over the run's full-screen picture: its area holds its frame, text and
    // table in several colours, where the run window alone shows one screen colour.
    QSet<QRgb> colours;
    // Sampling every second pixel both ways reads about a quarter of the area, enough to count
    // colours.
    for (int y = dialog.top(); y < dialog.bottom(); y += 2) {
        for (int x = dialog.left(); x < dialog.right(); x += 2) {
            // Only the centre is known to lie in the picture; a frame reaching past the screen
            // edge has its outside points skipped.
            if (shot.rect().contains(x, y))
                colours.insert(shot.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 3);
}

TEST(DebugWatchOnScreen, DISABLED_Child)
{
    // The DISABLED_ prefix keeps this out of ordinary runs; this check also skips it when disabled
    // tests are switched on without the parent.
    if (!arvella::testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(arvella::initializeEngine(QByteArray(), &ARRuntimeProxy::notifyCallback, &ARRuntimeProxy::debugCallback));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("debug.arx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Script);
    file.close();

    // Once the dialog has shown for a moment: the picture of the screen, then the dialog closes.
    QString report;
    int shownTicks = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog == nullptr || dialog->objectName() != QLatin1String("DebugWatchDialog") || !dialog->isVisible())
                continue;
            // At 50 ms a tick, the first nine sightings only wait and the tenth takes the picture,
            // about half a second after the dialog appears, which leaves time for it to be
            // painted.
            if (++shownTicks < 10)
                return;
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            shot.save(qEnvironmentVariable(ShotVariable));
            // The frame includes the window manager's border, in the screen coordinates the parent
            // looks up in the picture.
            const QRect frame = dialog->frameGeometry();
            report = QStringLiteral("dialog %1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
            dialog->reject();
            return;
        }
    });
    // Must start before the run, which returns only at its end: this timer is what closes the
    // dialog meanwhile.
    closer.start(50);
    int debugs = 0;
    QObject::connect(ARRuntimeProxy::instance(), &ARRuntimeProxy::debug, [&](void*, void*) { ++debugs; });
    QString subject = QStringLiteral("1");
    QString group = QStringLiteral("1");
    const int result = ARRuntimeProxy::instance()->run(path, QString::fromLatin1(Script), group, subject,
                                                       QStringLiteral("monkey"), QString(), QString());
    closer.stop();
    EXPECT_EQ(debugs, 1);
    // The run went on to its end after the dialog closed.
    EXPECT_EQ(result, ARRuntimeProxy::CompletedWithoutErrors);
    arvella::testsupport::reportFromChild(report);
}

} // namespace
