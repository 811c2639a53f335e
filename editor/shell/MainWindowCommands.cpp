// The main window's commands: what the menus, the tool bar, the find bar and the context menus do
// with the current document, the run commands, printing, the tools and the help.

#include "editor/shell/MainWindow.h"

#include "editor/app/ArvellaApp.h"
#include "editor/documents/DocumentOpening.h"
#include "editor/shell/PositionInfoWidget.h"
#include "editor/shell/PreferencesDialog.h"
#include "editor/shell/ScriptModelInterfaces.h"
#include "editor/shell/SearchReplaceWidget.h"
#include "editor/shell/SearchResultsDockWidget.h"
#include "editor/shell/Ui_MainWindow.h"
#include "editor/shell/UrlLauncher.h"
#include "engine/files/Path.h"
#include "platform/prompts/Prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPalette>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSysInfo>
#include <QUrl>

namespace {

// Shown only in the About box, where aboutText() puts it behind the version and the word size.
const char* const BuildNumber = "2663";

} // namespace

// --- Enabling ---

void MainWindow::updateActionsStatus()
{
    // False for a data document and also when no document is open, so without a document the
    // window takes the data layout. The commands then do nothing, because each of them checks
    // m_currentDocument first.
    const bool script = m_currentDocument && m_currentDocument->documentKind() == DocumentController::ScriptDocument;
    Ui_MainWindow& f = *ui;
    // 1. Script commands.
    f.menuInsert->setEnabled(script);
    // These are disabled one by one as well as through their menu, because an action can also sit
    // on a tool bar or answer to a shortcut, which a disabled menu does not cover.
    for (QAction* action : {f.actionInsertColor, f.actionInsertFont, f.actionValidateScript, f.actionRunMonkey,
                            f.actionRunScript})
        action->setEnabled(script);
    f.menuExperiment->setEnabled(script);
    // 2. Data commands.
    f.menuData->setEnabled(!script);
    for (QAction* action : {f.actionSortData, f.actionFilterData, f.actionTransposeData, f.actionAddRowAbove,
                            f.actionAddRowBelow, f.actionAddColumnBefore, f.actionAddColumnAfter, f.actionDeleteRow,
                            f.actionDeleteColumn})
        action->setEnabled(!script);
    // 3. What only a script's menus show.
    for (QAction* action : {m_insertSeparator, m_insertMenuAction, m_runSeparator, f.actionRunElement})
        action->setVisible(script);
    // 4. The find bar's mode.
    const SearchReplaceWidget::Mode mode = script ? SearchReplaceWidget::ScriptMode : SearchReplaceWidget::DataMode;
    // Set only on a real change, so switching between two documents of the same kind leaves the
    // find bar as it is.
    if (m_searchBar->mode() != mode)
        m_searchBar->setMode(mode);
}

// Shows or hides About, Exit and Preferences, not the run commands themselves. They disappear for
// the length of a run; see runWithRunActionsHidden().
void MainWindow::setRunActionsVisible(bool visible)
{
    ui->actionAbout->setVisible(visible);
    ui->actionExit->setVisible(visible);
    ui->actionPreferences->setVisible(visible);
}

// Runs the callback synchronously between hiding and showing the actions, so the callback must not
// return before the run is over. The actions are always shown again afterwards, whatever their
// visibility was before; a nested call would therefore bring them back as soon as the inner run
// ends.
void MainWindow::runWithRunActionsHidden(const std::function<void()>& run)
{
    setRunActionsVisible(false);
    run();
    setRunActionsVisible(true);
}

// --- Edit ---

void MainWindow::onUndo()
{
    if (m_currentDocument)
        m_currentDocument->undo();
}

void MainWindow::onRedo()
{
    if (m_currentDocument)
        m_currentDocument->redo();
}

void MainWindow::onCut()
{
    if (m_currentDocument)
        m_currentDocument->cut();
}

void MainWindow::onCopy()
{
    if (m_currentDocument)
        m_currentDocument->copy();
}

void MainWindow::onPaste()
{
    if (m_currentDocument)
        m_currentDocument->paste();
}

void MainWindow::onSelectAll()
{
    if (m_currentDocument)
        m_currentDocument->selectAll();
}

void MainWindow::onDelete()
{
    if (m_currentDocument)
        m_currentDocument->deleteSelection();
}

