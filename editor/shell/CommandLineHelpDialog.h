#pragma once

#include <QDialog>

class QTextEdit;

// Shows the command-line syntax of the program.
class CommandLineHelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CommandLineHelpDialog(QWidget* parent);

    // The syntax table as shown (HTML).
    static QString helpText();

private:
    QTextEdit* m_view = nullptr;
};
