/*
 * Shows runtime messages in a list and turns the user's actions on a row into signals.
 * processMessage() passes the listed kinds to the model, and the slots ask the model for the
 * message behind an index, where null means there is no row to act on. Activation, the Go To
 * action and its key all end in onActivated(), which emits goToFile or goToPosition and leaves the
 * opening to the receiver. The dock's own action list serves both the context menu and the event
 * filter that handles the keys.
 */
#include "editor/shell/MessageListDockWidget.h"

#include "editor/shell/MessageListModel.h"
#include "editor/shell/PanelTreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>

using arvella::RuntimeMessageKind;

MessageListDockWidget::MessageListDockWidget(QWidget* parent)
    : ARDockWidget(QIcon(QStringLiteral(":/images/errorlist.png")), tr("Message List"), parent)
{
    setObjectName(QStringLiteral("MessageListDockWidget"));
    m_view = new QTreeView(this);
    setWidget(m_view);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_model = new MessageListModel(this);

    setUpPanelTreeView(m_view);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->setModel(m_model);

    // The model has to be set before this point: the resize modes below are given per column, and
    // the columns exist only once the header has a model.
    QHeaderView* header = m_view->header();
    header->setStretchLastSection(true);
    // Column 0 is Fixed and so keeps this default width, which makes it just wide enough for the
    // icon.
    header->setDefaultSectionSize(m_model->iconCellSize().width());
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);

    // The keys act only while the list has the focus: window-wide, Ctrl+G would collide with Find
    // Next and the Copy key with the editor's Copy, and Qt fires neither of two equal shortcuts.
    auto* gotoAction = new QAction(tr("Go To"), this);
    gotoAction->setObjectName(QStringLiteral("gotoAction"));
    gotoAction->setShortcut(QKeySequence(tr("Ctrl+G")));
    auto* copyAction = new QAction(QIcon(QStringLiteral(":/images/copy.png")), tr("&Copy"), this);
    copyAction->setObjectName(QStringLiteral("copyAction"));
    copyAction->setShortcut(QKeySequence::Copy);
    // Each action is added twice: to the view for its shortcut, and to the dock because
    // eventFilter() and onContextMenu() read actions() of the dock.
    for (QAction* action : {gotoAction, copyAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_view->addAction(action);
        addAction(action);
    }

    // In the list itself the keys are its own, even where the window has the same ones.
    m_view->installEventFilter(this);

    connect(m_view, &QTreeView::activated, this, &MessageListDockWidget::onActivated);
    connect(m_view, &QTreeView::customContextMenuRequested, this, &MessageListDockWidget::onContextMenu);
    connect(copyAction, &QAction::triggered, this, &MessageListDockWidget::onCopyItem);
    connect(gotoAction, &QAction::triggered, this, &MessageListDockWidget::onGotoItem);
}

bool MessageListDockWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Qt first sends ShortcutOverride to ask whether the widget wants the key; accepting it makes
    // the same key arrive as an ordinary KeyPress. The action is triggered only on that second
    // event, so one key stroke runs it once.
    if (watched == m_view
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(keyEvent->keyCombination());
        for (QAction* action : actions()) {
            // A disabled action does not claim its key, which then goes on to the window.
            if (!action->isEnabled() || !action->shortcuts().contains(pressed))
                continue;
            // Claimed on the override, so the window's equal shortcut does not make it ambiguous.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                action->trigger();
            return true;
        }
    }
    return ARDockWidget::eventFilter(watched, event);
}

void MessageListDockWidget::clear()
{
    m_model->clear();
}

void MessageListDockWidget::processMessage(RuntimeMessage runtimeMessage)
{
    switch (runtimeMessage.kind()) {
    case RuntimeMessageKind::ScriptError:
    case RuntimeMessageKind::ScriptWarning:
    case RuntimeMessageKind::Message:
    case RuntimeMessageKind::ExecutionError:
    case RuntimeMessageKind::Data:
        m_model->addRuntimeMessage(std::move(runtimeMessage));
        break;
    default:
        break;
    }
}

void MessageListDockWidget::onActivated(const QModelIndex& index)
{
    // Null for an index without a message, such as the invalid current index of an empty list, so
    // onGotoItem() can pass its index on unchecked.
    const RuntimeMessage* message = m_model->message(index);
    if (!message)
        return;
    // For a data notice the text is itself the name of the file.
    if (message->kind() == RuntimeMessageKind::Data) {
        emit goToFile(message->text());
        return;
    }
    emit goToPosition(DocumentPosition::fromElement(message->documentInfo(),
                                                    MessageListModel::qualifiedElement(*message),
                                                    message->attribute()));
}

void MessageListDockWidget::onGotoItem()
{
    onActivated(m_view->currentIndex());
}

void MessageListDockWidget::onContextMenu(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    // A click on the empty area below the rows opens no menu.
    if (!m_model->message(index))
        return;
    // The menu's actions work on the current row, so the clicked row has to become current before
    // the menu opens.
    if (m_view->currentIndex() != index)
        m_view->setCurrentIndex(index);
    // The position is relative to the viewport, not to the view with its header, so the viewport
    // must do the mapping.
    popUpMenu(actions(), m_view->viewport()->mapToGlobal(pos));
}

void MessageListDockWidget::popUpMenu(const QList<QAction*>& actions, const QPoint& globalPos)
{
    QMenu::exec(actions, globalPos, nullptr, m_view);
}

void MessageListDockWidget::onCopyItem()
{
    // Only the message text is copied, not the other columns; without a current row the clipboard
    // keeps its content.
    if (const RuntimeMessage* message = m_model->message(m_view->currentIndex()))
        QApplication::clipboard()->setText(message->text());
}
