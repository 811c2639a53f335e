/*
 * Loads a small tab-separated table into a DataEditorModel and checks what editing, sorting,
 * filtering, copying and clearing do to the shown rows, the saved text and the undo stack. The
 * fixture loads the table and marks the stack clean, so a test can tell an edited document from an
 * unmodified one. Two tests run tables of cases and reload the model before each case. Edits
 * address shown rows, while toText() writes stored rows, so the sorted and filtered tests compare
 * both views of the same data.
 */
#include "editor/dataeditor/DataEditorModel.h"

#include "editor/dataeditor/DataEditorUndoCommand.h"
#include "tests/editor/dataeditor/DataEditorTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace dataeditortest;

namespace {

// The header is stored row 0 and the data are stored rows 1 to 3. The RT values are out of order
// on purpose of the sorting tests: descending they give stored rows 3, 1, 2. The text ends in CR
// LF because toText() is compared with it byte for byte.
const QString baseText = QStringLiteral("Subject\tTrial\tRT\r\n"
                                        "s1\t1\t532\r\n"
                                        "s1\t2\t498\r\n"
                                        "s2\t1\t610\r\n");

// The members are public because the edit functions in the case table reach cells() through a
// reference to this class, which protected access would not allow.
class DataEditorModelTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        model.appendDataFromCsv(baseText);
        // Marks the loaded table as the unmodified state; isModified() measures against this
        // point.
        model.undoStack()->setClean();
    }

    // The cells from (top, left) to (bottom, right) in shown rows.
    QItemSelection cells(int top, int left, int bottom, int right) const
    {
        // Both corners belong to the range, so cells(1, 0, 1, 1) is two cells. They are resolved
        // against the rows shown at the time of the call, so sorting has to be set up first.
        return QItemSelection(model.index(top, left), model.index(bottom, right));
    }

    // Depends on the position in the undo stack, not on the text: two edits that cancel out still
    // count as modified, and undoing back to the clean point does not.
    bool isModified() const { return !model.undoStack()->isClean(); }

    DataEditorModel model;
};

struct EditCase
{
    const char* name;
    // Receives the fixture for its cells() helper and the model to change. It has to push exactly
    // one undo command.
    std::function<void(DataEditorModelTest&, DataEditorModel&)> edit;
    // The saved text right after the edit.
    const char* edited;
};


