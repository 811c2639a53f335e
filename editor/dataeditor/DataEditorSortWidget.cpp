/*
 * Keeps a horizontal list of sort items and turns it into the sort columns it reports. Row
 * insertions and removals schedule updateSortColumns through a zero timer, while a change of an
 * item's order calls it at once. That pass gives new items their buttons, refreshes the arrows and
 * emits the columns from left to right. A button carries a pointer to its item, which the click
 * slots read back through sender(). The placeholder sits among the items, so loops that read sort
 * data have to skip it.
 */
#include "editor/dataeditor/DataEditorSortWidget.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// Room after an item's label for its two buttons.
const QString buttonRoom(15, QLatin1Char(' '));

const char* const itemProperty = "x-item";

QListWidgetItem* itemOf(const QObject* button)
{
    return button ? static_cast<QListWidgetItem*>(button->property(itemProperty).value<void*>()) : nullptr;
}

} // namespace

DataEditorSortWidget::DataEditorSortWidget(QWidget* parent)
    : QListWidget(parent), m_placeholder(new QListWidgetItem(tr("Drag columns here to sort")))
{
    setFixedHeight(32);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDefaultDropAction(Qt::MoveAction);
    setAlternatingRowColors(true);
    setMovement(QListView::Snap);
    setFlow(QListView::LeftToRight);
    m_placeholder->setFlags(Qt::NoItemFlags);
    // Added before the signals are connected, so the placeholder's own insertion schedules no
    // update.
    addItem(m_placeholder);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &DataEditorSortWidget::onSortColumnsChanged);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &DataEditorSortWidget::onSortColumnsChanged);
    connect(this, &QListWidget::itemDoubleClicked, this, &DataEditorSortWidget::onItemDoubleClicked);
}

DataEditorSortWidget::~DataEditorSortWidget() = default;

void DataEditorSortWidget::onSortColumnsChanged()
{
    // Several insertions and removals before control returns to the event loop lead to a single
    // update, which sees the list as they left it.
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, &DataEditorSortWidget::updateSortColumns);
}

void DataEditorSortWidget::updateSortColumns()
{
    m_updatePending = false;
    SortColumns sortColumns;
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* const current = item(i);
        if (current == m_placeholder)
            continue;
        // An item without this role reads as 0, which is Qt::AscendingOrder.
        const int order = current->data(SortOrderRole).toInt();
        // An item without a LabelRole is new here: its plain text is kept as the label before the
        // spaces are added. Later passes find the role set, so the spaces are not added again.
        if (!current->data(LabelRole).isValid()) {
            const QString label = current->text();
            current->setData(LabelRole, label);
            current->setText(label + buttonRoom);
        }
        const QIcon icon = style()->standardIcon(order == Qt::DescendingOrder ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp);
        // An item that has its buttons only gets a new arrow, so a button is not replaced while
        // its own click is being handled.
        if (QWidget* const widget = itemWidget(current)) {
            if (auto* const sortButton = widget->findChild<QToolButton*>(QStringLiteral("sortButton")))
                sortButton->setIcon(icon);
        } else {
            auto* const buttons = new QWidget;
            auto* const layout = new QHBoxLayout(buttons);
            layout->setSpacing(1);
            layout->setContentsMargins(1, 1, 1, 1);
            layout->addStretch();
            auto* const sortButton = new QToolButton(buttons);
            sortButton->setObjectName(QStringLiteral("sortButton"));
            sortButton->setAutoRaise(true);
            sortButton->setIcon(icon);
            sortButton->setProperty(itemProperty, QVariant::fromValue(static_cast<void*>(current)));
            connect(sortButton, &QToolButton::clicked, this, &DataEditorSortWidget::onSortClicked);
            layout->addWidget(sortButton);
            auto* const deleteButton = new QToolButton(buttons);
            deleteButton->setObjectName(QStringLiteral("deleteButton"));
            deleteButton->setAutoRaise(true);
            deleteButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
            deleteButton->setProperty(itemProperty, QVariant::fromValue(static_cast<void*>(current)));
            connect(deleteButton, &QToolButton::clicked, this, &DataEditorSortWidget::onDeleteClicked);
            layout->addWidget(deleteButton);
            setItemWidget(current, buttons);
        }
        sortColumns.append({current->data(ColumnRole).toInt(), Qt::SortOrder(order)});
    }
    m_placeholder->setHidden(!sortColumns.isEmpty());
    emit sortColumnsChanged(sortColumns);
}

void DataEditorSortWidget::onItemDoubleClicked(QListWidgetItem* item)
{
    if (!item || item == m_placeholder)
        return;
    item->setData(SortOrderRole, item->data(SortOrderRole).toInt() == 0 ? 1 : 0);
    // Changing item data inserts and removes no row, so the update has to be called directly.
    updateSortColumns();
}

// Only meaningful within a slot called by a button. The stored pointer is compared and not
// dereferenced, and a sender without an item gives null.
QListWidgetItem* DataEditorSortWidget::itemOfSender() const
{
    QListWidgetItem* const found = itemOf(sender());
    // The button may outlive nothing but its item; still check that the item is one of ours.
    for (int i = 0; i < count(); ++i) {
        if (item(i) == found)
            return found;
    }
    return nullptr;
}

void DataEditorSortWidget::onSortClicked()
{
    onItemDoubleClicked(itemOfSender());
}

void DataEditorSortWidget::onDeleteClicked()
{
    // Deleting an item takes it out of the list, and rowsRemoved then schedules the update;
    // deleting null does nothing.
    delete itemOfSender();
}

QListWidgetItem* DataEditorSortWidget::itemOfColumn(int column) const
{
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* const current = item(i);
        // The isValid test matters for column 0, because toInt turns a missing ColumnRole into 0
        // too.
        if (current != m_placeholder && current->data(ColumnRole).isValid() && current->data(ColumnRole).toInt() == column)
            return current;
    }
    return nullptr;
}

void DataEditorSortWidget::toggleSortOrder(int column)
{
    if (QListWidgetItem* const found = itemOfColumn(column))
        onItemDoubleClicked(found);
}

void DataEditorSortWidget::setLabel(int column, CellAtom columnName)
{
    QListWidgetItem* const found = itemOfColumn(column);
    if (!found)
        return;
    found->setText(columnName.text() + buttonRoom);
    found->setToolTip(columnName.text());
    // With this role set, updateSortColumns takes the text as already padded and leaves it alone.
    found->setData(LabelRole, columnName.text());
}
