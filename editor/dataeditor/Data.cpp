/*
 * Parses TAB-separated text into rows of interned cells, edits, merges and transposes them, and
 * writes them back as text. Parsing a non-empty table, merging and transposing end with
 * normalize(), which sets the header flag, evens out row lengths and rebuilds columnIndex. The
 * edit methods take lists of CellChange, skip positions outside the table and return whether
 * anything changed. They touch just the rows and their counts, so hasHeader, columnIndex and the
 * shown rows stay as they were until normalize() and updateFilter() run.
 */
#include "editor/dataeditor/Data.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// The lines of a text as slices: CR LF, a lone CR and a lone LF end a line; empty lines are left
// out.
QList<QStringView> lineSlices(QStringView text)
{
    // The slices point into the caller's text, which must outlive them.
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack a line break.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// A line with n TABs gives n + 1 cells, so a trailing TAB yields a final empty cell. The width is
// merely a guess for reserving memory.
CellAtomList cellsOf(QStringView line, int width)
{
    CellAtomList cells;
    cells.reserve(width);
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == Data::cellSeparator) {
            cells.append(CellAtom::fromRef(line.mid(start, i - start)));
            start = i + 1;
        }
    }
    cells.append(CellAtom::fromRef(line.mid(start)));
    return cells;
}

// The distinct numbers that the changes name in one of their fields, ascending.
template<typename Field>
QList<int> distinctNumbers(const QList<CellChange>& changes, Field field)
{
    QList<int> numbers;
    numbers.reserve(changes.size());
    for (const CellChange& change : changes)
        numbers.append(field(change));
    // Sorting comes first because std::unique drops only adjacent duplicates. An edit that names
    // five cells of row 3 thus counts as one row 3.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

QList<int> distinctRows(const QList<CellChange>& changes)
{
    return distinctNumbers(changes, [](const CellChange& c) { return c.row; });
}

QList<int> distinctColumns(const QList<CellChange>& changes)
{
    return distinctNumbers(changes, [](const CellChange& c) { return c.column; });
}

CellAtomList emptyRow(int columns)
{
    return CellAtomList(columns, CellAtom::emptyAtom());
}

} // namespace

Data::Data(const QString& text)
{
    const QList<QStringView> lines = lineSlices(text);
    rows.reserve(lines.size());
    for (const QStringView line : lines) {
        // The widest line so far serves as the size guess for the next one.
        CellAtomList cells = cellsOf(line, std::max(columnCount, 1));
        columnCount = std::max(columnCount, int(cells.size()));
        rows.append(std::move(cells));
    }
    rowCount = int(rows.size());
    if (rowCount > 0)
        normalize();
}

// Must run after any change of the rows that columnIndex or hasHeader should reflect; it rebuilds
// the index from nothing.
void Data::normalize()
{
    hasHeader = rowCount > 0 && !rows[0].isEmpty() && isHeaderRow(rows[0]);
    for (CellAtomList& row : rows) {
        if (row.size() < columnCount) {
            row.reserve(columnCount);
            while (row.size() < columnCount)
                row.append(CellAtom::emptyAtom());
        }
    }
    columnIndex.clear();
    columnIndex.reserve(columnCount);
    // The header labels stay out of the index, yet the row numbers in it remain stored ones, so
    // the first data row below a header is 1.
    const int firstRow = hasHeader ? 1 : 0;
    for (int c = 0; c < columnCount; ++c) {
        QHash<CellAtom, QList<int>> index;
        for (int k = firstRow; k < rowCount; ++k) {
            if (c < rows[k].size())
                index[rows[k][c]].append(k);
        }
        columnIndex.append(std::move(index));
    }
}

bool Data::readsAsNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (QLocale locale : {QLocale(), QLocale::c()}) {
        // Without this, a locale that groups digits with a comma would read "1,234" as 1234. With
        // it, such text is refused there and in the C locale.
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = locale.toDouble(trimmed, &ok);
        // The first locale that can parse the text decides, so an infinity or NaN is refused
        // without trying the next one.
        if (ok)
            return std::isfinite(value);
    }
    return false;
}

