#pragma once

#include <QDialog>

class QBoxLayout;
class QDialogButtonBox;

// The frame every prompt dialog of the shell shares: a title bar with the title and a close button
// only (no context help), and a size fixed at what its layout needs.
namespace DialogFrame {

void applyTitleBar(QDialog& dialog);
// Fixes the dialog's size at its layout's size hint, which follows later text changes.
void fixSize(QDialog& dialog);
// Adds OK and Cancel at the end of the layout, named "buttonBox", "okButton" and "cancelButton";
// Cancel rejects the dialog. The caller decides what OK does (the box's accepted signal).
QDialogButtonBox* addOkCancelButtons(QDialog& dialog, QBoxLayout& layout);

} // namespace DialogFrame
