/*
 * Builds the editor's main window and connects its commands, find bar, bottom panels and tabs to
 * the open documents. m_documents lists the controllers, and m_currentDocument is the one that the
 * title, status and commands follow. Every new document passes through addDocument, which gives it
 * a tab and connects its signals, and activateDocument then makes it current. Opening a file,
 * following a message and choosing a search result all end in these two. Closing asks about
 * unsaved changes before anything is removed.
 */
#include "editor/shell/MainWindow.h"

#include "editor/app/ARRuntimeProxy.h"
#include "editor/app/ArvellaApp.h"
#include "editor/documents/DocumentOpening.h"
#include "editor/documents/FileTypes.h"
#include "editor/documents/RecentFiles.h"
#include "editor/shell/MessageListDockWidget.h"
#include "editor/shell/OutputDockWidget.h"
#include "editor/shell/PositionInfoWidget.h"
#include "editor/shell/PreferencesDialog.h"
#include "editor/shell/RunnableScriptController.h"
#include "editor/shell/ScriptModelInterfaces.h"
#include "editor/shell/SearchReplaceWidget.h"
#include "editor/shell/SearchResultsDockWidget.h"
#include "editor/shell/Ui_MainWindow.h"
#include "editor/tools/HelpController.h"
#include "editor/shell/UrlLauncher.h"
#include "engine/files/Path.h"
#include "platform/prompts/Prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>

namespace MessageAnswer = arvella::platform::MessageAnswer;
using arvella::platform::MessageButtons;
using arvella::platform::MessageIcon;

namespace {

// The window title for a document title.
QString windowTitleFor(const QString& documentTitle)
{
    // The [*] is Qt's place for the modified mark, which setWindowModified switches on and off.
    // The title "stroop.arx" gives "stroop.arx[*] - Arvella 4", and the brackets themselves are
    // not shown.
    return MainWindow::tr("%1[*] - Arvella 4").arg(documentTitle);
}

// The file type of a path by its suffix; FileType::Unknown when the suffix names none.
int fileTypeOf(const QString& path)
{
    // The suffix is the part after the last dot and is put in lower case first, so "TEST.ARX" is
    // looked up as "arx".
    return fileTypeTable().value(QFileInfo(path).suffix().toLower(), FileType::Unknown);
}

// Whether the program opens a file of this path as a document: a data table, a script or a
// package. A log has a type of its own but opens nothing.
bool opensAsDocument(const QString& path)
{
    const int type = fileTypeOf(path);
    return type == FileType::Data || type == FileType::Script || type == FileType::Package;
}

// The local files of a drop that open as documents, in order.
QStringList openableDroppedFiles(const QMimeData* data)
{
    QStringList files;
    // Dropped text without URLs gives an empty list, which both drop handlers take as nothing for
    // this window.
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && opensAsDocument(url.toLocalFile()))
            files.append(url.toLocalFile());
    }
    return files;
}

// The file a path names on this file system: itself when it exists, else the file whose name
// differs only in letter case, as the engine's path layer finds it. Its canonical path; empty when
// there is no such file.
QString canonicalFileOf(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // The canonical path has symbolic links and ".." resolved, so two routes to one file compare
    // equal. Qt returns an empty string for a file that does not exist, which is what leads to the
    // second attempt.
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QFileInfo(arvella::Path::localFileName(QFileInfo(path).absoluteFilePath())).canonicalFilePath();
    return canonical;
}

} // namespace

