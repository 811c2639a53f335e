#pragma once

#include "editor/dataeditor/CellAtom.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

class Ui_DataEditorFilterWidget
{
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QPushButton* selectAllButton = nullptr;
    QPushButton* revertSelectionButton = nullptr;
    QListWidget* filterListWidget = nullptr;
};

// The popup of a column's filter button: a check list of the column's distinct values; an
// unchecked value hides every row that holds it in the column.
class DataEditorFilterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DataEditorFilterWidget(QWidget* parent = nullptr);
    ~DataEditorFilterWidget() override;

    void setColumnValues(int column, const CellAtomSet& filteredOut, const CellAtomList& all);

    const Ui_DataEditorFilterWidget& ui() const { return m_ui; }

signals:
    void filterChanged(int column, CellAtomSet filteredOut, CellAtomList all);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onItemChanged(QListWidgetItem* item);
    void onSelectAllClicked();
    void onRevertSelectionClicked();

private:
    CellAtomSet filteredOut() const;

    Ui_DataEditorFilterWidget m_ui;
    int m_column = -1;
    CellAtomList m_all;
};
