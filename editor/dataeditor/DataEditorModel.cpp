/*
 * Serves a stored table to Qt views through a list of shown rows, so filtering and sorting pick
 * and order row numbers. View calls arrive with shown rows and pass through storedRow before they
 * touch the table, while the change lists given to undo commands name stored rows. Cell edits,
 * insertions, removals and transposing go onto the undo stack as commands; redoCommand and
 * undoCommand apply them to the table, and refresh then filters and sorts again inside a model
 * reset. Loading text and clearing change the table directly. Filters and sort columns are kept
 * while their switch is off; activeFilters and activeSortColumns then hand out empty ones.
 */
#include "editor/dataeditor/DataEditorModel.h"

#include "editor/dataeditor/DataEditorUndoCommand.h"

#include <QColor>
#include <QDebug>
#include <QMap>
#include <QSet>
#include <QUndoStack>

#include <algorithm>

DataEditorMimeData::DataEditorMimeData(QList<CellAtomList> rows) : m_rows(std::move(rows))
{
    setText(QString());
}

// QMimeData answers hasFormat from this list, so receivers see plain text alone. Code that knows
// this type can take the cells from rows() instead.
QStringList DataEditorMimeData::formats() const
{
    static const QStringList plainText{QStringLiteral("text/plain")};
    return plainText;
}

// The text is built anew from the rows on each request and is not kept. Other formats go to the
// base class.
QVariant DataEditorMimeData::retrieveData(const QString& format, QMetaType type) const
{
    qDebug() << "DataEditorMimeData::retrieveData" << format << type.name();
    if (format == QLatin1String("text/plain"))
        return QVariant(Data::rowsToText(m_rows));
    return QMimeData::retrieveData(format, type);
}

// The closing refresh puts the shown rows and the still empty table in step before a view
// attaches.
DataEditorModel::DataEditorModel(QObject* parent) : QAbstractTableModel(parent), m_undoStack(new QUndoStack(this))
{
    connect(this, &QAbstractItemModel::dataChanged, this, &DataEditorModel::onDataChanged);
    connect(m_undoStack, &QUndoStack::canUndoChanged, this, &DataEditorModel::canUndoChanged);
    connect(m_undoStack, &QUndoStack::canRedoChanged, this, &DataEditorModel::canRedochanged);
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &DataEditorModel::onUndoStackCleanChanged);
    refresh();
}

// The stack is a child object, so ~QObject would otherwise delete it after m_table and the other
// members are gone.
DataEditorModel::~DataEditorModel()
{
    // The commands point back at the model: drop them while it is whole.
    m_undoStack->clear();
}

int DataEditorModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_table.shownRows.size());
}

int DataEditorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount;
}

QVariant DataEditorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_table.columnCount)
        return {};
    // A shown row out of range comes back as -1; hasCell guards the direct indexing below.
    const int row = storedRow(index.row());
    if (!m_table.hasCell(row, index.column()))
        return {};
    const CellAtom& cell = m_table.rows[row][index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.displayValue();
    case Qt::BackgroundRole:
        return cell.searchMatch() ? QVariant(QColor(Qt::yellow)) : QVariant();
    default:
        return {};
    }
}

// The value is stored as its string form. Setting a cell to what it already holds returns false,
// because setCell pushes nothing then.
bool DataEditorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return setCell(index.row(), index.column(), CellAtom(value.toString()));
}

QVariant DataEditorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_table.columnCount)
            return {};
        // With a header row the label comes from stored row 0, whatever row is shown first. The
        // labelless section matches neither test and falls through to an empty value.
        if (role == Qt::DisplayRole && section != m_labellessSection)
            return m_table.hasHeader ? m_table.cell(0, section).displayValue() : QVariant(Data::columnLabel(section));
        // Blue marks a column with at least one filtered-out value, and only while filtering is
        // on.
        if (role == Qt::ForegroundRole && m_filterEnabled && m_filters.contains(section))
            return QColor(Qt::blue);
        return {};
    }
    // Rows are numbered by their stored place, counted from 0: with stored rows 0, 3 and 7 shown,
    // the labels read 0, 3 and 7.
    if (role == Qt::DisplayRole)
        return QString::number(storedRow(section));
    return {};
}

