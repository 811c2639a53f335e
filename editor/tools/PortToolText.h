#pragma once

#include <QDir>
#include <QString>

// Text for a link's href (in double quotes) and text in rich text: every HTML special character
// escaped, both quotes included, so a path such as "Anna's data" stays one attribute and reads
// back unchanged.
QString htmlAttributeEscaped(const QString& text);

// The folder where the port tools propose new log files: the folder the shell used last.
QDir portToolLogFolder();
