#pragma once

#include "editor/documents/DocumentInfo.h"
#include "editor/documents/DocumentPosition.h"
#include "editor/documents/SearchResult.h"
#include "engine/files/TextEncoding.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QPrinter;

// What drives one open document (one tab of the main window): the interface the main window, the
// find and replace bar and the message panels talk to. It reports what the document can do by
// signals, carries out the editing, search and menu commands by slots, and saves the document.
// The subclass builds its editor inside documentWidget() and fills supportedCommands(). The
// document itself is named by a shared DocumentInfo, which positions and messages hold too.
// GUI thread only.
class DocumentController : public QObject
{
    Q_OBJECT

public:
    // The commands of the data and script menus, the argument of apply.
    enum Command
    {
        ShowSorting = 0,   // param: bool, checked
        ShowFiltering = 1, // param: bool, checked
        Transpose = 2,
        InsertColour = 3,
        InsertFont = 4,
        InsertRowAbove = 5,
        InsertRowBelow = 6,
        InsertColumnBefore = 7,
        InsertColumnAfter = 8,
        DeleteRow = 9,
        DeleteColumn = 10,
    };
    Q_ENUM(Command)

    // What a script document offers besides this interface (running, its script model); defined
    // with the main window's interfaces and found by a dynamic cast.
    class IRuntimeSupport;
    class IScriptModelSupport;

    // Kinds of document (documentKind).
    enum DocumentKind
    {
        DataDocument = 0,
        ScriptDocument = 1,
    };

    // An empty password, a new DocumentInfo without path that names this controller, and a new
    // parentless document widget.
    explicit DocumentController(QObject* parent = nullptr);
    // Deletes the document widget when it still exists.
    ~DocumentController() override;

    // The commands apply carries out, as the menus offer them.
    QList<Command> supportedCommands() const { return m_supportedCommands; }
    bool supports(Command command) const { return m_supportedCommands.contains(command); }

    // The document's shared record, with a reference added.
    DocumentInfoPointer documentInfo() const { return m_documentInfo; }
    // Takes over another record (a reopened document keeps the positions and messages that point
    // to it); the record then names this controller. A null record is ignored.
    void setDocumentInfo(const DocumentInfoPointer& documentInfo);
    QString documentPath() const { return m_documentInfo->path(); }
    // Sets the path through the DocumentInfo, which announces a change.
    void setDocumentPath(const QString& path) { m_documentInfo->setPath(path); }
    QString documentTitle() const { return m_documentInfo->title(); }

    // The password of an encrypted document, empty when none is kept. Opening keeps the one that
    // decrypted the file; saving an encrypted document keeps the one asked for.
    QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }

    // The encoding a document of a legacy format was read with, so that it is saved as it was read;
    // unset (the locale encoding is used) for new documents and the current formats, which are
    // always UTF-8.
    std::optional<arvella::TextEncoding> textEncoding() const { return m_textEncoding; }
    void setTextEncoding(const std::optional<arvella::TextEncoding>& encoding) { m_textEncoding = encoding; }

    // The widget the tab shows; the subclass builds its editor in it.
    QWidget* documentWidget() const { return m_documentWidget.data(); }

    // When found is false: a warning box "Search Not Found" naming the searched text, which is
    // the find bar's text (searchTextSource) unless given.
    void showSearchNotFound(bool found);
    void showSearchNotFound(bool found, const QString& searchText);
    // Where showSearchNotFound and the stand-in documents read the find bar's search text; the
    // find bar installs itself. Unset: an empty text.
    static void setSearchTextSource(std::function<QString()> source);
    static QString searchText();

    // The document's state and views.
    virtual bool isReadOnly() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    // DataDocument or ScriptDocument.
    virtual int documentKind() const = 0;
    virtual QWidget* view(int viewRole) const = 0;
    virtual bool isModified() const = 0;
    virtual bool viewFlag(int viewRole) const = 0;
    // The text that is saved (asHtml false), or the document as HTML for printing and copying.
    virtual QString contentText(bool asHtml) const = 0;

