#pragma once

#include "editor/dataeditor/CellAtom.h"
#include "editor/dataeditor/Data.h"

#include <QListWidget>

// The sort bar above a data table: column headers dragged onto it become its items, left to right
// the sort columns, each with an arrow button for its order and a close button.
class DataEditorSortWidget : public QListWidget
{
    Q_OBJECT

public:
    // The item data roles of a sort item.
    static constexpr int ColumnRole = Qt::UserRole + 1;
    static constexpr int SortOrderRole = Qt::UserRole + 2;
    static constexpr int LabelRole = Qt::UserRole + 3;

    explicit DataEditorSortWidget(QWidget* parent = nullptr);
    ~DataEditorSortWidget() override;

    QListWidgetItem* placeholderItem() const { return m_placeholder; }

public slots:
    void setLabel(int column, CellAtom columnName);
    void toggleSortOrder(int column);

signals:
    void sortColumnsChanged(SortColumns sortColumns);

private slots:
    void onSortColumnsChanged();
    void updateSortColumns();
    void onItemDoubleClicked(QListWidgetItem* item);
    void onDeleteClicked();
    void onSortClicked();

private:
    QListWidgetItem* itemOfColumn(int column) const;
    QListWidgetItem* itemOfSender() const;

    QListWidgetItem* m_placeholder;
    bool m_updatePending = false;
};
