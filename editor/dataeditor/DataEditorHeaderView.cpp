/*
 * Adds a sort arrow and a filter button to the table's header sections, and lets a column be
 * dragged out by its label while sorting is on. A press is classified by hitTest() and remembered
 * as section and part; the move and release handlers then decide from that memory whether to start
 * a drag or report a click on the sort icon. The filter button acts at once on the press and opens
 * a popup wired straight to the model. paintSection() draws the buttons near the right edge, where
 * hitTest() looks for them, so the two geometries have to change together.
 */
#include "editor/dataeditor/DataEditorHeaderView.h"

#include "editor/dataeditor/DataEditorFilterWidget.h"
#include "editor/dataeditor/DataEditorModel.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>

DataEditorHeaderView::DataEditorHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

void DataEditorHeaderView::setModel(QAbstractItemModel* model)
{
    // With another kind of model the cast gives null, and the header behaves like a plain
    // QHeaderView.
    m_model = qobject_cast<DataEditorModel*>(model);
    QHeaderView::setModel(model);
}

bool DataEditorHeaderView::isSortColumn(int logicalIndex) const
{
    return m_model && m_model->sortEnabled() && m_model->sortOrders().contains(logicalIndex);
}

DataEditorHeaderView::Part DataEditorHeaderView::hitTest(int logicalIndex, int x) const
{
    if (logicalIndex < 0)
        return Label;
    // From the right edge come the resize grip, the filter button and the sort arrow, each button
    // as wide as the header is high. With p = 100, s = 80, h = 20, g = 4 and both buttons, the
    // grips are 100-103 and 176-179, the filter button is 156-175, the arrow 136-155 and the label
    // 104-135. Without a filter button f is 0 and the arrow moves to 156-175.
    const int p = sectionViewportPosition(logicalIndex);
    const int s = sectionSize(logicalIndex);
    const int h = height();
    const int g = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const bool filterButton = m_model && m_model->filterEnabled();
    const bool sortArrow = isSortColumn(logicalIndex);
    const int f = filterButton ? h : 0;
    // The leading grip resizes the section before this one, so section 0 has none.
    if ((logicalIndex != 0 && x >= p && x <= p + g - 1) || (x >= p + s - g && x <= p + s - 1))
        return ResizeGrip;
    if (filterButton && x >= p + s - g - h && x <= p + s - g - 1)
        return FilterButton;
    if (sortArrow && x >= p + s - f - g - h && x <= p + s - f - g - 1)
        return SortArrow;
    return Label;
}

void DataEditorHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    m_pressPosition = event->position().toPoint();
    const int along = orientation() == Qt::Horizontal ? m_pressPosition.x() : m_pressPosition.y();
    m_pressedSection = logicalIndexAt(along);
    m_pressedPart = hitTest(m_pressedSection, m_pressPosition.x());
    const bool sorting = m_model && m_model->sortEnabled();
    // A label press is quiet too when sorting is on and the column is not yet sorted by, since it
    // may become a drag in mouseMoveEvent().
    const bool quiet = m_pressedPart == SortArrow || m_pressedPart == FilterButton ||
                       (m_pressedPart == Label && sorting && !isSortColumn(m_pressedSection));
    if (quiet) {
        // The press must not select the column.
        const QSignalBlocker blocker(this);
        QHeaderView::mousePressEvent(event);
    } else {
        QHeaderView::mousePressEvent(event);
    }
    if (m_pressedPart == FilterButton)
        openFilter(m_pressedSection);
}

void DataEditorHeaderView::openFilter(int logicalIndex)
{
    if (!m_model)
        return;
    auto* const popup = new DataEditorFilterWidget(this);
    // The values are set before the connection is made and before the popup shows, so opening it
    // cannot alter the filter. The popup deletes itself on closing, which is why no pointer is
    // kept.
    popup->setColumnValues(logicalIndex, m_model->filterForColumn(logicalIndex), m_model->columnValues(logicalIndex));
    connect(popup, &DataEditorFilterWidget::filterChanged, m_model.data(), &DataEditorModel::setFilterForColumn);
    popup->move(mapToGlobal(QPoint(sectionViewportPosition(logicalIndex), height())));
    popup->setMinimumWidth(sectionSize(logicalIndex));
    popup->show();
}

void DataEditorHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QPoint position = event->position().toPoint();
        const int along = orientation() == Qt::Horizontal ? position.x() : position.y();
        const int section = logicalIndexAt(along);
        // Press and release must both fall on the same section's arrow, so sliding off it before
        // letting go cancels the click.
        if (section >= 0 && section == m_pressedSection && m_pressedPart == SortArrow &&
            hitTest(section, position.x()) == SortArrow)
            emit sortIconClicked(section);
    }
    m_pressedPart = Label;
    m_pressedSection = -1;
}

void DataEditorHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // Below the platform's drag distance the move goes to the base class, so a slightly shaky
    // click does not start a drag.
    const bool drag = (event->buttons() & Qt::LeftButton) && m_pressedSection >= 0 && m_pressedPart == Label &&
                      m_model && m_model->sortEnabled() && !isSortColumn(m_pressedSection) &&
                      (m_pressPosition - position).manhattanLength() >= QApplication::startDragDistance();
    if (!drag) {
        QHeaderView::mouseMoveEvent(event);
        return;
    }
    const int section = m_pressedSection;
    auto* const dragObject = new QDrag(this);
    dragObject->setMimeData(m_model->columnMimeData(section));
    QPixmap pixmap(sectionSize(section), height());
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        // The picture is drawn by this class's own paintSection(), so the dragged column looks
        // like its header.
        paintSection(&painter, QRect(0, 0, sectionSize(section) - 1, height() - 1), section);
    }
    dragObject->setPixmap(pixmap);
    // Keeps the picture under the cursor where it was grabbed: with a section starting at 120 and
    // the cursor at 150, the hot spot's x is 30.
    dragObject->setHotSpot(QPoint(position.x() - sectionViewportPosition(section), position.y()));
    // Cleared before exec(), which does not return until the drop and may swallow the mouse
    // release; a leftover section could start another drag on the next move.
    m_pressedSection = -1;
    dragObject->exec(Qt::CopyAction);
}

void DataEditorHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const bool sortArrow = isSortColumn(logicalIndex);
    const bool filterButton = m_model && m_model->filterEnabled();
    const int n = int(sortArrow) + int(filterButton);
    if (n == 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const int r = rect.right();
    const int t = rect.top();
    const int b = rect.bottom();
    const int d = b - t;
    auto* const model = m_model.data();
    // The section's background without its label, then (with two buttons) a section edge between
    // them, then the label in the width the buttons leave.
    painter->save();
    // The marker makes the model leave out this section's label during the base class's painting.
    // It has to be reset to -1 right after, or the label pass below would come out empty as well.
    model->setLabellessSection(logicalIndex);
    QHeaderView::paintSection(painter, rect, logicalIndex);
    model->setLabellessSection(-1);
    painter->restore();
    if (n == 2) {
        painter->save();
        QRect left = rect;
        left.setRight(r - d);
        model->setLabellessSection(logicalIndex);
        QHeaderView::paintSection(painter, left, logicalIndex);
        model->setLabellessSection(-1);
        painter->restore();
    }
    painter->save();
    QRect label = rect;
    // Leaves room for n buttons of d + 1 pixels. For a rectangle with right edge 99 and rows 0-19,
    // d is 19; with two buttons the label ends at 57, the arrow takes 59-78 and the filter button
    // 80-99.
    label.setRight(r - 3 * n - n * (d + 1) + 4);
    QHeaderView::paintSection(painter, label, logicalIndex);
    painter->restore();

    if (sortArrow) {
        const bool descending = model->sortOrders().value(logicalIndex) == Qt::DescendingOrder;
        const QIcon icon = style()->standardIcon(descending ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp, nullptr, this);
        const QRect square(QPoint(r - n * (d + 1), t + 2), QPoint(r - n * (d + 1) + d, b - 2));
        icon.paint(painter, square, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    if (filterButton) {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(QPoint(r - d, t), QPoint(r, b));
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter, this);
    }
}
