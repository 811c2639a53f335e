/*
 * Supplies the table's cell editors and cell sizes, storing each measured size in the model to
 * spare a second measurement.
 */
#include "editor/dataeditor/DataEditorDelegate.h"

#include "editor/dataeditor/DataEditorModel.h"

DataEditorDelegate::DataEditorDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* DataEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* const editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Held in a QPointer, so it turns null once the view destroys the editor.
    m_lastEditor = editor;
    return editor;
}

QSize DataEditorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_model)
        return QStyledItemDelegate::sizeHint(option, index);
    const CellAtom cell = m_model->cellAt(index.row(), index.column());
    const QSize cached = cell.sizeHint();
    // A negative width or height marks a size not measured yet. The result is stored through the
    // model because cell is a local copy.
    if (cached.width() >= 0 && cached.height() >= 0)
        return cached;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    m_model->setCellSizeHint(index, size);
    return size;
}
