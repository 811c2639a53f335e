#pragma once

#include "editor/documents/DocumentController.h"

#include <QPlainTextEdit>
#include <QPointer>

// What the two stand-in documents share: a QPlainTextEdit filling the document widget, whose
// undo, clipboard, selection, caret and modification reports become the controller's signals, and
// which holds the document's text. Searching reads the find bar's text (case-insensitive).
class PlainTextController : public DocumentController
{
    Q_OBJECT

public:
    explicit PlainTextController(QObject* parent = nullptr);
    // Stops the editor's reports before the base deletes it with the document widget.
    ~PlainTextController() override;

    QPlainTextEdit* editor() const { return m_editor.data(); }

    bool isReadOnly() const override;
    void setReadOnly(bool readOnly) override;
    QWidget* view(int viewRole) const override;
    bool isModified() const override;
    bool viewFlag(int viewRole) const override;
    // The text, or for asHtml the text escaped in a preformatted HTML page titled by the document.
    QString contentText(bool asHtml) const override;
    QString selectedText() const override;

    bool canUndo() const override;
    bool canRedo() const override;
    bool canCut() const override;
    bool canCopy() const override;
    bool canPaste() const override;
    bool canSelectAll() const override;
    bool canDeleteSelection() const override;

    void setUnmodified() override;
    // Empties the text and its undo history.
    void clearUndo() override;
    void finishLoad() override;
    void discardModel() override;
    void rebuildModel() override;

public slots:
    bool apply(DocumentController::Command command, QVariant param = QVariant()) override;
    bool reset() override;
    void setFocus() override;
    void updatePosition() override;
    void print(QPrinter* printer) override;
    // Finds the find bar's text after (before) the caret, wrapping around; reports the outcome
    // and shows "Search Not Found" when there is none.
    void findNext() override;
    void findPrev() override;
    // Lists every line holding the find bar's text as a match position.
    void findAll() override;
    void replaceAndFindNext() override;
    void replaceAndFindPrev() override;
    void replaceAll() override;
    void searchParamsChanged() override;
    void searchStarted() override;
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void deleteSelection() override;

protected:
    // Moves the caret to a line and an index in it (both from 0), selecting up to endIndex when it
    // is greater than index.
    void moveTo(int line, int index, int endIndex = -1);
    void find(bool backwards);

private:
    void reportCursor();
    void reportClipboard();

    QPointer<QPlainTextEdit> m_editor;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_hasSelection = false;
};
