#pragma once

#include "editor/dataeditor/CellAtom.h"
#include "editor/dataeditor/Data.h"
#include "editor/documents/DocumentPosition.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QItemSelection>
#include <QMimeData>
#include <QStringList>

class DataEditorUndoCommand;
class QUndoStack;

// The clipboard data of copied cells: the cells themselves, turned into text (cells joined by
// TAB, rows by CR LF) only when a receiver asks for it.
class DataEditorMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit DataEditorMimeData(QList<CellAtomList> rows);

    QStringList formats() const override;
    const QList<CellAtomList>& rows() const { return m_rows; }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override;

private:
    QList<CellAtomList> m_rows;
};

// The table model of one data document. Its row r shows the stored row at place r of the table's
// shown rows (after filtering and sorting); every edit is an undo command on its own stack, and
// every change re-detects the header row, rebuilds the column index, filters, sorts and resets the
// whole model.
class DataEditorModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The item data roles of a column's drag data.
    static constexpr int ColumnRole = Qt::UserRole + 1;
    static constexpr int SortOrderRole = Qt::UserRole + 2;

    explicit DataEditorModel(QObject* parent = nullptr);
    ~DataEditorModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Loads a data text: it replaces an empty table and is merged into a filled one.
    void appendDataFromCsv(const QString& text);
    // What is saved: the rows in stored order, each ended by CR LF.
    QString toText() const;
    // Empties the table and the undo stack.
    void clear();

    bool setCell(int row, int column, const CellAtom& value);
    // One undoable step that sets several cells (stored rows); false, with nothing pushed, when no
    // change would alter a cell.
    bool setCells(const QList<CellChange>& changes);
    // The cell at a shown position; the empty atom outside the table.
    CellAtom cellAt(int row, int column) const;
    void setCellSizeHint(const QModelIndex& index, QSize size);
    // The distinct values of a column below the header row, in no defined order.
    CellAtomList columnValues(int column) const;
    CellAtomSet filterForColumn(int column) const;

    void setFilterEnabled(bool enabled);
    void setSortEnabled(bool enabled);
    bool filterEnabled() const { return m_filterEnabled; }
    bool sortEnabled() const { return m_sortEnabled; }
    const SortColumns& sortColumns() const { return m_sortColumns; }
    // Column to sort order, for the sort columns.
    const QHash<int, int>& sortOrders() const { return m_sortOrders; }
    int labellessSection() const { return m_labellessSection; }
    void setLabellessSection(int section) { m_labellessSection = section; }

    // Re-runs the filter and the sorting inside a model reset.
    void refresh();

    DataEditorMimeData* copySelection(const QItemSelection& selection) const;
    void paste(const QItemSelection& selection, const QString& text);
    void deleteSelection(const QItemSelection& selection);
    void transpose();

    // The stored row of a shown row, -1 when there is none; and back, -1 for a hidden row.
    int storedRow(int shownRow) const;
    int shownRow(int storedRow) const;
    // The shown row of each stored row that is shown.
    QHash<int, int> shownRowsByStoredRow() const;

    // The index of a position (stored row and column), invalid when its row is hidden.
    QModelIndex goToPosition(const DocumentPosition& position) const;
    // The position of a shown cell in the document: its stored row (-1 when none) and its column.
    DocumentPosition cellPosition(const DocumentInfoPointer& document, int row, int column) const;

    // The drag data of a column header (the label, the column and its sort order).
    QMimeData* columnMimeData(int column);

    const Data& table() const { return m_table; }
    void setReadOnly(bool readOnly) { m_table.readOnly = readOnly; }
    bool isReadOnly() const { return m_table.readOnly; }

    QUndoStack* undoStack() const { return m_undoStack; }
    void undoCommand(DataEditorUndoCommand* command);
    void redoCommand(DataEditorUndoCommand* command);

public slots:
    void setFilterForColumn(int column, CellAtomSet filteredOut);
    void setSortColumns(SortColumns sortColumns);

signals:
    void canUndoChanged(bool canUndo);
    void canRedochanged(bool canRedo);
    void labelChanged(int column, CellAtom newLabel);
    void modificationChanged(bool modified);

private slots:
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void onUndoStackCleanChanged(bool clean);

private:
    DataFilters activeFilters() const;
    SortColumns activeSortColumns() const;
    // After a change of the table: header row, filling up, index, then filter and sort.
    void tableChanged();
    // The header label of a column: the header row's cell, or the column's letters.
    CellAtom columnHeaderAtom(int column) const;
    void announceSortLabels();
    // Pushes a command unless it records no change.
    void push(int kind, const QList<CellChange>& changes);

    Data m_table;
    DataFilters m_filters;
    bool m_filterEnabled = false;
    SortColumns m_sortColumns;
    QHash<int, int> m_sortOrders;
    bool m_sortEnabled = false;
    int m_labellessSection = -1;
    bool m_columnDragActive = false;
    QUndoStack* m_undoStack;
};

