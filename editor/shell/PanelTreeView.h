#pragma once

class QTreeView;

// Shapes a bottom panel's list: a flat grid of whole rows, one selected at a time, whose selected
// rows keep the platform's selection colours under the grid lines.
void setUpPanelTreeView(QTreeView* view);