TEST_F(DataEditorModelTest, EveryEditUndoesInOneStepToTheSameBytesAndAnUnmodifiedDocument)
{
    const auto atom = [](const char* text) { return CellAtom(QString::fromUtf8(text)); };
    // A pasted block repeats to fill a larger selection: a 2 by 2 block over 3 by 3 cells gives "a
    // b a", "c d c", "a b a". With a single cell selected the block starts there and is cut at the
    // table's edge: 3 by 3 values at row 2, column 1 leave only a, b and d, e. Covering a whole
    // row or column with a delete removes it, while a partial one just empties the cells.
    const EditCase cases[] = {
        {"set a cell", [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.setCell(1, 2, atom("600"))); },
         "Subject\tTrial\tRT\r\ns1\t1\t600\r\ns1\t2\t498\r\ns2\t1\t610\r\n"},
        {"set through the Qt model",
         [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.setData(m.index(3, 0), QStringLiteral("s3"))); },
         "Subject\tTrial\tRT\r\ns1\t1\t532\r\ns1\t2\t498\r\ns3\t1\t610\r\n"},
        {"5 into a header cell",
         [&](auto&, DataEditorModel& m) {
             EXPECT_TRUE(m.setCell(0, 0, atom("5")));
             // A number among the labels means the first row no longer counts as a header, so the
             // columns fall back to letters.
             EXPECT_FALSE(m.table().hasHeader);
             EXPECT_EQ(horizontalHeader(m), (std::vector<std::string>{"A", "B", "C"}));
         },
         "5\tTrial\tRT\r\ns1\t1\t532\r\ns1\t2\t498\r\ns2\t1\t610\r\n"},
        {"insert a row above", [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.insertRows(1, 1)); },
         "Subject\tTrial\tRT\r\n\t\t\r\ns1\t1\t532\r\ns1\t2\t498\r\ns2\t1\t610\r\n"},
        {"insert a row below the last", [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.insertRows(4, 1)); },
         "Subject\tTrial\tRT\r\ns1\t1\t532\r\ns1\t2\t498\r\ns2\t1\t610\r\n\t\t\r\n"},
        {"insert a row above the header row",
         [&](auto&, DataEditorModel& m) {
             EXPECT_TRUE(m.insertRows(0, 1));
             EXPECT_TRUE(m.table().hasHeader);
         },
         "\t\t\r\nSubject\tTrial\tRT\r\ns1\t1\t532\r\ns1\t2\t498\r\ns2\t1\t610\r\n"},
        {"insert a column before", [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.insertColumns(0, 1)); },
         "\tSubject\tTrial\tRT\r\n\ts1\t1\t532\r\n\ts1\t2\t498\r\n\ts2\t1\t610\r\n"},
        {"insert a column after the last", [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.insertColumns(3, 1)); },
         "Subject\tTrial\tRT\t\r\ns1\t1\t532\t\r\ns1\t2\t498\t\r\ns2\t1\t610\t\r\n"},
        {"delete a row", [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.removeRows(2, 1)); },
         "Subject\tTrial\tRT\r\ns1\t1\t532\r\ns2\t1\t610\r\n"},
        {"delete a column", [&](auto&, DataEditorModel& m) { EXPECT_TRUE(m.removeColumns(1, 1)); },
         "Subject\tRT\r\ns1\t532\r\ns1\t498\r\ns2\t610\r\n"},
        {"delete part of a row", [&](auto& t, DataEditorModel& m) { m.deleteSelection(t.cells(1, 0, 1, 1)); },
         "Subject\tTrial\tRT\r\n\t\t532\r\ns1\t2\t498\r\ns2\t1\t610\r\n"},
        {"delete a whole row", [&](auto& t, DataEditorModel& m) { m.deleteSelection(t.cells(2, 0, 2, 2)); },
         "Subject\tTrial\tRT\r\ns1\t1\t532\r\ns2\t1\t610\r\n"},
        {"delete a whole column", [&](auto& t, DataEditorModel& m) { m.deleteSelection(t.cells(0, 2, 3, 2)); },
         "Subject\tTrial\r\ns1\t1\r\ns1\t2\r\ns2\t1\r\n"},
        {"delete cells, a whole column and a whole row in one step",
         [&](auto& t, DataEditorModel& m) {
             // Column 1 is selected from the header down and row 3 across its full width, so both
             // are removed. Cell (1, 0) belongs to neither and is only emptied, which leaves
             // "Subject RT", an empty cell with 532, and "s1 498".
             QItemSelection selection = t.cells(0, 1, 3, 1);
             selection.merge(t.cells(1, 0, 1, 0), QItemSelectionModel::Select);
             selection.merge(t.cells(3, 0, 3, 2), QItemSelectionModel::Select);
             m.deleteSelection(selection);
         },
         "Subject\tRT\r\n\t532\r\ns1\t498\r\n"},
        {"delete every cell",
         [&](auto& t, DataEditorModel& m) {
             m.deleteSelection(t.cells(0, 0, 3, 2));
             EXPECT_EQ(m.rowCount(), 0);
             EXPECT_EQ(m.columnCount(), 0);
         },
         ""},
        {"transpose", [&](auto&, DataEditorModel& m) { m.transpose(); },
         "Subject\ts1\ts1\ts2\r\nTrial\t1\t2\t1\r\nRT\t532\t498\t610\r\n"},
        {"fill a selection", [&](auto& t, DataEditorModel& m) { m.paste(t.cells(1, 1, 3, 2), QStringLiteral("x\r\n")); },
         "Subject\tTrial\tRT\r\ns1\tx\tx\r\ns1\tx\tx\r\ns2\tx\tx\r\n"},
        {"repeat a block over a larger selection",
         [&](auto& t, DataEditorModel& m) { m.paste(t.cells(1, 0, 3, 2), QStringLiteral("a\tb\nc\td")); },
         "Subject\tTrial\tRT\r\na\tb\ta\r\nc\td\tc\r\na\tb\ta\r\n"},
        {"paste at an anchor, cut to the table",
         [&](auto& t, DataEditorModel& m) { m.paste(t.cells(2, 1, 2, 1), QStringLiteral("a\tb\tc\nd\te\tf\ng\th\ti")); },
         "Subject\tTrial\tRT\r\ns1\t1\t532\r\ns1\ta\tb\r\ns2\td\te\r\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty model keeps the previous case's command off the stack, so the
        // count of 1 below belongs to this edit alone.
        model.clear();
        model.appendDataFromCsv(baseText);
        model.undoStack()->setClean();
        c.edit(*this, model);
        EXPECT_EQ(str(model.toText()), c.edited);
        EXPECT_TRUE(isModified());
        EXPECT_EQ(model.undoStack()->count(), 1);
        model.undoStack()->undo();
        EXPECT_EQ(str(model.toText()), str(baseText));
        EXPECT_FALSE(isModified());
        // Matters for the case that puts 5 into a header cell: undo has to bring back the header
        // state along with the text.
        EXPECT_TRUE(model.table().hasHeader);
        // Redo has to give the same bytes as the first run of the edit, and the second undo shows
        // that redoing left the command able to restore the table again.
        model.undoStack()->redo();
        EXPECT_EQ(str(model.toText()), c.edited);
        model.undoStack()->undo();
        EXPECT_EQ(str(model.toText()), str(baseText));
    }
}

