#pragma once

#include "editor/documents/DocumentController.h"
#include "editor/documents/DocumentPosition.h"
#include "editor/documents/SearchResult.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class HelpController;
class IScriptModelClient;
class MessageListDockWidget;
class OutputDockWidget;
class PositionInfoWidget;
class QAction;
class QMenu;
class QPrinter;
class SearchReplaceWidget;
class SearchResultsDockWidget;
class Ui_MainWindow;

// The one top-level window of the authoring environment. It keeps one document controller per tab
// (and always at least one document), opens, saves, merges and closes documents, keeps the recent
// files, the status line and the title, and routes every command of its menus, tool bar, find bar
// and context menus to the current document. Its bottom panels list what the runtime bridge
// reports, also while it is still hidden during a run from the command line.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The tools of the Tools menu that other parts of the program provide. Until one is given its
    // opener (setToolOpener), its action is disabled.
    enum class Tool
    {
        ParallelPortMonitor,
        SerialPortMonitor,
        KeyboardScanCodes,
        MicrophoneWizard,
        SpeechTrainingWizard,
        AnalyzeRecordedResponses,
        SystemInformation,
        ViewLogFile,
    };

    // Shows a tool's modal dialog, parented to the window, and returns when it closes.
    using ToolOpener = std::function<void(QWidget* parent)>;

    MainWindow();
    ~MainWindow() override;

    // The form's objects (actions, menus, tab widget), for the application object and the tests.
    Ui_MainWindow& form() const { return *ui; }

    // Opens each file (or activates its tab when it is open already) and activates the last one.
    // detectEncoding false lets the user choose the language of a legacy file.
    bool openFiles(const QStringList& paths, bool detectEncoding);

    // The open documents in the order they were added, and the current one.
    QList<DocumentController*> documents() const;
    DocumentController* currentDocument() const { return m_currentDocument.data(); }

    // The recently used files, most recent first, at most nine.
    QList<QFileInfo> recentFiles() const { return m_recentFiles; }

    // The printer of the print commands, made on first use and kept so that page settings carry
    // over between prints.
    QPrinter* printer();

    // Gives a Tools entry its dialog and enables it.
    void setToolOpener(Tool tool, ToolOpener opener);

    // The HTML of the About box: the logo, the maker's addresses, platform, version and build.
    static QString aboutText();
    // The maker's web site, support address and forum page (settings "MakerSite", "SupportMail",
    // "ForumUrl", with defaults of the build).
    static QString makerSite();
    static QString supportMail();
    static QString forumUrl();

public slots:
    void addDocument(DocumentController* controller);
    void activateDocument(DocumentController* controller);
    void newScript(bool replaceable);
    bool maybeSave(DocumentController* controller);
    bool saveDocument(DocumentController* controller);
    void goToPosition(DocumentPosition position);
    void goToFile(QString fileName);
    void setStatusMessage(QString statusMessage);

