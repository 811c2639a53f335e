/*
 * Appends run messages to a text browser as HTML. processMessage() has formatMessage() turn each
 * one into markup, then writes it at the document's end through a cursor of its own, with
 * m_paragraphs telling whether a new block is needed first.
 */
#include "editor/shell/OutputDockWidget.h"

#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

using arvella::RuntimeMessageKind;

OutputDockWidget::OutputDockWidget(QWidget* parent)
    : ARDockWidget(QIcon(QStringLiteral(":/images/outputtext.png")), tr("Output"), parent)
{
    setObjectName(QStringLiteral("OutputDockWidget"));
    m_browser = new QTextBrowser(this);
    setWidget(m_browser);
}

QString OutputDockWidget::formatMessage(const RuntimeMessage& runtimeMessage)
{
    // Escaped before the bold tags go round it, so the tags take effect while a "<" in the message
    // shows as a character.
    const QString text = runtimeMessage.text().toHtmlEscaped();
    switch (runtimeMessage.kind()) {
    case RuntimeMessageKind::Text:
    case RuntimeMessageKind::Message:
    case RuntimeMessageKind::ExecutionError:
    case RuntimeMessageKind::Debug:
        return text;
    case RuntimeMessageKind::ScriptBold:
        return QStringLiteral("<b>%1</b>").arg(text);
    case RuntimeMessageKind::ScriptError:
    case RuntimeMessageKind::ScriptWarning: {
        const QString label = runtimeMessage.kind() == RuntimeMessageKind::ScriptError
                                  ? QStringLiteral("ERROR")
                                  : QStringLiteral("WARNING");
        const QString attribute = runtimeMessage.attribute();
        if (attribute.isEmpty())
            return QStringLiteral("%1: %2").arg(label, text);
        return QStringLiteral("%1 /%2: %3").arg(label, attribute.toHtmlEscaped(), text);
    }
    default:
        return QString();
    }
}

void OutputDockWidget::clear()
{
    m_browser->clear();
    // Must go back to zero with the document, or the next message would leave an empty line above
    // it.
    m_paragraphs = 0;
}

void OutputDockWidget::processMessage(RuntimeMessage runtimeMessage)
{
    // HTML folds a newline into a space, hence the break tags.
    const QString html = formatMessage(runtimeMessage).replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    // A new paragraph read as HTML always: text holding only entities would pass for plain text.
    QTextCursor cursor(m_browser->document());
    cursor.movePosition(QTextCursor::End);
    // Three messages after a clear insert two blocks. The default formats keep bold from one
    // paragraph out of the next.
    if (m_paragraphs++ > 0)
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertHtml(html);
}
