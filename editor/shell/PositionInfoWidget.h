#pragma once

#include <QWidget>

class QLabel;

// The status-bar readout of the current document's cursor: line, column and character offset in
// a script (mode 0), row, column and cell in a data table (mode 1), and for data tables the number
// of selected rows while there is a selection.
class PositionInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PositionInfoWidget(QWidget* parent = nullptr);

    // Names the three numbers for the mode (no names for an unknown one) and hides the selection.
    void setMode(int mode);

public slots:
    void positionChanged(int row, int column, int position);
    // Shows the selected row count while either number is non-zero.
    void selectionChanged(int rows, int cols);

private:
    QWidget* m_selectionWidget = nullptr;
    QLabel* m_selectedRowsLabel = nullptr;
    QLabel* m_lineLabel = nullptr;
    QLabel* m_linePosLabel = nullptr;
    QLabel* m_columnLabel = nullptr;
    QLabel* m_columnPosLabel = nullptr;
    QLabel* m_charLabel = nullptr;
    QLabel* m_charPosLabel = nullptr;
};