// The order of the steps matters. The script factory is set before the first script is made, and
// the form exists before anything touches its actions. The find bar, the docks and the open-file
// action are made before the menu and connection methods use them. The first script comes last,
// when the tab signals are already connected.
MainWindow::MainWindow() : ui(std::make_unique<Ui_MainWindow>())
{
    // The window's script documents run their scripts.
    setScriptControllerFactory([](QObject* parent) -> DocumentController* { return new RunnableScriptController(parent); });

    // 1. Recent files, context menus, the position display, the open-file action, the form.
    loadRecentFiles(m_recentFiles);
    // These objects are not part of the form, and the window as their parent releases them.
    m_scriptContextMenu = new QMenu(this);
    m_dataContextMenu = new QMenu(this);
    m_positionInfo = new PositionInfoWidget(this);
    m_openFileAction = new QAction(this);
    ui->setupUi(this);

    // 2. File dialogs start in the current folder.
    lastDirectory() = QDir(QDir::currentPath());

    // 3. Drops, and tabs that close and move.
    setAcceptDrops(true);
    ui->documentsTabWidget->setDocumentMode(true);
    ui->documentsTabWidget->setTabsClosable(true);
    ui->documentsTabWidget->setMovable(true);

    // 4. The right end of the status bar.
    auto* spacer = new QFrame(this);
    spacer->setFrameShape(QFrame::NoFrame);
    statusBar()->addPermanentWidget(spacer, 0);
    statusBar()->addPermanentWidget(m_positionInfo, 0);

    // 5. The one find bar, under the tabs.
    m_searchBar = new SearchReplaceWidget(ui->centralwidget);
    ui->centralLayout->addWidget(m_searchBar, 1, 0);
    // The bar starts hidden, but its actions exist already and can go into the Find menu.
    m_searchBar->hide();
    SearchReplaceWidget::setInstance(m_searchBar);

    // 6, 7. The bottom panels, fed by the runtime bridge.
    createDocks();

    // 8. Redo answers both usual keys; Close Tab the platform's close key.
    ui->actionRedo->setShortcuts({QKeySequence(tr("Ctrl+Y")), QKeySequence(tr("Ctrl+Shift+Z"))});
    ui->actionCloseTab->setShortcuts(QKeySequence::Close);

    // 9. Menus filled at run time, the commands, the context menus.
    buildFindMenu();
    connectActions();
    buildViewMenu();
    m_helpFilePath = HelpController::defaultHelpFilePath();
    m_helpController = new HelpController(m_helpFilePath, this);
    connect(ui->actionHelpToc, &QAction::triggered, m_helpController, qOverload<>(&HelpController::showToc));
    connect(ui->actionHelpIndex, &QAction::triggered, m_helpController, qOverload<>(&HelpController::showIndex));
    connect(ui->actionHelpSearch, &QAction::triggered, m_helpController, qOverload<>(&HelpController::showSearch));
    connect(this, &MainWindow::helpTopicRequested, m_helpController,
            qOverload<const QString&>(&HelpController::showTopic));
    buildContextMenus();

    // 10. Tabs.
    connect(ui->documentsTabWidget, &QTabWidget::currentChanged, this, &MainWindow::onCurrentTabChanged);
    connect(ui->documentsTabWidget, &QTabWidget::tabCloseRequested, this, &MainWindow::onTabCloseRequested);

    // 11. Recent files.
    if (!m_recentFiles.isEmpty())
        lastDirectory() = m_recentFiles.first().absoluteDir();
    // The menu is built here once from the loaded list; later changes to the list rebuild it
    // through addRecentFile.
    updateRecentFilesMenu();

    // 12. One untouched script to start with.
    newScript(true);
    updateActionsStatus();
    // Adds the maximized flag to the window's present state instead of replacing that state.
    setWindowState(windowState() | Qt::WindowMaximized);
    setWindowModified(false);
}

MainWindow::~MainWindow()
{
    // No slot of the window runs while its parts go (a tab widget losing its pages reports a new
    // current tab, a focus change reaches the element actions).
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // The application object is no child of the window, so the loop above does not reach its focus
    // signal.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->disconnect(this);
    // The shared pointer is cleared only while it still names this window's bar, so a bar
    // registered later by someone else stays registered.
    if (SearchReplaceWidget::instance() == m_searchBar)
        SearchReplaceWidget::setInstance(nullptr);
    // The controllers go before the form whose actions their signals reach.
    for (const QPointer<DocumentController>& document : m_documents)
        delete document.data();
}

void MainWindow::createDocks()
{
    setDockNestingEnabled(true);
    setDocumentMode(true);
    m_messageListDock = new MessageListDockWidget(this);
    m_outputDock = new OutputDockWidget(this);
    m_searchResultsDock = new SearchResultsDockWidget(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_messageListDock);
    addDockWidget(Qt::BottomDockWidgetArea, m_outputDock);
    addDockWidget(Qt::BottomDockWidgetArea, m_searchResultsDock);
    // Each panel is put on top of the one before, which gives one tab group in the order messages,
    // output, search results. Raising the message list afterwards makes it the tab in front.
    tabifyDockWidget(m_messageListDock, m_outputDock);
    tabifyDockWidget(m_outputDock, m_searchResultsDock);
    m_messageListDock->raise();

    ARRuntimeProxy* bridge = ARRuntimeProxy::instance();
    // Each runtime message goes to both panels, and each panel's processMessage deals with it. The
    // start signal clears both, so the output of one run does not mix with that of the next.
    connect(bridge, &ARRuntimeProxy::notify, m_outputDock, &OutputDockWidget::processMessage);
    connect(bridge, &ARRuntimeProxy::notify, m_messageListDock, &MessageListDockWidget::processMessage);
    connect(bridge, &ARRuntimeProxy::startRuntimeExecution, m_outputDock, &OutputDockWidget::clear);
    connect(bridge, &ARRuntimeProxy::startRuntimeExecution, m_messageListDock, &MessageListDockWidget::clear);
    // Messages and search results share one way back into a document, goToPosition, which can
    // reopen a document that has been closed since.
    connect(m_messageListDock, &MessageListDockWidget::goToPosition, this, &MainWindow::goToPosition);
    connect(m_messageListDock, &MessageListDockWidget::goToFile, this, &MainWindow::goToFile);
    connect(m_searchResultsDock, &SearchResultsDockWidget::searchResultActivated, this, &MainWindow::goToPosition);
}

