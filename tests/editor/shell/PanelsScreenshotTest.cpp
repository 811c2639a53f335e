// The bottom panels, the find bar and the position readout as the user sees them: a window under
// Xvfb with a window manager, compared with a golden picture.
//
// ARVELLA_UPDATE_GOLDEN=1 writes the screenshot as the new golden picture (look at it first).

#include "editor/documents/RuntimeMessage.h"
#include "editor/shell/MessageListDockWidget.h"
#include "editor/shell/OutputDockWidget.h"
#include "editor/shell/PositionInfoWidget.h"
#include "editor/shell/SearchReplaceWidget.h"
#include "editor/shell/SearchResultsDockWidget.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordLookup.h"
#include "tests/editor/shell/ShellTestSupport.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

using arvella::RuntimeMessageKind;

namespace {

// The test puts the picture's path in this variable and the child test reads it back, so both
// sides go through the one constant.
constexpr char ShotVariable[] = "ARVELLA_TEST_SCREENSHOT";

const QString GoldenPath = QStringLiteral(ARVELLA_SOURCE_DIR "/tests/editor/shell/golden/panels.png");

// The window fills the screen without a frame, so its parts sit at fixed places.
const QSize ScreenSize(1200, 700);
// Only these two strips are compared with the golden picture. The find bar covers rows 0 to 69 and
// the panels rows 430 to 699, since 430 + 270 is the screen's height of 700. The text edit between
// them is left out.
const QRect FindBarRect(0, 0, 1200, 70);
const QRect PanelsRect(0, 430, 1200, 270);

// Wraps an engine message in the editor's global class of the same name. Messages that belong to
// no script element keep the type -1 and empty names.
RuntimeMessage message(RuntimeMessageKind kind, const QString& text, int type = -1,
                       const QString& name = QString(), const QString& attribute = QString())
{
    return RuntimeMessage(arvella::RuntimeMessage(kind, text, type, name, attribute));
}

} // namespace

// Starts the disabled test below in a child process on the private desktop, then compares the
// picture it saved. The child is found by its full name, so renaming it means changing the string
// here too.
TEST(PanelsOnScreen, TabifiedPanelsFindBarAndPositionShowAsTheGoldenPicture)
{
    if (!arvella::testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    arvella::testsupport::DesktopSession desktop(ScreenSize);
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    const QString shotPath = desktop.folder() + QStringLiteral("/shot.png");
    const arvella::testsupport::ChildResult child = arvella::testsupport::runTestOnDesktop(
        desktop, QStringLiteral("PanelsOnScreen.DISABLED_Child"), {{ShotVariable, QFile::encodeName(shotPath)}});
    ASSERT_TRUE(child.started);
    ASSERT_EQ(child.exitCode, 0) << qPrintable(child.report);
    // A child that skipped its test also exits with 0, so the reported text is what proves that
    // the picture was taken.
    ASSERT_TRUE(child.report.contains(QStringLiteral("shot taken"))) << qPrintable(child.report);
    const QImage shot(shotPath);
    ASSERT_FALSE(shot.isNull());
    const QImage golden = arvella::testsupport::goldenPicture(shot, GoldenPath);
    ASSERT_FALSE(golden.isNull()) << "no golden picture at " << qPrintable(GoldenPath);
    // The comparison answers with a description of the difference, and an empty string means a
    // match.
    EXPECT_EQ(arvella::testsupport::compareWithGolden(shot, golden, {FindBarRect, PanelsRect}, 24, 60),
              QString());
}

// The DISABLED_ prefix keeps this test out of an ordinary run. If disabled tests are asked for by
// flag, the check for a child run skips it.
TEST(PanelsOnScreen, DISABLED_Child)
{
    if (!arvella::testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QMainWindow window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new SearchReplaceWidget(central);
    layout->addWidget(bar);
    layout->addWidget(new QTextEdit);
    window.setCentralWidget(central);
    bar->setMode(SearchReplaceWidget::DataMode);
    bar->setSearchText(QStringLiteral("trial"));
    bar->setSearchOrientation(Qt::Vertical);
    bar->show();

    const shelltest::TabifiedPanels panels(window);
    MessageListDockWidget* messages = panels.messages;
    messages->raise();
    const int trial = shelltest::elementTypeCode(QStringLiteral("trial"));
    // The characters <, > and & are there on purpose: if the list took its text for markup, the
    // picture would change.
    messages->processMessage(message(RuntimeMessageKind::ScriptError, "a<b>&c", trial, "t1", "ValidResponse"));
    messages->processMessage(message(RuntimeMessageKind::ScriptWarning, "obsolete", trial, "t2"));
    messages->processMessage(message(RuntimeMessageKind::Message, "note"));
    messages->processMessage(message(RuntimeMessageKind::Data, "/tmp/run/results.ardat"));

    auto* position = new PositionInfoWidget;
    window.statusBar()->addPermanentWidget(position);
    position->setMode(1);
    position->positionChanged(12, 3, 40);
    position->selectionChanged(2, 1);

    window.setGeometry(QRect(QPoint(0, 0), ScreenSize));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (ARDockWidget* dock : panels.all())
        dock->updateTabIcon();
    // Exposure does not mean that the last repaint has arrived, so the X server gets a moment
    // before the screen is read.
    QTest::qWait(200);
    // Window 0 is the whole screen. As the window sits at (0, 0), the compared rectangles are
    // valid in both window and picture coordinates.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_TRUE(shot.save(qEnvironmentVariable(ShotVariable)));
    // This must stay the last step: a failed ASSERT above returns early, and the missing text then
    // tells the parent.
    arvella::testsupport::reportFromChild(QStringLiteral("shot taken"));
}
