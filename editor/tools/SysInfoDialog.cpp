/*
 * Shows facts about the program, the machine and the display as a two-column table, with a button
 * to copy it. The constructor sets up the window, calls buildInfoHtml once and keeps the result in
 * m_html, which feeds both the view and the clipboard. Changing values such as the available
 * memory are therefore those of the moment the dialog opened.
 */
#include "editor/tools/SysInfoDialog.h"

#include "editor/shell/DialogFrame.h"
#include "engine/display/GraphicsBase.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/host/Computer.h"
#include "engine/native/host/EngineHost.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

using namespace arvella;

namespace {

// Only the first row carries the column width. Label and value are escaped, and the single arg
// call replaces all markers in one pass, so neither the percent sign of the width nor one in a
// value is read as a marker.
QString row(const QString& label, const QString& value, bool first)
{
    return QStringLiteral("<tr><td align=\"right\"%1><b>%2</b></td><td>%3</td></tr>")
        .arg(first ? QStringLiteral(" width=\"50%\"") : QString(), label.toHtmlEscaped(), value.toHtmlEscaped());
}

} // namespace

SysInfoDialog::SysInfoDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SysInfoDialog"));
    setWindowTitle(tr("System Information"));
    resize(476, 374);
    auto* grid = new QGridLayout(this);
    m_infoView = new QTextEdit(this);
    m_infoView->setObjectName(QStringLiteral("sysInfoLabel"));
    m_infoView->setReadOnly(true);
    m_infoView->setFrameShape(QFrame::NoFrame);
    m_infoView->setMinimumSize(452, 315);
    // With no scroll bars and no wrapping, the table has to fit the view; check the minimum size
    // above when adding rows or longer values.
    m_infoView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_infoView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_infoView->setLineWrapMode(QTextEdit::NoWrap);
    // Lets the dialog's own background show through, so the text view looks like a label.
    m_infoView->viewport()->setAutoFillBackground(false);
    grid->addWidget(m_infoView, 0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 1, 0);
    // ActionRole makes the button emit neither accepted nor rejected, so copying leaves the dialog
    // open.
    QPushButton* copyButton = buttons->addButton(tr("&Copy Info"), QDialogButtonBox::ActionRole);
    copyButton->setObjectName(QStringLiteral("copyInfoButton"));
    connect(copyButton, &QPushButton::clicked, this, &SysInfoDialog::copyInfo);

    DialogFrame::applyTitleBar(*this);
    m_html = buildInfoHtml();
    m_infoView->setHtml(m_html);
    DialogFrame::fixSize(*this);
}

QString SysInfoDialog::verticalBlankModeText(int mode)
{
    switch (mode) {
    case 1:
        return tr("WaitForVerticalBlank mode");
    case 2:
        return tr("GetVerticalBlankStatus mode");
    case 3:
        return tr("DXGIWaitForVBlankMode");
    // Modes outside 1 to 3 end here, 0 and negative ones included.
    default:
        return tr("Not supported");
    }
}

QString SysInfoDialog::buildInfoHtml()
{
    // The engine's display when a run or a tool made one (it stays theirs), else one of our own for
    // as long as the text takes.
    GraphicsBase* display = GraphicsBase::current();
    std::unique_ptr<GraphicsBase> ownDisplay;
    if (display == nullptr) {
        ownDisplay = std::make_unique<Direct2DGraphics>(hostRunContext());
        display = ownDisplay.get();
    }
    Computer& computer = Computer::instance();
    // Also called on a borrowed display. On failure the empty text leaves the view blank.
    if (!display->initialize())
        return QString();

    computer.updateMemoryStatus();
    const QRect screen = display->screenRect();
    QString html = QStringLiteral("<html><body><table width=\"100%\">");
    html += row(tr("Version: "),
                tr("%1 %2bit (build %3)").arg(QLatin1String(VersionText)).arg(Bits).arg(QLatin1String(BuildNumber)),
                true);
    html += row(tr("Build Date: "), QLatin1String(BuildDate), false);
    html += row(tr("Build Time: "), QLatin1String(BuildTime), false);
    html += row(tr("Platform: "), computer.osVersionName(), false);
    html += row(tr("CPU Speed: "), QString::number(computer.cpuSpeed()), false);
    html += row(tr("Memory: "),
                tr("%1 KB available of %2 KB total").arg(computer.availableMemory()).arg(computer.totalMemory()),
                false);
    // Fixed notation with 19 decimals keeps a tiny value from turning into an exponent: 0.0001
    // reads 0.0001000000000000000.
    html += row(tr("Timer resolution: "),
                tr("%1 milliseconds").arg(QString::number(computer.timerResolution(), 'f', 19)), false);
    html += row(tr("IP address: "), computer.firstIpAddress(), false);
    html += row(tr("MAC address: "), computer.firstMacAddress(), false);
    html += row(tr("Graphics Engine: "), display->rendererName(), false);
    html += row(tr("Color resolution: "), tr("%1 bits per pixel").arg(display->colorDepth()), false);
    html += row(tr("Display mode: "), tr("%1 x %2").arg(screen.width()).arg(screen.height()), false);
    html += row(tr("Refresh Rate: "), tr("%1 Hz").arg(display->refreshRate()), false);
    html += row(tr("Videosync support: "), verticalBlankModeText(display->verticalBlankMode()), false);
    html += QStringLiteral("</table></body></html>");
    return html;
}

void SysInfoDialog::copyInfo()
{
    // Carries two formats, so that a program taking rich text gets the table and a plain editor
    // gets the bare text. The clipboard takes ownership of the object, which is why it is not
    // deleted here.
    auto* data = new QMimeData;
    data->setHtml(m_html);
    data->setText(m_infoView->toPlainText());
    QApplication::clipboard()->setMimeData(data);
}