// The menu takes the find bar's own action objects, so an option ticked here is ticked in the bar
// as well and there is no second state to keep in step.
void MainWindow::buildFindMenu()
{
    QMenu* menu = ui->menuFindReplace;
    SearchReplaceWidget* bar = m_searchBar;
    menu->addAction(bar->actionCaseSensitive());
    menu->addAction(bar->actionWholeWords());
    menu->addAction(bar->actionWholeCells());
    menu->addAction(bar->actionUseRegExp());
    menu->addSeparator();
    menu->addAction(bar->actionSearchByRows());
    menu->addAction(bar->actionSearchByColumns());
    menu->addSeparator();
    menu->addAction(bar->actionFindNext());
    menu->addAction(bar->actionFindPrev());
    menu->addAction(bar->actionFindAll());
    menu->addSeparator();
    // This entry comes from the form, unlike its neighbours, and connectActions gives it the same
    // slot as Find.
    menu->addAction(ui->actionReplace);
    menu->addAction(bar->actionReplaceAndFindNext());
    menu->addAction(bar->actionReplaceAndFindPrev());
    menu->addAction(bar->actionReplaceAll());
}

// Qt's toggle actions follow the visibility of their panel or tool bar, so the ticks stay right
// even when a panel is closed by its own button.
void MainWindow::buildViewMenu()
{
    ui->menuView->addAction(m_messageListDock->toggleViewAction());
    ui->menuView->addAction(m_outputDock->toggleViewAction());
    ui->menuView->addAction(m_searchResultsDock->toggleViewAction());
    ui->menuView->addAction(ui->mainToolBar->toggleViewAction());
}

// The menus share the form's actions with the menu bar. Enabling or disabling an action once
// therefore takes effect in each place where it appears.
void MainWindow::buildContextMenus()
{
    // The editing entries both menus begin with.
    for (QMenu* menu : {m_scriptContextMenu, m_dataContextMenu}) {
        menu->addAction(ui->actionUndo);
        menu->addAction(ui->actionRedo);
        menu->addSeparator();
        menu->addAction(ui->actionCutSelection);
        menu->addAction(ui->actionCopySelection);
        menu->addAction(ui->actionPasteSelection);
        menu->addAction(ui->actionDelete);
        menu->addSeparator();
        menu->addAction(ui->actionSelectAll);
    }

    QMenu* script = m_scriptContextMenu;
    // The separators and the Insert submenu's entry are made here and not in the form, so members
    // keep hold of them.
    m_insertSeparator = script->addSeparator();
    QMenu* insert = script->addMenu(ui->menuInsert->title());
    insert->addAction(ui->actionInsertFont);
    insert->addAction(ui->actionInsertColor);
    m_insertMenuAction = insert->menuAction();
    m_runSeparator = script->addSeparator();
    script->addAction(ui->actionRunElement);
    script->addAction(ui->actionGoToDefinition);
    script->addAction(ui->actionHelpContext);
}

