/*
 * Drives a document controller for tabular text the way a shell would: a text is loaded, commands,
 * searches and clipboard actions are applied, and the result is read back as text, current cell or
 * signals. Search settings live in one shared search bar, which has to be filled in before a find
 * or replace is called. Search flags sit on cell values that documents share, so the fixture ends
 * each test with an empty search. Cell positions in the model count the shown rows, with the
 * column labels as row 0, while search results name stored rows.
 */
#include "editor/dataeditor/DataController.h"

#include "editor/dataeditor/DataEditorDelegate.h"
#include "editor/dataeditor/DataEditorModel.h"
#include "editor/dataeditor/DataEditorSortWidget.h"
#include "editor/dataeditor/DataEditorView.h"
#include "editor/shell/SearchReplaceWidget.h"
#include "tests/editor/dataeditor/DataEditorTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <memory>

using namespace dataeditortest;

namespace {

// The word "left" is a whole cell at (1, 1) and (2, 2) and part of a cell at (3, 1); the search
// tests rely on these three places.
const QString tableText = QStringLiteral("Name\tSide\tRT\r\n"
                                         "ann\tleft\t500\r\n"
                                         "bob\tright\tleft\r\n"
                                         "cid\tleft side\t700\r\n");

// Codes as the tests use them, with the current cell as reference: 0 sorting, 1 filtering, 2
// transposing, 5 and 6 a new row above and below, 7 and 8 a new column to the left and right, 9
// and 10 removing the row and the column.
DocumentController::Command command(int code)
{
    return DocumentController::Command(code);
}

class DataControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        arvella::testsupport::widgetApplication();
        SearchReplaceWidget::setBeepHandler([] {});
        // The bar is made the shared instance before the document is opened, because the
        // controller takes its search settings from there.
        bar = std::make_unique<SearchReplaceWidget>();
        SearchReplaceWidget::setInstance(bar.get());
        bar->setMode(SearchReplaceWidget::DataMode);
        controller = open(tableText);
    }

    void TearDown() override
    {
        // An empty search takes the flags off the shared cell values; it has to run while the bar
        // is still the instance, before the pointer to it is withdrawn.
        bar->setSearchText(QString());
        controller->searchParamsChanged();
        SearchReplaceWidget::setInstance(nullptr);
        SearchReplaceWidget::setBeepHandler(nullptr);
    }

    // Opens a text as the shell opens a data document.
    static std::unique_ptr<DataController> open(const QString& text)
    {
        // setUnmodified() follows loadText() so that the loaded text is the state that counts as
        // unmodified, the one undo() later leads back to.
        auto opened = std::make_unique<DataController>();
        opened->clearUndo();
        opened->loadText(text);
        opened->setUnmodified();
        opened->finishLoad();
        return opened;
    }

    // Only fills in the bar; the search starts with the controller call that follows. Every option
    // here is written on each call, so none is left over from an earlier search, but the
    // orientation is not among them and has to be put back by the test that changes it.
    void search(const char* text, bool wholeCells = false, bool wholeWords = false, bool caseSensitive = false,
                bool regExp = false, const char* replacement = "")
    {
        bar->setSearchText(QString::fromUtf8(text));
        bar->setReplaceText(QString::fromUtf8(replacement));
        bar->setWholeCells(wholeCells);
        bar->setWholeWords(wholeWords);
        bar->setCaseSensitive(caseSensitive);
        bar->setUseRegExp(regExp);
    }

    void setCurrent(int row, int column)
    {
        controller->dataView()->setCurrentIndex(controller->model()->index(row, column));
    }

    QModelIndex current() const { return controller->dataView()->currentIndex(); }
    QModelIndex at(int row, int column) const { return controller->model()->index(row, column); }

    std::unique_ptr<SearchReplaceWidget> bar;
    // Declared after the bar so that it is destroyed first.
    std::unique_ptr<DataController> controller;
};

