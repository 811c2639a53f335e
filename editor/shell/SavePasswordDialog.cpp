/*
 * Builds the form that takes a new password twice and lets it out once both entries agree. OK
 * leads to onAccept(), which compares the two fields and either closes the dialog as accepted or
 * shows an error and leaves it open. The text lives in the line edits alone, so password() must be
 * read while the dialog object still exists.
 */
#include "editor/shell/SavePasswordDialog.h"

#include "editor/shell/DialogFrame.h"
#include "platform/prompts/Prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SavePasswordDialog::SavePasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SavePasswordDialog"));
    DialogFrame::applyTitleBar(*this);
    setWindowTitle(tr("File password"));
    resize(258, 244);

    auto* layout = new QVBoxLayout(this);
    auto* firstText = new QLabel(tr("Enter the password to protect this file."), this);
    firstText->setObjectName(QStringLiteral("firstTextLabel"));
    layout->addWidget(firstText);
    layout->addSpacing(6);
    auto* warning = new QLabel(tr("<b>WARNING!! To read this file again, you must open it with Arvella and enter this "
                                  "same password. Without this password the content of this file will be lost "
                                  "forever.</b>"),
                               this);
    warning->setObjectName(QStringLiteral("secondTextlabel"));
    warning->setTextFormat(Qt::RichText);
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wide enough that the warning wraps into a few lines rather than one long one.
    warning->setMinimumWidth(240);
    layout->addWidget(warning);
    layout->addSpacing(6);

    auto* form = new QFormLayout;
    auto* passwordLabel = new QLabel(tr("&Password:"), this);
    passwordLabel->setObjectName(QStringLiteral("savePasslabel"));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("savePassEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The buddy makes the label's mnemonic, Alt+P here, move the focus into the edit.
    passwordLabel->setBuddy(m_passwordEdit);
    form->addRow(passwordLabel, m_passwordEdit);
    auto* confirmLabel = new QLabel(tr("&Confirm"), this);
    confirmLabel->setObjectName(QStringLiteral("confirmLabel"));
    m_confirmEdit = new QLineEdit(this);
    m_confirmEdit->setObjectName(QStringLiteral("confirmPassEdit"));
    m_confirmEdit->setEchoMode(QLineEdit::Password);
    confirmLabel->setBuddy(m_confirmEdit);
    form->addRow(confirmLabel, m_confirmEdit);
    layout->addLayout(form);

    QDialogButtonBox* buttons = DialogFrame::addOkCancelButtons(*this, *layout);
    // The check runs from this connection, so the dialog is accepted by onAccept() and not by the
    // button itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &SavePasswordDialog::onAccept);
    DialogFrame::fixSize(*this);
}

QString SavePasswordDialog::password() const
{
    return m_passwordEdit->text();
}

void SavePasswordDialog::onAccept()
{
    const QString password = m_passwordEdit->text();
    // Emptiness needs its own test because two empty fields are equal and would pass the
    // comparison. The comparison is exact: "Abc" against "abc" is refused.
    if (password.isEmpty() || password != m_confirmEdit->text()) {
        arvella::platform::prompts().messageBox(
            tr("The password was not correctly confirmed. Please ensure that the password and confirmation match "
               "exactly."),
            tr("Incorrect Password"), arvella::platform::MessageButtons::Ok, arvella::platform::MessageIcon::Error);
        // Leaving without accept() keeps exec() running and both entries as typed, so the user can
        // correct them.
        return;
    }
    accept();
}
