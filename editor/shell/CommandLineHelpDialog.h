#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QTextEdit;

// Shows the command-line syntax of the program. The dialog and the text that "-h" prints on the
// console are made from one list of rows, so both say the same: syntax, options and run modes,
// examples and exit codes.
class CommandLineHelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CommandLineHelpDialog(QWidget* parent);

    // One row of the help: a term and what it means. A row without meaning spans both columns (a
    // heading); a row with neither is a blank line. Plain text; "\n" breaks a meaning's lines.
    struct Row
    {
        QString term;
        QString meaning;
    };
    static QList<Row> rows();

    // The rows as the dialog shows them: a borderless HTML table.
    static QString helpText();
    // The rows as the console shows them: "Usage: " before the first row, the meanings in a column
    // of their own.
    static QString consoleText();

private:
    QTextEdit* m_view = nullptr;
};