QMap<int, QVariant> DataEditorModel::itemData(const QModelIndex& index) const
{
    // QAbstractItemModel::mimeData encodes what itemData returns. While columnMimeData holds the
    // flag, the index therefore stands for its whole column, and a column that is not sorted on
    // gets order 0.
    if (!m_columnDragActive)
        return QAbstractTableModel::itemData(index);
    return {
        {Qt::DisplayRole, headerData(index.column(), Qt::Horizontal, Qt::DisplayRole)},
        {ColumnRole, index.column()},
        {SortOrderRole, m_sortOrders.value(index.column(), 0)},
    };
}

Qt::ItemFlags DataEditorModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!m_table.readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataEditorModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0)
        return false;
    // New rows go before the stored row shown at the given place, or after the last stored row
    // when the place is past the shown rows or none are shown. With shown rows 0, 4, 2, inserting
    // two rows at place 1 names stored rows 4 and 5; at place 3 they go to the end of the table. A
    // negative place counts as the first shown row.
    int position = m_table.rowCount;
    if (!m_table.shownRows.isEmpty() && row < m_table.shownRows.size())
        position = m_table.shownRows[std::max(row, 0)];
    QList<CellChange> changes;
    for (int i = 0; i < count; ++i)
        changes.append({position + i, 0, CellAtom::emptyAtom(), CellAtom::emptyAtom()});
    push(DataEditorUndoCommand::InsertRows, changes);
    return true;
}

bool DataEditorModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0)
        return false;
    // A column past either end is pulled in: 5 in a table of 3 columns becomes 3, which appends.
    const int first = std::clamp(column, 0, m_table.columnCount);
    QList<CellChange> changes;
    for (int i = 0; i < count; ++i)
        changes.append({0, first + i, CellAtom::emptyAtom(), CellAtom::emptyAtom()});
    push(DataEditorUndoCommand::InsertColumns, changes);
    return true;
}

// Neighbouring shown rows may lie far apart in the table, so each is translated on its own. Every
// cell's old value is recorded, because undoing re-inserts the rows and then writes these values
// back.
bool DataEditorModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0)
        return false;
    QList<CellChange> changes;
    const int first = std::max(row, 0);
    // A range past the end is cut: 5 rows from place 3 of 4 shown rows remove one.
    for (int r = first; r < first + count && r < m_table.shownRows.size(); ++r) {
        const int stored = m_table.shownRows[r];
        for (int k = 0; k < m_table.columnCount; ++k)
            changes.append({stored, k, m_table.cell(stored, k), CellAtom::emptyAtom()});
        // A row without cells is still named once.
        if (m_table.columnCount == 0)
            changes.append({stored, 0, CellAtom::emptyAtom(), CellAtom::emptyAtom()});
    }
    if (changes.isEmpty())
        return false;
    push(DataEditorUndoCommand::RemoveRows, changes);
    return true;
}

bool DataEditorModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0)
        return false;
    const int first = std::max(column, 0);
    const int last = std::min(first + count, m_table.columnCount);
    QList<CellChange> changes;
    for (int c = first; c < last; ++c) {
        // This runs over stored rows, so hidden rows lose the column too and undo can give them
        // their cells back.
        for (int i = 0; i < m_table.rowCount; ++i)
            changes.append({i, c, m_table.cell(i, c), CellAtom::emptyAtom()});
        // A column of a table without rows is still named once.
        if (m_table.rowCount == 0)
            changes.append({0, c, CellAtom::emptyAtom(), CellAtom::emptyAtom()});
    }
    if (changes.isEmpty())
        return false;
    push(DataEditorUndoCommand::RemoveColumns, changes);
    return true;
}

void DataEditorModel::appendDataFromCsv(const QString& text)
{
    Data incoming(text);
    // When the table is empty, the incoming data becomes the table as it stands, so it needs its
    // shown rows before the branch.
    incoming.updateFilter(activeFilters(), activeSortColumns());
    beginResetModel();
    if (m_table.columnCount == 0) {
        // The assignment replaces the whole Data, including its read-only flag, so the flag is
        // carried across.
        const bool readOnly = m_table.readOnly;
        m_table = std::move(incoming);
        m_table.readOnly = readOnly;
    } else {
        m_table.appendData(incoming);
        // The merged rows follow this table's filter and sort order, not the ones they came with.
        m_table.updateFilter(activeFilters(), activeSortColumns());
    }
    endResetModel();
    qDebug() << "DataEditorModel::appendDataFromCsv atom count:" << CellAtom::poolSize();
}

QString DataEditorModel::toText() const
{
    return m_table.toFileText();
}

void DataEditorModel::clear()
{
    beginResetModel();
    const bool readOnly = m_table.readOnly;
    m_table = Data();
    m_table.readOnly = readOnly;
    // The commands hold row and column numbers of the discarded table, so they must not outlive
    // it. Filters and sort columns stay set.
    m_undoStack->clear();
    endResetModel();
}

