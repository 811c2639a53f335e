/*
 * Drives the table view, its header, the sort bar and the filter popup with synthetic mouse, key
 * and drag events, and checks what they do to the model. The two fixtures load the same small
 * table, and the first shows it in a real view while the second pairs the model with a bar that
 * learns of columns through drag data alone. Sort and filter state lives in the model, and a
 * change to it resets the view, which must then find its cursor and selection again. Widgets need
 * the application object first, so it is created before them.
 */
#include "editor/app/ARConfig.h"
#include "editor/dataeditor/DataEditorDelegate.h"
#include "editor/dataeditor/DataEditorFilterWidget.h"
#include "editor/dataeditor/DataEditorHeaderView.h"
#include "editor/dataeditor/DataEditorModel.h"
#include "editor/dataeditor/DataEditorSortWidget.h"
#include "editor/dataeditor/DataEditorView.h"
#include "tests/editor/dataeditor/DataEditorTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

using namespace dataeditortest;

namespace {

const QString tableText = QStringLiteral("Subject\tTrial\tRT\r\ns1\t1\t532\r\ns1\t2\t498\r\ns2\t1\t610\r\n");

// The model is declared before the view, so the view is destroyed first and never outlives the
// model it points to. The view is held by pointer because it may be built only after SetUp has
// made the application.
class DataEditorViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        arvella::testsupport::widgetApplication();
        model.appendDataFromCsv(tableText);
        view = std::make_unique<DataEditorView>();
        view->setModel(&model);
        view->resize(640, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    DataEditorModel model;
    std::unique_ptr<DataEditorView> view;
};

TEST_F(DataEditorViewTest, TabAfterTypingCommitsLeavesTheEditorAndMovesToTheNextCell)
{
    view->setCurrentIndex(model.index(1, 0));
    view->edit(model.index(1, 0));
    // The delegate's editor can be deleted while events are processed below. QPointer then turns
    // null instead of dangling, which keeps the later comparison valid.
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(view->dataDelegate()->lastEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("s7"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.cellAt(1, 0).text(), QStringLiteral("s7"));
    EXPECT_EQ(view->currentIndex(), model.index(1, 1));
    // No editor opened on the new cell.
    QWidget* const last = view->dataDelegate()->lastEditor();
    EXPECT_TRUE(last == nullptr || last == editor);
    // The count covers the whole stack, so this also requires that loading the table in SetUp left
    // no step behind, and that Tab committed the text once, not a second time when the editor lost
    // focus.
    EXPECT_EQ(model.undoStack()->count(), 1);
}

TEST_F(DataEditorViewTest, CurrentCellAndSelectionFollowTheirStoredRowsThroughEveryReset)
{
    // Four cells are selected, columns 0 and 1 of rows 2 and 3. The cursor is then put outside
    // them with NoUpdate, so that cursor and selection have to be restored independently.
    view->selectionModel()->select(QItemSelection(model.index(2, 0), model.index(3, 1)), QItemSelectionModel::Select);
    view->selectionModel()->setCurrentIndex(model.index(3, 2), QItemSelectionModel::NoUpdate);
    QSignalSpy restored(view.get(), &DataEditorView::currentRestored);

    // Sorting by RT descending shows stored row 3 first and stored row 2 last.
    model.setSortColumns({{2, Qt::DescendingOrder}});
    model.setSortEnabled(true);
    // One restore for two calls: setting sort columns while sorting is off must not reset the
    // view, only switching sorting on does.
    EXPECT_EQ(restored.count(), 1);
    EXPECT_EQ(view->currentIndex(), model.index(1, 2));
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 4);
    for (const QModelIndex& index : selected)
        EXPECT_TRUE(index.row() == 1 || index.row() == 3) << index.row();

    // An edit elsewhere keeps both.
    EXPECT_TRUE(model.setCell(2, 0, CellAtom(QStringLiteral("s5"))));
    EXPECT_EQ(view->currentIndex(), model.index(1, 2));
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 4);

