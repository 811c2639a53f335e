/*
 * Checks the docking panels, the colour box, the font dialog and the drag label as a user would
 * meet them. Icons are plain squares of one colour, so a test can grab the tab bar as a picture
 * and search it for that exact colour. PanelWindow supplies three panels and has to be tabified
 * and shown before its tab bar can be looked up. The label tests send mouse events by hand and
 * record the resulting drag, so no real drag takes place.
 */
#include "editor/shell/ARColorComboBox.h"
#include "editor/shell/ARDockWidget.h"
#include "editor/shell/ARFontDialog.h"
#include "editor/shell/DragUrlLabel.h"
#include "tests/editor/shell/ShellTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <vector>

namespace {

class ShellWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr); }
};

// A single flat colour survives drawing unblended inside the square, which lets holdsColor look
// for an exact match.
QIcon solidIcon(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// A main window with three panels at the bottom, tabified as the program's panels are.
struct PanelWindow
{
    PanelWindow()
    {
        window.setCentralWidget(new QTextEdit);
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
        const char* titles[] = {"Message List", "Output", "Search Results"};
        for (int i = 0; i < 3; ++i) {
            auto* dock = new ARDockWidget(solidIcon(colors[i]), QString::fromLatin1(titles[i]), &window);
            dock->setWidget(new QTextEdit);
            window.addDockWidget(Qt::BottomDockWidgetArea, dock);
            docks.push_back(dock);
        }
    }
    // Tabifies the three panels and shows the window; false when it never showed.
    bool showTabified()
    {
        // Chaining the calls puts the second panel on the first and the third on the second, so
        // the tabs follow the order of docks.
        window.tabifyDockWidget(docks[0], docks[1]);
        window.tabifyDockWidget(docks[1], docks[2]);
        window.resize(600, 400);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Finds the bar by its three tabs, so it gives null while a panel floats outside the group.
    QTabBar* tabBar() const { return shelltest::panelTabBar(window, 3); }
    QMainWindow window;
    // Plain pointers that own nothing: the panels are children of window, which deletes them.
    std::vector<ARDockWidget*> docks;
};

TEST_F(ShellWidgetsTest, TabifiedPanelsShowTheirIconsOnTheirTabs)
{
    PanelWindow panels;
    ASSERT_TRUE(panels.showTabified());
    QApplication::processEvents();
    for (ARDockWidget* dock : panels.docks)
        dock->updateTabIcon();

    QTabBar* bar = panels.tabBar();
    ASSERT_NE(bar, nullptr);
    const QImage picture = bar->grab().toImage();
    for (const QColor& color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        EXPECT_TRUE(shelltest::holdsColor(picture, color)) << color.name().toStdString();
    // The tabs carry the titles again, not the search title.
    QStringList texts;
    for (int i = 0; i < bar->count(); ++i)
        texts << bar->tabText(i);
    EXPECT_EQ(texts, QStringList({"Message List", "Output", "Search Results"}));
    EXPECT_EQ(panels.docks[0]->windowTitle(), "Message List");
    // The show/hide action carries the icon too; a new icon replaces it on both.
    panels.docks[1]->setTabIcon(solidIcon(Qt::magenta));
    EXPECT_TRUE(shelltest::holdsColor(panels.docks[1]->toggleViewAction()->icon().pixmap(16).toImage(),
                           QColor(Qt::magenta)));
    // The bar is grabbed again because picture dates from before the change. No updateTabIcon()
    // call stands between, so setTabIcon() itself has to reach the tab of a docked panel.
    EXPECT_TRUE(shelltest::holdsColor(bar->grab().toImage(), QColor(Qt::magenta)));
    EXPECT_FALSE(shelltest::holdsColor(bar->grab().toImage(), QColor(Qt::green)));
}

TEST_F(ShellWidgetsTest, FloatingPanelIsSkippedAndDockingAgainSetsItsIcon)
{
    PanelWindow panels;
    ASSERT_TRUE(panels.showTabified());
    ARDockWidget* output = panels.docks[1];
    output->setFloating(true);
    QApplication::processEvents();
    // A floating panel has no tab to draw on, so the icon has to be kept until the panel is docked
    // again; cyan is looked for after that.
    output->setTabIcon(solidIcon(Qt::cyan));
    EXPECT_EQ(output->windowTitle(), "Output");

    panels.window.tabifyDockWidget(panels.docks[0], output);
    output->setFloating(false);
    QApplication::processEvents();
    output->updateTabIcon();
    QTabBar* bar = panels.tabBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(shelltest::holdsColor(bar->grab().toImage(), QColor(Qt::cyan)));
}

TEST_F(ShellWidgetsTest, PanelAloneInItsAreaHasNoTabAndKeepsItsTitle)
{
    QMainWindow window;
    auto* dock = new ARDockWidget(solidIcon(Qt::red), "Output", &window);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dock->updateTabIcon();
    EXPECT_EQ(dock->windowTitle(), "Output");
    EXPECT_EQ(dock->allowedAreas(), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(dock->isFloating());
    // No tab may keep the search title after updateTabIcon(). The loop also passes when the window
    // has no tab bar at all.
    for (QTabBar* bar : window.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_NE(bar->tabText(i), ARDockWidget::TabSearchTitle);
}

TEST_F(ShellWidgetsTest, ColorComboBoxListsNamedColoursAndSelectsExactOnes)
{
    ARColorComboBox box;
    const QStringList names = QColor::colorNames();
    ASSERT_EQ(box.count(), names.size());
    EXPECT_EQ(box.itemText(0), "Aliceblue");
    EXPECT_EQ(box.itemData(0, ARColorComboBox::ColorRole).value<QColor>(), QColor("aliceblue"));
    EXPECT_FALSE(box.itemData(0, Qt::DecorationRole).isNull());

    box.setCurrentIndex(-1);
    EXPECT_EQ(box.color(), QColor(Qt::black));

    box.setColor(QColor("tomato"));
    EXPECT_EQ(box.currentText(), "Tomato");
    EXPECT_EQ(box.color(), QColor("tomato"));
    // A colour that no name gives leaves the choice alone.
    box.setColor(QColor(1, 2, 3));
    EXPECT_EQ(box.currentText(), "Tomato");
    // An item whose data is no colour reads as an invalid colour.
    box.setItemData(box.currentIndex(), QStringLiteral("tomato"), ARColorComboBox::ColorRole);
    // QVariant can turn a string such as "tomato" into a QColor by name, so color() has to look at
    // the stored type and not just convert. Having no current item is a different case and gives
    // black.
    EXPECT_FALSE(box.color().isValid());
}

TEST_F(ShellWidgetsTest, FontDialogAddsAColourRowThatColoursTheSample)
{
    ARFontDialog dialog;
    EXPECT_TRUE(dialog.testOption(QFontDialog::DontUseNativeDialog));
    ASSERT_NE(dialog.colorBox(), nullptr);
    ASSERT_NE(dialog.sampleEdit(), nullptr);
    EXPECT_EQ(dialog.fontColor(), QColor(Qt::black));
    EXPECT_EQ(dialog.sampleEdit()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));

    dialog.setFontColor(QColor("red"));
    EXPECT_EQ(dialog.fontColor(), QColor(Qt::red));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(dialog.sampleEdit()->palette().color(group, QPalette::Text), QColor(Qt::red));
    // The property goes by the same rule as the colour box: (1, 2, 3) matches no named colour, so
    // red stays.
    dialog.setProperty("fontColor", QColor(1, 2, 3));
    EXPECT_EQ(dialog.property("fontColor").value<QColor>(), QColor(Qt::red));
}

TEST_F(ShellWidgetsTest, FontDialogRemembersItsScreenOnlyWhenClosed)
{
    {
        ARFontDialog dialog;
        dialog.show();
        dialog.accept();
        // accept() hides the dialog without closing it, so the number keeps its starting value of
        // -1.
        EXPECT_EQ(dialog.screenNumber(), -1);
    }
    ARFontDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();
    EXPECT_EQ(dialog.screenNumber(), QGuiApplication::screens().indexOf(dialog.screen()));
    // indexOf() gives -1 for an unknown screen, so the comparison above could hold with -1 on both
    // sides; this rules that out.
    EXPECT_GE(dialog.screenNumber(), 0);
}

// A label whose drags are recorded instead of run.
class RecordingDragLabel : public DragUrlLabel
{
public:
    QList<QList<QUrl>> drags;

protected:
    // Stands in for running the drag, which would block until a drop. The URLs are copied out
    // because the mime data belongs to the drag.
    Qt::DropAction execDrag(QDrag& drag) override
    {
        drags.append(drag.mimeData()->urls());
        return Qt::IgnoreAction;
    }
};

// Delivers the event directly and returns once it is handled. button is the one that caused the
// event, which is none for a move; buttons are those held down.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget.mapToGlobal(QPointF(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(ShellWidgetsTest, LabelDragsItsUrlOnceThePointerMovedFarEnough)
{
    const int distance = QApplication::startDragDistance();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/capture.txt"));
    struct Case
    {
        const char* name;
        Qt::MouseButton pressed;
        QPoint press;
        QPoint move;
        Qt::MouseButtons held;
        bool drags;
    };
    // The limit is inclusive. With a distance of 10, a press at (10, 10) and a move to (19, 10)
    // covers 9 and starts nothing, while (10, 20) covers 10 and drags.
    const Case cases[] = {
        {"short of the distance", Qt::LeftButton, {10, 10}, {10 + distance - 1, 10}, Qt::LeftButton, false},
        {"at the distance", Qt::LeftButton, {10, 10}, {10, 10 + distance}, Qt::LeftButton, true},
        {"no button held", Qt::LeftButton, {10, 10}, {40, 40}, Qt::NoButton, false},
        // The right press keeps the start at (0, 0), from which the move is far enough.
        {"right press keeps the start", Qt::RightButton, {40, 40}, {40, 40}, Qt::RightButton, true},
    };
    for (const Case& c : cases) {
        // A new label per row keeps a start point from carrying over; the last row relies on the
        // untouched (0, 0).
        RecordingDragLabel label;
        label.resize(100, 100);
        label.setUrl(url);
        sendMouse(label, QEvent::MouseButtonPress, c.press, c.pressed, c.pressed);
        sendMouse(label, QEvent::MouseMove, c.move, Qt::NoButton, c.held);
        ASSERT_EQ(label.drags.size(), c.drags ? 1 : 0) << c.name;
        if (c.drags)
            EXPECT_EQ(label.drags[0], QList<QUrl>{url}) << c.name;
    }
}

} // namespace
