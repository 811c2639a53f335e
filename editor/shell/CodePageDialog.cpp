/*
 * Lets the user pick one of the given encodings from a drop-down list. The constructor fills the
 * list in the order of m_encodings, and selectedEncoding relies on that order to turn the chosen
 * row back into an encoding.
 */
#include "editor/shell/CodePageDialog.h"

#include "editor/shell/DialogFrame.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CodePageDialog::CodePageDialog(const QList<arvella::TextEncoding>& encodings, QWidget* parent)
    : QDialog(parent), m_encodings(encodings)
{
    setObjectName(QStringLiteral("CodePageDialog"));
    DialogFrame::applyTitleBar(*this);
    setWindowTitle(tr("Select a Language"));
    resize(337, 118);

    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(tr("Select the language for this document:"), this);
    m_label->setObjectName(QStringLiteral("codepageLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    m_comboBox = new QComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("codepageComboBox"));
    layout->addWidget(m_comboBox);
    QDialogButtonBox* buttons = DialogFrame::addOkCancelButtons(*this, *layout);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    for (const arvella::TextEncoding& encoding : m_encodings)
        m_comboBox->addItem(encoding.displayName());
    // Comes after the rows are added, so that the size hint is taken from the filled list.
    DialogFrame::fixSize(*this);
}

void CodePageDialog::setLabelText(const QString& text)
{
    m_label->setText(text);
}

int CodePageDialog::currentIndex() const
{
    return m_comboBox->currentIndex();
}

bool CodePageDialog::selectedEncoding(arvella::TextEncoding& encoding) const
{
    const int index = currentIndex();
    // An empty list has the current index -1 and ends here. The caller's encoding is written only
    // on success, so on false it keeps its earlier value.
    if (index < 0 || index >= m_encodings.size())
        return false;
    encoding = m_encodings[index];
    return true;
}