    // With its row gone, the cursor stays on the row that took the place.
    model.setSortEnabled(false);
    view->selectionModel()->setCurrentIndex(model.index(3, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(model.removeRows(3, 1));
    // Row 3 was the last of four rows, so no row moves up into its place. The cursor falls back to
    // the new last row, 2, and keeps its column.
    EXPECT_EQ(view->currentIndex(), model.index(2, 1));
}

TEST_F(DataEditorViewTest, ChangingTheFontKeepsTheOtherHalfAndForgetsMeasuredSizes)
{
    // This copy of the atom sees the size that the view measures and later forgets, because the
    // size hint belongs to the shared value and not to one handle on it.
    const CellAtom cell = model.cellAt(1, 0);
    view->resizeRowsToContents();
    EXPECT_TRUE(cell.sizeHint().isValid());
    ARConfig::instance().setDataEditorFontSize(17);
    EXPECT_EQ(view->font().pointSize(), 17);
    EXPECT_FALSE(cell.sizeHint().isValid());
    const QString family = view->font().family();
    ARConfig::instance().setDataEditorFontFamily(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(view->font().pointSize(), 17);
    EXPECT_EQ(view->font().family(), QStringLiteral("DejaVu Sans Mono"));
    // The configuration is one object for the whole process, so the defaults are put back for the
    // tests that run afterwards.
    ARConfig::instance().setDataEditorFontSize(ARConfig::defaultValue(ARConfig::DataEditorFontSize).toInt());
    ARConfig::instance().setDataEditorFontFamily(ARConfig::defaultValue(ARConfig::DataEditorFontFamily).toString());
    EXPECT_EQ(ARConfig::instance().dataEditorFontFamily(), QStringLiteral("Lucida Grande"));
    Q_UNUSED(family);
}

// A left press and release at x inside the header.
void clickHeader(DataEditorHeaderView* header, int pressX, int releaseX)
{
    // Mouse input for a header goes to its viewport, and x is in viewport coordinates, the same
    // ones that sectionViewportPosition() returns. Half the height keeps both events well inside
    // the header.
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(pressX, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(releaseX, y));
}

TEST_F(DataEditorViewTest, TheHeaderHasASortArrowAndAFilterButtonWhereItDrawsThem)
{
    DataEditorHeaderView* const header = view->dataHeader();
    model.setSortColumns({{1, Qt::AscendingOrder}});
    const int p = header->sectionViewportPosition(1);
    const int s = header->sectionSize(1);
    const int h = header->height();
    // The parts are laid out from the right edge: the grip margin g, then the filter button and
    // the sort arrow, both as wide as the header is high. With s = 100, g = 4 and h = 20, offsets
    // 76 to 95 are the filter button, 56 to 75 the arrow, and 4 to 55 the label.
    const int g = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    // With sorting and filtering both off, the place of the filter button still counts as label,
    // and a column listed for sorting is not yet reported as a sort column.
    EXPECT_EQ(header->hitTest(1, p + s - g - 1), DataEditorHeaderView::Label);
    EXPECT_FALSE(header->isSortColumn(1));

    model.setSortEnabled(true);
    model.setFilterEnabled(true);
    EXPECT_TRUE(header->isSortColumn(1));
    EXPECT_FALSE(header->isSortColumn(0));
    // The points sit on both sides of the borders between parts, so a border that is off by one
    // pixel fails here.
    const std::pair<int, DataEditorHeaderView::Part> cases[] = {
        {p, DataEditorHeaderView::ResizeGrip},
        {p + s - 1, DataEditorHeaderView::ResizeGrip},
        {p + s - g - 1, DataEditorHeaderView::FilterButton},
        {p + s - g - h, DataEditorHeaderView::FilterButton},
        {p + s - g - h - 1, DataEditorHeaderView::SortArrow},
        {p + s - g - 2 * h, DataEditorHeaderView::SortArrow},
        {p + s - g - 2 * h - 1, DataEditorHeaderView::Label},
        {p + g, DataEditorHeaderView::Label},
    };
    for (const auto& [x, part] : cases)
        EXPECT_EQ(header->hitTest(1, x), part) << x - p;
    // Section 0 has no grip on its left edge, and no arrow as it is not sorted on.
    EXPECT_EQ(header->hitTest(0, 0), DataEditorHeaderView::Label);
    EXPECT_EQ(header->hitTest(0, header->sectionSize(0) - g - h - 1), DataEditorHeaderView::Label);

    QSignalSpy clicked(header, &DataEditorHeaderView::sortIconClicked);
    // The middle of the arrow: with the numbers above, 100 - 4 - 20 - 10 = offset 66.
    const int arrow = p + s - g - h - h / 2;
    clickHeader(header, arrow, arrow);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toInt(), 1);
    // A release on the arrow after a press on the label is no click on the arrow.
    clickHeader(header, p + g + 2, arrow);
    EXPECT_EQ(clicked.count(), 1);

    EXPECT_EQ(header->findChild<DataEditorFilterWidget*>(), nullptr);
    const int filter = p + s - g - h / 2;
    // The popup opens on the press, not on the click, so the release is held back until the popup
    // has been closed at the end.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(filter, h / 2));
    auto* const popup = header->findChild<DataEditorFilterWidget*>();
    ASSERT_NE(popup, nullptr);
    // Trial holds the values 1 and 2 in its three data rows. Repeated values are listed once and
    // the header label is not listed.
    EXPECT_EQ(popup->ui().filterListWidget->count(), 2);
    QSignalSpy filtered(&model, &QAbstractItemModel::modelReset);
    // Unchecking takes effect at once: the model resets a single time and the column's filter
    // holds the one value that is now hidden.
    popup->ui().filterListWidget->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(filtered.count(), 1);
    EXPECT_EQ(model.filterForColumn(1).size(), 1);
    popup->close();
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(filter, h / 2));
}

TEST_F(DataEditorViewTest, WhileSortingOnlyASortColumnsLabelSelectsTheColumn)
{
    DataEditorHeaderView* const header = view->dataHeader();
    model.setSortColumns({{2, Qt::AscendingOrder}});
    // Presses a section's label and tells whether that selected the whole column. The old
    // selection is cleared first, or an earlier press could make the answer true. Eight pixels in
    // must lie beyond the left grip, or the press would hit the grip instead.
    const auto pressLabel = [&](int section) {
        view->clearSelection();
        const int x = header->sectionViewportPosition(section) + 8;
        clickHeader(header, x, x);
        return view->selectionModel()->isColumnSelected(section, QModelIndex());
    };
    EXPECT_TRUE(pressLabel(0));
    model.setSortEnabled(true);
    EXPECT_FALSE(pressLabel(0));
    EXPECT_TRUE(pressLabel(2));
}

// Tests the sort bar on its own. The model is here only to supply drag data, and the bar's orders
// are read from its signal and not from the model. The application member has to stay ahead of the
// bar, since members are built in the order of declaration.
class DataEditorSortWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        arvella::testsupport::widgetApplication();
        model.appendDataFromCsv(tableText);
        bar.resize(600, 32);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }

    // Drops a column header's drag data onto the empty end of the bar.
    void dropColumn(int column)
    {
        // The test owns the drag data, as no QDrag is there to take it over. The events merely
        // point to it, so it has to live until the drop has been delivered.
        const std::unique_ptr<QMimeData> data(model.columnMimeData(column));
        const QPointF at(bar.viewport()->width() - 4, 8);
        // Enter, move and drop arrive in the order of a real drag. They are delivered
        // synchronously, but callers process events before they look at the signal count.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar.viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar.viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar.viewport(), &drop);
    }

    // The spy must hold at least one emission, as last() on an empty list is not allowed. The
    // first use therefore follows an ASSERT on the count.
    SortColumns lastSortColumns(const QSignalSpy& spy) const
    {
        return spy.last().at(0).value<SortColumns>();
    }

    QListWidgetItem* itemOf(int column) const
    {
        for (int i = 0; i < bar.count(); ++i) {
            // The placeholder is skipped by pointer, because an item without a ColumnRole value
            // reads as 0 through toInt() and would pass for column 0.
            if (bar.item(i) != bar.placeholderItem() && bar.item(i)->data(DataEditorSortWidget::ColumnRole).toInt() == column)
                return bar.item(i);
        }
        return nullptr;
    }

    // Made before the bar, which is a widget.
    QApplication* application = arvella::testsupport::widgetApplication();
    DataEditorModel model;
    DataEditorSortWidget bar;
};

