#pragma once

#include <QDialog>

class QLineEdit;

// Asks for a new password, twice, for a document being saved encrypted. OK is refused, with the
// "Incorrect Password" box, while the password is empty or the two entries differ (letter case
// counts). Both entries are masked and never logged.
class SavePasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SavePasswordDialog(QWidget* parent);

    // The password, read after an accepted exec().
    QString password() const;

private slots:
    // Run by OK: accepts when the entries are confirmed, else tells so and stays open.
    void onAccept();

private:
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
};