// A single numeric cell makes the row a data row. Blank cells do not read as numbers, so a row of
// blanks counts as a header.
bool Data::isHeaderRow(const CellAtomList& row)
{
    return std::none_of(row.cbegin(), row.cend(), [](const CellAtom& cell) { return readsAsNumber(cell.text()); });
}

// Works from the last letter to the first; the - 1 is there because no letter stands for zero. For
// 701, 701 % 26 = 25 gives Z, then 701 / 26 - 1 = 25 gives another Z: "ZZ". The column must not be
// negative.
QString Data::columnLabel(int column)
{
    QString label;
    int n = column;
    while (n > 25) {
        label.prepend(QChar(u'A' + n % 26));
        n = n / 26 - 1;
    }
    label.prepend(QChar(u'A' + n));
    return label;
}

QString Data::rowsToText(const QList<CellAtomList>& rows)
{
    // An upper bound, with one separator per cell and a line break per row, so that the text is
    // allocated once.
    qsizetype length = 0;
    for (const CellAtomList& row : rows) {
        for (const CellAtom& cell : row)
            length += cell.text().size() + 1;
        length += 2;
    }
    QString text;
    text.reserve(length);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += QLatin1String("\r\n");
        const CellAtomList& row = rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += cellSeparator;
            text += row[c].text();
        }
    }
    return text;
}

QString Data::toFileText() const
{
    QString text = rowsToText(rows);
    if (!rows.isEmpty())
        text += QLatin1String("\r\n");
    return text;
}

void Data::appendData(const Data& other)
{
    // A table without columns has nothing to add, and returning here also skips the normalize() at
    // the end.
    if (other.columnCount == 0)
        return;
    const int rowsBefore = rowCount;
    if (hasHeader && other.hasHeader) {
        // Match columns by header label: the n-th column labelled L over there goes to the n-th
        // column labelled L here, or becomes a new column.
        QHash<CellAtom, QList<int>> labelColumns;
        for (int c = 0; c < rows[0].size(); ++c)
            labelColumns[rows[0][c]].append(c);
        // target[i] is the column here that receives column i of the other table. With labels A A
        // B here and A C A A there, the targets are 0, 3, 1, 4, and C and the third A become new
        // columns.
        QList<int> target;
        CellAtomList newLabels;
        for (int i = 0; i < other.columnCount; ++i) {
            const CellAtom& label = other.cell(0, i);
            QList<int>& free = labelColumns[label];
            if (free.isEmpty()) {
                // New columns are numbered from columnCount, which relies on every row already
                // being padded to that width.
                target.append(columnCount + int(newLabels.size()));
                newLabels.append(label);
            } else {
                target.append(free.takeFirst());
            }
        }
        if (!newLabels.isEmpty()) {
            rows[0].append(newLabels);
            for (int k = 1; k < rowCount; ++k)
                rows[k].append(emptyRow(int(newLabels.size())));
            columnCount += int(newLabels.size());
        }
        for (int k = 1; k < other.rowCount; ++k) {
            // Starting from blanks leaves columns that the other table lacks empty.
            CellAtomList row = emptyRow(columnCount);
            for (int i = 0; i < other.columnCount; ++i)
                row[target[i]] = other.cell(k, i);
            rows.append(std::move(row));
        }
    } else {
        const int width = std::max(columnCount, other.columnCount);
        for (CellAtomList& row : rows) {
            while (row.size() < width)
                row.append(CellAtom::emptyAtom());
        }
        columnCount = width;
        // The other table's header row is not copied, whether or not this table has one.
        for (int k = other.hasHeader ? 1 : 0; k < other.rowCount; ++k) {
            CellAtomList row = other.rows[k];
            while (row.size() < width)
                row.append(CellAtom::emptyAtom());
            rows.append(std::move(row));
        }
    }
    // The merged rows keep the filtering and the order they had over there.
    const auto extend = [&](QList<int>& mine, const QList<int>& theirs) {
        // Translates the other table's row numbers to where its rows landed. With 10 rows here,
        // its row 3 becomes 13, or 12 when it has a header, since its row 0 was left behind and is
        // skipped.
        for (const int v : theirs) {
            if (other.hasHeader) {
                if (v != 0)
                    mine.append(v + rowsBefore - 1);
            } else {
                mine.append(v + rowsBefore);
            }
        }
    };
    extend(filteredRows, other.filteredRows);
    extend(shownRows, other.shownRows);
    shownRowCount = int(shownRows.size());
    rowCount = int(rows.size());
    normalize();
}

