#pragma once

#include <QDir>
#include <QString>

// Text for a link's href and text in rich text: every HTML special character escaped, the single
// quote included, so a path such as "Anna's data" stays one quoted attribute.
QString htmlAttributeEscaped(const QString& text);

// The folder where the port tools propose new log files: the folder the shell used last.
QDir portToolLogFolder();