TEST_F(DataEditorSortWidgetTest, DroppedColumnsBecomeSortColumnsAndTheLastOneGoneBringsThePlaceholderBack)
{
    EXPECT_EQ(bar.count(), 1);
    EXPECT_EQ(bar.placeholderItem()->text(), QStringLiteral("Drag columns here to sort"));
    EXPECT_EQ(bar.placeholderItem()->flags(), Qt::NoItemFlags);
    QSignalSpy changed(&bar, &DataEditorSortWidget::sortColumnsChanged);

    dropColumn(2);
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(lastSortColumns(changed), (SortColumns{{2, Qt::AscendingOrder}}));
    // The placeholder is hidden, not removed, so count() still includes it. That is why the
    // emptied bar below has a count of 1 and not 0.
    EXPECT_TRUE(bar.placeholderItem()->isHidden());
    QListWidgetItem* const rt = itemOf(2);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->data(DataEditorSortWidget::LabelRole).toString(), QStringLiteral("RT"));
    // The shown text is the label padded with 15 spaces, so code that needs the bare label has to
    // read LabelRole.
    EXPECT_EQ(rt->text(), QStringLiteral("RT") + QString(15, QLatin1Char(' ')));

    dropColumn(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 2);
    // The order of the items is the order of the sort keys: a column dropped at the end sorts
    // after those already there and starts out ascending.
    EXPECT_EQ(lastSortColumns(changed), (SortColumns{{2, Qt::AscendingOrder}, {0, Qt::AscendingOrder}}));

    // The item, its arrow button and the header's arrow all toggle the same order.
    emit bar.itemDoubleClicked(itemOf(0));
    EXPECT_EQ(lastSortColumns(changed), (SortColumns{{2, Qt::AscendingOrder}, {0, Qt::DescendingOrder}}));
    QWidget* const buttons = bar.itemWidget(itemOf(2));
    ASSERT_NE(buttons, nullptr);
    buttons->findChild<QToolButton*>(QStringLiteral("sortButton"))->click();
    EXPECT_EQ(lastSortColumns(changed), (SortColumns{{2, Qt::DescendingOrder}, {0, Qt::DescendingOrder}}));
    bar.toggleSortOrder(2);
    EXPECT_EQ(lastSortColumns(changed), (SortColumns{{2, Qt::AscendingOrder}, {0, Qt::DescendingOrder}}));
    const int before = int(changed.count());
    // Column 1 is not on the bar, so there is nothing to toggle and no signal.
    bar.toggleSortOrder(1);
    EXPECT_EQ(changed.count(), before);

    bar.setLabel(2, CellAtom(QStringLiteral("Time")));
    EXPECT_EQ(itemOf(2)->toolTip(), QStringLiteral("Time"));

    bar.itemWidget(itemOf(2))->findChild<QToolButton*>(QStringLiteral("deleteButton"))->click();
    bar.itemWidget(itemOf(0))->findChild<QToolButton*>(QStringLiteral("deleteButton"))->click();
    QCoreApplication::processEvents();
    // Two deletions before the event loop runs lead to a single signal that carries the final,
    // empty list. The same count shows that setLabel() emitted nothing.
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_TRUE(lastSortColumns(changed).isEmpty());
    EXPECT_FALSE(bar.placeholderItem()->isHidden());
    EXPECT_EQ(bar.count(), 1);
}