void MainWindow::connectActions()
{
    Ui_MainWindow& f = *ui;
    // Each slot in this table takes no argument, so the checked flag that triggered carries is
    // dropped. A new command without a parameter needs only one more row. Find and Replace share a
    // slot.
    const struct
    {
        QAction* action;
        void (MainWindow::*slot)();
    } plain[] = {
        {f.actionNewScript, &MainWindow::onNewScript},
        {f.actionOpenScript, &MainWindow::onOpenScript},
        {f.actionOpenInLanguage, &MainWindow::onOpenScriptInLanguage},
        {f.actionSaveScript, &MainWindow::onSaveScript},
        {f.actionSaveAs, &MainWindow::onSaveAs},
        {f.actionCloseTab, &MainWindow::onTabClose},
        {f.actionMergeDataFiles, &MainWindow::onMergeDataFiles},
        {f.actionUndo, &MainWindow::onUndo},
        {f.actionRedo, &MainWindow::onRedo},
        {f.actionCutSelection, &MainWindow::onCut},
        {f.actionCopySelection, &MainWindow::onCopy},
        {f.actionPasteSelection, &MainWindow::onPaste},
        {f.actionSelectAll, &MainWindow::onSelectAll},
        {f.actionDelete, &MainWindow::onDelete},
        {f.actionFind, &MainWindow::onFind},
        {f.actionReplace, &MainWindow::onFind},
        {f.actionInsertColor, &MainWindow::onInsertColor},
        {f.actionInsertFont, &MainWindow::onInsertFont},
        {f.actionTransposeData, &MainWindow::onTransposeData},
        {f.actionAddRowAbove, &MainWindow::onInsertRowAbove},
        {f.actionAddRowBelow, &MainWindow::onInsertRowBelow},
        {f.actionAddColumnBefore, &MainWindow::onInsertColumnBefore},
        {f.actionAddColumnAfter, &MainWindow::onInsertColumnAfter},
        {f.actionDeleteRow, &MainWindow::onDeleteRow},
        {f.actionDeleteColumn, &MainWindow::onDeleteColumn},
        {f.actionRunScript, &MainWindow::onRunScript},
        {f.actionRunMonkey, &MainWindow::onRunMonkey},
        {f.actionValidateScript, &MainWindow::onValidateScript},
        {f.actionRunElement, &MainWindow::onRunElement},
        {m_openFileAction, &MainWindow::onOpenFileAttribute},
        {f.actionGoToDefinition, &MainWindow::onGoToDefinition},
        {f.actionPageSetup, &MainWindow::onPageSetup},
        {f.actionPrintPreview, &MainWindow::onPrintPreview},
        {f.actionPrint, &MainWindow::onPrint},
        {f.actionParallelPortMonitor, &MainWindow::onParallelPortMonitor},
        {f.actionSerialPortMonitor, &MainWindow::onSerialPortMonitor},
        {f.actionKeyboardScancodes, &MainWindow::onKeyboardScanCodes},
        {f.actionMicrophoneWizard, &MainWindow::onMicrophoneWizard},
        {f.actionSpeechTrainingWizard, &MainWindow::onSpeechTrainingWizard},
        {f.actionAnalyzeRecordedResponses, &MainWindow::onAnalyzeRecordedResponses},
        {f.actionSysInfo, &MainWindow::onSysInfo},
        {f.actionPreferences, &MainWindow::onPreferences},
        {f.actionViewLogFile, &MainWindow::onViewLogFile},
        {f.actionHelpContext, &MainWindow::onHelpContext},
        {f.actionAbout, &MainWindow::onAbout},
        {f.actionCheckForUpdates, &MainWindow::onCheckForUpdates},
        {f.actionGoToForums, &MainWindow::onGoToForums},
    };
    for (const auto& entry : plain)
        connect(entry.action, &QAction::triggered, this, entry.slot);
    // These two actions carry a tick. activateDocument sets it with setChecked, which does not
    // emit triggered, so switching tabs does not run these slots.
    connect(f.actionSortData, &QAction::triggered, this, &MainWindow::onSortData);
    connect(f.actionFilterData, &QAction::triggered, this, &MainWindow::onFilterData);

    // The program enables the update check once it has made its dialog; the tools get their
    // dialogs through setToolOpener.
    for (QAction* action : {f.actionCheckForUpdates,
                            f.actionParallelPortMonitor, f.actionSerialPortMonitor, f.actionKeyboardScancodes,
                            f.actionMicrophoneWizard, f.actionSpeechTrainingWizard,
                            f.actionAnalyzeRecordedResponses, f.actionSysInfo, f.actionViewLogFile})
        action->setEnabled(false);
    // F1 wherever the focus is inside the window.
    addAction(f.actionHelpContext);

    // Under another application class the cast gives null and the focus signal is simply not
    // connected.
    if (auto* application = qobject_cast<ArvellaApp*>(QCoreApplication::instance()))
        connect(application, &ArvellaApp::permanentFocusChanged, this, &MainWindow::updateElementActions);

    SearchReplaceWidget* bar = m_searchBar;
    connect(bar, &SearchReplaceWidget::canceled, this, &MainWindow::onSearchCanceled);
    connect(bar, &SearchReplaceWidget::findNext, this, &MainWindow::onFindNext);
    connect(bar, &SearchReplaceWidget::findPrev, this, &MainWindow::onFindPrev);
    connect(bar, &SearchReplaceWidget::findAll, this, &MainWindow::onFindAll);
    connect(bar, &SearchReplaceWidget::replaceAndFindNext, this, &MainWindow::onReplaceAndFindNext);
    connect(bar, &SearchReplaceWidget::replaceAndFindPrev, this, &MainWindow::onReplaceAndFindPrev);
    connect(bar, &SearchReplaceWidget::replaceAll, this, &MainWindow::onReplaceAll);
    // A changed search option and changed search text are handled alike, by one slot.
    connect(bar, &SearchReplaceWidget::caseSensitiveToggled, this, &MainWindow::onSearchParamsChanged);
    connect(bar, &SearchReplaceWidget::wholeWordsToggled, this, &MainWindow::onSearchParamsChanged);
    connect(bar, &SearchReplaceWidget::useRegExpToggled, this, &MainWindow::onSearchParamsChanged);
    connect(bar, &SearchReplaceWidget::wholeCellsToggled, this, &MainWindow::onSearchParamsChanged);
    connect(bar, &SearchReplaceWidget::searchTextChanged, this, &MainWindow::onSearchParamsChanged);
}

// --- Documents ---

QList<DocumentController*> MainWindow::documents() const
{
    // The list holds guarded pointers, so a controller deleted elsewhere appears as null in the
    // result instead of as a dangling pointer.
    QList<DocumentController*> list;
    for (const QPointer<DocumentController>& document : m_documents)
        list.append(document.data());
    return list;
}

