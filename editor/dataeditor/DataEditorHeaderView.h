#pragma once

#include <QHeaderView>
#include <QPointer>

class DataEditorModel;

// The data view's horizontal header. While sorting is on, a sort column's section carries an
// arrow for its order; while filtering is on, every section carries a filter button that opens the
// column's filter popup. Dragging the label of a column that is not yet sorted on (sorting on)
// carries it to the sort bar.
class DataEditorHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    // The parts of a section under a point.
    enum Part : int
    {
        Label = 0,
        SortArrow = 1,
        FilterButton = 2,
        ResizeGrip = 3,
    };

    explicit DataEditorHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    bool isSortColumn(int logicalIndex) const;
    // The part of a section at a viewport x position.
    Part hitTest(int logicalIndex, int x) const;

signals:
    void sortIconClicked(int logicalIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void openFilter(int logicalIndex);

    QPointer<DataEditorModel> m_model;
    QPoint m_pressPosition;
    int m_pressedSection = -1;
    Part m_pressedPart = Label;
};
