#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// Text for a link's href (in double quotes) and text in rich text: every HTML special character
// escaped, both quotes included, so a path such as "Anna's data" stays one attribute and reads
// back unchanged.
QString htmlAttributeEscaped(const QString& text);

// The last row of a tool dialog: its "Close" button (object name "closeButton") at the right,
// which accepts the dialog.
QPushButton* addCloseButtonRow(QDialog* dialog, QBoxLayout* layout);