signals:
    // The user asked for help on a topic ("language/elements/trial.htm"); a null topic asks for the
    // help's start page. The window's help controller shows it.
    void helpTopicRequested(QString topic);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    // File
    void onNewScript();
    void onOpenScript();
    void onOpenScriptInLanguage();
    void onMergeDataFiles();
    void onOpenRecentFile();
    void onSaveScript();
    void onSaveAs();
    void onTabClose();
    void onTabCloseRequested(int tabIndex);
    void onCurrentTabChanged(int tabIndex);
    void onDocumentTitleChanged(QString newName);
    void onDocumentPathChanged(QString newPath);
    void onModificationChanged(bool modified);
    // Edit
    void onUndo();
    void onRedo();
    void onCut();
    void onCopy();
    void onPaste();
    void onSelectAll();
    void onDelete();
    void onFind();
    void onCanUndoChanged(bool enabled);
    void onCanRedoChanged(bool enabled);
    void onCanCutChanged(bool enabled);
    void onCanCopyChanged(bool enabled);
    void onCanPasteChanged(bool enabled);
    void onCanSelectAllChanged(bool enabled);
    void onCanDeleteSelectionChanged(bool enabled);
    // Find bar
    void onSearchTextFound(bool found);
    void onSearchResults(QList<SearchResult> results);
    void onSearchCanceled();
    void onFindNext();
    void onFindPrev();
    void onFindAll();
    void onReplaceAndFindNext();
    void onReplaceAndFindPrev();
    void onReplaceAll();
    void onSearchParamsChanged();
    // Insert and Data
    void onInsertColor();
    void onInsertFont();
    void onSortData(bool checked);
    void onFilterData(bool checked);
    void onTransposeData();
    void onInsertRowAbove();
    void onInsertRowBelow();
    void onInsertColumnBefore();
    void onInsertColumnAfter();
    void onDeleteRow();
    void onDeleteColumn();
    // Experiment
    void onRunScript();
    void onRunMonkey();
    void onValidateScript();
    void onRunElement();
    void onOpenFileAttribute();
    void onGoToDefinition();
    void updateElementActions();
    // Positions and menus
    void onCursorPositionChanged(int row, int col, int pos, int viewRole);
    void onSelectionChanged(int rows, int cols);
    void onContextMenuRequested(QPoint pos, QPoint globalPos, int reason, int viewRole);
    // Printing
    void onPageSetup();
    void onPrintPreview();
    void onPrint();
    // Tools and help
    void onParallelPortMonitor();
    void onSerialPortMonitor();
    void onKeyboardScanCodes();
    void onMicrophoneWizard();
    void onSpeechTrainingWizard();
    void onAnalyzeRecordedResponses();
    void onSysInfo();
    void onPreferences();
    void onViewLogFile();
    void onHelpContext();
    void onAbout();
    void onCheckForUpdates();
    void onGoToForums();

private:
    void createDocks();
    void connectActions();
    void buildFindMenu();
    void buildViewMenu();
    void buildContextMenus();
    void updateActionsStatus();
    void setRunActionsVisible(bool visible);
    void onScriptExplorerContextMenuRequested(const QPoint& globalPos);
    void addRecentFile(const QFileInfo& fileInfo);
    void saveRecentFiles();
    void updateRecentFilesMenu();
    void openTool(Tool tool);
    // The listed document shown in a tab; null when none.
    DocumentController* documentOfTab(int tabIndex) const;
    // The open document of a path, compared as the file it names; null when none.
    DocumentController* findOpenDocument(const QString& path) const;
    // Adds a document that an open, merge or position command made, and activates it.
    void takeOpenedDocument(DocumentController* controller);
    // The view that shows the current script's model and has the focus; null when none.
    IScriptModelClient* focusedScriptView() const;
    // Whether the current document is the sender of the running slot.
    bool fromCurrentDocument() const;
    void setPositionInfoMode(const DocumentController* controller);
    void applyCommand(DocumentController::Command command, const QVariant& value = QVariant());
    void runWithRunActionsHidden(const std::function<void()>& run);
    // Asks for files to open with the window's open dialog.
    QStringList askFilesToOpen(const QString& caption, const QString& filter);

    std::unique_ptr<Ui_MainWindow> ui;
    QList<QFileInfo> m_recentFiles;
    QPointer<DocumentController> m_currentDocument;
    QList<QPointer<DocumentController>> m_documents;
    QMenu* m_scriptContextMenu = nullptr;
    QMenu* m_dataContextMenu = nullptr;
    PositionInfoWidget* m_positionInfo = nullptr;
    SearchReplaceWidget* m_searchBar = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QAction* m_insertSeparator = nullptr;
    QAction* m_insertMenuAction = nullptr;
    QAction* m_runSeparator = nullptr;
    QAction* m_openFileAction = nullptr;
    OutputDockWidget* m_outputDock = nullptr;
    MessageListDockWidget* m_messageListDock = nullptr;
    SearchResultsDockWidget* m_searchResultsDock = nullptr;
    std::vector<QString> m_statusStack;
    QString m_helpFilePath;
    HelpController* m_helpController = nullptr;
    bool m_replaceableNewScript = false;
    QHash<int, ToolOpener> m_toolOpeners;
};
