#pragma once

#include "editor/dataeditor/CellAtom.h"

#include <QChar>
#include <QList>
#include <QHash>
#include <QMultiHash>
#include <QPair>
#include <QString>

// One recorded cell edit, in stored row numbers.
struct CellChange
{
    int row = 0;
    int column = 0;
    CellAtom oldValue;
    CellAtom newValue;
};

// The per-column filter: one pair per hidden value of a filtered column.
using DataFilters = QMultiHash<int, CellAtom>;
// The sort columns, most significant first.
using SortColumns = QList<QPair<int, Qt::SortOrder>>;

// The table behind one open data document: rows of interned cells in stored order (the order of the
// file, with edits applied), whether row 0 is a header row, a per-column index from value to rows,
// and the rows shown after filtering and sorting (which never move the stored rows).
//
// The text format: lines end at CR LF, a lone CR or a lone LF; empty lines make no rows; a line is
// cut at every TAB, cells taken as they are (no quoting, no trimming); short rows are filled up
// with empty cells.
class Data
{
public:
    // The cell separator of the text format.
    static constexpr QChar cellSeparator{u'\t'};

    Data() = default;
    // Parses a data text; the shown rows stay empty until the filter runs.
    explicit Data(const QString& text);

    // Re-detects the header row, fills short rows up and rebuilds the column index.
    void normalize();

    // True when no cell of the row reads as a finite number (trimmed, in the default locale or in
    // the C locale, group separators refused; "nan" and "inf" are not numbers).
    static bool isHeaderRow(const CellAtomList& row);
    static bool readsAsNumber(const QString& text);
    // A column's spreadsheet letters: 0 A, 25 Z, 26 AA, 702 AAA.
    static QString columnLabel(int column);
    // Cells joined by TAB, rows by CR LF, no line break after the last row.
    static QString rowsToText(const QList<CellAtomList>& rows);
    // What is saved: the rows in stored order, every row (the last one too) ended by CR LF, so that
    // the engine can append rows to the file. An empty table gives an empty text.
    QString toFileText() const;

    // Merges another table into this one: by header labels when both have a header row, else by
    // position.
    void appendData(const Data& other);
    // The transposed table, normalized, every row shown in stored order.
    Data transposed() const;

    bool restoreCells(const QList<CellChange>& changes);
    bool applyCells(const QList<CellChange>& changes);
    bool insertRows(const QList<CellChange>& changes);
    bool insertColumns(const QList<CellChange>& changes);
    bool removeRows(const QList<CellChange>& changes);
    bool removeColumns(const QList<CellChange>& changes);

    // Rebuilds the shown rows from the filter entries (an empty hash shows every row), then sorts.
    void updateFilter(const DataFilters& filters, const SortColumns& sortColumns);
    // Sorts the filtered rows; the header row stays first.
    void updateSorting(const SortColumns& sortColumns);
    bool rowLessThan(int a, int b, const SortColumns& sortColumns) const;

    // The cell at a stored position; the empty atom outside the table.
    const CellAtom& cell(int row, int column) const;
    bool hasCell(int row, int column) const;

    int rowCount = 0;
    int columnCount = 0;
    QList<CellAtomList> rows;
    bool hasHeader = false;
    bool readOnly = false;
    int shownRowCount = 0;
    QList<int> filteredRows;
    QList<int> shownRows;
    // Per column: each value below the header row to the stored rows that hold it, ascending.
    QList<QHash<CellAtom, QList<int>>> columnIndex;
};
