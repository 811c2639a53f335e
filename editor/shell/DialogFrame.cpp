/*
 * Gives dialogs a common title bar, button row and fixed size. The buttons go at the end of the
 * layout as it stands, so they are added after the other widgets, and the size is fixed once the
 * contents are in place.
 */
#include "editor/shell/DialogFrame.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>

namespace DialogFrame {

void applyTitleBar(QDialog& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void fixSize(QDialog& dialog)
{
    // A dialog without a layout only gets the single resize below, and can still be resized
    // afterwards.
    if (QLayout* layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog.resize(dialog.sizeHint());
}

QDialogButtonBox* addOkCancelButtons(QDialog& dialog, QBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    layout.addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace DialogFrame
