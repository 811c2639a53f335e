/*
 * Builds a small form with a masked edit and a check box, and leaves the outcome to the caller,
 * who reads password() once the dialog is accepted. The check box decides between two sources:
 * ticking it empties and disables the edit, and password() then takes the configured default
 * instead.
 */
#include "editor/shell/OpenPasswordDialog.h"

#include "editor/app/ARConfig.h"
#include "editor/shell/DialogFrame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A file name shown in a label with a mnemonic: its own "&" must stay a character.
QString escapedMnemonics(QString text)
{
    // For example "R&D" becomes "R&&D", which a label with a buddy draws as "R&D".
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

OpenPasswordDialog::OpenPasswordDialog(const QString& fileName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OpenPasswordDialog"));
    DialogFrame::applyTitleBar(*this);
    setWindowTitle(tr("Enter File Password"));
    resize(249, 144);

    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(tr("&Enter the password for this file:"), this);
    m_label->setObjectName(QStringLiteral("openPassLabel"));
    // Plain text keeps a file name holding angle brackets from being read as markup.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("openPassEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_label->setBuddy(m_edit);
    layout->addWidget(m_edit);
    layout->addSpacing(8);
    m_defaultCheckBox = new QCheckBox(tr("&Open with the default Arvella password"), this);
    m_defaultCheckBox->setObjectName(QStringLiteral("defaultPassCheckBox"));
    layout->addWidget(m_defaultCheckBox);
    layout->addSpacing(8);
    QDialogButtonBox* buttons = DialogFrame::addOkCancelButtons(*this, *layout);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    connect(m_defaultCheckBox, &QCheckBox::toggled, this, &OpenPasswordDialog::onDefaultPassCheckBoxToggled);
    // Only the name is escaped; the "&" before "Enter" must stay single to give the edit its
    // shortcut through the buddy.
    if (!fileName.isEmpty())
        m_label->setText(tr("&Enter the password for '%1'").arg(escapedMnemonics(fileName)));
    DialogFrame::fixSize(*this);
}

QString OpenPasswordDialog::password() const
{
    if (m_defaultCheckBox->isChecked())
        return ARConfig::instance().defaultFilePassword();
    return m_edit->text();
}

void OpenPasswordDialog::onDefaultPassCheckBoxToggled(bool checked)
{
    // Runs on both changes, so unticking starts from an empty edit rather than the earlier text.
    m_edit->clear();
    m_edit->setEnabled(!checked);
}
