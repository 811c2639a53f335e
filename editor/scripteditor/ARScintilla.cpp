/*
 * Sets up the Scintilla widget from the stored preferences and turns its low-level notifications
 * into Qt signals. An edit arrives as a modification notice, goes out with the whole text and the
 * byte range it touched, and then refreshes the remembered undo and redo state. The lexer is
 * created here, and its completion and style-list signals pass through this class. Questions about
 * the selected element or help topic go on to the controller. Positions are byte offsets into
 * UTF-8 text, not character counts.
 */
#include "editor/scripteditor/ARScintilla.h"

#include "editor/app/ARConfig.h"
#include "editor/scripteditor/QsciLexerArvella.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QSettings>

#include <memory>

ARScintilla::ARScintilla(DocumentController* editorController, QWidget* parent)
    : QsciScintilla(parent), m_controller(editorController)
{
    // Starting values for updateUndoRedoState, which emits only when a later value differs.
    m_undoAvailable = isUndoAvailable();
    m_redoAvailable = isRedoAvailable();
    m_matchIndicator = indicatorDefine(BoxIndicator);
    setUtf8(true);
    setIndicatorForegroundColor(QColor(Qt::darkYellow), m_matchIndicator);
    SendScintilla(SCI_INDICSETALPHA, m_matchIndicator, 255);

    m_lexer = new QsciLexerArvella(this);
    m_lexer->setEditor(this);
    setLexer(m_lexer);
    // Scintilla knows no lexer named "arvella": it would style nothing. The lexer styles as the
    // container's lexer instead.
    SendScintilla(SCI_SETLEXER, SCLEX_CONTAINER);
    connect(m_lexer, &QsciLexerArvella::coloriseComplete, this, &ARScintilla::lexColoriseComplete);
    connect(this, &ARScintilla::lexSetStyleList, m_lexer, &QsciLexerArvella::setStyleList);

    ARConfig& config = ARConfig::instance();
    connect(&config, &ARConfig::EnableLineNumbersChanged, this, &ARScintilla::enableLineNumbersChanged);
    connect(&config, &ARConfig::ScriptEditorFontFamilyChanged, this, &ARScintilla::fontChanged);
    connect(&config, &ARConfig::ScriptEditorFontSizeChanged, this, &ARScintilla::fontChanged);

    {
        const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
        // Must precede applySettings, whose font is set for all styles (-1) and so replaces the
        // fonts loaded here.
        m_lexer->readSettings(*settings, "/Scintilla");
    }
    applySettings();

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &ARScintilla::onModified);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &ARScintilla::charAdded);
}

ARScintilla::~ARScintilla() = default;

// Runs only from the constructor. Of these preferences, line numbers and font also follow later
// changes, through the signals connected there.
void ARScintilla::applySettings()
{
    const ARConfig& config = ARConfig::instance();
    enableLineNumbersChanged(config.enableLineNumbers());
    fontChanged();
    setTabWidth(config.tabWidth());
    setAutoIndent(config.value(ARConfig::EnableIndent).toBool());
    if (config.value(ARConfig::EnableFolding).toBool())
        setFolding(PlainFoldStyle, 2);
    else
        setFolding(NoFoldStyle);
    setEolVisibility(config.value(ARConfig::ViewEOL).toBool());
    setIndentationGuides(config.value(ARConfig::ShowIndentationGuides).toBool());
    setWhitespaceVisibility(config.value(ARConfig::ViewWhiteSpace).toBool() ? WsVisible : WsInvisible);
    setWrapMode(config.value(ARConfig::WordWrap).toBool() ? WrapWord : WrapNone);
}

void ARScintilla::enableLineNumbersChanged(bool value)
{
    setMarginLineNumbers(0, value);
    setMarginWidth(0, value ? QStringLiteral("000000") : QString());
    if (!value)
        setMarginWidth(0, 0);
}

void ARScintilla::fontChanged()
{
    if (m_lexer == nullptr)
        return;
    const ARConfig& config = ARConfig::instance();
    QFont font(QsciLexerArvella::availableFamily(config.scriptEditorFontFamily()));
    font.setPointSize(config.scriptEditorFontSize());
    m_lexer->setFont(font, -1);
}

QByteArray ARScintilla::wholeText() const
{
    const int length = int(SendScintilla(SCI_GETLENGTH));
    // Scintilla's pointer goes stale with the next change to the text, so the bytes are copied
    // into the array before returning.
    const auto* bytes = reinterpret_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return bytes != nullptr ? QByteArray(bytes, length) : QByteArray();
}