// This slot and the ones like it below mirror one capability of the document in the matching
// action. The fromCurrentDocument() check keeps a document in the background from changing the
// state that belongs to the one in front.
void MainWindow::onCanUndoChanged(bool enabled)
{
    if (fromCurrentDocument())
        ui->actionUndo->setEnabled(enabled);
}

void MainWindow::onCanRedoChanged(bool enabled)
{
    if (fromCurrentDocument())
        ui->actionRedo->setEnabled(enabled);
}

void MainWindow::onCanCutChanged(bool enabled)
{
    if (fromCurrentDocument())
        ui->actionCutSelection->setEnabled(enabled);
}

void MainWindow::onCanCopyChanged(bool enabled)
{
    if (fromCurrentDocument())
        ui->actionCopySelection->setEnabled(enabled);
}

void MainWindow::onCanPasteChanged(bool enabled)
{
    if (fromCurrentDocument())
        ui->actionPasteSelection->setEnabled(enabled);
}

void MainWindow::onCanSelectAllChanged(bool enabled)
{
    if (fromCurrentDocument())
        ui->actionSelectAll->setEnabled(enabled);
}

void MainWindow::onCanDeleteSelectionChanged(bool enabled)
{
    if (fromCurrentDocument())
        ui->actionDelete->setEnabled(enabled);
}

// --- Find ---

void MainWindow::onFind()
{
    if (!m_currentDocument)
        return;
    // 1. The selection becomes the text to find.
    const QString selected = m_currentDocument->selectedText();
    // Without a selection the bar keeps its previous text. With one, the found state is set to
    // true, since the text plainly occurs in the document and a mark left by an earlier failed
    // search no longer applies.
    if (!selected.isEmpty()) {
        m_searchBar->setSearchText(selected);
        m_searchBar->setSearchTextFound(true);
    }
    // 2, 3. The bar, with the focus in the field the command is about.
    const bool replace = sender() == ui->actionReplace;
    // sender() is the Replace action only when that action's signal invoked this slot. Any other
    // caller, a direct call included, gets the focus in the find field.
    m_searchBar->open(replace ? SearchReplaceWidget::ReplaceFocus : SearchReplaceWidget::FindFocus);
    // 4.
    m_currentDocument->searchStarted();
}

void MainWindow::onSearchTextFound(bool found)
{
    // The bar sounds the beep of a failed search itself.
    if (fromCurrentDocument())
        m_searchBar->setSearchTextFound(found);
}

void MainWindow::onSearchResults(QList<SearchResult> results)
{
    // Results of a search in another document must not replace the list shown for the current one.
    if (!fromCurrentDocument())
        return;
    m_searchResultsDock->setSearchResults(results);
    // Brings the panel to the front when it shares its dock area with others as tabs.
    m_searchResultsDock->raise();
}

void MainWindow::onSearchCanceled()
{
    if (!m_currentDocument)
        return;
    // Gives the keyboard back to the document once the search ends. View 0 is the main editing
    // view, the same role that onCursorPositionChanged() and onContextMenuRequested() test for; it
    // may be null.
    if (QWidget* view = m_currentDocument->view(0))
        view->setFocus(Qt::OtherFocusReason);
}

void MainWindow::onFindNext()
{
    if (m_currentDocument)
        m_currentDocument->findNext();
}

void MainWindow::onFindPrev()
{
    if (m_currentDocument)
        m_currentDocument->findPrev();
}

void MainWindow::onFindAll()
{
    if (m_currentDocument)
        m_currentDocument->findAll();
}

void MainWindow::onReplaceAndFindNext()
{
    if (m_currentDocument)
        m_currentDocument->replaceAndFindNext();
}

void MainWindow::onReplaceAndFindPrev()
{
    if (m_currentDocument)
        m_currentDocument->replaceAndFindPrev();
}

void MainWindow::onReplaceAll()
{
    if (m_currentDocument)
        m_currentDocument->replaceAll();
}

void MainWindow::onSearchParamsChanged()
{
    // Changes made while the bar is hidden are not passed on to the document.
    if (m_currentDocument && m_searchBar->isVisible())
        m_currentDocument->searchParamsChanged();
}

// --- Insert and Data ---

void MainWindow::applyCommand(DocumentController::Command command, const QVariant& value)
{
    // Ignores the result of apply(). Commands whose action must follow the outcome, such as
    // sorting and filtering, call apply() themselves.
    if (m_currentDocument)
        m_currentDocument->apply(command, value);
}

