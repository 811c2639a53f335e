#pragma once

#include <QLabel>
#include <QPoint>
#include <QUrl>

class QDrag;

// A label from which the user drags a file (its URL) to another program; the text stays whatever
// the owner sets.
class DragUrlLabel : public QLabel
{
    Q_OBJECT

public:
    explicit DragUrlLabel(QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    QPoint dragStartPosition() const { return m_dragStartPosition; }

public slots:
    void setUrl(const QUrl& url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // Runs the drag; a test overrides it to see the data without a drag loop.
    virtual Qt::DropAction execDrag(QDrag& drag);

private:
    QUrl m_url;
    QPoint m_dragStartPosition;
};
