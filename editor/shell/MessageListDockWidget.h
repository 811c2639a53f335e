#pragma once

#include "editor/documents/DocumentPosition.h"
#include "editor/documents/RuntimeMessage.h"
#include "editor/shell/ARDockWidget.h"

#include <QList>
#include <QModelIndex>

class MessageListModel;
class QAction;
class QTreeView;

// The message list panel: the errors, warnings, messages and data notices of the last run or
// validation. Activating a row goes to the element and attribute it names (goToPosition), or opens
// the data file a run saved (goToFile). "Go To" and "&Copy" act on the current row; their keys act
// only while the list has the focus, and there they win over the window's equal keys (Find Next's
// Ctrl+G, the editor's Copy).
class MessageListDockWidget : public ARDockWidget
{
    Q_OBJECT

public:
    explicit MessageListDockWidget(QWidget* parent = nullptr);

    QTreeView* view() const { return m_view; }
    MessageListModel* model() const { return m_model; }

signals:
    void goToPosition(DocumentPosition documentPosition);
    void goToFile(QString fileName);

public slots:
    void clear();
    // Lists errors, warnings, messages, execution errors and data notices; drops the rest.
    void processMessage(RuntimeMessage runtimeMessage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Runs the row's pop-up menu at a global position; a test overrides it to see the menu.
    virtual void popUpMenu(const QList<QAction*>& actions, const QPoint& globalPos);

private slots:
    void onActivated(const QModelIndex& index);
    void onContextMenu(const QPoint& pos);
    void onCopyItem();
    void onGotoItem();

private:
    QTreeView* m_view = nullptr;
    MessageListModel* m_model = nullptr;
};