void MainWindow::onInsertColor()
{
    applyCommand(DocumentController::InsertColour);
}

void MainWindow::onInsertFont()
{
    applyCommand(DocumentController::InsertFont);
}

void MainWindow::onSortData(bool checked)
{
    // apply() returning false means the sorting did not take effect, so the check mark that the
    // click has already set is taken back. Filtering works the same way.
    if (m_currentDocument && !m_currentDocument->apply(DocumentController::ShowSorting, checked))
        ui->actionSortData->setChecked(false);
}

void MainWindow::onFilterData(bool checked)
{
    if (m_currentDocument && !m_currentDocument->apply(DocumentController::ShowFiltering, checked))
        ui->actionFilterData->setChecked(false);
}

void MainWindow::onTransposeData()
{
    applyCommand(DocumentController::Transpose);
}

void MainWindow::onInsertRowAbove()
{
    applyCommand(DocumentController::InsertRowAbove);
}

void MainWindow::onInsertRowBelow()
{
    applyCommand(DocumentController::InsertRowBelow);
}

void MainWindow::onInsertColumnBefore()
{
    applyCommand(DocumentController::InsertColumnBefore);
}

void MainWindow::onInsertColumnAfter()
{
    applyCommand(DocumentController::InsertColumnAfter);
}

void MainWindow::onDeleteRow()
{
    applyCommand(DocumentController::DeleteRow);
}

void MainWindow::onDeleteColumn()
{
    applyCommand(DocumentController::DeleteColumn);
}

// --- Experiment ---

void MainWindow::onRunScript()
{
    // The run interface is optional for a document, so it is found by a cast across to it. The
    // cast gives null both for a document without it and for no document at all, so one test
    // covers both.
    auto* runtime = dynamic_cast<DocumentController::IRuntimeSupport*>(m_currentDocument.data());
    if (runtime != nullptr)
        runWithRunActionsHidden([runtime] { runtime->runScript(); });
}

void MainWindow::onRunMonkey()
{
    auto* runtime = dynamic_cast<DocumentController::IRuntimeSupport*>(m_currentDocument.data());
    if (runtime != nullptr)
        runWithRunActionsHidden([runtime] { runtime->runMonkey(); });
}

void MainWindow::onValidateScript()
{
    // Validation goes without runWithRunActionsHidden(), so About, Exit and Preferences stay
    // visible during it.
    if (auto* runtime = dynamic_cast<DocumentController::IRuntimeSupport*>(m_currentDocument.data()))
        runtime->validateScript();
}

void MainWindow::onRunElement()
{
    // Needs two things: a document that can run and a script view that last had the focus. The
    // document does the running, while the view only supplies the name of the element.
    auto* runtime = dynamic_cast<DocumentController::IRuntimeSupport*>(m_currentDocument.data());
    IScriptModelClient* view = focusedScriptView();
    if (runtime == nullptr || view == nullptr)
        return;
    // Asks the view again instead of reading the action's text, which is translated and made for
    // display. The argument must match the one in updateElementActions(), so that the element run
    // is the one the menu names.
    const QString name = view->selectedElementName(true);
    if (!name.isEmpty())
        runWithRunActionsHidden([runtime, name] { runtime->runElement(name); });
}

// Finds the script view that the element commands refer to, or null if the widget in question is
// not one. The last focused widget is used because opening a menu can take the focus away from the
// view.
IScriptModelClient* MainWindow::focusedScriptView() const
{
    QWidget* widget = ArvellaApp::lastFocusWidget();
    // The fallback applies only when the application object is not an ArvellaApp. In the program
    // itself a null last focus widget stays null, and the cast below turns it into a null result.
    if (widget == nullptr && qobject_cast<ArvellaApp*>(QCoreApplication::instance()) == nullptr)
        widget = QApplication::focusWidget(); // a host without the program's focus tracking
    return dynamic_cast<IScriptModelClient*>(widget);
}