public slots:
    // Writes the document to its path: UTF-8 for the current formats, else the encoding it was read
    // with (or the locale encoding); encrypted kinds ask for a password once and keep it. The file
    // is replaced only when every byte is written. False, with the file untouched, when the document
    // has no path, the password is not given, the text cannot be stored in its encoding (a box says
    // so) or the write fails (reported as a file error).
    virtual bool save();
    // Asks for a new name, starting from the document's path, or from its proposed name (else
    // "experiment.arx") in lastDirectory, saves there (asking an encrypted kind's password anew)
    // and only then takes the new path. A cancelled dialog or a failed save changes nothing.
    virtual bool saveAs();
    // Forgets the model, the path and the password.
    virtual bool reset();
    // Carries out a command of supportedCommands; false for one the document does not handle.
    virtual bool apply(DocumentController::Command command, QVariant param = QVariant()) = 0;
    virtual void setFocus() = 0;
    virtual void goToPosition(DocumentPosition documentPosition) = 0;
    // Reports the caret position again (cursorPositionChanged).
    virtual void updatePosition() = 0;
    virtual void print(QPrinter* printer) = 0;
    virtual void findNext() = 0;
    virtual void findPrev() = 0;
    virtual void findAll() = 0;
    virtual void replaceAndFindNext() = 0;
    virtual void replaceAndFindPrev() = 0;
    virtual void replaceAll() = 0;
    virtual void searchParamsChanged() = 0;
    virtual void searchStarted() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void selectAll() = 0;
    virtual void deleteSelection() = 0;

public:
    virtual QString selectedText() const = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual bool canCut() const = 0;
    virtual bool canCopy() const = 0;
    virtual bool canPaste() const = 0;
    virtual bool canSelectAll() const = 0;
    virtual bool canDeleteSelection() const = 0;
    // The window that owns the controller's dialogs: the application's active window.
    virtual QWidget* topLevelWidget() const;

    // Opening: clearUndo, then loadText with the decoded text (merging calls it once per file),
    // setUnmodified and finishLoad.
    virtual void loadText(const QString& text) = 0;
    virtual void setUnmodified() = 0;
    virtual void clearUndo() = 0;
    virtual void finishLoad() = 0;
    virtual void discardModel() = 0;
    virtual void rebuildModel() = 0;

signals:
    void searchTextFound(bool found);
    void searchResults(QList<SearchResult> results);
    void escapePressed();
    void statusChanged(QString statusMessage);
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void canCutChanged(bool canCut);
    void canCopyChanged(bool canCopy);
    void canPasteChanged(bool canPaste);
    void canSelectAllChanged(bool canSelectAll);
    void canDeleteSelectionChanged(bool canDeleteSelection);
    void documentPathChanged(QString documentPath);
    void documentTitleChanged(QString documentTitle);
    void customContextMenuRequested(QPoint pos, QPoint globalPos, int reason, int viewRole);
    void customContextMenuRequested(QPoint pos, QPoint globalPos, int reason);
    void modificationChanged(bool modified);
    void cursorPositionChanged(int row, int col, int pos, int viewRole);
    void cursorPositionChanged(int row, int col, int pos);
    void cursorPositionChanged(int row, int col);
    void selectionChanged(int rows, int cols);

protected:
    // Set by the subclass's constructor.
    void setSupportedCommands(const QList<Command>& commands) { m_supportedCommands = commands; }

    // Writes the document to path as save does, asking for a password when the path is of an
    // encrypted kind and password is empty (password then holds the one given). Changes neither
    // the document's path nor its kept password; marks the document unmodified on success.
    bool writeDocument(const QString& path, QString& password);

private:
    QList<Command> m_supportedCommands;
    QString m_password;
    DocumentInfoPointer m_documentInfo;
    QPointer<QWidget> m_documentWidget;
    std::optional<arvella::TextEncoding> m_textEncoding;
};
