/*
 * Shows a data model in a table and carries the current cell and the selection over a model reset.
 * Before the reset they are noted by stored row, because shown row numbers can change with the
 * filter and the sort order; afterwards they are mapped to the new shown rows. Moves of the
 * current cell, including the one made by that restoring, are reported through currentItemChanged.
 * The font follows the configuration, with family and size arriving through separate signals.
 */
#include "editor/dataeditor/DataEditorView.h"

#include "editor/app/ARConfig.h"
#include "editor/dataeditor/DataEditorDelegate.h"
#include "editor/dataeditor/DataEditorHeaderView.h"
#include "editor/dataeditor/DataEditorModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <tuple>

namespace {

// The stored default family is a font that Linux systems lack; it is shown in the nearest font
// that the system has, and the setting itself is left alone.
void substituteMissingFonts()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Lucida Grande"), QStringLiteral("DejaVu Sans"));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

DataEditorView::DataEditorView(QWidget* parent)
    : QTableView(parent), m_header(new DataEditorHeaderView(Qt::Horizontal, this)), m_delegate(new DataEditorDelegate(this))
{
    m_header->setSectionsMovable(true);
    m_header->setSectionsClickable(true);
    setHorizontalHeader(m_header);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(m_delegate);

    substituteMissingFonts();
    ARConfig& config = ARConfig::instance();
    QFont family(config.dataEditorFontFamily(), font().pointSize());
    applyFont(family);
    // Each font slot changes one attribute and reads the other from the current font, so the
    // family set just above is kept here.
    fontSizeChanged(config.dataEditorFontSize());
    connect(&config, &ARConfig::DataEditorFontFamilyChanged, this, &DataEditorView::fontFamilyChanged);
    connect(&config, &ARConfig::DataEditorFontSizeChanged, this, &DataEditorView::fontSizeChanged);
}

DataEditorView::~DataEditorView() = default;

void DataEditorView::setModel(QAbstractItemModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = qobject_cast<DataEditorModel*>(model);
    m_delegate->setModel(m_model);
    QTableView::setModel(model);
    if (m_model) {
        // Slots run in the order they were connected. The base class connected its own reset slot
        // in setModel above, so it has already cleared the selection when onModelReset puts it
        // back.
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DataEditorView::onModelAboutToBeReset);
        connect(m_model, &QAbstractItemModel::modelReset, this, &DataEditorView::onModelReset);
    }
}

void DataEditorView::reportCurrentItem()
{
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    const int columns = model() ? model()->columnCount() : 0;
    // Row 2, column 1 of 4 columns gives cell 1 + 2 * 4 = 9. Without a current cell, row and
    // column are -1 and cell is negative too: -5 for 4 columns.
    emit currentItemChanged(current.row(), current.column(), current.column() + current.row() * columns);
}

void DataEditorView::closeOpenEditor()
{
    QWidget* const editor = m_delegate->lastEditor();
    if (editor && state() == EditingState)
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataEditorView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // For these two hints the base class would also open an editor in an editable cell it moves
    // to. Closing without a hint and then setting the current index only moves and selects.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex next =
        moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    if (next.isValid())
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
}

void DataEditorView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    const int columns = model() ? model()->columnCount() : 0;
    emit currentItemChanged(current.row(), current.column(), current.column() + current.row() * columns);
}

void DataEditorView::fontFamilyChanged(const QString& fontFamily)
{
    applyFont(QFont(fontFamily, font().pointSize()));
}

void DataEditorView::fontSizeChanged(int fontSize)
{
    applyFont(QFont(font().family(), fontSize));
}

void DataEditorView::applyFont(const QFont& font)
{
    setFont(font);
    // Measured cell sizes belong to the old font.
    CellAtom::clearSizeHints();
}

// Has to read the rows before the reset, since afterwards the same shown row may stand for another
// stored row.
void DataEditorView::onModelAboutToBeReset()
{
    m_keptSelection.clear();
    m_keptRow = -1;
    m_keptColumn = -1;
    QItemSelectionModel* const selection = selectionModel();
    if (!selection || !m_model)
        return;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid()) {
        m_keptRow = m_model->storedRow(current.row());
        m_keptColumn = current.column();
    }
    for (const QItemSelectionRange& range : selection->selection()) {
        // A range is split into one entry per row, because rows that are neighbours now may be
        // apart after the reset. Rows 2 to 4 of columns 1 to 3 give three entries.
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const int stored = m_model->storedRow(r);
            if (stored >= 0)
                m_keptSelection.append({stored, range.left(), range.right()});
        }
    }
}

void DataEditorView::onModelReset()
{
    QItemSelectionModel* const selection = selectionModel();
    if (!selection || !m_model || (m_keptRow < 0 && m_keptSelection.isEmpty()))
        return;
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows == 0 || columns == 0)
        return;
    const QHash<int, int> shown = m_model->shownRowsByStoredRow();

    // The kept cells in shown rows, merged into runs of neighbouring rows with the same columns.
    struct ShownCells
    {
        int row;
        int left;
        int right;
    };
    QList<ShownCells> cells;
    for (const SelectedCells& kept : std::as_const(m_keptSelection)) {
        const auto row = shown.constFind(kept.storedRow);
        // Columns are clamped to what the table still has: with 4 columns left, kept columns 2 to
        // 5 become 2 to 3. A stored row that is not shown is dropped.
        const int left = std::min(kept.left, columns - 1);
        const int right = std::min(kept.right, columns - 1);
        if (row != shown.constEnd())
            cells.append({row.value(), left, right});
    }
    // Sorting by columns first puts cells that can be merged next to each other, in rising row
    // order.
    std::sort(cells.begin(), cells.end(), [](const ShownCells& a, const ShownCells& b) {
        return std::tie(a.left, a.right, a.row) < std::tie(b.left, b.right, b.row);
    });
    QItemSelection restored;
    // Cells i to j - 1 form one range. Rows 3, 4, 5 and 8 with equal columns give the ranges 3 to
    // 5 and 8; the <= also takes in a row that occurs twice.
    for (qsizetype i = 0; i < cells.size();) {
        qsizetype j = i + 1;
        while (j < cells.size() && cells[j].left == cells[i].left && cells[j].right == cells[i].right &&
               cells[j].row <= cells[j - 1].row + 1)
            ++j;
        restored.append(QItemSelectionRange(m_model->index(cells[i].row, cells[i].left),
                                            m_model->index(cells[j - 1].row, cells[i].right)));
        i = j;
    }
    if (!restored.isEmpty())
        selection->select(restored, QItemSelectionModel::Select);
    if (m_keptRow >= 0) {
        // A row that went away leaves the cursor on the row that took its place.
        const auto row = shown.constFind(m_keptRow);
        const int shownRow = row != shown.constEnd() ? row.value() : std::min(m_keptRow, rows - 1);
        // NoUpdate moves the current cell without touching the selection restored above.
        selection->setCurrentIndex(m_model->index(shownRow, std::min(m_keptColumn, columns - 1)),
                                   QItemSelectionModel::NoUpdate);
    }
    m_keptRow = -1;
    m_keptSelection.clear();
    emit currentRestored();
}
