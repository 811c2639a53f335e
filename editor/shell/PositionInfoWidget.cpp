/*
 * Lays out one horizontal row of captions and numbers that callers refresh through
 * positionChanged() and selectionChanged(). setMode() changes only the captions and hides the
 * selection part; the numbers stay until the next positionChanged(). The selection caption, count
 * and divider sit in a widget of their own, so one call shows or hides them together.
 */
#include "editor/shell/PositionInfoWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {

// The label goes to the end of the layout, so the order of calls is the order on screen.
QLabel* addLabel(QWidget* parent, QHBoxLayout* layout, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    layout->addWidget(label);
    return label;
}

QLabel* addNumber(QWidget* parent, QHBoxLayout* layout, const char* name, const QString& text)
{
    QLabel* label = addLabel(parent, layout, name, text);
    // Keeps a short number such as 7 from shrinking its field below 20 pixels, so the captions
    // beside it move less.
    label->setMinimumWidth(20);
    return label;
}

void addGap(QHBoxLayout* layout)
{
    layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

} // namespace

PositionInfoWidget::PositionInfoWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PositionInfoWidget"));
    resize(624, 37);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretching spacer takes the spare width and pushes the readout to the trailing edge.
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_selectionWidget = new QWidget(this);
    m_selectionWidget->setObjectName(QStringLiteral("selectionWidget"));
    auto* selectionLayout = new QHBoxLayout(m_selectionWidget);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    addLabel(m_selectionWidget, selectionLayout, "selectionLabel", tr("Selected rows:"));
    // The zeros are only starting text, replaced by the first selectionChanged().
    m_selectedRowsLabel = addNumber(m_selectionWidget, selectionLayout, "selectedRowsLabel",
                                    QStringLiteral("00000"));
    auto* line = new QFrame(m_selectionWidget);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    selectionLayout->addWidget(line);
    layout->addWidget(m_selectionWidget);

    m_lineLabel = addLabel(this, layout, "lineLabel", tr("Line"));
    m_linePosLabel = addNumber(this, layout, "linePosLabel", QStringLiteral("00000"));
    addGap(layout);
    m_columnLabel = addLabel(this, layout, "columnLabel", tr("Col"));
    m_columnPosLabel = addNumber(this, layout, "columnPosLabel", QStringLiteral("00000"));
    addGap(layout);
    m_charLabel = addLabel(this, layout, "charLabel", tr("Ch"));
    m_charPosLabel = addNumber(this, layout, "charPosLabel", QStringLiteral("000000"));
}

void PositionInfoWidget::setMode(int mode)
{
    switch (mode) {
    case 0:
        m_lineLabel->setText(tr("Line"));
        m_columnLabel->setText(tr("Column"));
        m_charLabel->setText(tr("Ch"));
        break;
    case 1:
        m_lineLabel->setText(tr("Row"));
        m_columnLabel->setText(tr("Column"));
        m_charLabel->setText(tr("Cell"));
        break;
    default:
        m_lineLabel->clear();
        m_columnLabel->clear();
        m_charLabel->clear();
        break;
    }
    // A selection shown for the former mode must not linger; the next selectionChanged() brings
    // the part back if there is one.
    m_selectionWidget->hide();
}

void PositionInfoWidget::positionChanged(int row, int column, int position)
{
    m_linePosLabel->setText(QString::number(row));
    m_columnPosLabel->setText(QString::number(column));
    m_charPosLabel->setText(QString::number(position));
}

void PositionInfoWidget::selectionChanged(int rows, int cols)
{
    // Either number is enough: (3, 0) shows the part with 3, (0, 2) shows it with 0, and (0, 0)
    // hides it.
    m_selectionWidget->setVisible(rows != 0 || cols != 0);
    m_selectedRowsLabel->setText(QString::number(rows));
}
