/*
 * Shows table text in a read-only editor and finds a cell by counting tabs in its line. Block
 * numbers run on through all loaded tables: after one of 10 lines, the next begins at block 10.
 */
#include "editor/documents/PlainDataController.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

PlainDataController::PlainDataController(QObject* parent) : PlainTextController(parent)
{
    editor()->setObjectName(QStringLiteral("dataView"));
    editor()->setReadOnly(true);
}

void PlainDataController::loadText(const QString& text)
{
    QTextDocument* document = editor()->document();
    document->setUndoRedoEnabled(false);
    // Read-only binds the widget, not the document, so a cursor can still insert.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // Each table starts on a line of its own.
    const QString before = editor()->toPlainText();
    if (!before.isEmpty() && !before.endsWith(QLatin1Char('\n')))
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(text);
    document->setUndoRedoEnabled(true);
}

void PlainDataController::goToPosition(DocumentPosition documentPosition)
{
    if (documentPosition.kind() != DocumentPosition::Range)
        return;
    // The column is the cell's place among the line's tab-separated cells.
    const QTextBlock block = editor()->document()->findBlockByNumber(qMax(0, documentPosition.start()));
    if (!block.isValid())
        return;
    const QString line = block.text();
    int index = 0;
    // In "a\tb\tc", column 2 moves index from 0 to 2 to 4, the start of "c". With too few tabs
    // index becomes -1, and the cursor goes to the line start.
    for (int column = 0; column < documentPosition.end() && index >= 0; ++column) {
        index = int(line.indexOf(QLatin1Char('\t'), index));
        if (index >= 0)
            ++index;
    }
    moveTo(block.blockNumber(), qMax(0, index));
}