TEST_F(DataEditorModelTest, EditsThatChangeNothingPushNoCommand)
{
    // The Trial cells are empty so that deleting them changes nothing, and both Subject cells hold
    // s1 so that pasting s1 over them changes nothing either.
    const QString withEmptyCells = QStringLiteral("Subject\tTrial\tRT\r\ns1\t\t532\r\ns1\t\t498\r\n");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"the same text again", [&] { EXPECT_FALSE(model.setCell(1, 0, CellAtom(QStringLiteral("s1")))); }},
        {"a cell outside the table", [&] { EXPECT_FALSE(model.setCell(9, 0, CellAtom(QStringLiteral("x")))); }},
        {"an empty paste", [&] { model.paste(cells(1, 1, 1, 1), QStringLiteral("\r\n")); }},
        {"a paste of the values already there", [&] { model.paste(cells(1, 0, 2, 0), QStringLiteral("s1")); }},
        {"deleting empty cells", [&] { model.deleteSelection(cells(1, 1, 2, 1)); }},
        {"deleting nothing", [&] { model.deleteSelection({}); }},
        {"removing rows below the table", [&] { EXPECT_FALSE(model.removeRows(7, 1)); }},
        {"inserting no rows", [&] { EXPECT_FALSE(model.insertRows(1, 0)); }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        model.clear();
        model.appendDataFromCsv(withEmptyCells);
        model.undoStack()->setClean();
        edit();
        // The count is checked besides the clean state because a command that does nothing would
        // still give the user an undo step without effect.
        EXPECT_EQ(model.undoStack()->count(), 0);
        EXPECT_FALSE(isModified());
        EXPECT_EQ(str(model.toText()), str(withEmptyCells));
    }
}

TEST_F(DataEditorModelTest, TransposingTwiceGivesTheTableBackAndTwoUndosToo)
{
    model.transpose();
    model.transpose();
    EXPECT_EQ(str(model.toText()), str(baseText));
    // The text is back to the original, but two commands lie above the clean point, so the
    // document still counts as modified until both are undone.
    EXPECT_TRUE(isModified());
    model.undoStack()->undo();
    model.undoStack()->undo();
    EXPECT_EQ(str(model.toText()), str(baseText));
    EXPECT_FALSE(isModified());
}