void ARScintilla::onModified(int pos, int mtype, const char* text, int len, int added, int line, int foldNow,
                             int foldPrev, int token, int annotationLinesAdded)
{
    Q_UNUSED(text);
    Q_UNUSED(added);
    Q_UNUSED(line);
    Q_UNUSED(foldNow);
    Q_UNUSED(foldPrev);
    Q_UNUSED(token);
    Q_UNUSED(annotationLinesAdded);
    // The range refers to the text before the edit, while the script sent along is already the new
    // one. Deleting 3 bytes at 10 sends 10, 13, -3; inserting 3 bytes there sends 10, 10, 3. Other
    // notices, such as style changes, send no text.
    if (mtype & SC_MOD_DELETETEXT)
        emit textModified(wholeText(), pos, pos + len, -len);
    else if (mtype & SC_MOD_INSERTTEXT)
        emit textModified(wholeText(), pos, pos, len);
    updateUndoRedoState();
}

void ARScintilla::updateUndoRedoState()
{
    const bool undo = isUndoAvailable();
    if (undo != m_undoAvailable) {
        // Stored before the signal, so a receiver that calls back in finds nothing left to report.
        m_undoAvailable = undo;
        emit undoAvailable(undo);
    }
    const bool redo = isRedoAvailable();
    if (redo != m_redoAvailable) {
        m_redoAvailable = redo;
        emit redoAvailable(redo);
    }
}

void ARScintilla::keyPressEvent(QKeyEvent* event)
{
    // While a completion list is open, Escape belongs to the list and is not reported.
    if (event->key() == Qt::Key_Escape && !isListActive())
        emit escapePressed();
    QsciScintilla::keyPressEvent(event);
}

void ARScintilla::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint position;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Scrolls first, because the coordinates read below depend on the scroll position. The
        // menu point is then one line height below the caret's top.
        ensureCursorVisible();
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret));
        const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, caret));
        const int line = int(SendScintilla(SCI_LINEFROMPOSITION, caret));
        position = QPoint(x, y + int(SendScintilla(SCI_TEXTHEIGHT, line)));
    } else {
        position = event->pos();
        const long at = SendScintilla(SCI_POSITIONFROMPOINT, position.x(), position.y());
        const long start = SendScintilla(SCI_GETSELECTIONSTART);
        const long end = SendScintilla(SCI_GETSELECTIONEND);
        // A click outside the selection moves the caret there, while a click inside keeps the
        // selection for the menu's commands. With bytes 5 to 9 selected, a click at 8 keeps it and
        // one at 9 drops it.
        if (at < start || at >= end || start == end) {
            SendScintilla(SCI_SETCURRENTPOS, at);
            SendScintilla(SCI_SETEMPTYSELECTION, at);
        }
    }
    emit customContextMenuRequested(position, viewport()->mapToGlobal(position), int(event->reason()));
}

QString ARScintilla::textRange(int start, int end) const
{
    const int length = int(SendScintilla(SCI_GETLENGTH));
    if (end < 0 || end > length)
        end = length;
    // The end is already between 0 and the length, as clamp needs its bounds in order. In a
    // 10-byte text, 20 to 50 becomes 10 to 10 and gives an empty string.
    start = std::clamp(start, 0, end);
    return QString::fromUtf8(wholeText().mid(start, end - start));
}

QString ARScintilla::wordAt(int position) const
{
    const int start = int(SendScintilla(SCI_WORDSTARTPOSITION, position, true));
    const int end = int(SendScintilla(SCI_WORDENDPOSITION, position, true));
    return end > start ? textRange(start, end) : QString();
}

QString ARScintilla::selectedElementName(bool runnableOnly)
{
    // Null when the controller lacks the interface and also once it has been destroyed, since the
    // QPointer then reads null.
    auto* support = dynamic_cast<DocumentController::IScriptModelSupport*>(m_controller.data());
    return support != nullptr ? support->selectedElementName(runnableOnly) : QString();
}

QString ARScintilla::helpTopic()
{
    auto* support = dynamic_cast<DocumentController::IScriptModelSupport*>(m_controller.data());
    return support != nullptr ? support->helpTopicAtCursor() : QString();
}

