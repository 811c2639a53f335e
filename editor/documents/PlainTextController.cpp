/*
 * Drives a document through one plain text widget and translates the widget's signals into the
 * controller's state signals. Commands mostly just act on the widget, whose signals then report
 * the new state; setReadOnly() announces its effects itself. m_hasSelection, updated by
 * copyAvailable, feeds the cut, copy and delete queries. Subclasses insert the text and map
 * positions onto moveTo(), which places the cursor.
 */
#include "editor/documents/PlainTextController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

PlainTextController::PlainTextController(QObject* parent) : DocumentController(parent)
{
    auto* layout = new QVBoxLayout(documentWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(documentWidget());
    m_editor->setObjectName(QStringLiteral("documentEditor"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_editor);

    connect(m_editor, &QPlainTextEdit::undoAvailable, this, [this](bool available) {
        m_canUndo = available;
        emit canUndoChanged(available);
    });
    connect(m_editor, &QPlainTextEdit::redoAvailable, this, [this](bool available) {
        m_canRedo = available;
        emit canRedoChanged(available);
    });
    connect(m_editor, &QPlainTextEdit::copyAvailable, this, [this](bool available) {
        // Stored before the signals go out, because the queries below read it. Cut and delete also
        // depend on the read-only state, so the flag is not simply passed on.
        m_hasSelection = available;
        emit canCutChanged(canCut());
        emit canCopyChanged(canCopy());
        emit canDeleteSelectionChanged(canDeleteSelection());
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { emit canSelectAllChanged(canSelectAll()); });
    connect(m_editor, &QPlainTextEdit::modificationChanged, this, &DocumentController::modificationChanged);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &PlainTextController::reportCursor);
    connect(m_editor, &QPlainTextEdit::selectionChanged, this, [this] {
        const QTextCursor cursor = m_editor->textCursor();
        if (!cursor.hasSelection()) {
            emit selectionChanged(0, 0);
            return;
        }
        const QTextDocument* document = m_editor->document();
        // Both end lines count: a selection from block 3 into block 5 reports 3 lines, even if it
        // stops at the very start of block 5. Line breaks count as one character each.
        const int first = document->findBlock(cursor.selectionStart()).blockNumber();
        const int last = document->findBlock(cursor.selectionEnd()).blockNumber();
        emit selectionChanged(last - first + 1, int(cursor.selectedText().size()));
    });
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &PlainTextController::reportClipboard);
}

// Connections to this object would otherwise last until ~QObject, when the members the handlers
// use are already gone. Cutting them here keeps a late widget or clipboard signal from reaching a
// half-destroyed controller.
PlainTextController::~PlainTextController()
{
    if (m_editor != nullptr)
        m_editor->disconnect(this);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->disconnect(this);
}

bool PlainTextController::isReadOnly() const
{
    return m_editor->isReadOnly();
}

// Cut, paste and delete depend on the read-only state and are announced again; copying does not.
void PlainTextController::setReadOnly(bool readOnly)
{
    m_editor->setReadOnly(readOnly);
    emit canCutChanged(canCut());
    emit canPasteChanged(canPaste());
    emit canDeleteSelectionChanged(canDeleteSelection());
}

QWidget* PlainTextController::view(int viewRole) const
{
    return viewRole == 0 ? m_editor : nullptr;
}

bool PlainTextController::isModified() const
{
    return m_editor->document()->isModified();
}

bool PlainTextController::viewFlag(int) const
{
    return false;
}

QString PlainTextController::contentText(bool asHtml) const
{
    const QString text = m_editor->toPlainText();
    if (!asHtml)
        return text;
    // Escaping makes markup in the text show literally. The two-argument arg() fills both places
    // in one pass, so a "%2" inside the title is not replaced by the text.
    return QStringLiteral("<html>\n<head><title>%1</title></head>\n<body>\n<pre>%2</pre>\n</body>\n</html>\n")
        .arg(documentTitle().toHtmlEscaped(), text.toHtmlEscaped());
}

QString PlainTextController::selectedText() const
{
    QString text = m_editor->textCursor().selectedText();
    // Qt separates the lines of a selection with U+2029 instead of a line feed; callers get
    // ordinary line feeds.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool PlainTextController::canUndo() const
{
    return m_editor->document()->isUndoAvailable();
}

bool PlainTextController::canRedo() const
{
    return m_editor->document()->isRedoAvailable();
}

bool PlainTextController::canCut() const
{
    return m_hasSelection && !isReadOnly();
}

bool PlainTextController::canCopy() const
{
    return m_hasSelection;
}

bool PlainTextController::canPaste() const
{
    return !isReadOnly() && m_editor->canPaste();
}

bool PlainTextController::canSelectAll() const
{
    return !m_editor->document()->isEmpty();
}

bool PlainTextController::canDeleteSelection() const
{
    return m_hasSelection && !isReadOnly();
}

void PlainTextController::setUnmodified()
{
    m_editor->document()->setModified(false);
}

// Empties the text along with the undo and redo steps, so content still needed must be read first.
void PlainTextController::clearUndo()
{
    m_editor->clear();
    m_editor->document()->clearUndoRedoStacks();
}

void PlainTextController::finishLoad()
{
    m_editor->moveCursor(QTextCursor::Start);
    // Reported explicitly because the widget stays silent when the cursor was already at the
    // start.
    reportCursor();
}

void PlainTextController::discardModel() {}

void PlainTextController::rebuildModel() {}

bool PlainTextController::apply(DocumentController::Command, QVariant)
{
    return false;
}

// Empties the document whatever the base class returns; that result is only passed on.
bool PlainTextController::reset()
{
    const bool result = DocumentController::reset();
    m_editor->clear();
    m_editor->document()->setModified(false);
    return result;
}

void PlainTextController::setFocus()
{
    m_editor->setFocus();
}

void PlainTextController::updatePosition()
{
    reportCursor();
}

void PlainTextController::print(QPrinter* printer)
{
    if (printer != nullptr)
        m_editor->print(printer);
}

// Searches from the cursor, ignoring case, and selects the hit. The outcome is reported in every
// case; an empty search text counts as not found.
void PlainTextController::find(bool backwards)
{
    const QString text = searchText();
    bool found = false;
    if (!text.isEmpty()) {
        const QTextDocument::FindFlags flags =
            backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
        const QTextCursor before = m_editor->textCursor();
        found = m_editor->find(text, flags);
        // The second search starts at the far end and so covers the whole text, which means a sole
        // hit that is already selected is found again.
        if (!found) {
            // Around the end (or the start) once.
            m_editor->moveCursor(backwards ? QTextCursor::End : QTextCursor::Start);
            found = m_editor->find(text, flags);
            // The jump to the far end moved the cursor; a failed search puts the old cursor and
            // selection back.
            if (!found)
                m_editor->setTextCursor(before);
        }
    }
    emit searchTextFound(found);
    showSearchNotFound(found, text);
}

void PlainTextController::findNext()
{
    find(false);
}

void PlainTextController::findPrev()
{
    find(true);
}

// Searches line by line, so a hit cannot span two lines. An empty search text still emits an empty
// list, which lets receivers replace earlier results.
void PlainTextController::findAll()
{
    const QString text = searchText();
    QList<SearchResult> results;
    if (!text.isEmpty()) {
        for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
            const QString line = block.text();
            // Resuming behind the hit leaves out overlapping ones: "aa" in "aaaa" is found at 0
            // and 2. The position keeps the zero-based line, while the label shows it counted from
            // 1.
            for (qsizetype at = line.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
                results.append({DocumentPosition::fromMatch(documentInfo(), block.blockNumber(), int(at),
                                                            int(at + text.size())),
                                QStringLiteral("%1: %2").arg(block.blockNumber() + 1).arg(line.trimmed())});
            }
        }
    }
    emit searchResults(results);
    emit searchTextFound(!results.isEmpty());
}

void PlainTextController::replaceAndFindNext() {}

void PlainTextController::replaceAndFindPrev() {}

void PlainTextController::replaceAll() {}

void PlainTextController::searchParamsChanged() {}

void PlainTextController::searchStarted() {}

void PlainTextController::undo()
{
    m_editor->undo();
}

void PlainTextController::redo()
{
    m_editor->redo();
}

void PlainTextController::cut()
{
    m_editor->cut();
}

void PlainTextController::copy()
{
    m_editor->copy();
}

void PlainTextController::paste()
{
    m_editor->paste();
}

void PlainTextController::selectAll()
{
    m_editor->selectAll();
}

void PlainTextController::deleteSelection()
{
    // A cursor edits the document directly, past the widget's read-only state, so this check is
    // what protects a read-only text.
    if (!isReadOnly())
        m_editor->textCursor().removeSelectedText();
}

// Places the cursor at index in a zero-based line, or selects up to endIndex, exclusive, when that
// is larger: (2, 5, 8) selects characters 5 to 7 of the third line. A negative line means the
// first; a line past the end leaves the cursor alone.
void PlainTextController::moveTo(int line, int index, int endIndex)
{
    const QTextBlock block = m_editor->document()->findBlockByNumber(qMax(0, line));
    if (!block.isValid())
        return;
    // length() counts the block's separator too. Without the subtraction, an index past the end
    // could land on the next line: with 10 characters, index 15 becomes 10.
    const int length = block.length() - 1;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + qBound(0, index, length));
    if (endIndex > index)
        cursor.setPosition(block.position() + qBound(0, endIndex, length), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
}

// Row and column are zero-based, and position counts from the start of the document with each line
// break as one: in "ab\ncd", the cursor before "d" is at row 1, column 1, position 4.
void PlainTextController::reportCursor()
{
    const QTextCursor cursor = m_editor->textCursor();
    const int row = cursor.blockNumber();
    const int column = cursor.positionInBlock();
    const int position = cursor.position();
    emit cursorPositionChanged(row, column, position, 0);
    emit cursorPositionChanged(row, column, position);
    emit cursorPositionChanged(row, column);
}

// Asks canPaste() again instead of looking at the clipboard alone, since a read-only text takes no
// paste whatever the clipboard holds.
void PlainTextController::reportClipboard()
{
    emit canPasteChanged(canPaste());
}
