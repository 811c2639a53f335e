/*
 * Shows a column's distinct values as a check list in a popup and reports the unchecked ones as
 * the column's filter. setColumnValues() fills the list and has to run before the popup is shown;
 * from then on each user change sends filterChanged with the full set of hidden values, not a
 * difference. The two buttons change many items at once, so they silence the list and send one
 * signal at the end.
 */
#include "editor/dataeditor/DataEditorFilterWidget.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QVBoxLayout>

void Ui_DataEditorFilterWidget::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DataEditorFilterWidget"));
    form->resize(87, 240);
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    selectAllButton = new QPushButton(form);
    selectAllButton->setObjectName(QStringLiteral("selectAllButton"));
    verticalLayout_2->addWidget(selectAllButton);
    revertSelectionButton = new QPushButton(form);
    revertSelectionButton->setObjectName(QStringLiteral("revertSelectionButton"));
    verticalLayout_2->addWidget(revertSelectionButton);
    filterListWidget = new QListWidget(form);
    filterListWidget->setObjectName(QStringLiteral("filterListWidget"));
    filterListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    filterListWidget->setAlternatingRowColors(true);
    filterListWidget->setSelectionMode(QAbstractItemView::NoSelection);
    filterListWidget->setUniformItemSizes(true);
    filterListWidget->setCornerWidget(new QSizeGrip(filterListWidget));
    verticalLayout_2->addWidget(filterListWidget);
    // Tab leads from the list to the buttons, although the buttons stand above it, because
    // showEvent() puts the focus on the list.
    QWidget::setTabOrder(filterListWidget, selectAllButton);
    QWidget::setTabOrder(selectAllButton, revertSelectionButton);
    retranslateUi(form);
}

void Ui_DataEditorFilterWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("DataEditorFilterWidget", "Column Filter"));
    selectAllButton->setText(QCoreApplication::translate("DataEditorFilterWidget", "Select &All"));
    revertSelectionButton->setText(QCoreApplication::translate("DataEditorFilterWidget", "&Revert Selection"));
}

DataEditorFilterWidget::DataEditorFilterWidget(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    // The popup destroys itself when it closes, so whoever opens it must not keep a plain pointer
    // to it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui.setupUi(this);
    connect(m_ui.filterListWidget, &QListWidget::itemChanged, this, &DataEditorFilterWidget::onItemChanged);
    connect(m_ui.selectAllButton, &QPushButton::clicked, this, &DataEditorFilterWidget::onSelectAllClicked);
    connect(m_ui.revertSelectionButton, &QPushButton::clicked, this, &DataEditorFilterWidget::onRevertSelectionClicked);
}

DataEditorFilterWidget::~DataEditorFilterWidget() = default;

void DataEditorFilterWidget::setColumnValues(int column, const CellAtomSet& filteredOut, const CellAtomList& all)
{
    m_column = column;
    m_all = all;
    // Filling the list is not a user's choice, so its signals are blocked to keep onItemChanged()
    // from sending a filter back.
    const QSignalBlocker blocker(m_ui.filterListWidget);
    m_ui.filterListWidget->clear();
    for (const CellAtom& value : all) {
        auto* const item = new QListWidgetItem(value.text());
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // A check mark means "shown", the reverse of the set: with A, B, C and filteredOut {B},
        // only B starts unchecked.
        item->setCheckState(filteredOut.contains(value) ? Qt::Unchecked : Qt::Checked);
        m_ui.filterListWidget->addItem(item);
    }
}

void DataEditorFilterWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Replaces the size given in setupUi() with one that fits the content; a minimum width set by
    // the opener still holds.
    resize(sizeHint());
    m_ui.filterListWidget->setFocus(Qt::PopupFocusReason);
}

CellAtomSet DataEditorFilterWidget::filteredOut() const
{
    CellAtomSet values;
    for (int i = 0; i < m_ui.filterListWidget->count(); ++i) {
        const QListWidgetItem* const item = m_ui.filterListWidget->item(i);
        // Values are rebuilt from the item texts, so a value has to be identified by its text
        // alone for the set to match the column's cells.
        if (item->checkState() != Qt::Checked)
            values.insert(CellAtom(item->text()));
    }
    return values;
}

void DataEditorFilterWidget::onItemChanged(QListWidgetItem*)
{
    emit filterChanged(m_column, filteredOut(), m_all);
}

void DataEditorFilterWidget::onSelectAllClicked()
{
    bool changed = false;
    {
        // Without the blocker each item would send its own filterChanged, and the rows would be
        // filtered once per value. Blocking the list widget does not stop the repaint, which is
        // driven by its internal model.
        const QSignalBlocker blocker(m_ui.filterListWidget);
        for (int i = 0; i < m_ui.filterListWidget->count(); ++i) {
            QListWidgetItem* const item = m_ui.filterListWidget->item(i);
            if (item->checkState() != Qt::Checked) {
                item->setCheckState(Qt::Checked);
                changed = true;
            }
        }
    }
    // If everything was checked already, the filter is unchanged and no signal is sent.
    if (changed)
        emit filterChanged(m_column, filteredOut(), m_all);
}

void DataEditorFilterWidget::onRevertSelectionClicked()
{
    {
        const QSignalBlocker blocker(m_ui.filterListWidget);
        for (int i = 0; i < m_ui.filterListWidget->count(); ++i) {
            QListWidgetItem* const item = m_ui.filterListWidget->item(i);
            // Turns the choice around: with A and C checked and B not, only B ends up checked and
            // the filter becomes {A, C}.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    }
    emit filterChanged(m_column, filteredOut(), m_all);
}
