/*
 * Makes the plain text editor a script view: text is appended exactly as given, and each supported
 * kind of position is turned into a cursor or a selection. Hits listed by the base class's
 * findAll() lead back here as Match positions.
 */
#include "editor/documents/PlainScriptController.h"

#include "editor/documents/RuntimeMessage.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

PlainScriptController::PlainScriptController(QObject* parent) : PlainTextController(parent)
{
    editor()->setObjectName(QStringLiteral("scriptEditor"));
}

void PlainScriptController::loadText(const QString& text)
{
    // Loading is no edit: it leaves no step to undo.
    QTextDocument* document = editor()->document();
    // Switching undo off also drops the steps recorded before, so earlier edits cannot be undone
    // after a load either.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    document->setUndoRedoEnabled(true);
}

void PlainScriptController::goToPosition(DocumentPosition documentPosition)
{
    switch (documentPosition.kind()) {
    case DocumentPosition::Range:
        moveTo(documentPosition.start(), documentPosition.end());
        break;
    case DocumentPosition::Match:
        moveTo(documentPosition.matchLine(), documentPosition.matchStartIndex(),
               documentPosition.matchEndIndex());
        break;
    case DocumentPosition::Cell: {
        // Byte offsets into the UTF-8 text.
        const QByteArray bytes = editor()->toPlainText().toUtf8();
        // Cursor positions count UTF-16 units, not bytes, so the prefix is decoded and measured:
        // in "éa" byte 2 is position 1. Offsets outside the text are clamped to its ends.
        const auto characters = [&bytes](int offset) {
            return int(QString::fromUtf8(bytes.left(qBound(0, offset, int(bytes.size())))).size());
        };
        QTextCursor cursor(editor()->document());
        cursor.setPosition(characters(documentPosition.row()));
        // Keeping the anchor at the first offset selects the whole element.
        cursor.setPosition(characters(documentPosition.column()), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
        editor()->ensureCursorVisible();
        break;
    }
    default:
        break;
    }
}

void PlainScriptController::decorateRuntimeMessage(RuntimeMessage& runtimeMessage)
{
    runtimeMessage.setDocumentInfo(documentInfo());
}
