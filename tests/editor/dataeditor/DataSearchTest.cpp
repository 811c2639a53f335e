/*
 * Checks searching and replacing at two levels. A search is first tried on single texts, with its
 * options for case, regular expressions, whole words and whole cells. Then it runs on a model,
 * where flagValues() marks the matching values, and finding and replacing work from those marks.
 * The marks have to be set again for a new search or after the table has changed, before cells are
 * looked up.
 */
#include "editor/dataeditor/DataSearch.h"

#include "editor/dataeditor/DataEditorModel.h"
#include "tests/editor/dataeditor/DataEditorTestSupport.h"

#include <gtest/gtest.h>

#include <QUndoStack>

using namespace dataeditortest;

namespace {

// Callers pass the four switches by position, in the order case, regular expression, whole words,
// whole cells. A row such as false, true, true, false is thus a whole-word regular expression that
// ignores case.
DataSearchOptions options(const char* text, bool caseSensitive, bool regExp, bool wholeWords, bool wholeCells,
                          const char* replacement = "")
{
    DataSearchOptions o;
    o.text = QString::fromUtf8(text);
    o.replacement = QString::fromUtf8(replacement);
    o.caseSensitive = caseSensitive;
    o.useRegExp = regExp;
    o.wholeWords = wholeWords;
    o.wholeCells = wholeCells;
    return o;
}

struct MatchCase
{
    DataSearchOptions search;
    const char* value;
    bool matches;
};

TEST(DataSearchTest, ValuesMatchAsWholeCellsAsWholeWordsOrAnywhere)
{
    // Words are bounded by white space or the ends of the text, not by punctuation: "b" is a word
    // in "a b" and "ab\tb" but not in "a-b". Whole-cell matching takes the text as it is, so "left
    // " with a trailing space does not equal "left". A regular expression also has to cover the
    // whole cell or word there, which is why "l.*t" fails on "lefty".
    const MatchCase cases[] = {
        {options("b", false, false, true, false), "a b", true},
        {options("b", false, false, true, false), "a-b", false},
        {options("b", false, false, true, false), "ab", false},
        {options("b", false, false, true, false), "ab\tb", true},
        {options("b", false, false, true, false), "B c", true},
        {options("b", true, false, true, false), "B c", false},
        {options("b+", false, true, true, false), "ab bb", true},
        {options("b+", false, true, true, false), "abb", false},
        {options("left", false, false, false, true), "Left", true},
        {options("left", true, false, false, true), "Left", false},
        {options("left", true, false, false, true), "left", true},
        {options("left", false, false, false, true), "left ", false},
        {options("l.*t", false, true, false, true), "Left", true},
        {options("l.*t", false, true, false, true), "lefty", false},
        {options("ef", false, false, false, false), "LEFT", true},
        {options("ef", true, false, false, false), "LEFT", false},
        {options("^r.g", false, true, false, false), "right", true},
        {options("^r.g", false, true, false, false), "bright", false},
    };
    for (const MatchCase& c : cases) {
        const DataSearch search(c.search);
        EXPECT_EQ(search.matches(QString::fromUtf8(c.value)), c.matches)
            << str(c.search.text) << " in " << c.value << " cs " << c.search.caseSensitive << " re " << c.search.useRegExp
            << " words " << c.search.wholeWords << " cells " << c.search.wholeCells;
    }
}

struct ReplaceCase
{
    DataSearchOptions search;
    const char* value;
    const char* result;
};

TEST(DataSearchTest, ReplacingChangesWholeCellsWordOccurrencesOrEveryOccurrence)
{
    // Replaced text is not searched again, so "b b" with "b" replaced by "b b" gives four words
    // and ends. In whole-cell mode replaceIn() does not test for a match: "anything" becomes
    // "whole" although "x" is not in it, so callers pick the cells. The pattern "x*" can match
    // nothing at all, and in "a  b" the empty word between the two spaces takes the Z.
    const ReplaceCase cases[] = {
        {options("b", false, false, true, false, "X"), "a b ab b-b b", "a X ab b-b X"},
        {options("b", false, false, true, false, "b b"), "b b", "b b b b"},
        {options("x", false, false, false, true, "whole"), "anything", "whole"},
        {options("a", false, false, false, false, "x"), "aAb", "xxb"},
        {options("a", true, false, false, false, "x"), "aAb", "xAb"},
        {options("(\\w+)-(\\w+)", false, true, false, false, "\\2-\\1"), "ab-cd ef-gh", "cd-ab gh-ef"},
        {options("x*", false, true, true, false, ""), "a  b", "a  b"},
        {options("x*", false, true, true, false, "Z"), "a  b", "a Z b"},
        {options("[0-9]+", false, true, true, false, "#"), "12 a3 45", "# a3 #"},
    };
    for (const ReplaceCase& c : cases) {
        const DataSearch search(c.search);
        const CellAtom result = search.replaceIn(CellAtom(QString::fromUtf8(c.value)), CellAtom(c.search.replacement));
        EXPECT_EQ(str(result.text()), c.result) << str(c.search.text) << " in " << c.value;
    }
}

// The value "left" stands at (1,1), (2,2) and (3,1), so walking along rows and walking down
// columns meet the matches in different orders. The last cell holds a value that occurs once.
const QString table = QStringLiteral("Name\tSide\tRT\r\n"
                                     "ann\tleft\t500\r\n"
                                     "bob\tright\tleft\r\n"
                                     "cid\tleft\t700\r\n");

TEST(DataSearchTest, FlagsAreSetOncePerValueTheHeaderIsNotTestedAndAnEmptySearchClearsThem)
{
    DataEditorModel model;
    // The extra row repeats the labels Name and RT as data, while Side remains a header label
    // only.
    model.appendDataFromCsv(table + QStringLiteral("Name\tRT\t9\r\n"));
    EXPECT_TRUE(DataSearch(options("left", false, false, false, true)).flagValues(model));
    EXPECT_TRUE(model.cellAt(1, 1).searchMatch());
    // The mark belongs to the value, so cells in different columns that hold the same text are
    // marked together.
    EXPECT_TRUE(model.cellAt(2, 2).searchMatch());
    EXPECT_FALSE(model.cellAt(1, 0).searchMatch());

    // Header labels are values only where they also occur in data rows.
    EXPECT_TRUE(DataSearch(options("Name", true, false, false, true)).flagValues(model));
    // Marking the value Name through its data row marks the header cell as well, since both hold
    // the same value.
    EXPECT_TRUE(model.cellAt(0, 0).searchMatch());
    EXPECT_FALSE(DataSearch(options("Side", true, false, false, true)).flagValues(model));
    EXPECT_FALSE(model.cellAt(0, 1).searchMatch());

    DataSearch(options("e", false, false, false, false)).flagValues(model);
    // Makes sure that marks exist before the empty search, so that the loop below proves they were
    // cleared.
    EXPECT_TRUE(model.cellAt(1, 1).searchMatch());
    EXPECT_FALSE(DataSearch(options("", false, false, false, false)).flagValues(model));
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            EXPECT_FALSE(model.cellAt(r, c).searchMatch()) << r << "," << c;
    }
}