QString ARScintilla::selectedElementRange(bool fileAttributesOnly, int& start, int& end)
{
    Q_UNUSED(fileAttributesOnly);
    Q_UNUSED(start);
    Q_UNUSED(end);
    return QString();
}

QString ARScintilla::wordAtCursor()
{
    return wordAt(int(SendScintilla(SCI_GETCURRENTPOS)));
}

void ARScintilla::setCurrentPos(int pos)
{
    // Leaves the anchor where it was, so the text between it and the new caret becomes selected;
    // the view does not scroll.
    SendScintilla(SCI_SETCURRENTPOS, pos);
}

void ARScintilla::setSelection(int startPos, int endPos)
{
    SendScintilla(SCI_SETSEL, startPos, endPos);
}

void ARScintilla::setAutoCompletionAutohide(bool autoHide)
{
    SendScintilla(SCI_AUTOCSETAUTOHIDE, autoHide);
}

void ARScintilla::setAutoCompletionCancelAtStart(bool cancel)
{
    SendScintilla(SCI_AUTOCSETCANCELATSTART, cancel);
}

void ARScintilla::setAutoCompletionCaseSensitivity(Qt::CaseSensitivity sensitivity)
{
    // The qualified name reaches the base method that this slot hides.
    QsciScintilla::setAutoCompletionCaseSensitivity(sensitivity == Qt::CaseSensitive);
}

void ARScintilla::setPrintMagnification(int magnification)
{
    SendScintilla(SCI_SETPRINTMAGNIFICATION, magnification);
}

void ARScintilla::setPrintWrapMode(QsciScintilla::WrapMode wmode)
{
    SendScintilla(SCI_SETPRINTWRAPMODE, wmode);
}

bool ARScintilla::print(QPrinter* printer, int from, int to)
{
    if (printer == nullptr)
        return false;
    const QRect page(0, 0, printer->width() - 1, printer->height() - 1);
    const int length = int(SendScintilla(SCI_GETLENGTH));
    const int lines = int(SendScintilla(SCI_GETLINECOUNT));
    // Lines count from 1 here; Scintilla's from 0.
    const int rangeStart = from >= 1 ? int(SendScintilla(SCI_POSITIONFROMLINE, std::min(from, lines) - 1)) : 0;
    int rangeEnd = length;
    if (to >= 0)
        rangeEnd = to >= lines ? length : std::min(int(SendScintilla(SCI_POSITIONFROMLINE, to)), length);
    // Checked before the painter opens the printer, so an empty range starts no print job.
    if (rangeEnd <= rangeStart)
        return false;

    const int firstPage = printer->fromPage();
    const int lastPage = printer->toPage();
    const bool lastFirst = printer->pageOrder() == QPrinter::LastPageFirst;
    QPainter painter(printer);
    bool needNewPage = false;
    bool stopped = false;
    for (int copy = 0; copy < std::max(printer->copyCount(), 1) && !stopped; ++copy) {
        QList<int> pageStarts;
        int position = rangeStart;
        for (int pageNumber = 1; position < rangeEnd && (lastPage == 0 || pageNumber <= lastPage); ++pageNumber) {
            // Pages that are not drawn are still formatted, because only that tells where the next
            // page starts. For pages 2 to 3, page 1 is measured, 2 and 3 are drawn, and the loop
            // ends.
            const bool draw = pageNumber >= firstPage && !lastFirst;
            if (pageNumber >= firstPage && lastFirst)
                pageStarts.append(position);
            if (draw) {
                // The printer already starts on a blank page, so a new one is requested only
                // between pages. The flag outlives each copy, so the next copy begins on a fresh
                // page.
                if (needNewPage && !printer->newPage()) {
                    stopped = true;
                    break;
                }
                needNewPage = true;
            }
            const int next = int(SendScintilla(SCI_FORMATRANGE, draw, &painter, page, position, rangeEnd));
            // Without progress the loop would never end.
            if (next <= position)
                break;
            position = next;
        }
        // For last-page-first order the pass above only collected the starts; pages 2 to 4 are now
        // drawn as 4, 3, 2. Formatting stops by itself when a page is full.
        for (int i = int(pageStarts.size()) - 1; i >= 0 && !stopped; --i) {
            if (needNewPage && !printer->newPage()) {
                stopped = true;
                break;
            }
            needNewPage = true;
            SendScintilla(SCI_FORMATRANGE, true, &painter, page, pageStarts[i], rangeEnd);
        }
    }
    return true;
}