// With replaceable set, the new script gives way to the next document that is added, provided
// nobody has touched it by then. This is used for the script at start-up and for the one that
// follows the last closed tab.
void MainWindow::newScript(bool replaceable)
{
    DocumentController* controller = createDocumentController(FileType::Script, this);
    // The flag must be off during addDocument, which would otherwise take the document that is
    // still current for an untouched script and delete it. Closing the last tab depends on this,
    // because onTabCloseRequested deletes that document itself.
    m_replaceableNewScript = false;
    addDocument(controller);
    activateDocument(controller);
    // Set only now, when the new script is the current document that the flag refers to.
    m_replaceableNewScript = replaceable;
}

// Adds the tab and the connections but leaves activation to the caller, which allows several files
// to be added with only the last one shown. A null controller is ignored.
void MainWindow::addDocument(DocumentController* controller)
{
    if (controller == nullptr)
        return;
    // 1. An untouched start-up script gives way to the document that comes.
    DocumentController* replaced = nullptr;
    // The flag is used up here, so out of several files opened together only the first takes the
    // script's place.
    if (m_replaceableNewScript && m_currentDocument) {
        m_replaceableNewScript = false;
        replaced = m_currentDocument.data();
    }

    // 2. A tab of its own.
    m_documents.append(controller);
    ui->documentsTabWidget->addTab(controller->documentWidget(), controller->documentTitle());

    // 3. The position display follows the kind of document.
    setPositionInfoMode(controller);

    // 4. Its reports.
    connect(controller, &DocumentController::documentTitleChanged, this, &MainWindow::onDocumentTitleChanged);
    // Documents in the background stay connected too. Slots such as onDocumentTitleChanged compare
    // the sender with the current document and drop the reports of the others.
    connect(controller, &DocumentController::documentPathChanged, this, &MainWindow::onDocumentPathChanged);
    connect(controller, &DocumentController::searchTextFound, this, &MainWindow::onSearchTextFound);
    connect(controller, &DocumentController::searchResults, this, &MainWindow::onSearchResults);
    connect(controller, &DocumentController::escapePressed, m_searchBar, &QWidget::hide);
    connect(controller, &DocumentController::canCutChanged, this, &MainWindow::onCanCutChanged);
    connect(controller, &DocumentController::canCopyChanged, this, &MainWindow::onCanCopyChanged);
    connect(controller, &DocumentController::canPasteChanged, this, &MainWindow::onCanPasteChanged);
    connect(controller, &DocumentController::canSelectAllChanged, this, &MainWindow::onCanSelectAllChanged);
    connect(controller, &DocumentController::canDeleteSelectionChanged, this, &MainWindow::onCanDeleteSelectionChanged);
    connect(controller, &DocumentController::canUndoChanged, this, &MainWindow::onCanUndoChanged);
    connect(controller, &DocumentController::canRedoChanged, this, &MainWindow::onCanRedoChanged);
    connect(controller, qOverload<QPoint, QPoint, int, int>(&DocumentController::customContextMenuRequested), this,
            &MainWindow::onContextMenuRequested);
    connect(controller, &DocumentController::modificationChanged, this, &MainWindow::onModificationChanged);
    connect(controller, qOverload<int, int, int, int>(&DocumentController::cursorPositionChanged), this,
            &MainWindow::onCursorPositionChanged);
    connect(controller, &DocumentController::selectionChanged, this, &MainWindow::onSelectionChanged);
    connect(controller, &DocumentController::statusChanged, this, &MainWindow::setStatusMessage);
    // The signals above report only later changes, so the starting state of each editing command
    // is read once from the controller.
    ui->actionCutSelection->setEnabled(controller->canCut());
    ui->actionCopySelection->setEnabled(controller->canCopy());
    ui->actionPasteSelection->setEnabled(controller->canPaste());
    ui->actionSelectAll->setEnabled(controller->canSelectAll());
    ui->actionDelete->setEnabled(controller->canDeleteSelection());
    ui->actionUndo->setEnabled(controller->canUndo());
    ui->actionRedo->setEnabled(controller->canRedo());

    // 5. The replaced script goes without a question: it was never touched.
    if (replaced != nullptr) {
        // This happens after the new tab exists, so the tab widget is never left without a page.
        // Removing the current page makes Qt select another one, and that signal makes its
        // document current before the old controller is deleted.
        const int tab = ui->documentsTabWidget->indexOf(replaced->documentWidget());
        if (tab >= 0)
            ui->documentsTabWidget->removeTab(tab);
        m_documents.removeAll(replaced);
        delete replaced;
    }
}

void MainWindow::activateDocument(DocumentController* controller)
{
    // A null controller is allowed, for instance when no file could be opened, and leaves the
    // present document current.
    if (controller == nullptr || controller == m_currentDocument)
        return;
    // Set before the tab is switched. Switching emits currentChanged, which leads back to this
    // method, and the test above then ends the second call at once.
    m_currentDocument = controller;
    ui->documentsTabWidget->setCurrentWidget(controller->documentWidget());
    controller->setFocus();
    setPositionInfoMode(controller);
    updateActionsStatus();
    // View flag 0 is the sort state and flag 1 the filter state, both kept by the document and
    // shown again on each switch.
    ui->actionSortData->setChecked(controller->viewFlag(0));
    ui->actionFilterData->setChecked(controller->viewFlag(1));
    setWindowTitle(windowTitleFor(controller->documentTitle()));
    setWindowModified(controller->isModified());
    // The position display is shared by the documents, so the new one has to report its cursor
    // afresh.
    controller->updatePosition();
}

