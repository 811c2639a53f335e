/*
 * Styles a tree view as a ruled, non-expanding list by combining a style sheet with view settings.
 */
#include "editor/shell/PanelTreeView.h"

#include <QTreeView>

void setUpPanelTreeView(QTreeView* view)
{
    // The selection colours are copied from the palette into the sheet as hex names, since the
    // sheet takes over the drawing of items.
    const QPalette palette = view->palette();
    view->setStyleSheet(
        QStringLiteral("QTreeView::item { border-bottom: 1px solid lightGray; border-right: 1px solid lightGray;}")
        + QStringLiteral("QTreeView::item:selected {color: %1; background-color: %2;}")
              .arg(palette.color(QPalette::HighlightedText).name(), palette.color(QPalette::Highlight).name()));
    view->setItemsExpandable(false);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}