TEST_F(DataEditorModelTest, CopyingTwoSeparateCellsCopiesTheRectangleBetweenThemInShownOrder)
{
    model.setSortColumns({{2, Qt::DescendingOrder}});
    model.setSortEnabled(true);
    EXPECT_EQ(shownColumn(model, 2), (std::vector<std::string>{"RT", "610", "532", "498"}));
    // The two corners (1, 0) and (3, 2) span shown rows 1 to 3 and all three columns, so the copy
    // holds nine cells although two are selected.
    QItemSelection selection = cells(1, 0, 1, 0);
    selection.merge(cells(3, 2, 3, 2), QItemSelectionModel::Select);
    const std::unique_ptr<DataEditorMimeData> copied(model.copySelection(selection));
    EXPECT_TRUE(copied->hasText());
    EXPECT_EQ(copied->formats(), QStringList{QStringLiteral("text/plain")});
    // Rows are joined by CR LF with none after the last one, unlike the saved text.
    EXPECT_EQ(str(copied->text()), "s2\t1\t610\r\ns1\t1\t532\r\ns1\t2\t498");
    // An empty selection still yields an object, with empty text, rather than null.
    const std::unique_ptr<DataEditorMimeData> nothing(model.copySelection({}));
    EXPECT_TRUE(nothing->text().isEmpty());
}

TEST_F(DataEditorModelTest, SortedAndFilteredTheHeaderStaysFirstTheNumbersShowStoredRowsAndSavingKeepsStoredOrder)
{
    model.setSortColumns({{2, Qt::DescendingOrder}});
    model.setSortEnabled(true);
    // The vertical header gives stored row numbers: 610 is stored row 3, 532 row 1 and 498 row 2.
    EXPECT_EQ(verticalHeader(model), (std::vector<std::string>{"0", "3", "1", "2"}));
    // The list names the values to hide, not those to keep. It has no effect on the rows or the
    // label colour until filtering is enabled.
    model.setFilterForColumn(0, {CellAtom(QStringLiteral("s2"))});
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
    model.setFilterEnabled(true);
    EXPECT_EQ(verticalHeader(model), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::ForegroundRole).isValid());
    EXPECT_EQ(str(model.toText()), str(baseText));
    // A row past the shown ones has no stored row and reads as -1.
    EXPECT_EQ(str(model.headerData(7, Qt::Vertical).toString()), "-1");

    // Hidden rows go on being saved and edited by stored row.
    EXPECT_TRUE(model.setCell(2, 0, CellAtom(QStringLiteral("s9"))));
    // With s2 hidden, shown row 2 is stored row 2, so its Subject changes to s9, and the hidden
    // row 3 is still written.
    EXPECT_EQ(str(model.toText()), "Subject\tTrial\tRT\r\ns1\t1\t532\r\ns9\t2\t498\r\ns2\t1\t610\r\n");
    model.setSortEnabled(false);
    EXPECT_EQ(verticalHeader(model), (std::vector<std::string>{"0", "1", "2"}));
    model.setFilterEnabled(false);
    EXPECT_EQ(verticalHeader(model), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
}

TEST_F(DataEditorModelTest, AFileMergedIntoAFilteredTableIsFilteredAndSortedToo)
{
    model.setFilterForColumn(0, {CellAtom(QStringLiteral("s2"))});
    model.setFilterEnabled(true);
    model.setSortColumns({{2, Qt::AscendingOrder}});
    model.setSortEnabled(true);
    // The merged file has no Trial column, so its values are placed by label: RT is its second
    // column but lands in column 2 here. Its s2 row is hidden like the one already loaded, and 001
    // sorts first while keeping its zeros.
    model.appendDataFromCsv(QStringLiteral("Subject\tRT\r\ns2\t100\r\ns3\t001\r\ns1\t999"));
    EXPECT_EQ(shownColumn(model, 0), (std::vector<std::string>{"Subject", "s3", "s1", "s1", "s1"}));
    EXPECT_EQ(shownColumn(model, 2), (std::vector<std::string>{"RT", "001", "498", "532", "999"}));
    // Loading data is not an edit and leaves nothing to undo.
    EXPECT_EQ(model.undoStack()->count(), 0);
}