void MainWindow::setPositionInfoMode(const DocumentController* controller)
{
    // Mode 0 is for scripts, and every other kind of document gets mode 1.
    m_positionInfo->setMode(controller->documentKind() == DocumentController::ScriptDocument ? 0 : 1);
}

DocumentController* MainWindow::documentOfTab(int tabIndex) const
{
    // The user can move tabs, so a tab's index need not match the position in m_documents, and the
    // page widget is compared instead. An index without a page, such as -1 for an empty tab
    // widget, gives null.
    QWidget* page = ui->documentsTabWidget->widget(tabIndex);
    if (page == nullptr)
        return nullptr;
    for (const QPointer<DocumentController>& document : m_documents) {
        if (document && document->documentWidget() == page)
            return document.data();
    }
    return nullptr;
}

DocumentController* MainWindow::findOpenDocument(const QString& path) const
{
    // A file that does not exist matches nothing (an untitled document has no file either), and
    // two files whose names differ only in letter case are two files.
    const QString wanted = canonicalFileOf(path);
    // Without this test an empty result would equal that of any untitled document.
    if (wanted.isEmpty())
        return nullptr;
    for (const QPointer<DocumentController>& document : m_documents) {
        // The path of each open document is resolved again on every search, so the answer reflects
        // the files as they are on disk now.
        if (document && canonicalFileOf(document->documentPath()) == wanted)
            return document.data();
    }
    return nullptr;
}

// Opens the paths in order and makes only the last successful one current. If the second of three
// files fails, the first and third get tabs and the third is shown. If none opens, the current
// document stays and an untouched start-up script is not replaced.
bool MainWindow::openFiles(const QStringList& paths, bool detectEncoding)
{
    DocumentController* last = nullptr;
    for (const QString& path : paths) {
        // A file that is already open is brought forward and not loaded a second time, so its
        // unsaved changes stay as they are.
        if (DocumentController* open = findOpenDocument(path)) {
            last = open;
            continue;
        }
        DocumentController* controller = openDocument(path, this, QString(), detectEncoding);
        if (controller == nullptr)
            continue;
        addDocument(controller);
        // The controller already had its path before its signals were connected, so the recent
        // files and the last folder are updated by a direct call.
        onDocumentPathChanged(controller->documentPath());
        last = controller;
    }
    activateDocument(last);
    return true;
}

// Takes in a single finished document by the same steps as openFiles. The controller must not be
// null, since its path is read here.
void MainWindow::takeOpenedDocument(DocumentController* controller)
{
    addDocument(controller);
    onDocumentPathChanged(controller->documentPath());
    activateDocument(controller);
}

QStringList MainWindow::askFilesToOpen(const QString& caption, const QString& filter)
{
    arvella::platform::FileDialogQuestion question;
    question.caption = caption;
    // Each file question starts in the folder last used, which the start-up code, opened documents
    // and merged files keep up to date.
    question.start = lastDirectory().path();
    question.filters = filter;
    question.parent = this;
    question.readOnly = true;
    return arvella::platform::prompts().askOpenFileNames(question);
}

void MainWindow::onOpenScript()
{
    const QStringList files = askFilesToOpen(tr("Select a file to open in Arvella"), openFileDialogFilter());
    if (!files.isEmpty())
        openFiles(files, true);
}

// Differs from onOpenScript only in the flag it passes: the encoding is not to be detected.
void MainWindow::onOpenScriptInLanguage()
{
    const QStringList files = askFilesToOpen(tr("Select a file to open in Arvella"), openFileDialogFilter());
    if (!files.isEmpty())
        openFiles(files, false);
}

void MainWindow::onMergeDataFiles()
{
    const QStringList files = askFilesToOpen(tr("Select data files to merge"), mergeFileDialogFilter());
    if (files.isEmpty())
        return;
    // The first chosen file that exists and can be read decides where the next file dialog starts.
    // If none qualifies, the folder stays as it was.
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.exists() && info.isReadable()) {
            lastDirectory() = info.absoluteDir();
            break;
        }
    }
    // A merge that gives no document leaves the tabs as they are.
    if (DocumentController* controller = mergeDataFiles(files, this))
        takeOpenedDocument(controller);
}

void MainWindow::goToFile(QString fileName)
{
    if (!fileName.isEmpty())
        openFiles({fileName}, true);
}

void MainWindow::onNewScript()
{
    // The document being left moves to the top of the recent files. One without an absolute path
    // is ignored by addRecentFile.
    if (m_currentDocument)
        addRecentFile(QFileInfo(m_currentDocument->documentPath()));
    newScript(false);
}

