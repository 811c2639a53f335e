/*
 * Checks how updateFilter() turns the stored rows into the rows shown: it first drops those with a
 * hidden value and then sorts the rest. Stored rows never move, only the index lists filteredRows
 * and shownRows change. A header row stays first and takes part in neither step.
 */
#include "editor/dataeditor/Data.h"

#include "tests/editor/dataeditor/DataEditorTestSupport.h"

#include <gtest/gtest.h>

using namespace dataeditortest;

namespace {

// The cells of one column in shown order.
std::vector<std::string> shown(const Data& table, int column)
{
    std::vector<std::string> texts;
    // The entries are stored row numbers listed in shown order, and cell() takes a stored row
    // number.
    for (const int row : table.shownRows)
        texts.push_back(str(table.cell(row, column).text()));
    return texts;
}

struct SortCase
{
    const char* text;
    SortColumns sortColumns;
    // The column whose texts are compared, which need not be a sort column. An id column shows in
    // which order rows with equal keys come out.
    int column;
    std::vector<std::string> shownOrder;
};

TEST(DataSortingTest, RowsSortWithoutRegardToCaseAsTextsAndTiesKeepStoredOrder)
{
    // Ties keep stored order when descending too: b and B stay as they were instead of being
    // reversed. Numbers compare as texts, hence 10, 100, 9. Case is folded to lower case, which
    // puts "_b" before "Apple". Sort column 9 does not exist and is passed over, leaving column 1
    // to decide.
    const SortCase cases[] = {
        {"v\nb\nA\na\nB", {{0, Qt::AscendingOrder}}, 0, {"v", "A", "a", "b", "B"}},
        {"v\nb\nA\na\nB", {{0, Qt::DescendingOrder}}, 0, {"v", "b", "B", "A", "a"}},
        {"v\n10\n9\n100", {{0, Qt::AscendingOrder}}, 0, {"v", "10", "100", "9"}},
        {"-5\n-6\n_b\nApple", {{0, Qt::AscendingOrder}}, 0, {"-5", "-6", "_b", "Apple"}},
        {"k\tid\nx\t1\ny\t2\nx\t3\ny\t4", {{0, Qt::AscendingOrder}}, 1, {"id", "1", "3", "2", "4"}},
        {"k\tid\nx\t1\ny\t2\nx\t3\ny\t4", {{0, Qt::DescendingOrder}}, 1, {"id", "2", "4", "1", "3"}},
        {"k\tm\tid\nx\tb\t1\ny\ta\t2\nx\ta\t3\nx\tb\t4",
         {{0, Qt::AscendingOrder}, {1, Qt::AscendingOrder}},
         2,
         {"id", "3", "1", "4", "2"}},
        {"k\tm\tid\nx\tb\t1\ny\ta\t2\nx\ta\t3\nx\tb\t4",
         {{9, Qt::AscendingOrder}, {1, Qt::DescendingOrder}},
         2,
         {"id", "1", "4", "2", "3"}},
        {"h\nz", {{0, Qt::DescendingOrder}}, 0, {"h", "z"}},
        {"h\tx\nb\t1\na\t2", {}, 0, {"h", "b", "a"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.text);
        Data table(QString::fromUtf8(c.text));
        table.updateFilter({}, c.sortColumns);
        EXPECT_EQ(shown(table, c.column), c.shownOrder);
        EXPECT_EQ(table.shownRowCount, table.rowCount);
        // What is saved never follows the shown order.
        EXPECT_EQ(table.toFileText(), Data(QString::fromUtf8(c.text)).toFileText());
    }
}

TEST(DataSortingTest, FiltersHideRowsHoldingAHiddenValueButNeverTheHeaderRow)
{
    const QString text = QStringLiteral("id\tb\tx\n1\tp\tx\n2\ty\tz\n3\tq\tx\n4\tp\tw\n5\tq\tz");
    // A filter entry names a column and a value to hide, and one hit is enough to hide a row.
    // Hiding p and q in column 1 leaves row 2 alone. A value that does not occur, or a column
    // outside the table, hides nothing.
    const std::pair<DataFilters, std::vector<std::string>> cases[] = {
        {{}, {"id", "1", "2", "3", "4", "5"}},
        {{{2, CellAtom(QStringLiteral("x"))}}, {"id", "2", "4", "5"}},
        {{{2, CellAtom(QStringLiteral("x"))}, {1, CellAtom(QStringLiteral("y"))}}, {"id", "4", "5"}},
        {{{1, CellAtom(QStringLiteral("p"))}, {1, CellAtom(QStringLiteral("q"))}}, {"id", "2"}},
        {{{2, CellAtom(QStringLiteral("nowhere"))}, {7, CellAtom(QStringLiteral("x"))}}, {"id", "1", "2", "3", "4", "5"}},
    };
    for (const auto& [filters, order] : cases) {
        Data table(text);
        table.updateFilter(filters, {});
        EXPECT_EQ(shown(table, 0), order);
        EXPECT_EQ(table.filteredRows, table.shownRows);
        EXPECT_EQ(table.shownRowCount, int(order.size()));
        // Sorting orders the rows that pass the filter; the header row stays first.
        table.updateFilter(filters, {{0, Qt::DescendingOrder}});
        // Reversing gives the right expectation because the ids are distinct single digits, so
        // there are no ties. The header is left out and put back in front.
        std::vector<std::string> descending(order.begin() + 1, order.end());
        std::reverse(descending.begin(), descending.end());
        descending.insert(descending.begin(), "id");
        EXPECT_EQ(shown(table, 0), descending);
    }
}

TEST(DataSortingTest, WithoutAHeaderRowTheFirstRowSortsAndFiltersLikeAnyOther)
{
    Data table(QStringLiteral("3\tx\n1\ty\n2\tx"));
    ASSERT_FALSE(table.hasHeader);
    table.updateFilter({{1, CellAtom(QStringLiteral("y"))}}, {{0, Qt::AscendingOrder}});
    EXPECT_EQ(shown(table, 0), (std::vector<std::string>{"2", "3"}));
    // Stored row 1 holds y and is hidden. The filtered list keeps stored order, 0 then 2, while
    // the shown list is sorted by text, "2" from row 2 before "3" from row 0.
    EXPECT_EQ(table.filteredRows, (QList<int>{0, 2}));
    EXPECT_EQ(table.shownRows, (QList<int>{2, 0}));
}

} // namespace
