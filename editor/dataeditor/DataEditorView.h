#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTableView>

class DataEditorDelegate;
class DataEditorHeaderView;
class DataEditorModel;

// The table view of one data document. Its horizontal header draws the sort and filter buttons;
// its delegate caches cell sizes. Across every reset of the model (each edit resets it) the view
// keeps the current cell and the selection by stored row and column.
class DataEditorView : public QTableView
{
    Q_OBJECT

public:
    explicit DataEditorView(QWidget* parent = nullptr);
    ~DataEditorView() override;

    void setModel(QAbstractItemModel* model) override;

    DataEditorModel* dataModel() const { return m_model; }
    DataEditorHeaderView* dataHeader() const { return m_header; }
    DataEditorDelegate* dataDelegate() const { return m_delegate; }

    // Emits currentItemChanged for the current index.
    void reportCurrentItem();
    // Closes the cell editor the delegate opened last, when it is still open, without a hint.
    void closeOpenEditor();

signals:
    // cell = column + row × the column count.
    void currentItemChanged(int row, int column, int cell);
    // The current cell and the selection were put back after a reset of the model.
    void currentRestored();

protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private slots:
    void fontFamilyChanged(const QString& fontFamily);
    void fontSizeChanged(int fontSize);
    void onModelAboutToBeReset();
    void onModelReset();

private:
    // A run of selected cells of one stored row.
    struct SelectedCells
    {
        int storedRow;
        int left;
        int right;
    };

    void applyFont(const QFont& font);

    QPointer<DataEditorModel> m_model;
    DataEditorHeaderView* m_header;
    DataEditorDelegate* m_delegate;
    int m_keptRow = -1;
    int m_keptColumn = -1;
    QList<SelectedCells> m_keptSelection;
};