// Takes a shown row, unlike setCells, whose changes name stored rows. False means that there is no
// such cell or that it already holds the value; nothing is pushed in either case.
bool DataEditorModel::setCell(int row, int column, const CellAtom& value)
{
    const int stored = storedRow(row);
    if (!m_table.hasCell(stored, column))
        return false;
    const CellAtom& current = m_table.rows[stored][column];
    if (current == value)
        return false;
    m_undoStack->push(new DataEditorUndoCommand(this, CellChange{stored, column, current, value}));
    return true;
}

bool DataEditorModel::setCells(const QList<CellChange>& changes)
{
    // push returns nothing, so a moved stack index is the sign that a command was added.
    const int before = m_undoStack->index();
    push(DataEditorUndoCommand::SetCells, changes);
    return m_undoStack->index() != before;
}

CellAtom DataEditorModel::cellAt(int row, int column) const
{
    return m_table.cell(storedRow(row), column);
}

void DataEditorModel::setCellSizeHint(const QModelIndex& index, QSize size)
{
    if (index.isValid())
        cellAt(index.row(), index.column()).setSizeHint(size);
}

CellAtomList DataEditorModel::columnValues(int column) const
{
    if (column < 0 || column >= m_table.columnIndex.size())
        return {};
    return m_table.columnIndex[column].keys();
}

// m_filters holds one entry per filtered-out value, so a column may have several. A column without
// a filter gives an empty set.
CellAtomSet DataEditorModel::filterForColumn(int column) const
{
    const CellAtomList values = m_filters.values(column);
    return CellAtomSet(values.cbegin(), values.cend());
}

void DataEditorModel::setFilterForColumn(int column, CellAtomSet filteredOut)
{
    // An unchanged filter must not cost a model reset, which would make views drop their
    // selection.
    if (filteredOut == filterForColumn(column))
        return;
    // All old entries of the column go first, so values no longer in the set are shown again. An
    // empty set thus removes the filter. While filtering is off, the new filter is just stored.
    m_filters.remove(column);
    for (const CellAtom& value : std::as_const(filteredOut))
        m_filters.insert(column, value);
    if (m_filterEnabled)
        refresh();
}

void DataEditorModel::setSortColumns(SortColumns sortColumns)
{
    if (sortColumns == m_sortColumns)
        return;
    m_sortColumns = std::move(sortColumns);
    // m_sortOrders mirrors m_sortColumns for lookup by column. It is rebuilt even while sorting is
    // off, since itemData and sortOrders() read it regardless.
    m_sortOrders.clear();
    for (const auto& [column, order] : std::as_const(m_sortColumns))
        m_sortOrders.insert(column, int(order));
    if (m_sortEnabled) {
        beginResetModel();
        m_table.updateSorting(m_sortColumns);
        endResetModel();
    }
}

void DataEditorModel::setSortEnabled(bool enabled)
{
    if (enabled == m_sortEnabled)
        return;
    // The flag must change before activeSortColumns is asked: switching off then passes an empty
    // list, which takes the sorting away.
    m_sortEnabled = enabled;
    if (!m_sortColumns.isEmpty()) {
        beginResetModel();
        m_table.updateSorting(activeSortColumns());
        endResetModel();
    }
}

void DataEditorModel::setFilterEnabled(bool enabled)
{
    if (enabled == m_filterEnabled)
        return;
    m_filterEnabled = enabled;
    // Without filters the shown rows stay the same, so the header alone is told to redraw. The
    // lower bound of 0 keeps the last section from being -1 in a table without columns.
    if (!m_filters.isEmpty())
        refresh();
    else
        emit headerDataChanged(Qt::Horizontal, 0, std::max(m_table.columnCount - 1, 0));
}

void DataEditorModel::refresh()
{
    beginResetModel();
    m_table.updateFilter(activeFilters(), activeSortColumns());
    endResetModel();
    // Announced after the reset, so that receivers who query the model see the new state.
    announceSortLabels();
}

DataFilters DataEditorModel::activeFilters() const
{
    return m_filterEnabled ? m_filters : DataFilters();
}

SortColumns DataEditorModel::activeSortColumns() const
{
    return m_sortEnabled ? m_sortColumns : SortColumns();
}