// Brings the three element actions in line with the caret. The file path and the word are stored
// as data in their actions, and onOpenFileAttribute() and onGoToDefinition() later work from that
// data, so this must run whenever the caret moves. With no script view, each value is empty and
// all three actions are disabled.
void MainWindow::updateElementActions()
{
    IScriptModelClient* view = focusedScriptView();
    // 1. Running the element under the caret.
    const QString name = view != nullptr ? view->selectedElementName(true) : QString();
    ui->actionRunElement->setEnabled(!name.isEmpty());
    // The name appears in the label: an element called Trial1 gives "Run Trial1", and no element
    // gives the plain "Run element".
    ui->actionRunElement->setText(name.isEmpty() ? tr("Run element") : tr("Run %1").arg(name));

    // 2. Opening the file that the selected attribute names.
    int start = 0;
    int end = 0;
    // Fills start and end as well as returning the range. They are used only when the returned
    // text is not empty; otherwise they keep no meaning for the model.
    const QString range = view != nullptr ? view->selectedElementRange(true, start, end) : QString();
    m_openFileAction->setEnabled(!range.isEmpty());
    QString path;
    if (!range.isEmpty()) {
        // The view knows what is selected, but resolving that to a file is the document model's
        // work, hence the second interface. A document without it leaves the path empty.
        if (auto* model = dynamic_cast<DocumentController::IScriptModelSupport*>(m_currentDocument.data()))
            path = model->fileNameInRange(start, end);
    }
    // The label shows the bare file name while the data keeps the whole path: for
    // /home/user/face.png the menu reads "Open face.png" and the slot opens the full path.
    m_openFileAction->setText(path.isEmpty() ? QString() : tr("Open %1").arg(QFileInfo(path).fileName()));
    m_openFileAction->setData(path);

    // 3. The definition of the word at the caret.
    const QString word = view != nullptr ? view->wordAtCursor() : QString();
    ui->actionGoToDefinition->setEnabled(!word.isEmpty());
    ui->actionGoToDefinition->setData(word);
}