TEST(DataSearchTest, FindingWalksAlongRowsOrDownColumnsAroundTheTableAndTestsEveryCell)
{
    DataEditorModel model;
    model.appendDataFromCsv(table);
    DataSearch(options("left", false, false, false, true)).flagValues(model);
    const auto at = [&](int row, int column) { return model.index(row, column); };
    struct FindCase
    {
        // An invalid index stands for no current cell. A forward search then starts with the first
        // cell and a backward search with the last.
        QModelIndex from;
        Qt::Orientation orientation;
        bool forward;
        QModelIndex found;
    };
    // Along rows the matches come as (1,1), (2,2), (3,1); down columns as (1,1), (3,1), (2,2).
    // Both directions wrap around: going back down the columns from (1,1) passes column 0,
    // re-enters at the bottom of column 2 and stops at (2,2).
    const FindCase cases[] = {
        {{}, Qt::Horizontal, true, at(1, 1)},
        {at(1, 1), Qt::Horizontal, true, at(2, 2)},
        {at(2, 2), Qt::Horizontal, true, at(3, 1)},
        {at(3, 1), Qt::Horizontal, true, at(1, 1)},
        {{}, Qt::Horizontal, false, at(3, 1)},
        {at(3, 1), Qt::Horizontal, false, at(2, 2)},
        {at(1, 1), Qt::Horizontal, false, at(3, 1)},
        {{}, Qt::Vertical, true, at(1, 1)},
        {at(1, 1), Qt::Vertical, true, at(3, 1)},
        {at(3, 1), Qt::Vertical, true, at(2, 2)},
        {at(1, 1), Qt::Vertical, false, at(2, 2)},
        {{}, Qt::Vertical, false, at(2, 2)},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(DataSearch::findFlagged(model, c.from, c.orientation, c.forward), c.found)
            << c.from.row() << "," << c.from.column() << " " << c.orientation << " " << c.forward;
    }

    // Only the last (or first) cell matches: without a current cell it is found all the same.
    DataSearch(options("700", false, false, false, true)).flagValues(model);
    EXPECT_EQ(DataSearch::findFlagged(model, {}, Qt::Horizontal, true), at(3, 2));
    EXPECT_EQ(DataSearch::findFlagged(model, {}, Qt::Vertical, true), at(3, 2));
    // A given start cell is not itself a result, even when it holds the only match, so the search
    // comes back with an invalid index.
    EXPECT_EQ(DataSearch::findFlagged(model, at(3, 2), Qt::Horizontal, true), QModelIndex());
    DataSearch(options("Name", false, false, false, true)).flagValues(model);
    DataSearch(options("ann", false, false, false, true)).flagValues(model);
    // The label Name matches column 0, so the added text contributes one row, number 4, with "ann"
    // in its first cell.
    model.appendDataFromCsv(QStringLiteral("Name\r\nann"));
    DataSearch(options("^ann$", false, true, false, false)).flagValues(model);
    EXPECT_EQ(DataSearch::findFlagged(model, {}, Qt::Horizontal, false), at(4, 0));
    EXPECT_EQ(DataSearch::allFlagged(model), (QList<QModelIndex>{at(1, 0), at(4, 0)}));
}

