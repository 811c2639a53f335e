/*
 * Checks the table class without any model or view: parsing text into rows and writing it back,
 * header detection, column labels, merging, transposing and changes of shape. Rows are padded to a
 * common width at parsing, and the operations have to keep rowCount, columnCount and the rows in
 * step. Cell texts live in a shared pool, which has to shrink again once the tables are gone.
 */
#include "editor/dataeditor/Data.h"

#include "tests/editor/dataeditor/DataEditorTestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace dataeditortest;

namespace {

struct TextCase
{
    const char* text;
    Cells rows;
    bool header;
    // The expected text without a line end after the last row; the saved form adds one.
    const char* rowsText;
};

TEST(DataTest, TextsParseIntoRowsAndBack)
{
    // Line breaks of any kind and number in a row count as one, so blank lines vanish, but a line
    // of spaces or tabs is a row. The widest row sets the width: "c" below "a\tb" gains an empty
    // cell. Quotes and spaces are kept as ordinary characters. An empty table has no header.
    const TextCase cases[] = {
        {"a\tb\nc", {{"a", "b"}, {"c", ""}}, true, "a\tb\r\nc\t"},
        {"a\tb\n\n\r\n\rc\r\n", {{"a", "b"}, {"c", ""}}, true, "a\tb\r\nc\t"},
        {"\n\r\n\r", {}, false, ""},
        {"", {}, false, ""},
        {"x\t", {{"x", ""}}, true, "x\t"},
        {"1\t2\r3\t4\n5", {{"1", "2"}, {"3", "4"}, {"5", ""}}, false, "1\t2\r\n3\t4\r\n5\t"},
        {"  \n\t\t\r\n", {{"  ", "", ""}, {"", "", ""}}, true, "  \t\t\r\n\t\t"},
        {" \"q\" \t\r", {{" \"q\" ", ""}}, true, " \"q\" \t"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Data table(QString::fromUtf8(c.text));
        EXPECT_EQ(storedCells(table), c.rows);
        EXPECT_EQ(table.rowCount, int(c.rows.size()));
        EXPECT_EQ(table.columnCount, c.rows.empty() ? 0 : int(c.rows[0].size()));
        EXPECT_EQ(table.hasHeader, c.header);
        EXPECT_EQ(str(Data::rowsToText(table.rows)), c.rowsText);
        // Saving ends every row, the last one too, so that the engine can append to the file.
        EXPECT_EQ(str(table.toFileText()), c.rows.empty() ? std::string() : std::string(c.rowsText) + "\r\n");
        // Parsing does not fill the shown rows; that takes a call to updateFilter().
        EXPECT_TRUE(table.shownRows.isEmpty());
    }
}

TEST(DataTest, AFileAsTheEngineWritesItSavesBackByteForByte)
{
    // The second data row ends in an empty cell, so its trailing tab has to survive the round
    // trip.
    const QString file = QStringLiteral("Subject\tGroup\tTrial\tRT\tResponse\r\n"
                                        "s01\tg1\t1\t532\tleft\r\n"
                                        "s01\tg1\t2\t-1\t\r\n"
                                        "s01\tg1\t3\t498.25\tright\r\n");
    const Data table(file);
    EXPECT_TRUE(table.hasHeader);
    EXPECT_EQ(table.toFileText(), file);
}

TEST(DataTest, TheFirstRowIsAHeaderWhenNoCellReadsAsANumber)
{
    // The cases are those of a locale with a decimal point, as under LANG=C.UTF-8.
    const QLocale before;
    // The default locale is global to the process, so it is saved above and restored at the end.
    QLocale::setDefault(QLocale::c());
    // One number anywhere in the row is enough to make it data. Blanks around a number are
    // ignored, and signs and exponents are accepted. Empty cells, nan, inf, hexadecimal and digit
    // grouping such as "1,000" do not count as numbers.
    const std::pair<const char*, bool> cases[] = {
        {"Subject\tRT", true},   {"Subject\t12", false}, {"\t\tname", true},  {" 3 \tb", false},
        {"1,000\tx", true},      {"-0.5\tx", false},     {"1e3\tx", false},   {"12a\ttrial", true},
        {"nan\tinf", true},      {"-inf\tNaN", true},    {"\t", true},        {"x\t+7", false},
        {"1.000.000\ty", true},  {"0x10\ty", true},
    };
    for (const auto& [row, header] : cases) {
        // The second row is numeric throughout, which must not matter, as the first row alone
        // decides.
        const Data table(QString::fromUtf8(row) + QStringLiteral("\r\n1\t2"));
        EXPECT_EQ(table.hasHeader, header) << row;
    }
    // A locale with a decimal comma reads "1,5" as a number, and the C locale still "1.5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_FALSE(Data(QStringLiteral("1,5\tx")).hasHeader);
    EXPECT_FALSE(Data(QStringLiteral("1.5\tx")).hasHeader);
    EXPECT_TRUE(Data(QStringLiteral("1.000,5\tx")).hasHeader);
    QLocale::setDefault(before);
}

TEST(DataTest, ColumnLabelsAreSpreadsheetLetters)
{
    // There is no letter for zero, so the lengths roll over at 26, at 26 + 676 = 702 and at 702 +
    // 17576 = 18278.
    const std::pair<int, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {27, "AB"},     {51, "AZ"},
                                                 {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}, {18278, "AAAA"}};
    for (const auto& [column, label] : cases)
        EXPECT_EQ(str(Data::columnLabel(column)), label) << column;
}

struct MergeCase
{
    const char* first;
    const char* second;
    Cells merged;
};

TEST(DataTest, MergingMatchesColumnsByLabelOrByPosition)
{
    // With two headers, columns pair up by label: b meets b, c becomes a new column, and the gaps
    // are filled with empty cells. Repeated labels pair up in turn, first a with first a. If
    // either table lacks a header, columns pair up by position. The second table's header row is
    // never added as data, and an empty table adds nothing.
    const MergeCase cases[] = {
        {"a\tb\r\n1\t2", "b\tc\r\n3\t4", {{"a", "b", "c"}, {"1", "2", ""}, {"", "3", "4"}}},
        {"a\ta\r\n1\t2", "a\ta\ta\r\n3\t4\t5", {{"a", "a", "a"}, {"1", "2", ""}, {"3", "4", "5"}}},
        {"1\t2", "3\t4\t5", {{"1", "2", ""}, {"3", "4", "5"}}},
        {"1\t2\t3", "4", {{"1", "2", "3"}, {"4", "", ""}}},
        {"a\tb\r\n1\t2", "3\t4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {"1\t2", "a\tb\r\n3\t4", {{"1", "2"}, {"3", "4"}}},
        {"a\tb\r\n1\t2", "\r\n", {{"a", "b"}, {"1", "2"}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        Data first(QString::fromUtf8(c.first));
        first.updateFilter({}, {});
        Data second(QString::fromUtf8(c.second));
        second.updateFilter({}, {});
        first.appendData(second);
        EXPECT_EQ(storedCells(first), c.merged);
        EXPECT_EQ(first.rowCount, int(c.merged.size()));
        // After the merge the index lists must already cover the new rows, in stored order,
        // without another updateFilter() call.
        QList<int> all;
        for (int k = 0; k < first.rowCount; ++k)
            all.append(k);
        EXPECT_EQ(first.shownRows, all);
        EXPECT_EQ(first.filteredRows, all);
        EXPECT_EQ(first.shownRowCount, first.rowCount);
        for (const CellAtomList& row : first.rows)
            EXPECT_EQ(row.size(), first.columnCount);
    }
}

TEST(DataTest, TransposingSwapsRowsAndColumnsKeepsReadOnlyAndTwiceGivesTheTableBack)
{
    Data table(QStringLiteral("a\tb\tc\r\n1\t2\t3"));
    table.readOnly = true;
    const Data once = table.transposed();
    EXPECT_EQ(storedCells(once), (Cells{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(once.rowCount, 3);
    EXPECT_EQ(once.columnCount, 2);
    // The first row is now "a", "1", and the number in it rules out a header.
    EXPECT_FALSE(once.hasHeader);
    EXPECT_TRUE(once.readOnly);
    // The result comes with its shown rows filled in, although the source never had updateFilter()
    // called.
    EXPECT_EQ(once.shownRows, (QList<int>{0, 1, 2}));
    const Data twice = once.transposed();
    EXPECT_EQ(storedCells(twice), storedCells(table));
    EXPECT_TRUE(twice.readOnly);
}

TEST(DataTest, ShapeChangesActOnTheNamedRowsAndColumnsInsideTheTableOnly)
{
    Data table(QStringLiteral("1\t2\r\n3\t4"));
    const CellAtom e = CellAtom::emptyAtom();
    EXPECT_FALSE(table.insertRows({}));
    // For rows, only the row number of an entry counts, and the two entries for row 0 insert one
    // row. The numbers are positions in the finished table: new rows stand at 0 and 2 afterwards,
    // whatever the order of the list.
    EXPECT_TRUE(table.insertRows({{2, 0, e, e}, {0, 5, e, e}, {0, 1, e, e}}));
    EXPECT_EQ(storedCells(table), (Cells{{"", ""}, {"1", "2"}, {"", ""}, {"3", "4"}}));
    // Removal uses the numbers from before the call, so rows 0 and 2 both go, and row 9, outside
    // the table, is ignored.
    EXPECT_TRUE(table.removeRows({{0, 0, e, e}, {2, 0, e, e}, {9, 0, e, e}}));
    EXPECT_EQ(table.rowCount, 2);
    EXPECT_TRUE(table.insertColumns({{0, 1, e, e}}));
    EXPECT_EQ(storedCells(table), (Cells{{"1", "", "2"}, {"3", "", "4"}}));
    // Nothing in the list lies inside the table, so the call reports that nothing changed.
    EXPECT_FALSE(table.removeColumns({{0, 7, e, e}}));
    EXPECT_TRUE(table.removeColumns({{0, 1, e, e}, {1, 1, e, e}}));
    EXPECT_EQ(storedCells(table), (Cells{{"1", "2"}, {"3", "4"}}));
    const CellAtom x(QStringLiteral("x"));
    // An entry holds row, column, old value and new value. The one at (5, 5) is outside the table
    // and is skipped without spoiling the other.
    EXPECT_TRUE(table.applyCells({{1, 1, table.cell(1, 1), x}, {5, 5, e, x}}));
    EXPECT_FALSE(table.applyCells({{1, 1, e, x}}));
    // Restoring takes the same kind of entry but writes its old value, which turns x back into 4.
    EXPECT_TRUE(table.restoreCells({{1, 1, CellAtom(QStringLiteral("4")), x}}));
    EXPECT_EQ(storedCells(table), (Cells{{"1", "2"}, {"3", "4"}}));
}

TEST(DataTest, ThePoolCountsBackOnceEveryTableIsGone)
{
    // The pool may already hold values from elsewhere, so the test compares with this count
    // instead of zero. The texts below have to be new to the pool, or it would not grow.
    const qsizetype before = CellAtom::poolSize();
    {
        Data table(QStringLiteral("pool-h1\tpool-h2\r\npool-1\tpool-2\r\npool-3\tpool-1"));
        table.updateFilter({}, {});
        Data other = table.transposed();
        table.appendData(other);
        EXPECT_GT(CellAtom::poolSize(), before);
    }
    EXPECT_EQ(CellAtom::poolSize(), before);
}

} // namespace