// With shown rows 0, 4, 2, place 1 gives stored row 4 and place 3 gives -1.
int DataEditorModel::storedRow(int shownRow) const
{
    return shownRow >= 0 && shownRow < m_table.shownRows.size() ? m_table.shownRows[shownRow] : -1;
}

// A linear search; for many rows, shownRowsByStoredRow builds the whole mapping in one pass.
int DataEditorModel::shownRow(int storedRow) const
{
    return int(m_table.shownRows.indexOf(storedRow));
}

QHash<int, int> DataEditorModel::shownRowsByStoredRow() const
{
    QHash<int, int> shown;
    shown.reserve(m_table.shownRows.size());
    for (int r = 0; r < m_table.shownRows.size(); ++r)
        shown.insert(m_table.shownRows[r], r);
    return shown;
}

QModelIndex DataEditorModel::goToPosition(const DocumentPosition& position) const
{
    // A position keeps the stored row as its start and the column as its end, as cellPosition
    // writes them.
    const int row = shownRow(position.start());
    return row >= 0 ? index(row, position.end()) : QModelIndex();
}

DocumentPosition DataEditorModel::cellPosition(const DocumentInfoPointer& document, int row, int column) const
{
    return DocumentPosition::fromRange(document, storedRow(row), column);
}

// Gives the same label as headerData, but without leaving out the labelless section.
CellAtom DataEditorModel::columnHeaderAtom(int column) const
{
    return m_table.hasHeader ? m_table.cell(0, column) : CellAtom(Data::columnLabel(column));
}

void DataEditorModel::announceSortLabels()
{
    // The sort bar names its columns by their labels, which an edit of the header row, a change of
    // header detection or a transposition may have changed.
    for (const auto& [column, order] : std::as_const(m_sortColumns)) {
        // Sort columns are not tied to the table's width, so those the table does not have are
        // passed over.
        if (column >= 0 && column < m_table.columnCount)
            emit labelChanged(column, columnHeaderAtom(column));
    }
}

// Copies the rectangle around all selected ranges, including unselected cells inside it: single
// cells at row 1, column 1 and row 3, column 2 give three rows of two cells. An empty selection
// gives an object without rows. The object has no parent, so it belongs to the caller.
DataEditorMimeData* DataEditorModel::copySelection(const QItemSelection& selection) const
{
    QList<CellAtomList> rows;
    if (!selection.isEmpty()) {
        int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
        for (const QItemSelectionRange& range : selection) {
            top = std::min(top, range.top());
            left = std::min(left, range.left());
            bottom = std::max(bottom, range.bottom());
            right = std::max(right, range.right());
        }
        for (int r = top; r <= bottom; ++r) {
            CellAtomList row;
            for (int c = left; c <= right; ++c)
                row.append(cellAt(r, c));
            rows.append(std::move(row));
        }
    }
    return new DataEditorMimeData(std::move(rows));
}

void DataEditorModel::paste(const QItemSelection& selection, const QString& text)
{
    const Data clip(text);
    if (clip.rowCount == 0 || clip.columnCount == 0)
        return;
    QList<CellChange> changes;
    // Targets without a cell are dropped, so pasting does not enlarge the table.
    const auto record = [&](int shown, int column, const CellAtom& value) {
        const int stored = storedRow(shown);
        if (m_table.hasCell(stored, column))
            changes.append({stored, column, m_table.rows[stored][column], value});
    };
    // With more than one cell selected the clip is repeated over the selection; with a single cell
    // or none it is laid down once.
    const bool fill = selection.size() > 1 || (selection.size() == 1 && (selection[0].width() > 1 || selection[0].height() > 1));
    if (fill) {
        int top = INT_MAX, left = INT_MAX;
        for (const QItemSelectionRange& range : selection) {
            top = std::min(top, range.top());
            left = std::min(left, range.left());
        }
        for (const QItemSelectionRange& range : selection) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                // Offsets count from the top left corner of all ranges together, so the pattern
                // runs on across separate ranges. With a clip of 2 by 2, the cell 2 rows down and
                // 3 columns right takes clip row 0, column 1.
                for (int c = range.left(); c <= range.right(); ++c)
                    record(r, c, clip.cell((r - top) % clip.rowCount, (c - left) % clip.columnCount));
            }
        }
    } else {
        const int anchorRow = selection.isEmpty() ? 0 : selection[0].top();
        const int anchorColumn = selection.isEmpty() ? 0 : selection[0].left();
        // The clip is cut at the table's edge: 4 clip rows pasted at place 8 of 10 shown rows
        // write 2. Without a selection the anchor is the top left cell.
        const int height = std::min(clip.rowCount, int(m_table.shownRows.size()) - anchorRow);
        const int width = std::min(clip.columnCount, m_table.columnCount - anchorColumn);
        for (int i = 0; i < height; ++i) {
            for (int j = 0; j < width; ++j)
                record(anchorRow + i, anchorColumn + j, clip.cell(i, j));
        }
    }
    // All targets were turned into stored rows beforehand, so the sorting that follows the edit
    // cannot shift them. The whole paste is one undo step.
    push(DataEditorUndoCommand::SetCells, changes);
}

