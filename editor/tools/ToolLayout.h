#pragma once

#include <QLayout>

namespace ToolLayout {

// Sets the top and bottom margins of the layout, keeping its left and right ones.
inline void setVerticalMargins(QLayout& layout, int margin)
{
    const QMargins margins = layout.contentsMargins();
    layout.setContentsMargins(margins.left(), margin, margins.right(), margin);
}

} // namespace ToolLayout
