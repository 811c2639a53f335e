// Filtering and sorting of a data table: both only rebuild the list of stored rows that are shown.

#include "editor/dataeditor/Data.h"

#include <QBitArray>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

// Debug timing lines: the time since the start and since the previous line.
class StepTimer
{
public:
    StepTimer() { m_timer.start(); }
    void line(const char* what)
    {
        const qint64 now = m_timer.elapsed();
        qDebug().noquote() << what << now << now - m_last;
        m_last = now;
    }

private:
    QElapsedTimer m_timer;
    qint64 m_last = 0;
};

} // namespace

// Rebuilds the shown rows from scratch. A filter entry names a column and a value to hide, and a
// row goes when any column hides it. updateSorting starts from the filteredRows and shownRowCount
// set here, so this has to run before it.
void Data::updateFilter(const DataFilters& filters, const SortColumns& sortColumns)
{
    if (filters.isEmpty()) {
        shownRows.clear();
        shownRows.reserve(rowCount);
        for (int k = 0; k < rowCount; ++k)
            shownRows.append(k);
    } else {
        StepTimer timer;
        QList<int> hiddenRows;
        for (const int column : filters.uniqueKeys()) {
            if (column < 0 || column >= columnIndex.size())
                continue;
            const QHash<CellAtom, QList<int>>& index = columnIndex[column];
            // One column can have several entries; equal keys are adjacent in the hash, so the
            // loop ends when the key changes.
            for (auto value = filters.constFind(column); value != filters.constEnd() && value.key() == column; ++value) {
                const auto holding = index.constFind(value.value());
                if (holding != index.constEnd())
                    hiddenRows.append(holding.value());
            }
        }
        timer.line("1. ===> baseRows");
        // The bits absorb rows hidden more than once and bring the rest out in stored order: of 5
        // rows, hiding 3, 1 and 3 leaves 0, 2 and 4.
        QBitArray shown(rowCount, true);
        for (const int row : std::as_const(hiddenRows))
            shown.clearBit(row);
        // The header row stays even when its own text is among the hidden values.
        if (hasHeader && rowCount > 0)
            shown.setBit(0);
        timer.line("2. ===> toSet   ");
        shownRows.clear();
        for (int k = 0; k < rowCount; ++k) {
            if (shown.testBit(k))
                shownRows.append(k);
        }
        timer.line("2. ===> toList  ");
    }
    filteredRows = shownRows;
    shownRowCount = int(shownRows.size());
    if (!sortColumns.isEmpty())
        updateSorting(sortColumns);
}

void Data::updateSorting(const SortColumns& sortColumns)
{
    const int dataRows = shownRowCount - (hasHeader ? 1 : 0);
    if (dataRows < 2)
        return;
    // Starting over from the filtered order drops the effect of the previous sort.
    shownRows = filteredRows;
    QElapsedTimer timer;
    timer.start();
    qDebug().noquote() << "Data::updateSorting() lt" << timer.elapsed();
    // Sorting starts behind the header row, which keeps its place at the top.
    const auto first = shownRows.begin() + (hasHeader && !shownRows.isEmpty() && shownRows.first() == 0 ? 1 : 0);
    // The rows are ordered as rowLessThan orders them, by each value's rank among the column's
    // values: texts are compared once per pair of distinct values, not once per pair of rows.
    struct RankedColumn
    {
        // Indexed by stored row, so its size is rowCount; entries of hidden rows stay 0 and are
        // not read.
        std::vector<int> rankOfRow;
        bool descending;
    };
    std::vector<RankedColumn> ranked;
    for (const auto& [column, order] : sortColumns) {
        if (column < 0 || column >= columnCount)
            continue;
        QHash<CellAtom, int> rankOfValue;
        for (auto row = first; row != shownRows.end(); ++row)
            rankOfValue.insert(cell(*row, column), 0);
        CellAtomList values = rankOfValue.keys();
        std::sort(values.begin(), values.end(), [](const CellAtom& x, const CellAtom& y) {
            return x.text().compare(y.text(), Qt::CaseInsensitive) < 0;
        });
        int rank = 0;
        // Values that differ only in case share a rank: "apple", "Apple" and "Pear" get 0, 0 and
        // 1.
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0 && values[i - 1].text().compare(values[i].text(), Qt::CaseInsensitive) != 0)
                ++rank;
            rankOfValue[values[i]] = rank;
        }
        RankedColumn ranks{std::vector<int>(size_t(rowCount), 0), order == Qt::DescendingOrder};
        for (auto row = first; row != shownRows.end(); ++row)
            ranks.rankOfRow[size_t(*row)] = rankOfValue.value(cell(*row, column));
        ranked.push_back(std::move(ranks));
    }
    // Ties are ordered by stored row, so the ordering is total and a plain sort is stable.
    std::sort(first, shownRows.end(), [&](int a, int b) {
        // The first sort column decides, and later ones only break its ties. Descending turns
        // round the column's ranks but not the final row order: stored rows 2, 4 and 7 with ranks
        // 1, 0 and 1 come out as 2, 7, 4.
        for (const RankedColumn& column : ranked) {
            const int x = column.rankOfRow[size_t(a)];
            const int y = column.rankOfRow[size_t(b)];
            if (x != y)
                return column.descending ? x > y : x < y;
        }
        return a < b;
    });
    qDebug().noquote() << "Data::updateSorting()   " << timer.elapsed();
}

// Compares two stored rows directly by their texts, with the same outcome as the ranks in
// updateSorting. For a equal to b it gives false, as a strict ordering needs.
bool Data::rowLessThan(int a, int b, const SortColumns& sortColumns) const
{
    for (const auto& [column, order] : sortColumns) {
        if (column < 0 || column >= columnCount)
            continue;
        const CellAtom& x = cell(a, column);
        const CellAtom& y = cell(b, column);
        if (x == y)
            continue;
        // Texts that differ only in case give 0 here and leave the decision to the next column.
        const int f = x.text().compare(y.text(), Qt::CaseInsensitive);
        if (f != 0)
            return order == Qt::AscendingOrder ? f < 0 : f > 0;
    }
    return a < b;
}