// Fully selected columns and rows are removed, and other selected cells are emptied. All lists are
// read from the table before anything changes, then run as one undo step: clearing, columns, rows.
void DataEditorModel::deleteSelection(const QItemSelection& selection)
{
    // The selected cells by stored row and by column.
    QMap<int, QList<int>> columnsByRow;
    QHash<int, int> cellsByColumn;
    for (const QItemSelectionRange& range : selection) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const int stored = storedRow(r);
            if (stored < 0)
                continue;
            for (int c = range.left(); c <= range.right(); ++c) {
                if (c < 0 || c >= m_table.columnCount)
                    continue;
                columnsByRow[stored].append(c);
                ++cellsByColumn[c];
            }
        }
    }
    QList<int> wholeColumns;
    for (auto it = cellsByColumn.cbegin(); it != cellsByColumn.cend(); ++it) {
        // Measured against stored rows, not shown ones: with 6 of 10 rows shown, a column selected
        // from top to bottom counts 6, so its cells are emptied and the column with its hidden
        // cells stays.
        if (it.value() == m_table.rowCount)
            wholeColumns.append(it.key());
    }
    // The hash has no order, but the binary search below needs the columns sorted.
    std::sort(wholeColumns.begin(), wholeColumns.end());

    QList<CellChange> clearing;
    QList<int> wholeRows;
    for (auto it = columnsByRow.cbegin(); it != columnsByRow.cend(); ++it) {
        QList<int> columns = it.value();
        std::sort(columns.begin(), columns.end());
        // Overlapping ranges can name a cell twice; without removing repeats, the size would not
        // tell whether the row is complete.
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        if (columns.size() == m_table.columnCount) {
            wholeRows.append(it.key());
            continue;
        }
        for (const int c : std::as_const(columns)) {
            const CellAtom& old = m_table.cell(it.key(), c);
            // Cells that are already empty are left out, so deleting only such cells pushes
            // nothing.
            if (old != CellAtom::emptyAtom())
                clearing.append({it.key(), c, old, CellAtom::emptyAtom()});
        }
    }
    QList<CellChange> columnRemoval;
    for (const int c : std::as_const(wholeColumns)) {
        for (int k = 0; k < m_table.rowCount; ++k)
            columnRemoval.append({k, c, m_table.cell(k, c), CellAtom::emptyAtom()});
    }
    QList<CellChange> rowRemoval;
    for (const int row : std::as_const(wholeRows)) {
        int removedLeft = 0;
        bool named = false;
        for (int l = 0; l < m_table.columnCount; ++l) {
            // The rows are removed after the columns, so their cells must be named by the columns
            // of the narrowed table. With columns 0 to 3 and column 1 removed, the cells of
            // columns 0, 2 and 3 are recorded as 0, 1 and 2. Undo runs backwards and restores the
            // rows while the table is still narrow, so the numbers fit there too.
            if (std::binary_search(wholeColumns.cbegin(), wholeColumns.cend(), l)) {
                ++removedLeft;
                continue;
            }
            rowRemoval.append({row, l - removedLeft, m_table.cell(row, l), CellAtom::emptyAtom()});
            named = true;
        }
        // When every column goes, the rows go too rather than stay behind without cells.
        if (!named)
            rowRemoval.append({row, 0, CellAtom::emptyAtom(), CellAtom::emptyAtom()});
    }
    if (clearing.isEmpty() && columnRemoval.isEmpty() && rowRemoval.isEmpty())
        return;
    // Commands built with a parent belong to it: they are redone in the order of creation and
    // undone in reverse. The order here is thus what the shifted columns of the row removal rely
    // on.
    auto* const group = new QUndoCommand;
    if (!clearing.isEmpty())
        new DataEditorUndoCommand(this, DataEditorUndoCommand::SetCells, clearing, group);
    if (!columnRemoval.isEmpty())
        new DataEditorUndoCommand(this, DataEditorUndoCommand::RemoveColumns, columnRemoval, group);
    if (!rowRemoval.isEmpty())
        new DataEditorUndoCommand(this, DataEditorUndoCommand::RemoveRows, rowRemoval, group);
    m_undoStack->push(group);
}