void MainWindow::onOpenFileAttribute()
{
    // The file opens in the program the desktop associates with its type.
    const QString path = m_openFileAction->data().toString();
    // An empty path means the selected range did not lead to a file, so there is nothing to
    // launch. fromLocalFile() builds a proper file URL, escaping characters such as # that would
    // otherwise be read as part of the URL's syntax.
    if (!path.isEmpty())
        UrlLauncher::openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::onGoToDefinition()
{
    // The word was stored by updateElementActions() at the last caret move, so it survives the
    // focus moving to the menu.
    const QString name = ui->actionGoToDefinition->data().toString();
    auto* model = dynamic_cast<DocumentController::IScriptModelSupport*>(m_currentDocument.data());
    if (name.isEmpty() || model == nullptr)
        return;
    // Three outcomes follow: no match is reported in a box, a single match is jumped to at once,
    // and several are listed in the search results panel for the user to choose from.
    const QList<SearchResult> results = model->findReferences(name);
    if (results.isEmpty()) {
        // The name comes from the document and lands in rich text, so it is escaped: a<b is shown
        // as typed instead of being read as a tag.
        QMessageBox box(QMessageBox::Warning, tr("Definition Not Found"),
                        tr("<html>The definition for the following element was not found:<br/><br/><b>%1</b><br/></html>")
                            .arg(name.toHtmlEscaped()),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("definitionNotFoundBox"));
        arvella::platform::prompts().execDialog(box);
    } else if (results.size() == 1) {
        m_currentDocument->goToPosition(results.first().position);
    } else {
        // Shares the panel with Find All, so the list of definitions replaces the results of the
        // last search.
        m_searchResultsDock->setSearchResults(results);
        m_searchResultsDock->raise();
    }
}

// --- Positions and context menus ---

void MainWindow::onCursorPositionChanged(int row, int col, int pos, int viewRole)
{
    if (!fromCurrentDocument())
        return;
    // Only the main view, role 0, feeds the row and column display. The element actions are
    // refreshed for every role, since the explorer can hold the selected element too.
    if (viewRole == 0)
        m_positionInfo->positionChanged(row, col, pos);
    updateElementActions();
}

void MainWindow::onSelectionChanged(int rows, int cols)
{
    if (fromCurrentDocument())
        m_positionInfo->selectionChanged(rows, cols);
}

// Role 1 is the script explorer and role 0 the main view, whose menu depends on the kind of
// document. Other roles get no menu.
void MainWindow::onContextMenuRequested(QPoint /*pos*/, QPoint globalPos, int /*reason*/, int viewRole)
{
    if (!fromCurrentDocument())
        return;
    if (viewRole == 1) {
        onScriptExplorerContextMenuRequested(globalPos);
        return;
    }
    if (viewRole != 0)
        return;
    const int kind = m_currentDocument->documentKind();
    if (kind == DocumentController::DataDocument)
        m_dataContextMenu->exec(globalPos);
    else if (kind == DocumentController::ScriptDocument)
        m_scriptContextMenu->exec(globalPos);
}

void MainWindow::onScriptExplorerContextMenuRequested(const QPoint& globalPos)
{
    // Must come first, because the tests below read the enabled states that this call sets. The
    // explorer's selection may have changed since the last caret signal.
    updateElementActions();
    QList<QAction*> actions;
    if (ui->actionRunElement->isEnabled())
        actions.append(ui->actionRunElement);
    if (m_openFileAction->isEnabled())
        actions.append(m_openFileAction);
    // With neither action available no menu opens, rather than an empty one.
    if (!actions.isEmpty())
        QMenu::exec(actions, globalPos);
}

// --- Printing ---

QPrinter* MainWindow::printer()
{
    // Created on first use and then kept for the life of the window, so that the settings chosen
    // in Page Setup carry over to the preview and to printing. The window owns the printer;
    // callers must not delete it.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void MainWindow::onPageSetup()
{
    QPageSetupDialog dialog(printer(), this);
    arvella::platform::prompts().execDialog(dialog);
}

void MainWindow::onPrintPreview()
{
    if (!m_currentDocument)
        return;
    printer()->setDocName(m_currentDocument->documentTitle());
    QPrintPreviewDialog dialog(printer(), this);
    // The dialog emits paintRequested each time it needs the pages, for instance after a change of
    // paper size or orientation, and passes the printer to draw on. The connection ends with the
    // dialog.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, m_currentDocument.data(), &DocumentController::print);
    arvella::platform::prompts().execDialog(dialog);
}

void MainWindow::onPrint()
{
    if (!m_currentDocument)
        return;
    printer()->setDocName(m_currentDocument->documentTitle());
    QPrintDialog dialog(printer(), this);
    // The document is tested a second time because the dialog runs its own event loop, in which
    // the current document may be closed.
    if (arvella::platform::prompts().execDialog(dialog) == QDialog::Accepted && m_currentDocument)
        m_currentDocument->print(printer());
}

// --- Tools ---

void MainWindow::setToolOpener(Tool tool, ToolOpener opener)
{
    // Each Tool value needs a case below, since the action is used without a null check after the
    // switch.
    QAction* action = nullptr;
    switch (tool) {
    case Tool::ParallelPortMonitor: action = ui->actionParallelPortMonitor; break;
    case Tool::SerialPortMonitor: action = ui->actionSerialPortMonitor; break;
    case Tool::KeyboardScanCodes: action = ui->actionKeyboardScancodes; break;
    case Tool::MicrophoneWizard: action = ui->actionMicrophoneWizard; break;
    case Tool::SpeechTrainingWizard: action = ui->actionSpeechTrainingWizard; break;
    case Tool::AnalyzeRecordedResponses: action = ui->actionAnalyzeRecordedResponses; break;
    case Tool::SystemInformation: action = ui->actionSysInfo; break;
    case Tool::ViewLogFile: action = ui->actionViewLogFile; break;
    }
    // An empty opener disables the entry. This has to stay ahead of the insert, which moves the
    // opener away and leaves its state unspecified.
    action->setEnabled(static_cast<bool>(opener));
    // Registering a tool again replaces its earlier opener.
    m_toolOpeners.insert(static_cast<int>(tool), std::move(opener));
}

void MainWindow::openTool(Tool tool)
{
    // value() gives an empty function for a tool that was never registered, so the call does
    // nothing then. It is a copy, so the opener may even be replaced while it runs.
    const ToolOpener opener = m_toolOpeners.value(static_cast<int>(tool));
    if (opener)
        opener(this);
}

void MainWindow::onParallelPortMonitor()
{
    openTool(Tool::ParallelPortMonitor);
}

void MainWindow::onSerialPortMonitor()
{
    openTool(Tool::SerialPortMonitor);
}

void MainWindow::onKeyboardScanCodes()
{
    openTool(Tool::KeyboardScanCodes);
}

void MainWindow::onMicrophoneWizard()
{
    openTool(Tool::MicrophoneWizard);
}

void MainWindow::onSpeechTrainingWizard()
{
    openTool(Tool::SpeechTrainingWizard);
}

void MainWindow::onAnalyzeRecordedResponses()
{
    openTool(Tool::AnalyzeRecordedResponses);
}

void MainWindow::onSysInfo()
{
    openTool(Tool::SystemInformation);
}

void MainWindow::onViewLogFile()
{
    openTool(Tool::ViewLogFile);
}

void MainWindow::onPreferences()
{
    PreferencesDialog dialog(this);
    arvella::platform::prompts().execDialog(dialog);
}

// --- Help ---

void MainWindow::onHelpContext()
{
    // Stays empty when no script view had the focus or the view has no topic for the caret. The
    // signal is emitted all the same, and the receiver decides what an empty topic shows. A topic
    // called Slide becomes language/Slide.htm.
    QString topic;
    if (IScriptModelClient* view = focusedScriptView()) {
        const QString viewTopic = view->helpTopic();
        if (!viewTopic.isEmpty())
            topic = QStringLiteral("language/%1.htm").arg(viewTopic);
    }
    emit helpTopicRequested(topic);
}

void MainWindow::onCheckForUpdates()
{
    // The program connects the entry to its update dialog and enables it when the editor opens.
}

QString MainWindow::makerSite()
{
    return QStringLiteral("https://www.%1").arg(arvella::makerDomain());
}

QString MainWindow::supportMail()
{
    return QStringLiteral("support@%1").arg(arvella::makerDomain());
}

QString MainWindow::forumUrl()
{
    return QStringLiteral("https://forum.%1").arg(arvella::makerDomain());
}

void MainWindow::onGoToForums()
{
    UrlLauncher::openUrl(QUrl(forumUrl()));
}

QString MainWindow::aboutText()
{
    // A template for one line of the table. arg() returns a new string and leaves this one
    // unchanged, so it can be reused for each row.
    const QString row = QStringLiteral("<tr><td align=\"right\"><b>%1</b></td><td>%2</td></tr>");
    // WordSize is the pointer size the program was built for, not that of the system. A 64-bit
    // build reads as the version text followed by "64bit (build 2663)".
    const QString version = QStringLiteral("%1 %2bit (build %3)")
                                .arg(QString::fromLatin1(ArvellaApp::VersionText))
                                .arg(QSysInfo::WordSize)
                                .arg(QString::fromLatin1(BuildNumber));
    // The three texts go in through one arg() call, which replaces them in a single pass, so a
    // percent sign inside one is not taken for a placeholder. Both %1 and %2 occur twice, as link
    // target and as visible text.
    QString html = QStringLiteral("<html><table cellspacing=\"8\"><tr><td><img src=\":/images/aboutLogo.png\"/></td>"
                                  "<td align=\"center\"><a href=\"%1\">%1</a><br/><a href=\"mailto:%2\">%2</a><br/><br/>%3</td></tr>"
                                  "<tr><td colspan=\"2\"><table>")
                       .arg(makerSite(), supportMail(), tr("Copyright &copy; Ternwick. All rights reserved."));
    html += row.arg(tr("Platform:"), tr("Linux"));
    html += row.arg(tr("Version:"), version);
    // The compiler fills in the date and time at which this source file was compiled, so a build
    // that does not recompile it keeps the earlier values.
    html += row.arg(tr("Build Date:"), QString::fromLatin1(__DATE__));
    html += row.arg(tr("Build Time:"), QString::fromLatin1(__TIME__));
    html += QStringLiteral("</table></td></tr></table></html>");
    return html;
}

void MainWindow::onAbout()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, tr("About Arvella"), aboutText(), QMessageBox::Ok, this,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setObjectName(QStringLiteral("aboutBox"));
    // The box deletes itself on closing, which is why it is made with new and not on the stack.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::RichText);
    QPalette palette = box->palette();
    // All three groups are set, so the background stays white when the box loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, Qt::white);
    box->setPalette(palette);
    // Turns null by itself once the box is deleted, so the test after the dialog does not touch a
    // dead object.
    QPointer<QMessageBox> guard(box);
    arvella::platform::prompts().execDialog(*box);
    // A box the prompts never showed is not closed, so not deleted by itself.
    if (guard)
        guard->deleteLater();
}
