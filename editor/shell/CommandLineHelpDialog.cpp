#include "editor/shell/CommandLineHelpDialog.h"

#include "editor/shell/DialogFrame.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

CommandLineHelpDialog::CommandLineHelpDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CommandLineHelpDialog"));
    DialogFrame::applyTitleBar(*this);
    setWindowTitle(tr("Arvella Command Line Syntax"));
    resize(600, 400);

    auto* layout = new QVBoxLayout(this);
    m_view = new QTextEdit(this);
    m_view->setObjectName(QStringLiteral("helpLabel"));
    m_view->setReadOnly(true);
    m_view->setFixedSize(580, 380);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setLineWrapMode(QTextEdit::NoWrap);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_view->setHtml(helpText());
    layout->addWidget(m_view);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    DialogFrame::fixSize(*this);
}

QString CommandLineHelpDialog::helpText()
{
    // The program is called "arvella" here; there is no ".exe" on this system.
    return tr("<table border=\"0\" cellpadding=\"5\">"
              "<tr><td colspan=\"2\">arvella \"&lt;scriptpath&gt;\" | -h [options]</td></tr>"
              "<tr><td>&lt;scriptpath&gt;</td><td>Fully qualified path of the script file to run.</td></tr>"
              "<tr><td>-h</td><td>Show help for commandline syntax.</td></tr>"
              "<tr><td colspan=\"2\">&nbsp;</td></tr>"
              "<tr><td colspan=\"2\">Available options are:</td></tr>"
              "<tr><td>-s &lt;subjectid&gt;</td><td>Subject id for this session.</td></tr>"
              "<tr><td>-g &lt;groupid&gt;</td><td>Group id for this session.</td></tr>"
              "<tr><td>-p &lt;password&gt;</td><td>Password to decrypt an encrypted script file.</td></tr>"
              "<tr><td>-m monkey | human</td><td>The monkey option runs in automatated test mode.<br/>"
              "The human option (default) runs in interactive mode.</td></tr>"
              "</table>");
}
