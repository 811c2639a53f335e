/*
 * Turns one list of help rows into two forms: an HTML table for the dialog and aligned plain text
 * for a console. Both renderers walk the rows in order and choose the layout of each by whether
 * its meaning is empty. The dialog measures the finished table to set its own height, so a longer
 * list makes a taller window.
 */
#include "editor/shell/CommandLineHelpDialog.h"

#include "editor/shell/DialogFrame.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ViewWidth = 580;
constexpr int MinimumViewHeight = 380;
// The terms' column: wide enough for the longest option; the meanings take the rest.
constexpr int TermWidth = 130;

} // namespace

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
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without wrapping, lines break only where the help text breaks them, so the measured height
    // does not depend on the view's width at that moment.
    m_view->setLineWrapMode(QTextEdit::NoWrap);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_view->setHtml(helpText());
    // The view has no scroll bars: it is as tall as the whole text (never less than its usual
    // 380 pixels), so nothing of the help is cut off.
    const int textHeight = int(std::ceil(m_view->document()->size().height())) + 2 * m_view->frameWidth();
    // A document 350 pixels high still gets 380, while one of 500 gets 500 plus the frame at its
    // top and bottom.
    m_view->setFixedSize(ViewWidth, std::max(MinimumViewHeight, textHeight));
    layout->addWidget(m_view);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    DialogFrame::fixSize(*this);
}

// The strings pass through tr on each call, so the rows follow the translation installed at that
// time. The first row has no meaning, which consoleText needs in order to print its usage prefix.
QList<CommandLineHelpDialog::Row> CommandLineHelpDialog::rows()
{
    // The program is called "arvella" here; there is no ".exe" on this system.
    return {
        {tr("arvella \"<scriptpath>\" | -h [options]"), QString()},
        {tr("<scriptpath>"), tr("Fully qualified path of the script file to run.")},
        {tr("-h"), tr("Show help for commandline syntax.")},
        {QString(), QString()},
        {tr("Available options are:"), QString()},
        {tr("-s <subjectid>"), tr("Subject id for this session.")},
        {tr("-g <groupid>"), tr("Group id for this session.")},
        {tr("-p <password>"), tr("Password to decrypt an encrypted script file.")},
        {tr("-m monkey | human"), tr("The monkey option runs in automatated test mode.\n"
                                     "The human option (default) runs in interactive mode.")},
        {tr("-m fast"), tr("The fast option runs in automated test mode as well.\n"
                           "Without a display, run in monkey or fast mode.")},
        {QString(), QString()},
        {tr("Examples:"), QString()},
        {tr("Run:"), tr("arvella stroop.arx -s 7 -g 1")},
        {tr("Test:"), tr("arvella stroop.arx -s 7 -g 1 -m monkey")},
        {tr("Help:"), tr("arvella -h (or -?)")},
        {QString(), QString()},
        {tr("Exit codes:"), QString()},
        {tr("1"), tr("The run completed without errors.")},
        {tr("0"), tr("The run had errors (monkey and fast mode), was cancelled or\n"
                     "refused, the script could not be read, or this help was shown.")},
        {tr("-1, -2, -3"), tr("Out of memory, an unexpected standard exception, another\n"
                              "unexpected exception (the shell reads 255, 254, 253).")},
    };
}

QString CommandLineHelpDialog::helpText()
{
    const auto html = [](const QString& text) {
        // Escaping comes first: a term such as <scriptpath> must show its angle brackets, and the
        // break tags added afterwards must stay tags.
        return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    };
    QString table = QStringLiteral("<table border=\"0\" cellpadding=\"5\">");
    for (const Row& row : rows()) {
        if (row.meaning.isEmpty()) {
            // The non-breaking space gives a blank row some content, so that it keeps the height
            // of a line.
            const QString cell = row.term.isEmpty() ? QStringLiteral("&nbsp;") : html(row.term);
            table += QStringLiteral("<tr><td colspan=\"2\">%1</td></tr>").arg(cell);
        } else {
            // The three values go in with a single arg call, so a percent sign followed by a digit
            // inside a term or meaning is not taken for a place marker.
            table += QStringLiteral("<tr><td width=\"%1\">%2</td><td>%3</td></tr>")
                         .arg(QString::number(TermWidth), html(row.term), html(row.meaning));
        }
    }
    return table + QStringLiteral("</table>");
}

QString CommandLineHelpDialog::consoleText()
{
    const QList<Row> all = rows();
    // Only rows with a meaning count towards the column, or the long usage line and the headings
    // would push the meanings far to the right. In the untranslated text the longest such term is
    // "-m monkey | human", which makes the width 17.
    qsizetype width = 0;
    for (const Row& row : all) {
        if (!row.meaning.isEmpty())
            width = std::max(width, row.term.size());
    }
    QString text;
    bool first = true;
    for (const Row& row : all) {
        if (row.meaning.isEmpty()) {
            text += (first ? tr("Usage: ") : QString()) + row.term + QLatin1Char('\n');
        } else {
            const QStringList lines = row.meaning.split(QLatin1Char('\n'));
            text += QStringLiteral("  %1  %2\n").arg(row.term.leftJustified(width), lines.first());
            // Further lines of a meaning start under its first one: two spaces, the term column
            // and two more spaces, so 17 + 4 = 21 blanks for a width of 17.
            for (qsizetype i = 1; i < lines.size(); ++i)
                text += QString(width + 4, QLatin1Char(' ')) + lines.at(i) + QLatin1Char('\n');
        }
        first = false;
    }
    return text;
}