// Chooses between save and saveAs by whether the document has a definite place on disk. The result
// is that of the chosen call, and maybeSave uses it to decide whether a document may be closed.
bool MainWindow::saveDocument(DocumentController* controller)
{
    if (controller == nullptr)
        return false;
    const QString path = controller->documentPath();
    // An empty path or a relative one, such as a bare file name, does not say which folder to
    // write to, so the user is asked.
    if (QFileInfo(path).absoluteFilePath().isEmpty() || path.isEmpty() || QFileInfo(path).isRelative())
        return controller->saveAs();
    return controller->save();
}

void MainWindow::onSaveScript()
{
    saveDocument(m_currentDocument.data());
}

void MainWindow::onSaveAs()
{
    if (m_currentDocument)
        m_currentDocument->saveAs();
}

// Returns whether the caller may go on and discard the document. An unmodified or null document
// needs no question.
bool MainWindow::maybeSave(DocumentController* controller)
{
    if (controller == nullptr || !controller->isModified())
        return true;
    const int answer = arvella::platform::prompts().messageBox(
        tr("Save changes to %1?").arg(controller->documentTitle()), tr("Arvella"), MessageButtons::YesNoCancel,
        MessageIcon::None);
    // After a Yes only a save that reports success lets the caller go on, so a failed save keeps
    // the document open.
    if (answer == MessageAnswer::Yes)
        return saveDocument(controller);
    if (answer == MessageAnswer::No)
        return true;
    // Cancel ends here, as does any answer other than Yes or No.
    return false;
}

void MainWindow::onTabCloseRequested(int tabIndex)
{
    DocumentController* controller = documentOfTab(tabIndex);
    if (controller == nullptr)
        return;
    // The question comes before any change, so a cancel leaves the tab, the list and the current
    // document untouched.
    if (!maybeSave(controller))
        return;
    // The position is noted before the removal so that a neighbour can be found afterwards. With
    // documents A, B and C, closing B (1) leaves two and activates C, now at 1. Closing C (2) is
    // past the end, so the last one, B at 1, is taken.
    const int index = m_documents.indexOf(controller);
    m_documents.removeAt(index);
    if (controller == m_currentDocument) {
        // Closing the last document brings a fresh replaceable script, so the window always has
        // something to work on.
        if (m_documents.isEmpty())
            newScript(true);
        else
            activateDocument(m_documents.value(index < m_documents.size() ? index : m_documents.size() - 1).data());
    }
    // Deleted last, once another document is current, so nothing above works with a controller
    // that is already gone.
    delete controller;
}

void MainWindow::onTabClose()
{
    // The index is -1 when the tab widget has no page.
    const int index = ui->documentsTabWidget->currentIndex();
    if (index >= 0)
        onTabCloseRequested(index);
}

void MainWindow::onCurrentTabChanged(int tabIndex)
{
    activateDocument(documentOfTab(tabIndex));
}