TEST(DataEditorFilterWidgetTest, SelectAllEmitsOnlyAChangeRevertAlwaysEmitsAndEmptyValuesCount)
{
    arvella::testsupport::widgetApplication();
    DataEditorFilterWidget popup;
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Column Filter"));
    EXPECT_EQ(popup.ui().selectAllButton->text(), QStringLiteral("Select &All"));
    EXPECT_EQ(popup.ui().revertSelectionButton->text(), QStringLiteral("&Revert Selection"));
    const CellAtomList all{CellAtom(QStringLiteral("a")), CellAtom::emptyAtom(), CellAtom(QStringLiteral("c"))};
    // The second argument is the set of hidden values and the third lists all values in item
    // order. Here only the empty value starts out unchecked.
    popup.setColumnValues(4, {CellAtom::emptyAtom()}, all);
    QSignalSpy changed(&popup, &DataEditorFilterWidget::filterChanged);

    popup.ui().selectAllButton->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 4);
    // The signal carries the hidden values, so an empty set means that everything is checked. The
    // second click finds nothing left to check and stays silent.
    EXPECT_TRUE(changed.last().at(1).value<CellAtomSet>().isEmpty());
    popup.ui().selectAllButton->click();
    EXPECT_EQ(changed.count(), 1);

    popup.ui().revertSelectionButton->click();
    ASSERT_EQ(changed.count(), 2);
    // Reverting swaps checked and unchecked: from nothing hidden to all three values hidden, and
    // back to none with the next click.
    EXPECT_EQ(changed.last().at(1).value<CellAtomSet>(), CellAtomSet(all.cbegin(), all.cend()));
    popup.ui().revertSelectionButton->click();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.last().at(1).value<CellAtomSet>().isEmpty());

    popup.ui().filterListWidget->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.last().at(1).value<CellAtomSet>(), CellAtomSet{CellAtom::emptyAtom()});
    EXPECT_EQ(changed.last().at(2).value<CellAtomList>(), all);
}

} // namespace