TEST(DataSearchTest, ReplaceAllChangesFlaggedCellsInOneUndoableStep)
{
    DataEditorModel model;
    model.appendDataFromCsv(table);
    // Marks the loaded table as the clean state, so that isClean() can show below that undo leads
    // exactly back to it.
    model.undoStack()->setClean();
    const DataSearch search(options("(l)(eft)", false, true, false, false, "\\2\\1"));
    // Marking comes first, because the changes are collected from marked cells. Each "left" is
    // split into "l" and "eft" and put back as "eftl".
    search.flagValues(model);
    EXPECT_TRUE(model.setCells(search.replaceAllChanges(model)));
    EXPECT_EQ(str(model.toText()), "Name\tSide\tRT\r\nann\teftl\t500\r\nbob\tright\teftl\r\ncid\teftl\t700\r\n");
    EXPECT_EQ(model.undoStack()->count(), 1);
    model.undoStack()->undo();
    EXPECT_EQ(model.toText(), table);
    EXPECT_TRUE(model.undoStack()->isClean());

    // A replacement that changes nothing pushes nothing.
    const DataSearch same(options("left", false, false, false, false, "left"));
    same.flagValues(model);
    EXPECT_FALSE(model.setCells(same.replaceAllChanges(model)));
    // The undone step remains on the stack for redo, so the count is still 1.
    EXPECT_EQ(model.undoStack()->count(), 1);
}

} // namespace
