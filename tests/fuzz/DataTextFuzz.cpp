// The data editor's text format, as data files of any origin are opened: the bytes read as UTF-8
// text are parsed into a table. Properties: every row is as wide as the table; saving the table and
// parsing the saved text give the same cells and the same text again; a text in the form the
// engine writes (CR LF after every line, the last one too, no empty lines, equal rows) saves back
// unchanged; transposing twice gives the cells back; filtering and sorting show each passing row
// once, the header row first.

#include "tests/fuzz/FuzzSupport.h"

#include "editor/dataeditor/Data.h"

#include <QSet>

#include <algorithm>

namespace {

// CR LF after every line, no empty line, every line with the same number of cells.
bool isInWrittenForm(const QString& text)
{
    if (text.isEmpty())
        return true;
    if (!text.endsWith(QLatin1String("\r\n")))
        return false;
    const QStringList lines = text.left(text.size() - 2).split(QLatin1String("\r\n"));
    const qsizetype tabs = lines.first().count(u'\t');
    return std::all_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return !line.isEmpty() && !line.contains(u'\r') && !line.contains(u'\n') && line.count(u'\t') == tabs;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using arvella::fuzz::check;
    const QString text = QString::fromUtf8(arvella::fuzz::bytesOf(data, size));
    const Data table(text);

    check(table.rowCount == table.rows.size(), "the row count is the number of rows");
    for (const CellAtomList& row : table.rows)
        check(row.size() == table.columnCount, "every row is as wide as the table");
    check(table.hasHeader == (table.rowCount > 0 && Data::isHeaderRow(table.rows[0])), "the header rule holds");

    const QString saved = table.toFileText();
    check(saved.isEmpty() == (table.rowCount == 0), "only an empty table saves an empty text");
    check(isInWrittenForm(saved), "a saved text is in the written form", saved);
    const Data reread(saved);
    check(reread.rows == table.rows, "the saved text parses into the same cells");
    check(reread.toFileText() == saved, "saving again gives the same text");
    if (isInWrittenForm(text))
        check(saved == text, "a text in the written form saves back unchanged", text);
    check(Data::rowsToText(table.rows) + (table.rowCount > 0 ? QStringLiteral("\r\n") : QString()) == saved,
          "the copied text is the saved text without its last line break");

    if (table.rowCount * qsizetype(table.columnCount) <= 100000) {
        const Data twice = table.transposed().transposed();
        check(twice.rows == table.rows || table.columnCount == 0, "transposing twice gives the cells back");
    }

    Data shown = table;
    DataFilters filters;
    if (table.columnCount > 0 && table.rowCount > 1)
        filters.insert(0, table.rows[table.rowCount - 1][0]);
    shown.updateFilter(filters, {{0, Qt::DescendingOrder}, {table.columnCount - 1, Qt::AscendingOrder}});
    check(shown.shownRowCount == shown.shownRows.size(), "the shown row count is the number of shown rows");
    QList<int> sorted = shown.shownRows;
    std::sort(sorted.begin(), sorted.end());
    check(sorted == shown.filteredRows, "sorting shows each passing row once");
    if (shown.hasHeader)
        check(!shown.shownRows.isEmpty() && shown.shownRows.first() == 0, "the header row is shown first");
    const SortColumns sortColumns{{0, Qt::DescendingOrder}, {table.columnCount - 1, Qt::AscendingOrder}};
    for (qsizetype i = shown.hasHeader ? 2 : 1; i < shown.shownRows.size(); ++i)
        check(shown.rowLessThan(shown.shownRows[i - 1], shown.shownRows[i], sortColumns),
              "the shown rows follow the comparator");
    return 0;
}