// No cells are recorded, because undo simply transposes again.
void DataEditorModel::transpose()
{
    m_undoStack->push(new DataEditorUndoCommand(this, DataEditorUndoCommand::Transpose, {}));
}

QMimeData* DataEditorModel::columnMimeData(int column)
{
    m_columnDragActive = true;
    // createIndex skips the bounds check of index(), so a column can be dragged even when no row
    // is shown. The flag is up just for this call; otherwise itemData would answer ordinary
    // callers with column data.
    QMimeData* const data = QAbstractTableModel::mimeData({createIndex(0, column)});
    m_columnDragActive = false;
    return data;
}

void DataEditorModel::push(int kind, const QList<CellChange>& changes)
{
    // Cell changes are compared with the table so that an edit without effect adds no undo step.
    // Insertions carry empty old and new values, so this test would wrongly discard them; for the
    // other kinds an empty list is the sign of nothing to do.
    if (kind == DataEditorUndoCommand::SetCells) {
        const bool changesSomething = std::any_of(changes.cbegin(), changes.cend(), [&](const CellChange& change) {
            return m_table.hasCell(change.row, change.column) && m_table.rows[change.row][change.column] != change.newValue;
        });
        if (!changesSomething)
            return;
    }
    if (changes.isEmpty())
        return;
    m_undoStack->push(new DataEditorUndoCommand(this, kind, changes));
}

void DataEditorModel::redoCommand(DataEditorUndoCommand* command)
{
    const QList<CellChange>& changes = command->changes();
    bool changed = false;
    switch (command->kind()) {
    // Transposing leaves before tableChanged, so the table is not normalized here; refresh
    // rebuilds the shown rows for the swapped shape.
    case DataEditorUndoCommand::Transpose:
        beginResetModel();
        m_table = m_table.transposed();
        endResetModel();
        refresh();
        return;
    case DataEditorUndoCommand::SetCells:
        changed = m_table.applyCells(changes);
        break;
    case DataEditorUndoCommand::InsertRows:
        changed = m_table.insertRows(changes);
        break;
    case DataEditorUndoCommand::InsertColumns:
        changed = m_table.insertColumns(changes);
        break;
    case DataEditorUndoCommand::RemoveRows:
        changed = m_table.removeRows(changes);
        break;
    case DataEditorUndoCommand::RemoveColumns:
        changed = m_table.removeColumns(changes);
        break;
    }
    // A call that altered nothing causes no reset.
    if (changed)
        tableChanged();
}

void DataEditorModel::undoCommand(DataEditorUndoCommand* command)
{
    const QList<CellChange>& changes = command->changes();
    bool changed = false;
    switch (command->kind()) {
    case DataEditorUndoCommand::Transpose:
        redoCommand(command);
        return;
    case DataEditorUndoCommand::SetCells:
        changed = m_table.restoreCells(changes);
        break;
    case DataEditorUndoCommand::InsertRows:
        changed = m_table.removeRows(changes);
        break;
    case DataEditorUndoCommand::InsertColumns:
        changed = m_table.removeColumns(changes);
        break;
    case DataEditorUndoCommand::RemoveRows:
        changed = m_table.insertRows(changes);
        // The rows must exist again before their old values can be written back. restoreCells
        // stands left of the || so that it runs even when the insertion already reported a change;
        // the column case works the same way.
        changed = m_table.restoreCells(changes) || changed;
        break;
    case DataEditorUndoCommand::RemoveColumns:
        changed = m_table.insertColumns(changes);
        changed = m_table.restoreCells(changes) || changed;
        break;
    }
    if (changed)
        tableChanged();
}

void DataEditorModel::tableChanged()
{
    // Normalizing comes first, since filtering and sorting must work on the finished table.
    m_table.normalize();
    refresh();
}

void DataEditorModel::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // Labels come from the header row, so without one, or when the change starts below the first
    // row, they stay as they are.
    if (!m_table.hasHeader || topLeft.row() != 0)
        return;
    for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
        emit labelChanged(c, m_table.cell(0, c));
    emit headerDataChanged(Qt::Horizontal, topLeft.column(), bottomRight.column());
}

void DataEditorModel::onUndoStackCleanChanged(bool clean)
{
    // The stack is clean at its marked state, so undoing back to that point reports the document
    // as unmodified again.
    emit modificationChanged(!clean);
}
