#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the subject id and group number before a run. Ends with Run (0, also the Return key),
// Edit (3, only when offered) or Cancel (2, also the close button and Escape). It has no parent
// and does not end the program when it closes.
class SubjectCodeDialog : public QDialog
{
    Q_OBJECT

public:
    enum Result
    {
        Run = 0,
        Cancel = 2,
        Edit = 3,
    };

    // The edits start with "1"; a non-empty id given here replaces it.
    SubjectCodeDialog(bool offerEdit, const QString& subjectId, const QString& groupId);

    QString subjectId() const;
    QString groupId() const;

public slots:
    // Escape and the close button cancel the run: a run must never start unasked.
    void reject() override;

private slots:
    void onRun();
    void onEdit();
    void onCancel();

private:
    QLineEdit* m_subjectEdit = nullptr;
    QLineEdit* m_groupEdit = nullptr;
    QPushButton* m_editButton = nullptr;
};
