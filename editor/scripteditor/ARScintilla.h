#pragma once

#include "editor/scripteditor/ScriptStyle.h"
#include "editor/shell/ScriptModelInterfaces.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

class QPrinter;
class QsciLexerArvella;

// The text widget of a script tab: QScintilla in UTF-8 mode with the editor preferences of
// ARConfig, a box indicator for search matches and the program's lexer, which shows the style
// codes of the script model. It relays every insertion and deletion (textModified), every added
// character (charAdded), Escape, context-menu requests and undo/redo availability.
//
// The controller is the script tab's controller; selectedElementName and helpTopic ask it through
// its IScriptModelSupport.
class ARScintilla : public QsciScintilla, public IScriptModelClient
{
    Q_OBJECT

public:
    explicit ARScintilla(DocumentController* editorController = nullptr, QWidget* parent = nullptr);
    ~ARScintilla() override;

    QsciLexerArvella* arvellaLexer() const { return m_lexer; }
    int matchIndicator() const { return m_matchIndicator; }

    // The text of a byte range (end -1: to the end of the text), decoded as UTF-8.
    QString textRange(int start, int end) const;
    // The word (word characters only) around a position, or empty.
    QString wordAt(int position) const;
    // Reports undo and redo availability when they changed since last reported.
    void updateUndoRedoState();

    // What the main window asks of a view that shows a script.
    QString selectedElementName(bool runnableOnly) override;
    QString helpTopic() override;
    // The editor selects no attribute: empty, the outputs unchanged.
    QString selectedElementRange(bool fileAttributesOnly, int& start, int& end) override;
    QString wordAtCursor() override;

public slots:
    void setCurrentPos(int pos);
    void setSelection(int startPos, int endPos);
    void setAutoCompletionAutohide(bool autoHide);
    void setAutoCompletionCancelAtStart(bool cancel);
    void setAutoCompletionCaseSensitivity(Qt::CaseSensitivity sensitivity);
    void setPrintMagnification(int magnification);
    void setPrintWrapMode(QsciScintilla::WrapMode wmode);
    // Prints lines from through to (1-based; from < 1: the text start, to < 0: its end); false
    // without a printer or with nothing to print.
    bool print(QPrinter* printer, int from = -1, int to = -1);

signals:
    void undoAvailable(bool available);
    void redoAvailable(bool available);
    void textModified(QByteArray script, int start, int end, int delta);
    void escapePressed();
    void customContextMenuRequested(QPoint pos, QPoint globalPos, int reason);
    void charAdded(int ch);
    void lexColoriseComplete();
    void lexSetStyleList(QList<ARSTYLETYPE>*);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void onModified(int pos, int mtype, const char* text, int len, int added, int line, int foldNow, int foldPrev,
                    int token, int annotationLinesAdded);
    void enableLineNumbersChanged(bool value);
    void fontChanged();

private:
    QByteArray wholeText() const;
    void applySettings();

    bool m_undoAvailable = false;
    bool m_redoAvailable = false;
    int m_matchIndicator = -1;
    QPointer<DocumentController> m_controller;
    QsciLexerArvella* m_lexer = nullptr;
};
