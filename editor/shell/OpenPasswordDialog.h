#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// Asks for the password of an encrypted document being opened, or for the default password of
// encrypted documents by a check box. The password is masked while typed and never logged; the
// dialog does not check it (the caller finds out when decrypting).
class OpenPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // A non-empty file name is named in the question.
    OpenPasswordDialog(const QString& fileName, QWidget* parent);

    // The default file password while the box is ticked, else the typed text (possibly empty).
    QString password() const;

private slots:
    // Clears the edit; greys it out while the box is ticked.
    void onDefaultPassCheckBoxToggled(bool checked);

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_defaultCheckBox = nullptr;
};