TEST_F(DataControllerTest, AnOpenedDocumentIsUnmodifiedAndSavesItsText)
{
    EXPECT_EQ(controller->documentKind(), 0);
    EXPECT_FALSE(controller->isModified());
    EXPECT_EQ(controller->contentText(false), tableText);
    EXPECT_EQ(controller->view(0), controller->dataView());
    EXPECT_EQ(controller->view(1), nullptr);
    EXPECT_FALSE(controller->viewFlag(0));
    EXPECT_FALSE(controller->viewFlag(1));
    EXPECT_TRUE(controller->sortBar()->isHidden());
    EXPECT_FALSE(controller->canUndo());

    // A second text merges into the first by header labels.
    controller->loadText(QStringLiteral("RT\tName\r\n9\tdan"));
    // RT goes to column 2 and Name to column 0; Side has no counterpart in the second text and
    // stays empty.
    EXPECT_EQ(str(controller->contentText(false)), str(tableText + QStringLiteral("dan\t\t9\r\n")));

    controller->setReadOnly(true);
    EXPECT_TRUE(controller->isReadOnly());
    EXPECT_FALSE(controller->model()->flags(at(1, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(controller->reset());
    EXPECT_EQ(controller->model()->rowCount(), 0);
    EXPECT_TRUE(controller->contentText(false).isEmpty());
}

TEST_F(DataControllerTest, RowAndColumnCommandsActOnTheCurrentCellAndWithoutOneDoNothing)
{
    // Without a current cell the row and column commands have nothing to refer to: they return
    // false and leave no trace of a change.
    for (int code = 5; code <= 10; ++code) {
        EXPECT_FALSE(controller->apply(command(code))) << code;
        EXPECT_EQ(controller->contentText(false), tableText) << code;
        EXPECT_FALSE(controller->isModified()) << code;
    }
    struct CommandCase
    {
        int code;
        const char* text;
    };
    const CommandCase cases[] = {
        {5, "Name\tSide\tRT\r\nann\tleft\t500\r\n\t\t\r\nbob\tright\tleft\r\ncid\tleft side\t700\r\n"},
        {6, "Name\tSide\tRT\r\nann\tleft\t500\r\nbob\tright\tleft\r\n\t\t\r\ncid\tleft side\t700\r\n"},
        {7, "Name\t\tSide\tRT\r\nann\t\tleft\t500\r\nbob\t\tright\tleft\r\ncid\t\tleft side\t700\r\n"},
        {8, "Name\tSide\t\tRT\r\nann\tleft\t\t500\r\nbob\tright\t\tleft\r\ncid\tleft side\t\t700\r\n"},
        {9, "Name\tSide\tRT\r\nann\tleft\t500\r\ncid\tleft side\t700\r\n"},
        {10, "Name\tRT\r\nann\t500\r\nbob\tleft\r\ncid\t700\r\n"},
        {2, "Name\tann\tbob\tcid\r\nSide\tleft\tright\tleft side\r\nRT\t500\tleft\t700\r\n"},
    };
    for (const CommandCase& c : cases) {
        setCurrent(2, 1);
        EXPECT_TRUE(controller->apply(command(c.code))) << c.code;
        EXPECT_EQ(str(controller->contentText(false)), c.text) << c.code;
        EXPECT_TRUE(controller->isModified());
        // One undo has to restore both the text and the unmodified state, which also gives the
        // next case the same start.
        controller->undo();
        EXPECT_EQ(controller->contentText(false), tableText) << c.code;
        EXPECT_FALSE(controller->isModified());
    }
    EXPECT_FALSE(controller->apply(command(3)));
    EXPECT_FALSE(controller->apply(command(4)));
}

TEST_F(DataControllerTest, SortingShowsTheSortBarAndFilteringClosesAnOpenEditorFirst)
{
    EXPECT_TRUE(controller->apply(command(0), true));
    EXPECT_FALSE(controller->sortBar()->isHidden());
    EXPECT_TRUE(controller->viewFlag(0));
    // In descending order the text "left" of row 2 comes before the numbers 700 and 500, giving
    // rows 2, 3, 1; the label row 0 keeps its place on top.
    controller->model()->setSortColumns({{2, Qt::DescendingOrder}});
    EXPECT_EQ(verticalHeader(*controller->model()), (std::vector<std::string>{"0", "2", "3", "1"}));
    // The sort columns are not cleared, yet with sorting off the stored order returns.
    EXPECT_TRUE(controller->apply(command(0), false));
    EXPECT_TRUE(controller->sortBar()->isHidden());
    EXPECT_EQ(verticalHeader(*controller->model()), (std::vector<std::string>{"0", "1", "2", "3"}));

    // The editor can only be visible in a shown widget, so without this the visibility check
    // further down would pass whatever happened.
    controller->documentWidget()->show();
    setCurrent(1, 0);
    controller->dataView()->edit(at(1, 0));
    QPointer<QWidget> editor = controller->dataView()->dataDelegate()->lastEditor();
    ASSERT_TRUE(editor);
    // The set names the values to hide, not those to keep: with "left" in it the row of ann goes
    // and 4 - 1 = 3 rows remain.
    controller->model()->setFilterForColumn(1, {CellAtom(QStringLiteral("left"))});
    EXPECT_TRUE(controller->apply(command(1), true));
    EXPECT_TRUE(controller->viewFlag(1));
    // Deferred deletions wait for the event loop, which does not run here, so they are delivered
    // by hand; the QPointer then turns null if the editor was deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    EXPECT_EQ(controller->model()->rowCount(), 3);
    EXPECT_FALSE(controller->isModified());
}

TEST_F(DataControllerTest, FindingWalksTheShownCellsAndReportsWhatItFound)
{
    QSignalSpy found(controller.get(), &DocumentController::searchTextFound);
    search("left", true);
    controller->findNext();
    EXPECT_EQ(current(), at(1, 1));
    EXPECT_TRUE(found.last().at(0).toBool());
    controller->findNext();
    EXPECT_EQ(current(), at(2, 2));
    // No whole match follows (2, 2), since "left side" is longer than the search text, so the
    // search wraps to the top.
    controller->findNext();
    EXPECT_EQ(current(), at(1, 1));
    controller->findPrev();
    EXPECT_EQ(current(), at(2, 2));

    // Down column 1 there is no further whole match after (1, 1), so the search goes on in column
    // 2 and stops at (2, 2).
    bar->setSearchOrientation(Qt::Vertical);
    setCurrent(1, 1);
    controller->findNext();
    EXPECT_EQ(current(), at(2, 2));
    bar->setSearchOrientation(Qt::Horizontal);

    // Whole words: "left side" holds the word "side"; "sides" would not.
    search("side", false, true);
    controller->findNext();
    EXPECT_EQ(current(), at(3, 1));

    QSignalSpy results(controller.get(), &DocumentController::searchResults);
    search("LEFT", true, false, false);
    controller->findAll();
    ASSERT_EQ(results.count(), 1);
    const auto list = results.last().at(0).value<SearchResultList>();
    ASSERT_EQ(list.size(), 2);
    search("LEFT", true, false, true);
    controller->findAll();
    EXPECT_TRUE(results.last().at(0).value<SearchResultList>().isEmpty());
    EXPECT_FALSE(found.last().at(0).toBool());
}

TEST_F(DataControllerTest, AnEmptySearchClearsEveryFlagAndReportsNothingFound)
{
    search("left", true);
    controller->searchParamsChanged();
    EXPECT_TRUE(controller->model()->cellAt(1, 1).searchMatch());
    QSignalSpy found(controller.get(), &DocumentController::searchTextFound);
    search("");
    controller->searchStarted();
    ASSERT_EQ(found.count(), 1);
    EXPECT_FALSE(found.last().at(0).toBool());
    for (int r = 0; r < controller->model()->rowCount(); ++r) {
        for (int c = 0; c < controller->model()->columnCount(); ++c)
            EXPECT_FALSE(controller->model()->cellAt(r, c).searchMatch());
    }
}

TEST_F(DataControllerTest, ARegularExpressionReplaceAllWithBackReferencesIsUndoneInOneStep)
{
    // The pattern needs two words with a space between them, which only "left side" has; the
    // replacement swaps them into "side-left".
    search("(\\w+) (\\w+)", false, false, false, true, "\\2-\\1");
    controller->replaceAll();
    EXPECT_EQ(str(controller->contentText(false)),
              "Name\tSide\tRT\r\nann\tleft\t500\r\nbob\tright\tleft\r\ncid\tside-left\t700\r\n");
    EXPECT_TRUE(controller->isModified());
    controller->undo();
    EXPECT_EQ(controller->contentText(false), tableText);
    EXPECT_FALSE(controller->isModified());

    // A Replace All that changes nothing leaves the document unmodified.
    search("left", true, false, false, false, "left");
    // Replacing a text by itself must not leave a step on the undo stack.
    controller->replaceAll();
    EXPECT_FALSE(controller->canUndo());
    EXPECT_FALSE(controller->isModified());

    // Replace and find: the current cell, then the next match.
    search("left", true, false, false, false, "L");
    setCurrent(1, 1);
    controller->replaceAndFindNext();
    EXPECT_EQ(controller->model()->cellAt(1, 1).text(), QStringLiteral("L"));
    EXPECT_EQ(current(), at(2, 2));
    // With whole cells a current cell that does not match is left alone.
    setCurrent(1, 0);
    controller->replaceAndFindPrev();
    EXPECT_EQ(controller->model()->cellAt(1, 0).text(), QStringLiteral("ann"));
}

TEST_F(DataControllerTest, AnotherDocumentsSearchFlagsNeverDriveThisOnesFindOrReplace)
{
    // Both tables hold the text "right", so their cells share one value and a flag set by one
    // document shows in the other.
    const std::unique_ptr<DataController> other = open(QStringLiteral("Name\tSide\r\nx\tleft\r\ny\tright\r\n"));
    // The other document searched for "right" last; its flags are on the shared values.
    search("right", true);
    other->searchParamsChanged();
    EXPECT_TRUE(controller->model()->cellAt(2, 1).searchMatch());

    // This document's bar now asks for "700": the stale "right" flag must not count.
    search("700", true, false, false, false, "7");
    controller->findNext();
    EXPECT_EQ(current(), at(3, 2));
    controller->replaceAll();
    EXPECT_EQ(controller->model()->cellAt(2, 1).text(), QStringLiteral("right"));
    EXPECT_EQ(controller->model()->cellAt(3, 2).text(), QStringLiteral("7"));
}

TEST_F(DataControllerTest, PrintedHtmlIsEscapedAndClosedAndPrintsToPdf)
{
    // None of these cells is a label of the table, and the line is expected as a data row under
    // the existing labels. It brings in characters that HTML must escape.
    controller->loadText(QStringLiteral("<b>&\t\"q\"\t1"));
    const QString html = controller->contentText(true);
    EXPECT_TRUE(html.contains(QStringLiteral("<td>&lt;b&gt;&amp;</td>"))) << str(html);
    EXPECT_TRUE(html.contains(QStringLiteral("<th>Name</th>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<td>Name</td>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table>\n</body>\n</html>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>&")));

    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("table.pdf")));
    controller->print(&printer);
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(DataControllerTest, ClipboardCommandsCopyPasteAndCutCells)
{
    QSignalSpy canPaste(controller.get(), &DocumentController::canPasteChanged);
    QItemSelectionModel* const selection = controller->dataView()->selectionModel();
    // A block of two rows and two columns is copied with tabs between cells and a line break
    // between rows, none after the last.
    selection->select(QItemSelection(at(1, 0), at(2, 1)), QItemSelectionModel::ClearAndSelect);
    controller->copy();
    EXPECT_GE(canPaste.count(), 1);
    EXPECT_TRUE(controller->canPaste());
    EXPECT_EQ(str(QApplication::clipboard()->text()), "ann\tleft\r\nbob\tright");

    // The copied block is 2 by 2, but from (3, 1) only one row is left: the first row fills
    // columns 1 and 2, the second is dropped, and the table does not grow.
    selection->select(at(3, 1), QItemSelectionModel::ClearAndSelect);
    controller->paste();
    EXPECT_EQ(str(controller->contentText(false)),
              "Name\tSide\tRT\r\nann\tleft\t500\r\nbob\tright\tleft\r\ncid\tann\tleft\r\n");
    controller->undo();

    selection->setCurrentIndex(at(1, 0), QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(at(1, 0), at(1, 1)), QItemSelectionModel::ClearAndSelect);
    controller->cut();
    EXPECT_EQ(str(QApplication::clipboard()->text()), "ann\tleft");
    EXPECT_EQ(controller->model()->cellAt(1, 0), CellAtom::emptyAtom());

    // A clipboard with nothing but a line break must paste nothing. The undo and setUnmodified()
    // that follow take back the cut, so that a modified state could only come from the paste.
    QApplication::clipboard()->setText(QStringLiteral("\r\n"));
    controller->undo();
    controller->setUnmodified();
    controller->paste();
    EXPECT_FALSE(controller->isModified());
}

TEST_F(DataControllerTest, CurrentCellSignalsFollowTheViewAndSurviveEdits)
{
    QSignalSpy canCut(controller.get(), &DocumentController::canCutChanged);
    QSignalSpy selectionCounts(controller.get(), &DocumentController::selectionChanged);
    QSignalSpy cursor(controller.get(), qOverload<int, int, int>(&DocumentController::cursorPositionChanged));
    EXPECT_FALSE(controller->canCut());
    EXPECT_TRUE(controller->selectedText().isEmpty());
    setCurrent(2, 1);
    ASSERT_GE(canCut.count(), 1);
    EXPECT_TRUE(canCut.last().at(0).toBool());
    EXPECT_TRUE(controller->canCopy());
    EXPECT_TRUE(controller->canDeleteSelection());
    EXPECT_EQ(controller->selectedText(), QStringLiteral("right"));
    ASSERT_GE(cursor.count(), 1);
    // The third argument is the running number of the cell, column + row * column count: 1 + 2 * 3
    // = 7.
    EXPECT_EQ(cursor.last().at(2).toInt(), 1 + 2 * 3);

    // Select adds to the selection; the current cell (2, 1) lies inside the block, so rows 1 to 3
    // and columns 0 to 1 give 3 and 2.
    controller->dataView()->selectionModel()->select(QItemSelection(at(1, 0), at(3, 1)), QItemSelectionModel::Select);
    ASSERT_GE(selectionCounts.count(), 1);
    EXPECT_EQ(selectionCounts.last().at(0).toInt(), 3);
    EXPECT_EQ(selectionCounts.last().at(1).toInt(), 2);

    // An edit resets the model; the current cell comes back and the commands stay available.
    EXPECT_TRUE(controller->model()->setCell(1, 2, CellAtom(QStringLiteral("501"))));
    EXPECT_EQ(current(), at(2, 1));
    EXPECT_TRUE(canCut.last().at(0).toBool());
    EXPECT_TRUE(controller->apply(command(9)));
    EXPECT_EQ(controller->model()->rowCount(), 3);
    EXPECT_EQ(current(), at(2, 1));
}

TEST_F(DataControllerTest, FoundCellsArePositionsOfStoredRowsAndHiddenRowsCannotBeGoneTo)
{
    QSignalSpy results(controller.get(), &DocumentController::searchResults);
    controller->apply(command(0), true);
    controller->model()->setSortColumns({{0, Qt::DescendingOrder}});
    search("left", true);
    controller->findAll();
    const auto list = results.last().at(0).value<SearchResultList>();
    ASSERT_EQ(list.size(), 2);
    // Shown in descending name order: bob (stored row 2) before ann (stored row 1).
    EXPECT_EQ(list[0].position.start(), 2);
    EXPECT_EQ(list[0].position.end(), 2);
    EXPECT_EQ(list[1].position.start(), 1);
    EXPECT_EQ(list[1].position.end(), 1);

    // Descending by name the shown order is cid, bob, ann, so stored row 1 is shown as row 3.
    controller->goToPosition(list[1].position);
    EXPECT_EQ(current(), at(3, 1));
    // The set hides ann's row, so the position no longer has a shown cell and the current cell
    // must stay where it is.
    controller->model()->setFilterForColumn(0, {CellAtom(QStringLiteral("ann"))});
    controller->apply(command(1), true);
    setCurrent(1, 0);
    controller->goToPosition(list[1].position);
    EXPECT_EQ(current(), at(1, 0));
}

TEST_F(DataControllerTest, ContextMenusOfTheHeadersNeedWholeColumnsOrRowsSelected)
{
    using Request = void (DocumentController::*)(QPoint, QPoint, int, int);
    QSignalSpy requests(controller.get(), static_cast<Request>(&DocumentController::customContextMenuRequested));
    DataEditorView* const view = controller->dataView();
    const QPoint point(5, 6);
    // Emits the widget's own signal and tells whether the controller passed the request on.
    const auto ask = [&](QWidget* widget) {
        const qsizetype before = requests.count();
        emit widget->customContextMenuRequested(point);
        return requests.count() > before;
    };
    EXPECT_TRUE(ask(view));
    EXPECT_EQ(requests.last().at(0).toPoint(), point);
    EXPECT_EQ(requests.last().at(1).toPoint(), view->viewport()->mapToGlobal(point));
    EXPECT_EQ(requests.last().at(2).toInt(), 0);
    EXPECT_EQ(requests.last().at(3).toInt(), 0);

    // Rows 1 and 2 are selected in full width, but no column is whole, since rows 0 and 3 are
    // missing.
    view->selectionModel()->select(QItemSelection(at(1, 0), at(2, 2)), QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(ask(view->horizontalHeader()));
    EXPECT_TRUE(ask(view->verticalHeader()));
    // Column 1 from row 0 to row 3 is a whole column; the label row is part of it.
    view->selectionModel()->select(QItemSelection(at(0, 1), at(3, 1)), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(ask(view->horizontalHeader()));
    EXPECT_FALSE(ask(view->verticalHeader()));
}

TEST(DataControllerReplaceTest, ReplacingInOneCellFollowsTheOptions)
{
    const CellAtom cell(QStringLiteral("ab-cd ab"));
    const QRegExp regExp(QStringLiteral("(\\w+)-(\\w+)"));
    // With whole words asked for, the "ab" in "ab-cd" stays, because the hyphen does not end a
    // word here; only the one that stands alone is replaced.
    EXPECT_EQ(DataController::replaceInCellText(cell, QStringLiteral("ab"), QStringLiteral("X"), CellAtom(QStringLiteral("X")),
                                                QRegExp(QStringLiteral("ab")), Qt::CaseSensitive, false, true, false)
                  .text(),
              QStringLiteral("ab-cd X"));
    // The regular expression matches "ab-cd" only; the back references swap its parts to "cd+ab"
    // and the rest of the cell is kept.
    EXPECT_EQ(DataController::replaceInCellText(cell, regExp.pattern(), QStringLiteral("\\2+\\1"),
                                                CellAtom(QStringLiteral("\\2+\\1")), regExp, Qt::CaseSensitive, true,
                                                false, false)
                  .text(),
              QStringLiteral("cd+ab ab"));
}

} // namespace
