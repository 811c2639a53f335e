#include "editor/shell/DialogFrame.h"

#include <QLayout>

namespace DialogFrame {

void applyTitleBar(QDialog& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void fixSize(QDialog& dialog)
{
    if (QLayout* layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog.resize(dialog.sizeHint());
}

} // namespace DialogFrame
