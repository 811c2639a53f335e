#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class DataEditorModel;

// The data view's item delegate: remembers the editor it opened last (the controller closes it
// before the rows change under it) and keeps measured sizes on the interned cell values, so each
// distinct text is measured once.
class DataEditorDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DataEditorDelegate(QObject* parent = nullptr);

    void setModel(DataEditorModel* model) { m_model = model; }
    QWidget* lastEditor() const { return m_lastEditor; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable QPointer<QWidget> m_lastEditor;
    QPointer<DataEditorModel> m_model;
};
