// What a person sees of a data document under X with a window manager: a table sorted on one
// column through the sort bar and filtered on another, with the sort arrow and the filter buttons
// in the header, compared with a golden picture. ARVELLA_UPDATE_GOLDEN=1 writes the capture as the
// new golden picture (look at it first).

#include "editor/dataeditor/DataController.h"
#include "editor/dataeditor/DataEditorModel.h"
#include "editor/dataeditor/DataEditorSortWidget.h"
#include "editor/dataeditor/DataEditorView.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

const QString goldenPath = QStringLiteral(ARVELLA_SOURCE_DIR "/tests/editor/dataeditor/golden/sorted_filtered.png");

const QString tableText = QStringLiteral("Subject\tSide\tRT\tCorrect\r\n"
                                         "s01\tleft\t532\t1\r\n"
                                         "s01\tright\t498\t1\r\n"
                                         "s02\tleft\t610\t0\r\n"
                                         "s02\tright\t455\t1\r\n"
                                         "s03\tnone\t1500\t0\r\n"
                                         "s03\tright\t389\t1\r\n");

// Lets Qt deliver events for a while (the window manager maps and paints the window).
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Drops a column header's drag data onto the end of the sort bar, as a drag from the header does.
void dropOnSortBar(DataController& controller, int column)
{
    DataEditorSortWidget* const bar = controller.sortBar();
    const std::unique_ptr<QMimeData> data(controller.model()->columnMimeData(column));
    const QPoint at(bar->viewport()->width() - 4, 8);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->viewport(), &drop);
}

} // namespace

TEST(DataEditorScreenshot, ASortedAndFilteredTableWithItsSortBarLooksAsBefore)
{
    if (!arvella::testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    arvella::testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    const arvella::testsupport::ChildResult child =
        arvella::testsupport::runTestOnDesktop(desktop, QStringLiteral("DataEditorScreenshot.DISABLED_Child"));
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("matches the golden picture"))) << qPrintable(child.report);
}

TEST(DataEditorScreenshot, DISABLED_Child)
{
    if (!arvella::testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    DataController controller;
    controller.clearUndo();
    controller.loadText(tableText);
    controller.setUnmodified();
    ASSERT_TRUE(controller.apply(DocumentController::Command(0), true));
    QWidget* const window = controller.documentWidget();
    window->setGeometry(40, 40, 560, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    controller.finishLoad();
    // Room for the labels beside the sort arrow and the filter button.
    for (int column = 0; column < controller.model()->columnCount(); ++column)
        controller.dataView()->setColumnWidth(column, 120);

    // Sorted on RT descending, the rows of "none" in Side filtered out.
    dropOnSortBar(controller, 2);
    settle(200);
    controller.sortBar()->toggleSortOrder(2);
    controller.model()->setFilterForColumn(1, {CellAtom(QStringLiteral("none"))});
    ASSERT_TRUE(controller.apply(DocumentController::Command(1), true));
    ASSERT_EQ(controller.model()->rowCount(), 6);
    ASSERT_EQ(controller.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("3"));
    settle(500);

    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const QImage golden = arvella::testsupport::goldenPicture(shot, goldenPath);
    ASSERT_FALSE(golden.isNull()) << "no golden picture at " << qPrintable(goldenPath);
    ASSERT_EQ(shot.size(), golden.size());
    const QString differences = arvella::testsupport::compareWithGolden(shot, golden, {shot.rect()}, 24, 40);
    if (differences.isEmpty())
        arvella::testsupport::reportFromChild(QStringLiteral("matches the golden picture"));
    else
        arvella::testsupport::reportFromChild(differences);
}