// The old first column becomes row 0, so normalize() decides afresh whether that is a header.
Data Data::transposed() const
{
    Data result;
    result.rows.reserve(columnCount);
    for (int j = 0; j < columnCount; ++j) {
        CellAtomList row;
        row.reserve(rowCount);
        for (int k = 0; k < rowCount; ++k)
            row.append(cell(k, j));
        result.rows.append(std::move(row));
    }
    result.rowCount = columnCount;
    result.columnCount = rowCount;
    result.readOnly = readOnly;
    result.normalize();
    // Fills the shown rows, which normalize() leaves alone; this table's own filter and sorting
    // are not carried over.
    result.updateFilter({}, {});
    return result;
}

bool Data::hasCell(int row, int column) const
{
    return row >= 0 && row < rows.size() && column >= 0 && column < rows[row].size();
}

// The reference points into the table, so it must not be kept across an edit.
const CellAtom& Data::cell(int row, int column) const
{
    return hasCell(row, column) ? rows[row][column] : CellAtom::emptyAtom();
}

bool Data::restoreCells(const QList<CellChange>& changes)
{
    bool changed = false;
    // Backwards, so that a cell changed twice ends at its earliest value: after a to b and b to c,
    // it gets b, then a.
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        if (hasCell(it->row, it->column) && rows[it->row][it->column] != it->oldValue) {
            rows[it->row][it->column] = it->oldValue;
            changed = true;
        }
    }
    return changed;
}

bool Data::applyCells(const QList<CellChange>& changes)
{
    bool changed = false;
    // Forwards, so that the last change of a cell wins; restoreCells() is the way back.
    for (const CellChange& change : changes) {
        if (hasCell(change.row, change.column) && rows[change.row][change.column] != change.newValue) {
            rows[change.row][change.column] = change.newValue;
            changed = true;
        }
    }
    return changed;
}

bool Data::insertRows(const QList<CellChange>& changes)
{
    if (changes.isEmpty())
        return false;
    bool changed = false;
    // Ascending order makes each number a position in the finished table: inserting 2 and 3 leaves
    // two blank rows at exactly those places.
    for (const int row : distinctRows(changes)) {
        // A row equal to rowCount appends. As rowCount grows with each insertion, 5 and 6 can both
        // be added to a table of five rows.
        if (row < 0 || row > rowCount)
            continue;
        rows.insert(row, emptyRow(columnCount));
        ++rowCount;
        changed = true;
    }
    return changed;
}

bool Data::insertColumns(const QList<CellChange>& changes)
{
    if (changes.isEmpty())
        return false;
    bool changed = false;
    for (const int column : distinctColumns(changes)) {
        if (column < 0 || column > columnCount)
            continue;
        // A row shorter than the insertion point gets the blank cell at its end.
        for (CellAtomList& row : rows)
            row.insert(std::min<qsizetype>(column, row.size()), CellAtom::emptyAtom());
        ++columnCount;
        changed = true;
    }
    return changed;
}

bool Data::removeRows(const QList<CellChange>& changes)
{
    if (changes.isEmpty())
        return false;
    bool changed = false;
    const QList<int> numbers = distinctRows(changes);
    // Descending, because removing a row shifts those below it: taking out 2 first would move row
    // 4 to 3. The same list given to insertRows() brings back blank rows, whose contents then need
    // restoreCells().
    for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
        if (*it < 0 || *it >= rowCount)
            continue;
        rows.removeAt(*it);
        --rowCount;
        changed = true;
    }
    return changed;
}

bool Data::removeColumns(const QList<CellChange>& changes)
{
    if (changes.isEmpty())
        return false;
    bool changed = false;
    const QList<int> numbers = distinctColumns(changes);
    // Descending for the same reason as in removeRows().
    for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
        if (*it < 0 || *it >= columnCount)
            continue;
        for (CellAtomList& row : rows) {
            // A short row may not reach this column and then keeps its cells.
            if (*it < row.size())
                row.removeAt(*it);
        }
        --columnCount;
        changed = true;
    }
    return changed;
}
