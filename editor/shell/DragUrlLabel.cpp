/*
 * Starts a drag of the label's URL once the mouse has moved far enough from where the left button
 * went down. The press handler stores the starting point that the move handler measures from.
 */
#include "editor/shell/DragUrlLabel.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

DragUrlLabel::DragUrlLabel(QWidget* parent) : QLabel(parent)
{
}

void DragUrlLabel::setUrl(const QUrl& url)
{
    m_url = url;
}

void DragUrlLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragStartPosition = event->position().toPoint();
}

void DragUrlLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    // Small movements during a click stay below the platform's drag distance.
    if ((event->position().toPoint() - m_dragStartPosition).manhattanLength()
        < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    auto* mimeData = new QMimeData;
    mimeData->setUrls({m_url});
    drag->setMimeData(mimeData);
    // The drag object may be destroyed while the drag runs; the guarded pointer then turns null
    // and nothing is deleted twice.
    const QPointer<QDrag> guard(drag);
    execDrag(*drag);
    if (guard)
        guard->deleteLater();
}

Qt::DropAction DragUrlLabel::execDrag(QDrag& drag)
{
    return drag.exec(Qt::CopyAction | Qt::LinkAction);
}
