/*
 * Asks for a subject id and a group number and ends in one of three results: Run, Edit or Cancel.
 * Each button's slot passes its result to done(), which closes the dialog and makes exec() return
 * that value. The ids stay in the line edits and are read from there afterwards; they are not
 * checked, so they may be empty or not numeric.
 */
#include "editor/shell/SubjectCodeDialog.h"

#include "editor/shell/DialogFrame.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SubjectCodeDialog::SubjectCodeDialog(bool offerEdit, const QString& subjectId, const QString& groupId)
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("SubjectCodeDialog"));
    DialogFrame::applyTitleBar(*this);
    setWindowTitle(tr("Subject and Group Codes"));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* subjectLabel = new QLabel(tr("Enter the &subject id:"), this);
    subjectLabel->setObjectName(QStringLiteral("subjectLabel"));
    m_subjectEdit = new QLineEdit(QStringLiteral("1"), this);
    m_subjectEdit->setObjectName(QStringLiteral("subjectEdit"));
    subjectLabel->setBuddy(m_subjectEdit);
    form->addRow(subjectLabel, m_subjectEdit);
    auto* groupLabel = new QLabel(tr("Enter the &group number:"), this);
    groupLabel->setObjectName(QStringLiteral("groupLabel"));
    m_groupEdit = new QLineEdit(QStringLiteral("1"), this);
    m_groupEdit->setObjectName(QStringLiteral("groupEdit"));
    groupLabel->setBuddy(m_groupEdit);
    form->addRow(groupLabel, m_groupEdit);
    layout->addLayout(form);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto* runButton = new QPushButton(tr("&Run"), this);
    runButton->setObjectName(QStringLiteral("runButton"));
    // Enter presses Run. Edit and Cancel have autoDefault off, or either would take over Enter
    // while it has the focus.
    runButton->setDefault(true);
    buttonRow->addWidget(runButton);
    m_editButton = new QPushButton(tr("&Edit"), this);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setAutoDefault(false);
    buttonRow->addWidget(m_editButton);
    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    buttonRow->addWidget(cancelButton);
    layout->addLayout(buttonRow);

    setWindowIcon(QIcon(QStringLiteral(":/images/arvella.png")));
    // The dialog has no parent, so it would otherwise count as a main window whose closing can end
    // the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    DialogFrame::fixSize(*this);
    // An empty argument keeps the pre-filled "1": with "7" and an empty group the fields show 7
    // and 1. This must precede selectAll(), because setText() drops the selection.
    if (!subjectId.isEmpty())
        m_subjectEdit->setText(subjectId);
    if (!groupId.isEmpty())
        m_groupEdit->setText(groupId);
    // The dialog opens in the subject edit with its text selected, so what is typed replaces the
    // pre-filled id instead of extending it (Tab selects the group edit's text the same way).
    m_subjectEdit->setFocus();
    m_subjectEdit->selectAll();
    // Without the offer the button stays hidden, which leaves Run and Cancel as the choices.
    m_editButton->setVisible(offerEdit);
    connect(runButton, &QPushButton::clicked, this, &SubjectCodeDialog::onRun);
    connect(m_editButton, &QPushButton::clicked, this, &SubjectCodeDialog::onEdit);
    connect(cancelButton, &QPushButton::clicked, this, &SubjectCodeDialog::onCancel);
}

QString SubjectCodeDialog::subjectId() const
{
    return m_subjectEdit->text();
}

QString SubjectCodeDialog::groupId() const
{
    return m_groupEdit->text();
}

void SubjectCodeDialog::reject()
{
    // Escape and the window's close button arrive here, so they give the same result as the Cancel
    // button.
    onCancel();
}

void SubjectCodeDialog::onRun()
{
    done(Run);
}

void SubjectCodeDialog::onEdit()
{
    done(Edit);
}

void SubjectCodeDialog::onCancel()
{
    done(Cancel);
}