// Asks about each modified document in turn, and the first refusal keeps the window open.
// Documents saved before that stay saved, and no tab is closed along the way. The controllers
// themselves are deleted in the destructor.
void MainWindow::closeEvent(QCloseEvent* event)
{
    for (const QPointer<DocumentController>& document : m_documents) {
        if (!maybeSave(document.data())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

// Brings up the document a position belongs to and moves to the place in it. A live controller is
// preferred, then an open document with the same file, and only then is the document opened again.
void MainWindow::goToPosition(DocumentPosition position)
{
    // 1. Which document.
    const DocumentInfoPointer info = position.documentInfo();
    // Without a controller or a path there is nothing by which to find the document.
    if (!info || (info->controller() == nullptr && info->path().isEmpty()))
        return;
    // 2. Its tab, opened when needed.
    if (DocumentController* controller = info->controller()) {
        activateDocument(controller);
    } else if (DocumentController* open = findOpenDocument(info->path())) {
        activateDocument(open);
    } else {
        DocumentController* reopened = reopenDocument(*info, this);
        // When reopening fails, the current document must not be moved to a position that belongs
        // to another one.
        if (reopened == nullptr)
            return;
        // Like the other two branches, this leaves the wanted document current, which is what the
        // last step works on.
        takeOpenedDocument(reopened);
    }
    // 3. The place.
    if (m_currentDocument)
        m_currentDocument->goToPosition(position);
}

// --- Recent files ---

void MainWindow::addRecentFile(const QFileInfo& fileInfo)
{
    // An untitled document has no absolute path and must not enter the list.
    if (fileInfo.filePath().isEmpty() || fileInfo.isRelative())
        return;
    // Runs from the end because removing an entry shifts those after it. Letter case is ignored
    // here, unlike in findOpenDocument, so two spellings of one path make a single entry.
    for (int i = m_recentFiles.size() - 1; i >= 0; --i) {
        if (m_recentFiles.at(i).absoluteFilePath().compare(fileInfo.absoluteFilePath(), Qt::CaseInsensitive) == 0)
            m_recentFiles.removeAt(i);
    }
    m_recentFiles.prepend(fileInfo);
    // New entries go to the front, so the ones cut off at the end are those used longest ago.
    while (m_recentFiles.size() > MaxRecentFiles)
        m_recentFiles.removeLast();
    saveRecentFiles();
    updateRecentFilesMenu();
}

// The leading colons select the free function of the same name, which this method would otherwise
// hide.
void MainWindow::saveRecentFiles()
{
    ::saveRecentFiles(m_recentFiles);
}

void MainWindow::updateRecentFilesMenu()
{
    QMenu* menu = ui->menuRecent_Files;
    // Works on a copy of the action list, because the menu's own list shrinks as the loop removes
    // entries.
    const QList<QAction*> old = menu->actions();
    for (QAction* action : old) {
        menu->removeAction(action);
        // An entry may be the one whose slot is running: released once it has returned.
        action->deleteLater();
    }
    for (int n = 1; n <= m_recentFiles.size(); ++n) {
        const QString path = QDir::toNativeSeparators(m_recentFiles.at(n - 1).absoluteFilePath());
        // The digit after the ampersand is the entry's keyboard mnemonic: entries 1 to 9 get their
        // own number, the tenth gets 0 and an eleventh would get 1 again. The path is filled in
        // last, so a percent sign in it is not mistaken for a place marker.
        auto* action = new QAction(QStringLiteral("&%1%2%3").arg(n % 10).arg(QLatin1Char(' ')).arg(path), menu);
        // The path is kept as data because the visible text also contains the mnemonic and the
        // number.
        action->setData(path);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, &MainWindow::onOpenRecentFile);
    }
}

void MainWindow::onOpenRecentFile()
{
    // One slot serves all entries, so the sender tells which was chosen. A direct call has no
    // sender and does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr)
        return;
    const QString path = action->data().toString();
    if (QFileInfo::exists(path)) {
        // Opening a document that was not open yet rebuilds this menu and schedules the action for
        // deletion, so the action is not used after this call.
        openFiles({path}, true);
        return;
    }
    arvella::platform::prompts().messageBox(tr("File '%1' does not exist.").arg(path), tr("Arvella Error"),
                                            MessageButtons::Ok, MessageIcon::Error);
    // The action's own slot is running: it goes once the slot has returned.
    ui->menuRecent_Files->removeAction(action);
    action->deleteLater();
    // Only the missing file leaves the list and the menu. The menu is not rebuilt here, so the
    // other entries keep their digits until the next rebuild.
    removeRecentFile(m_recentFiles, QFileInfo(path));
    saveRecentFiles();
}

// Runs when a document reports a new path and is also called directly for a document that has just
// been opened.
void MainWindow::onDocumentPathChanged(QString newPath)
{
    addRecentFile(QFileInfo(newPath));
    // An empty path has no folder, so the last one used is kept.
    if (!newPath.isEmpty())
        lastDirectory() = QFileInfo(newPath).absoluteDir();
}

// --- Title and status ---

bool MainWindow::fromCurrentDocument() const
{
    // The first test matters when a slot is called directly with no document current: both
    // pointers would then be null and would compare equal.
    return sender() != nullptr && sender() == m_currentDocument.data();
}

void MainWindow::onDocumentTitleChanged(QString newName)
{
    if (!fromCurrentDocument())
        return;
    setWindowTitle(windowTitleFor(newName));
    // The tab is found by its page, since tabs can be moved.
    const int tab = ui->documentsTabWidget->indexOf(m_currentDocument->documentWidget());
    if (tab >= 0)
        ui->documentsTabWidget->setTabText(tab, newName);
}

void MainWindow::onModificationChanged(bool modified)
{
    if (!fromCurrentDocument())
        return;
    setWindowModified(modified);
    // Any report counts, even one that says unmodified: the script has been touched and must not
    // be replaced without a question.
    m_replaceableNewScript = false;
}

// Keeps replaced messages on a stack. If "A" is shown and "B" arrives, "A" is pushed and "B" is
// shown; a null string then brings "A" back.
void MainWindow::setStatusMessage(QString statusMessage)
{
    // A direct call has no sender and is accepted, while signals count only from the current
    // document.
    if (sender() != nullptr && !fromCurrentDocument())
        return;
    // Null and empty differ here: only a null string takes a message off the stack, and an empty
    // one is shown like any other text.
    if (statusMessage.isNull() && !m_statusStack.empty()) {
        statusBar()->showMessage(m_statusStack.back());
        m_statusStack.pop_back();
        return;
    }
    const QString shown = statusBar()->currentMessage();
    // An empty status bar leaves nothing worth restoring, so nothing is pushed.
    if (!shown.isEmpty())
        m_statusStack.push_back(shown);
    statusBar()->showMessage(statusMessage);
}

// --- Drag and drop ---

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // One file that can be opened is enough to accept the drag. The others in the same drop are
    // filtered out again in dropEvent.
    if (!openableDroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = openableDroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    // Dropped files take the same way as those from the open dialog, so one that is already open
    // is only brought forward.
    openFiles(files, true);
    event->acceptProposedAction();
}