TEST_F(DataEditorModelTest, ClearingResetsTheModelAndEveryReadIsBoundChecked)
{
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setReadOnly(true);
    model.clear();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.undoStack()->count(), 0);
    // Clearing drops the table but keeps the read-only setting, which the flags of the newly
    // loaded cell confirm below.
    EXPECT_TRUE(model.isReadOnly());
    EXPECT_EQ(model.cellAt(1, 1), CellAtom::emptyAtom());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    model.appendDataFromCsv(QStringLiteral("1\t2"));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("2"));
}

TEST_F(DataEditorModelTest, AnEditedHeaderLabelReachesTheSortBarAndSearchFlagsPaintYellow)
{
    model.setSortColumns({{1, Qt::AscendingOrder}});
    model.setSortEnabled(true);
    QSignalSpy labels(&model, &DataEditorModel::labelChanged);
    model.setCell(0, 1, CellAtom(QStringLiteral("Trial no")));
    // More than one signal is allowed; the last one has to carry the column and the new label.
    ASSERT_GE(labels.count(), 1);
    EXPECT_EQ(labels.last().at(0).toInt(), 1);
    EXPECT_EQ(labels.last().at(1).value<CellAtom>().text(), QStringLiteral("Trial no"));

    const CellAtom rt(QStringLiteral("498"));
    // The flag is set on an atom made here, yet the model's cell turns yellow: atoms with the same
    // text share it.
    rt.setSearchMatch(true);
    // Sorting is on, so stored row 2 has to be translated into the row where it is shown.
    const int row = model.shownRow(2);
    EXPECT_EQ(model.data(model.index(row, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_FALSE(model.data(model.index(row, 1), Qt::BackgroundRole).isValid());
    // Cleared again because the flag is shared through the text and would otherwise stay set for
    // other atoms holding 498.
    rt.setSearchMatch(false);
}

TEST_F(DataEditorModelTest, ColumnDragDataCarriesLabelColumnAndOrder)
{
    model.setSortColumns({{2, Qt::DescendingOrder}});
    const std::unique_ptr<QMimeData> data(model.columnMimeData(2));
    ASSERT_TRUE(data);
    QByteArray encoded = data->data(QStringLiteral("application/x-qabstractitemmodeldatalist"));
    QDataStream stream(&encoded, QIODevice::ReadOnly);
    int row = -1, column = -1;
    QMap<int, QVariant> roles;
    // The values have to be read in the order they were written: row, column, then the role map.
    // Starting at -1 makes a failed column read visible in the check below.
    stream >> row >> column >> roles;
    EXPECT_EQ(column, 2);
    EXPECT_EQ(roles.value(Qt::DisplayRole).toString(), QStringLiteral("RT"));
    EXPECT_EQ(roles.value(DataEditorModel::ColumnRole).toInt(), 2);
    // Qt::DescendingOrder has the value 1. The order travels with the drag although sorting was
    // not enabled here.
    EXPECT_EQ(roles.value(DataEditorModel::SortOrderRole).toInt(), 1);
    // Outside a drag, item data are the usual ones.
    EXPECT_FALSE(model.itemData(model.index(1, 2)).contains(DataEditorModel::ColumnRole));
}

TEST_F(DataEditorModelTest, RemovingSortedRowsFarApartAndUndoingPutsThemBackAtTheirStoredPlaces)
{
    model.appendDataFromCsv(QStringLiteral("s0\t0\t100"));
    model.setSortColumns({{2, Qt::AscendingOrder}});
    model.setSortEnabled(true);
    const QString before = model.toText();
    // Ascending by RT gives 100, 498, 532, 610, which are stored rows 4, 2, 1 and 3.
    ASSERT_EQ(verticalHeader(model), (std::vector<std::string>{"0", "4", "2", "1", "3"}));
    // Shown rows 1 and 2 are stored rows 4 and 2, which are not neighbours, so the removal cannot
    // be treated as one stored range. The rows left were 1 and 3, and 3 moves up to 2.
    EXPECT_TRUE(model.removeRows(1, 2));
    EXPECT_EQ(verticalHeader(model), (std::vector<std::string>{"0", "1", "2"}));
    // One undo has to put the rows back at stored places 2 and 4, not side by side as they were
    // shown.
    model.undoStack()->undo();
    EXPECT_EQ(str(model.toText()), str(before));
}

} // namespace
