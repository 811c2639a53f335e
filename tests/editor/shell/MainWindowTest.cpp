/*
 * Drives a real MainWindow through its actions, signals and events and checks the tabs, titles,
 * panels, questions and hand-overs that result. The fixture clears the settings, sends questions
 * to a SimPrompts that answers from a queue and records what was asked, and collects opened links
 * in a list, so no test waits for a user. A typical test queues its answers, triggers an action
 * and then reads the window and the recorded questions; the answers must be queued first, because
 * the question is asked and answered inside the trigger. Scripted documents and views let a test
 * decide what lies at the caret and what a run or lookup returns. The application and the engine
 * are shared by the whole suite, the window is new for every test.
 */
#include "editor/app/ARRuntimeProxy.h"
#include "editor/documents/DocumentOpening.h"
#include "editor/documents/PlainScriptController.h"
#include "editor/documents/RecentFiles.h"
#include "editor/shell/MainWindow.h"
#include "editor/shell/MessageListDockWidget.h"
#include "editor/shell/PositionInfoWidget.h"
#include "editor/shell/ScriptModelInterfaces.h"
#include "editor/shell/SearchReplaceWidget.h"
#include "editor/shell/SearchResultsDockWidget.h"
#include "editor/shell/Ui_MainWindow.h"
#include "editor/shell/UrlLauncher.h"
#include "engine/native/host/EngineHost.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

using arvella::platform::DialogAnswer;
namespace MessageAnswer = arvella::platform::MessageAnswer;
using arvella::platform::SimPrompts;

namespace {

// A script document whose runs and model questions the test scripts: it records what the window
// asks of it.
class ScriptedDocument : public PlainScriptController,
                         public DocumentController::IRuntimeSupport,
                         public DocumentController::IScriptModelSupport
{
public:
    explicit ScriptedDocument(QObject* parent) : PlainScriptController(parent) {}

    // IRuntimeSupport
    QString elementNameAt(int, bool) override { return QString(); }
    QList<ElementNode*> findElement(const QString&) override { return {}; }
    void elementAtCursor(arvella::ElementTypeCode& type, QString& name) override
    {
        // Both outputs are written on every call, so a caller never reads a value left over from
        // before.
        type = -1;
        name.clear();
    }
    bool runMonkey() override { return recordRun(QStringLiteral("monkey")); }
    bool runScript() override { return recordRun(QStringLiteral("script")); }
    bool validateScript() override { return recordRun(QStringLiteral("validate")); }
    // The key is recorded behind a prefix, which tells this run from the whole-script ones:
    // "trial.first" becomes "element trial.first".
    bool runElement(const QString& key) override { return recordRun(QStringLiteral("element ") + key); }

    // IScriptModelSupport
    QString fileNameInRange(int start, int end) override
    {
        // Noting the range lets a test check that the numbers the view gave out, 10 and 40, arrive
        // here unchanged as "10-40". The answer itself does not depend on the range.
        ranges.append(QStringLiteral("%1-%2").arg(start).arg(end));
        return fileInRange;
    }
    QString selectedElementName(bool) override { return QString(); }
    QString helpTopicAtCursor() override { return QString(); }
    QString emptyText() override { return QString(); }
    QList<SearchResult> findReferences(const QString& name) override
    {
        // The name is recorded as it arrives, before any answer is given. The number of hits in
        // references then selects the case under test: none, one or several.
        lookedUp.append(name);
        return references;
    }

    // Records the target in place of moving a caret, so a test can tell a jump from a mere
    // listing.
    void goToPosition(DocumentPosition position) override { positions.append(position); }

    // What the Help, Exit and Preferences entries showed while each run lasted.
    std::function<void()> duringRun;
    // One entry per run in call order: "script", "monkey", "validate", or "element " followed by
    // the key.
    QStringList runs;
    // The answer to the next findReferences call; a test sets it before triggering the lookup.
    QList<SearchResult> references;
    QStringList lookedUp;
    QString fileInRange;
    QStringList ranges;
    QList<DocumentPosition> positions;

private:
    // Common end of all four run methods. It notes the run first, then calls the test's hook while
    // the window is still inside its run command, so the hook sees the window as it is during a
    // run. Success is reported each time.
    bool recordRun(const QString& what)
    {
        runs.append(what);
        // The hook is optional, and calling an empty std::function throws.
        if (duringRun)
            duringRun();
        return true;
    }
};

// A view of a script model with scripted answers.
class ScriptedView : public QPlainTextEdit, public IScriptModelClient
{
public:
    QString selectedElementName(bool) override { return element; }
    QString helpTopic() override { return topic; }
    // Writes start and end only when an attribute is set; with an empty attribute the caller's
    // values stay as they were. 10 and 40 are arbitrary, chosen to be recognised in
    // ScriptedDocument::ranges.
    QString selectedElementRange(bool, int& start, int& end) override
    {
        if (!attribute.isEmpty()) {
            start = 10;
            end = 40;
        }
        return attribute;
    }
    QString wordAtCursor() override { return word; }

    // The four answers are plain fields. After changing one, a test emits cursorPositionChanged on
    // the document, which is the moment at which the window's actions are expected to follow.
    QString element;
    QString topic;
    QString attribute;
    QString word;
};

class MainWindowTest : public ::testing::Test
{
protected:
    // The application comes first, since widgets need one. The static local starts the engine once
    // per process, even if the suite is set up again in the same run.
    static void SetUpTestSuite()
    {
        arvella::testsupport::widgetApplication();
        // The engine reports to the runtime bridge, as in the program.
        static const bool started = arvella::initializeEngine(QByteArray(), &ARRuntimeProxy::notifyCallback, nullptr);
        ASSERT_TRUE(started);
    }

    // The order counts: settings are cleared and both hooks installed before the window is built,
    // so its constructor already finds empty settings and the simulated prompts.
    void SetUp() override
    {
        editortest::clearSettings();
        arvella::platform::setPromptsForTesting(&prompts);
        // Returning true reports the link as opened. The lambda holds the fixture's this pointer,
        // so TearDown has to take it out again.
        UrlLauncher::setOpenerForTesting([this](const QUrl& url) {
            openedUrls.append(url);
            return true;
        });
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<MainWindow>();
    }

    void TearDown() override
    {
        // The window goes first, while the prompts and the opener are still in place for anything
        // it does as it closes down. Only then are the hooks removed, as both point into this
        // fixture.
        window.reset();
        UrlLauncher::setOpenerForTesting({});
        arvella::platform::setPromptsForTesting(nullptr);
    }

    // A file in the test's folder with the given text.
    QString file(const QString& name, const QByteArray& text = QByteArray("<text a>\n/items = (\"a\")\n</text>\n"))
    {
        // The QFile closes when it goes out of scope, so the text is on disk before the caller
        // gets the path. An existing file of that name is overwritten. EXPECT is used because
        // ASSERT cannot return from a function that has a result.
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return path;
    }

    QString dataFile(const QString& name)
    {
        // A tab-separated table with a header line and four rows of three columns, enough for a
        // data document to open on.
        return file(name, "subject\ttrial\trt\n1\t1\t500\n1\t2\t510\n1\t3\t490\n1\t4\t480\n");
    }

    Ui_MainWindow& form() { return window->form(); }
    QTabWidget* tabs() { return form().documentsTabWidget; }

    // Titles in tab order, from left to right, so a comparison checks the set of documents and
    // their places at once.
    QStringList tabTitles()
    {
        QStringList titles;
        for (int i = 0; i < tabs()->count(); ++i)
            titles.append(tabs()->tabText(i));
        return titles;
    }

    QString currentTitle() { return tabs()->tabText(tabs()->currentIndex()); }

    // Adds a scripted script document and makes it current.
    ScriptedDocument* addScripted()
    {
        // The window is the document's parent and deletes it at the latest when it is destroyed
        // itself; the returned pointer is only borrowed.
        auto* document = new ScriptedDocument(window.get());
        window->addDocument(document);
        window->activateDocument(document);
        return document;
    }

    // Whether the tool bar shows a button for the action.
    bool shownOnToolBar(QAction* action)
    {
        // Asks the action and not its button, so the answer is right before the window is shown
        // too. An action that stays on the bar but is hidden, like Run Element on a data tab, does
        // not count.
        return !action->isSeparator() && action->isVisible() && form().mainToolBar->actions().contains(action);
    }

    // The title of the bottom panel in front.
    QString frontPanel()
    {
        // QMainWindow makes the tab bar of stacked docks its own direct child, whereas the
        // document tabs' bar belongs to their tab widget. The parent and the count of three panels
        // thus single out the right bar; if there is none, the result is empty.
        for (QTabBar* bar : window->findChildren<QTabBar*>()) {
            if (bar->parent() == window.get() && bar->count() == 3)
                return bar->tabText(bar->currentIndex());
        }
        return QString();
    }

    SimPrompts prompts;
    QTemporaryDir folder;
    QList<QUrl> openedUrls;
    // Declared last and therefore destroyed first, so the prompts, folder and URL list outlive the
    // window even where TearDown has not reset it.
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, StartsWithOneUntouchedScriptAndTheFormsCommandsInPlace)
{
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("(new script)")});
    // windowTitle() returns the raw text. Qt shows the modified marker in place of "[*]" only
    // while isWindowModified() is true.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("(new script)[*] - Arvella 4"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);

    // The keys the window gives in place of the form's.
    EXPECT_EQ(form().actionRedo->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
    // The expected keys come from Qt's own table for the platform, because the standard close keys
    // differ between desktops.
    EXPECT_EQ(form().actionCloseTab->shortcuts(), QKeySequence::keyBindings(QKeySequence::Close));

    // The find sub-menu: the form's entry, then the bar's commands with their keys.
    QStringList find;
    // Each entry is the object name, a space and the shortcut. An action without a key therefore
    // ends in a space, as "actionCaseSensitive " does, and a key added by mistake would show in
    // the list.
    for (QAction* action : form().menuFindReplace->actions())
        find.append(action->isSeparator() ? QStringLiteral("-")
                                          : action->objectName() + QLatin1Char(' ') + action->shortcut().toString());
    EXPECT_EQ(find, (QStringList{"actionFind Ctrl+F", "-", "actionCaseSensitive ", "actionWholeWords ",
                                 "actionWholeCells ", "actionUseRegExp ", "-", "actionSearchByRows ",
                                 "actionSearchByColumns ", "-", "actionFindNext F3", "actionFindPrev Shift+F3",
                                 "actionFindAll Ctrl+Shift+F", "-", "actionReplace Ctrl+H",
                                 "actionReplaceAndFindNext Ctrl+=", "actionReplaceAndFindPrev Ctrl+-",
                                 "actionReplaceAll Ctrl+Shift+H"}));

    // A script is current: thirteen buttons, Run Element among them.
    int buttons = 0;
    int separators = 0;
    // Separators are counted first. A hidden action falls into neither count, so 13 means buttons
    // that can be seen.
    for (QAction* action : form().mainToolBar->actions()) {
        if (action->isSeparator())
            ++separators;
        else if (shownOnToolBar(action))
            ++buttons;
    }
    EXPECT_EQ(buttons, 13);
    EXPECT_EQ(separators, 4);
    // Being in the window's own action list is what makes F1 work: Qt fires an action's shortcut
    // only when the action belongs to a widget.
    EXPECT_TRUE(form().actionHelpContext->parent() == window.get() && window->actions().contains(form().actionHelpContext));

    // The panels: the message list in front of the output and the search results, each tab with
    // its picture; the View menu shows and hides them and the tool bar.
    const QList<QDockWidget*> docks = window->findChildren<QDockWidget*>();
    ASSERT_EQ(docks.size(), 3);
    QStringList view;
    for (QAction* action : form().menuView->actions()) {
        view.append(action->text());
        // Fails only for an action that has no icon and is not the tool bar's toggle; that one may
        // go without a picture, the panels' toggles may not.
        EXPECT_FALSE(action->icon().isNull() && action != form().mainToolBar->toggleViewAction()) << action->text().toStdString();
    }
    // Three panels and the tool bar, whose toggle has to come last.
    EXPECT_EQ(view.size(), 4);
    EXPECT_EQ(view.last(), form().mainToolBar->toggleViewAction()->text());
    auto* messages = window->findChild<MessageListDockWidget*>();
    ASSERT_NE(messages, nullptr);
    // tabifiedDockWidgets leaves out the dock it is asked about, so three stacked panels give two.
    EXPECT_EQ(window->tabifiedDockWidgets(messages).size(), 2);
    // The window is shown and exposed before the panels' tab bar is read, so that the dock layout
    // has been carried out.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(frontPanel(), messages->windowTitle());
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        // The same test as in frontPanel picks the panels' tab bar and passes over the documents'
        // one.
        if (bar->parent() == window.get() && bar->count() == 3) {
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(bar->tabIcon(i).isNull()) << bar->tabText(i).toStdString();
        }
    }

    // The tools and the update check are not there yet; the help is.
    for (QAction* action : {form().actionCheckForUpdates, form().actionSysInfo, form().actionParallelPortMonitor})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    for (QAction* action : {form().actionHelpToc, form().actionHelpIndex, form().actionHelpSearch})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
}

// The tabs go from "(new script)" to a, then to a, b, c with c in front, and last back to a in
// front with the count still three.
TEST_F(MainWindowTest, OpeningReplacesTheUntouchedScriptActivatesOpenFilesAndTheLast)
{
    const QString a = file(QStringLiteral("a.arx"));
    const QString b = file(QStringLiteral("b.arx"));
    const QString c = file(QStringLiteral("c.arx"));

    // The first file takes the untouched script's place.
    window->openFiles({a}, true);
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("a.arx")});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("a.arx[*] - Arvella 4"));

    // Several at once: the last is current; one already open only comes to the front.
    window->openFiles({b, c}, true);
    EXPECT_EQ(tabTitles(), (QStringList{"a.arx", "b.arx", "c.arx"}));
    EXPECT_EQ(currentTitle(), QStringLiteral("c.arx"));
    window->openFiles({a}, true);
    EXPECT_EQ(tabs()->count(), 3);
    EXPECT_EQ(currentTitle(), QStringLiteral("a.arx"));
}

TEST_F(MainWindowTest, AScriptTypedIntoIsKeptWhenAFileOpens)
{
    // The key is sent straight to the document's main view, so the window need not be visible or
    // have the focus.
    auto* editor = window->currentDocument()->view(0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_X);
    ASSERT_TRUE(window->currentDocument()->isModified());
    EXPECT_TRUE(window->isWindowModified());
    // The difference from the previous test is the typed letter: the untitled script is no longer
    // untouched, so the file opens beside it and does not take its place.
    window->openFiles({file(QStringLiteral("a.arx"))}, true);
    EXPECT_EQ(tabTitles(), (QStringList{"(new script)", "a.arx"}));
}

// Files are matched by the file they name: a missing file matches no untitled document, and two
// files whose names differ only in letter case are two documents; a name in the wrong case finds
// the file of the right one.
TEST_F(MainWindowTest, OpenDocumentsAreMatchedByTheFileTheyName)
{
    // The two names can exist side by side because the file system tells upper from lower case; on
    // one that does not, the second call would overwrite the first file.
    const QString lower = file(QStringLiteral("case.arx"));
    const QString upper = file(QStringLiteral("CASE.arx"));
    window->openFiles({lower, upper}, true);
    EXPECT_EQ(tabTitles(), (QStringList{"case.arx", "CASE.arx"}));

    const QString only = file(QStringLiteral("Only.arx"));
    window->openFiles({only}, true);
    // No file called only.arx exists, only Only.arx. The name must lead to the tab already open,
    // so the count stays at three: case, CASE and Only.
    window->openFiles({folder.filePath(QStringLiteral("only.arx"))}, true);
    EXPECT_EQ(tabs()->count(), 3);
    EXPECT_EQ(currentTitle(), QStringLiteral("Only.arx"));

    // A file that vanished is reported, and no other tab comes to the front for it.
    form().actionNewScript->trigger();
    // An untitled document names no file, and neither does a path to a missing one. This index
    // lets the test check that the two are not taken for a match.
    const int untitled = tabs()->currentIndex();
    window->activateDocument(window->documents().first());
    // The number of boxes so far, so that the check below demands exactly one new message,
    // whatever came before.
    const int boxes = prompts.askedBoxes().size();
    window->openFiles({folder.filePath(QStringLiteral("gone.arx"))}, true);
    EXPECT_NE(tabs()->currentIndex(), untitled);
    EXPECT_EQ(currentTitle(), QStringLiteral("case.arx"));
    ASSERT_EQ(prompts.askedBoxes().size(), boxes + 1);
    EXPECT_TRUE(prompts.askedBoxes().last().text.contains(QStringLiteral("gone.arx")));
}

// From a, b, c with b current, closing b activates c, which moves into its place. Closing c, the
// last tab, activates a, the new last. Closing a leaves no document, so a fresh untitled script
// appears.
TEST_F(MainWindowTest, ClosingATabActivatesTheNextOrTheNewLastAndKeepsOneDocument)
{
    window->openFiles({file(QStringLiteral("a.arx")), file(QStringLiteral("b.arx")), file(QStringLiteral("c.arx"))}, true);
    window->activateDocument(window->documents().at(1));
    form().actionCloseTab->trigger();
    EXPECT_EQ(tabTitles(), (QStringList{"a.arx", "c.arx"}));
    EXPECT_EQ(currentTitle(), QStringLiteral("c.arx"));
    form().actionCloseTab->trigger();
    EXPECT_EQ(currentTitle(), QStringLiteral("a.arx"));
    form().actionCloseTab->trigger();
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("(new script)")});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("(new script)[*] - Arvella 4"));
    // The fresh script gives way to the next file, as the first one did.
    window->openFiles({file(QStringLiteral("d.arx"))}, true);
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("d.arx")});
    // None of the documents was changed, so no close may have asked about saving.
    EXPECT_TRUE(prompts.askedBoxes().isEmpty());
}

TEST_F(MainWindowTest, TheSavePromptDecidesWhetherAModifiedDocumentCloses)
{
    // Each row types into a new untitled document, answers the save question and states whether
    // the tab goes. A row without a name queues no answer for the file dialog, which then counts
    // as cancelled.
    const struct
    {
        const char* name;
        int answer;
        bool saveNameGiven; // Yes on an untitled document asks for a name
        bool closes;
    } cases[] = {
        {"No closes unsaved", MessageAnswer::No, false, true},
        {"Cancel keeps it", MessageAnswer::Cancel, false, false},
        {"Yes with a cancelled name keeps it", MessageAnswer::Yes, false, false},
        {"Yes with a name saves and closes", MessageAnswer::Yes, true, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        form().actionNewScript->trigger();
        DocumentController* document = window->currentDocument();
        QTest::keyClick(document->view(0), Qt::Key_A);
        ASSERT_TRUE(document->isModified());
        // Documents kept by earlier rows are still open, so the result is compared with the count
        // just before the close and not with a fixed number.
        const int tabsBefore = tabs()->count();
        prompts.queueAnswer(entry.answer);
        // The file name is made from the row's own name, "Yes_with_a_name_saves_and_closes.arx"
        // for the last one, so a file saved by one row cannot satisfy the check of another.
        const QString saved = folder.filePath(QString::fromLatin1(entry.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".arx"));
        if (entry.saveNameGiven)
            prompts.queueFileDialogAnswer({saved});
        form().actionCloseTab->trigger();
        const arvella::platform::AskedMessageBox box = prompts.askedBoxes().last();
        EXPECT_EQ(box.text, QStringLiteral("Save changes to (new script)?"));
        EXPECT_EQ(box.caption, QStringLiteral("Arvella"));
        EXPECT_EQ(tabs()->count(), entry.closes ? tabsBefore - 1 : tabsBefore);
        // The file must exist exactly when a name was given, which also rules out a save on No and
        // on Cancel.
        EXPECT_EQ(QFile::exists(saved), entry.saveNameGiven);
        // A document that stays open would otherwise remain modified through the later rows and
        // the end of the test.
        if (!entry.closes)
            document->setUnmodified();
    }
}

TEST_F(MainWindowTest, ClosingTheWindowStopsAtTheFirstCancel)
{
    window->openFiles({file(QStringLiteral("a.arx")), file(QStringLiteral("b.arx")), file(QStringLiteral("c.arx"))}, true);
    for (DocumentController* document : window->documents())
        QTest::keyClick(document->view(0), Qt::Key_A);
    // Shown so that the visibility check after the refused close has something to prove.
    window->show();
    prompts.queueAnswer(MessageAnswer::No);
    prompts.queueAnswer(MessageAnswer::Cancel);
    // This third answer is not used in the first attempt: b's Cancel ends the closing before c is
    // asked, which is why two boxes are counted below. It is left over for the second attempt,
    // where three modified documents need a No but only two more are queued.
    prompts.queueAnswer(MessageAnswer::No);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(prompts.askedBoxes().size(), 2);
    EXPECT_EQ(prompts.askedBoxes().last().text, QStringLiteral("Save changes to b.arx?"));
    EXPECT_EQ(tabs()->count(), 3);

    // Answered No for every one, the window closes.
    prompts.queueAnswer(MessageAnswer::No);
    prompts.queueAnswer(MessageAnswer::No);
    EXPECT_TRUE(window->close());
}

// Ten files are opened one by one, and the menu keeps the nine newest with the latest on top:
// file9 is "&1", file1 is "&9" and file0 has dropped out.
TEST_F(MainWindowTest, RecentFilesKeepNineNumberedEntriesAndDropAVanishedOne)
{
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths.append(file(QStringLiteral("file%1.arx").arg(i)));
    for (const QString& path : paths)
        window->openFiles({path}, true);
    QList<QAction*> entries = form().menuRecent_Files->actions();
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries.first()->text(), QStringLiteral("&1 ") + QFileInfo(paths.last()).absoluteFilePath());
    EXPECT_EQ(entries.last()->text(), QStringLiteral("&9 ") + QFileInfo(paths.at(1)).absoluteFilePath());
    QList<QFileInfo> stored;
    // Reads the list back from the stored settings, so the test covers what the next start would
    // find and not just the menu.
    loadRecentFiles(stored);
    EXPECT_EQ(stored.size(), 9);

    // The oldest entry's file vanishes: choosing it says so and drops the entry; the action goes
    // once its own slot has returned.
    ASSERT_TRUE(QFile::remove(paths.at(1)));
    // QPointer turns null when the action is destroyed, which lets the test watch the deletion
    // without touching a dead object.
    QPointer<QAction> vanished = entries.last();
    vanished->trigger();
    ASSERT_FALSE(prompts.askedBoxes().isEmpty());
    EXPECT_EQ(prompts.askedBoxes().last().text,
              QStringLiteral("File '%1' does not exist.").arg(QFileInfo(paths.at(1)).absoluteFilePath()));
    EXPECT_EQ(prompts.askedBoxes().last().caption, QStringLiteral("Arvella Error"));
    EXPECT_EQ(window->recentFiles().size(), 8);
    // The count goes from nine to eight because loading replaces the list's content; appending
    // would have given seventeen.
    loadRecentFiles(stored);
    EXPECT_EQ(stored.size(), 8);
    EXPECT_FALSE(form().menuRecent_Files->actions().contains(vanished.data()));
    // The vanished action has left the menu but is still alive, as it must not be deleted inside
    // its own triggered signal. No event loop runs here, so the pending deletion is delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vanished.isNull());

    // An entry whose file is there opens it.
    form().menuRecent_Files->actions().at(2)->trigger();
    // The eight remaining entries start with file9, file8 and file7, so index 2 is file7.
    EXPECT_EQ(currentTitle(), QStringLiteral("file7.arx"));
}

// Depends on Qt telling a null string from an empty one: QString() asks for the earlier text, an
// empty QLatin1String is a real text of no length. The line runs through "first", "second",
// "first", blank and "first" again, so a blank text does not become the text to return to.
TEST_F(MainWindowTest, ANullStatusTextRestoresThePreviousOne)
{
    DocumentController* document = window->currentDocument();
    QStatusBar* bar = window->statusBar();
    emit document->statusChanged(QStringLiteral("first"));
    emit document->statusChanged(QStringLiteral("second"));
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("second"));
    emit document->statusChanged(QString());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("first"));
    // An empty text only clears the line.
    emit document->statusChanged(QLatin1String(""));
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    emit document->statusChanged(QString());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("first"));
    // A document in the background says nothing on the line.
    form().actionNewScript->trigger();
    // The new script is current by now, so this signal comes from a background document and must
    // leave "first" on the line.
    emit document->statusChanged(QStringLiteral("background"));
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("first"));
}

TEST_F(MainWindowTest, ADropOpensOnlyTheFilesThatOpenAsDocuments)
{
    const QString script = file(QStringLiteral("dropped.arx"));
    const QString data = dataFile(QStringLiteral("dropped.ardat"));
    const QString log = file(QStringLiteral("run.log"), "log\n");
    const QString text = file(QStringLiteral("notes.txt"), "notes\n");
    // Plays a drag as Qt delivers it: the enter event first, and the drop only if the enter was
    // accepted. The mime data lives on the lambda's stack, so it outlasts both events. The result
    // tells whether the window was willing to take the files.
    const auto drop = [this](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        if (enter.isAccepted())
            QCoreApplication::sendEvent(window.get(), &dropped);
        return enter.isAccepted();
    };
    // With no file that opens as a document the drag is refused on entry, so the untouched script
    // stays.
    EXPECT_FALSE(drop({log, text}));
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("(new script)")});
    // One suitable file is enough to accept the drag. Of the four files two open, in the order
    // they were dropped, and the others are passed over without a message.
    EXPECT_TRUE(drop({log, script, text, data}));
    EXPECT_EQ(tabTitles(), (QStringList{"dropped.arx", "dropped.ardat"}));
    EXPECT_TRUE(prompts.askedBoxes().isEmpty());
}

TEST_F(MainWindowTest, ADataTabTurnsTheMenusTheToolBarAndTheFindBarToData)
{
    auto* bar = SearchReplaceWidget::instance();
    ASSERT_NE(bar, nullptr);
    // Attached before the data file opens, so that the switch of mode caused by it is counted.
    QSignalSpy modes(bar, &SearchReplaceWidget::modeChanged);
    window->openFiles({dataFile(QStringLiteral("table.ardat"))}, true);
    ASSERT_EQ(currentTitle(), QStringLiteral("table.ardat"));

    Ui_MainWindow& f = form();
    EXPECT_FALSE(f.menuInsert->isEnabled());
    EXPECT_FALSE(f.menuExperiment->isEnabled());
    EXPECT_TRUE(f.menuData->isEnabled());
    for (QAction* action : {f.actionInsertColor, f.actionInsertFont, f.actionValidateScript, f.actionRunScript,
                            f.actionRunMonkey})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    for (QAction* action : {f.actionSortData, f.actionFilterData, f.actionTransposeData, f.actionAddRowAbove,
                            f.actionDeleteColumn})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    // Run Element is hidden on a data tab, while the other run commands are only disabled. That is
    // why the count below falls from thirteen to twelve.
    EXPECT_FALSE(f.actionRunElement->isVisible());
    int buttons = 0;
    for (QAction* action : f.mainToolBar->actions())
        buttons += !action->isSeparator() && shownOnToolBar(action);
    EXPECT_EQ(buttons, 12);

    // The position display speaks of rows and cells; the find bar searches cells.
    QStringList captions;
    for (QLabel* label : window->findChild<PositionInfoWidget*>()->findChildren<QLabel*>())
        captions.append(label->text());
    for (const char* caption : {"Row", "Column", "Cell"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(caption))) << caption << " in " << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(bar->mode(), SearchReplaceWidget::DataMode);
    // Exactly one signal per switch: a second one would mean that the bar was set to its mode
    // twice. The spy goes on counting, so the way back to a script makes two.
    EXPECT_EQ(modes.count(), 1);

    // Back on a script, the reverse.
    form().actionNewScript->trigger();
    EXPECT_TRUE(f.menuExperiment->isEnabled());
    EXPECT_FALSE(f.menuData->isEnabled());
    EXPECT_TRUE(f.actionRunElement->isVisible());
    EXPECT_EQ(bar->mode(), SearchReplaceWidget::ScriptMode);
    EXPECT_EQ(modes.count(), 2);
}

// A data document whose sorting and filtering the test decides.
class ScriptedDataDocument : public PlainScriptController
{
public:
    using PlainScriptController::PlainScriptController;
    // The kind alone tells the window to treat this document as data, although it is built on the
    // plain script controller.
    int documentKind() const override { return DataDocument; }
    // Role 0 reports sorting, any other role filtering. apply() does not change either flag; a
    // test sets them itself.
    bool viewFlag(int role) const override { return role == 0 ? sorted : filtered; }
    bool apply(DocumentController::Command command, QVariant param) override
    {
        // Noted before the answer, so refused commands appear too. The entry is the command's
        // number and its parameter, such as "0=true"; a command without a parameter leaves the
        // right side empty, as in "2=".
        applied.append(QStringLiteral("%1=%2").arg(int(command)).arg(param.toString()));
        return accept;
    }
    bool sorted = false;
    bool filtered = false;
    bool accept = true;
    QStringList applied;
};

TEST_F(MainWindowTest, SortAndFilterFollowTheDocument)
{
    auto* document = new ScriptedDataDocument(window.get());
    // Set before the document becomes current, because the check marks are expected to take over
    // the document's state at that moment.
    document->filtered = true;
    window->addDocument(document);
    window->activateDocument(document);
    EXPECT_FALSE(form().actionSortData->isChecked());
    EXPECT_TRUE(form().actionFilterData->isChecked());

    // A document that refuses to sort leaves the action unchecked; one that sorts keeps it checked.
    document->accept = false;
    // Triggering a checkable action checks it before the document is asked. When the document
    // refuses, the window has to take the mark off again.
    form().actionSortData->trigger();
    EXPECT_FALSE(form().actionSortData->isChecked());
    document->accept = true;
    form().actionSortData->trigger();
    EXPECT_TRUE(form().actionSortData->isChecked());
    // The filter mark was on from the start, so this trigger switches it off and passes false.
    form().actionFilterData->trigger();
    EXPECT_FALSE(form().actionFilterData->isChecked());
    form().actionTransposeData->trigger();
    form().actionDeleteRow->trigger();
    form().actionAddColumnAfter->trigger();
    // Both sort attempts are here, the refused one and the accepted one, each with true.
    // Transposing, deleting a row and adding a column after carry no parameter.
    EXPECT_EQ(document->applied, (QStringList{"0=true", "0=true", "1=false", "2=", "9=", "8="}));
}

TEST_F(MainWindowTest, RunsFromTheMenuHideAboutExitAndPreferencesWhileTheyLast)
{
    ScriptedDocument* document = addScripted();
    QStringList shown;
    // Runs inside the document's run method and writes one digit per action, in the order About,
    // Exit, Preferences: "000" when all three are hidden, "111" when all are visible.
    document->duringRun = [&] {
        shown.append(QStringLiteral("%1%2%3")
                         .arg(form().actionAbout->isVisible())
                         .arg(form().actionExit->isVisible())
                         .arg(form().actionPreferences->isVisible()));
    };
    form().actionRunScript->trigger();
    form().actionRunMonkey->trigger();
    form().actionValidateScript->trigger();
    EXPECT_EQ(document->runs, (QStringList{"script", "monkey", "validate"}));
    // The script and the monkey run hide the three entries; validating does not.
    EXPECT_EQ(shown, (QStringList{"000", "000", "111"}));
    EXPECT_TRUE(form().actionAbout->isVisible() && form().actionExit->isVisible() && form().actionPreferences->isVisible());
}

// The untitled stand-in script runs through the runtime bridge: a monkey run of a script that does
// not build lists its errors in the message list.
TEST_F(MainWindowTest, AMonkeyRunOfAScriptWithAnErrorListsItsMessages)
{
    // The block uses trial t, and t names a stimulus that is defined nowhere. The rest of the
    // script is in order, so the messages can be searched for that one name.
    window->openFiles({file(QStringLiteral("broken.arx"),
                            "<trial t>\n/stimulustimes = [1 = nosuchstimulus]\n</trial>\n"
                            "<block b>\n/trials = [1 = t]\n</block>\n")},
                      true);
    ASSERT_EQ(currentTitle(), QStringLiteral("broken.arx"));
    auto* messages = window->findChild<MessageListDockWidget*>();
    auto* view = messages->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    // The fields and the button are addressed by object name. The answer is queued before the
    // trigger because the dialog asking for subject and group opens inside it.
    DialogAnswer ids;
    ids.texts = {{QStringLiteral("subjectEdit"), QStringLiteral("1")}, {QStringLiteral("groupEdit"), QStringLiteral("1")}};
    ids.button = QStringLiteral("runButton");
    prompts.queueDialogAnswer(ids);
    form().actionRunMonkey->trigger();
    ASSERT_EQ(prompts.askedDialogs().size(), 1);
    EXPECT_EQ(prompts.askedDialogs().first().missing, QStringList());
    ASSERT_GT(view->model()->rowCount(), 0) << window->statusBar()->currentMessage().toStdString();
    QStringList texts;
    // Column 3 of all rows is joined, so the test does not depend on which message comes first or
    // how many there are.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts.append(view->model()->index(row, 3).data().toString());
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("nosuchstimulus"))) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Run complete. Errors were encountered."));
}

// Go To Definition looks the word at the caret of the focused script view up in the document's
// model: none is a warning, one a move, several a list in the search results panel.
TEST_F(MainWindowTest, GoToDefinitionMovesListsOrSaysNotFound)
{
    ScriptedDocument* document = addScripted();
    auto* view = new ScriptedView;
    // The document's widget becomes the view's owner and places it inside the document, where the
    // window looks for the focused script view.
    view->setParent(document->documentWidget());
    view->word = QStringLiteral("trial.<one>");
    window->show();
    // The focused widget is known only in an active window, so the window is activated and waited
    // for before the focus is checked.
    QApplication::setActiveWindow(window.get());
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(QApplication::focusWidget(), view);
    // Setting the view's word changes nothing by itself; the signal makes the window read the view
    // again and enable the action.
    emit document->cursorPositionChanged(1, 2, 3, 0);
    ASSERT_TRUE(form().actionGoToDefinition->isEnabled());
    auto* results = window->findChild<SearchResultsDockWidget*>();
    auto* list = results->findChild<QAbstractItemView*>();

    // Makes a search hit on the given line of this document. The line serves as the range's start,
    // so a jump can be recognised by start().
    const auto hit = [document](int line) {
        return SearchResult{DocumentPosition::fromRange(document->documentInfo(), line, 0), QStringLiteral("line %1").arg(line)};
    };
    // None.
    form().actionGoToDefinition->trigger();
    ASSERT_FALSE(prompts.askedDialogs().isEmpty());
    EXPECT_EQ(prompts.askedDialogs().last().title, QStringLiteral("Definition Not Found"));
    // The word reaches the document whole, with its dot and angle brackets.
    EXPECT_EQ(document->lookedUp, QStringList{QStringLiteral("trial.<one>")});
    EXPECT_TRUE(document->positions.isEmpty());
    // One: the caret goes there, the panel is not touched.
    document->references = {hit(4)};
    form().actionGoToDefinition->trigger();
    ASSERT_EQ(document->positions.size(), 1);
    EXPECT_EQ(document->positions.first().start(), 4);
    // A single hit must bypass the results panel: its list stays empty and it does not come to the
    // front.
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_NE(frontPanel(), results->windowTitle());
    // Several: listed, and the panel comes to the front.
    document->references = {hit(4), hit(9)};
    form().actionGoToDefinition->trigger();
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(frontPanel(), results->windowTitle());
    // Still the one move from the step before, so a list of hits does not move the caret.
    EXPECT_EQ(document->positions.size(), 1);

    // Without a word at the caret there is nothing to look up.
    view->word.clear();
    emit document->cursorPositionChanged(1, 3, 4, 0);
    EXPECT_FALSE(form().actionGoToDefinition->isEnabled());
}

// The element actions follow the focused script view: Run names the element, Open names the file
// of the selected attribute and opens it in its default program.
TEST_F(MainWindowTest, ElementActionsFollowTheFocusedScriptView)
{
    ScriptedDocument* document = addScripted();
    // The document is current but no script view has the focus, so there is no element to run.
    EXPECT_FALSE(form().actionRunElement->isEnabled());
    auto* view = new ScriptedView;
    view->setParent(document->documentWidget());
    view->element = QStringLiteral("trial.first");
    view->attribute = QStringLiteral("file");
    const QString picture = file(QStringLiteral("picture.png"), "png");
    document->fileInRange = picture;
    window->show();
    QApplication::setActiveWindow(window.get());
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The positions in the signal are of no interest here; it is sent so that the window asks the
    // focused view for its element and attribute.
    emit document->cursorPositionChanged(0, 0, 0, 0);
    EXPECT_TRUE(form().actionRunElement->isEnabled());
    EXPECT_EQ(form().actionRunElement->text(), QStringLiteral("Run trial.first"));
    // Shows the whole path: the view gives the attribute's range 10 to 40, and the window hands it
    // to the document to learn the file's name.
    EXPECT_EQ(document->ranges, QStringList{QStringLiteral("10-40")});
    form().actionRunElement->trigger();
    EXPECT_EQ(document->runs, QStringList{QStringLiteral("element trial.first")});

    // The explorer's menu offers the open-file action: its text names the file.
    QAction* open = nullptr;
    // The action is found by its text, which holds only the file's name and not its folder.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Open picture.png"))
            open = action;
    }
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_EQ(openedUrls, QList<QUrl>{QUrl::fromLocalFile(picture)});

    // With neither an element nor an attribute at the caret, both actions are switched off and Run
    // falls back to its general text. The pointer found above stays in use, so the same action
    // object is updated.
    view->element.clear();
    view->attribute.clear();
    emit document->cursorPositionChanged(0, 1, 1, 0);
    EXPECT_FALSE(form().actionRunElement->isEnabled());
    EXPECT_EQ(form().actionRunElement->text(), QStringLiteral("Run element"));
    EXPECT_FALSE(open->isEnabled());
}

TEST_F(MainWindowTest, HelpForumAndToolsGoWhereTheyAreHandedOver)
{
    // The help controller itself is tested with its own fake viewer; no help window here.
    QObject::disconnect(window.get(), &MainWindow::helpTopicRequested, nullptr, nullptr);
    // Has to come after the disconnect above, which removes all receivers of the signal and would
    // take the spy with it.
    QSignalSpy help(window.get(), &MainWindow::helpTopicRequested);
    form().actionHelpContext->trigger();
    ASSERT_EQ(help.count(), 1);
    // The topic is a null string: the window reports the request without naming a topic.
    EXPECT_TRUE(help.first().first().toString().isNull());

    form().actionGoToForums->trigger();
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls.first().scheme(), QStringLiteral("https"));

    int opened = 0;
    QWidget* parent = nullptr;
    // Giving the window an opener is what enables the action, which starts out disabled. The
    // lambda refers to locals of this test, so it may run only while the test does.
    window->setToolOpener(MainWindow::Tool::SystemInformation, [&](QWidget* owner) {
        ++opened;
        parent = owner;
    });
    EXPECT_TRUE(form().actionSysInfo->isEnabled());
    form().actionSysInfo->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(parent, window.get());
}

TEST_F(MainWindowTest, PrintingWritesTheDocumentToAPdf)
{
    window->openFiles({file(QStringLiteral("printed.arx"), "<text printed>\n/items = (\"Printed words\")\n</text>\n")}, true);
    QPrinter* printer = window->printer();
    // Two calls return the same printer, so the settings made below are the ones the print command
    // uses.
    EXPECT_EQ(printer, window->printer());
    const QString pdf = folder.filePath(QStringLiteral("printed.pdf"));
    // Writing to a PDF file needs no installed printer and leaves something the test can look at.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    DialogAnswer print;
    print.result = QDialog::Accepted;
    prompts.queueDialogAnswer(print);
    form().actionPrint->trigger();
    EXPECT_EQ(printer->docName(), QStringLiteral("printed.arx"));
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Only the signature is checked; the rest of the bytes depend on the fonts and on Qt.
    EXPECT_TRUE(out.readAll().startsWith("%PDF"));

    // A cancelled print dialog prints nothing.
    ASSERT_TRUE(QFile::remove(pdf));
    form().actionPrint->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(MainWindowTest, TheAboutBoxTellsPlatformVersionAndBuild)
{
    const QString about = MainWindow::aboutText();
    // The pattern includes the tag's opening bracket after the name, so the cell must hold "Linux"
    // and nothing more.
    EXPECT_TRUE(about.contains(QStringLiteral("<b>Platform:</b></td><td>Linux<"))) << about.toStdString();
    EXPECT_FALSE(about.contains(QStringLiteral("Windows")));
    EXPECT_TRUE(about.contains(QStringLiteral("<td>4.0.10.0 64bit (build 2663)</td>"))) << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral(":/images/aboutLogo.png")));
    EXPECT_TRUE(about.contains(QStringLiteral("Build Date:")) && about.contains(QStringLiteral("Build Time:")));
    form().actionAbout->trigger();
    ASSERT_FALSE(prompts.askedDialogs().isEmpty());
    EXPECT_EQ(prompts.askedDialogs().last().title, QStringLiteral("About Arvella"));
}

TEST_F(MainWindowTest, ContextMenusDependOnTheKindOfDocument)
{
    // What each menu offers, by object name (separators and the Insert sub-menu left out).
    const auto entries = [this](QMenu* menu) {
        QStringList names;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->menu() == nullptr)
                names.append(action->objectName());
        }
        return names;
    };
    QList<QMenu*> menus;
    // Direct children only: menus that belong to the menu bar or to another menu are left out,
    // which leaves the window's context menus among those looked at.
    for (QMenu* menu : window->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menus.append(menu);
    QMenu* script = nullptr;
    QMenu* data = nullptr;
    for (QMenu* menu : menus) {
        const QStringList names = entries(menu);
        // The order of the tests tells the two menus apart: Go To Definition marks the script
        // menu, and a menu with Undo but without it is the data one.
        if (names.contains(QStringLiteral("actionGoToDefinition")))
            script = menu;
        else if (names.contains(QStringLiteral("actionUndo")))
            data = menu;
    }
    ASSERT_NE(script, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(entries(data), (QStringList{"actionUndo", "actionRedo", "actionCutSelection", "actionCopySelection",
                                          "actionPasteSelection", "actionDelete", "actionSelectAll"}));
    // Skips the first seven entries, as many as the data menu has in all, and checks the three
    // that only scripts need.
    EXPECT_EQ(entries(script).mid(7), (QStringList{"actionRunElement", "actionGoToDefinition", "actionHelpContext"}));

    // The window shows the menu of the current document's kind, and only for its main view.
    QStringList shown;
    for (QMenu* menu : {script, data}) {
        // Notes which menu opens and closes it as soon as events are handled. A menu that runs its
        // own event loop would otherwise wait for a click that never comes.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [&shown, menu, script] {
            shown.append(menu == script ? QStringLiteral("script") : QStringLiteral("data"));
            QTimer::singleShot(0, menu, &QMenu::close);
        });
    }
    DocumentController* scriptDocument = window->currentDocument();
    emit scriptDocument->customContextMenuRequested(QPoint(), QPoint(20, 20), 0, 0);
    // The last argument differs from the request above: this one comes from a view other than the
    // main one and must open no menu. Three requests in all therefore leave two entries.
    emit scriptDocument->customContextMenuRequested(QPoint(), QPoint(20, 20), 0, 2);
    window->openFiles({dataFile(QStringLiteral("context.ardat"))}, true);
    emit window->currentDocument()->customContextMenuRequested(QPoint(), QPoint(20, 20), 0, 0);
    EXPECT_EQ(shown, (QStringList{"script", "data"}));
}

// The open and merge commands ask in the last folder with their captions and filters; merged
// tables open as one new document, and the folder of the first file becomes the last folder.
TEST_F(MainWindowTest, OpenAndMergeAskForFilesAndOpenWhatWasChosen)
{
    const QString script = file(QStringLiteral("chosen.arx"));
    prompts.queueFileDialogAnswer({script});
    form().actionOpenScript->trigger();
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("chosen.arx")});

    // A second folder, so that the last folder after merging can be told from the one the first
    // script was opened from.
    QTemporaryDir other;
    const QString first = QDir(other.path()).filePath(QStringLiteral("one.ardat"));
    QFile::copy(dataFile(QStringLiteral("one.ardat")), first);
    // The files lie in different folders and the first one's folder must become the last folder,
    // so their order matters.
    prompts.queueFileDialogAnswer({first, dataFile(QStringLiteral("two.ardat"))});
    form().actionMergeDataFiles->trigger();
    EXPECT_EQ(currentTitle(), QStringLiteral("MergedData.ardat"));
    EXPECT_EQ(lastDirectory().absolutePath(), QFileInfo(other.path()).absoluteFilePath());

    // A cancelled dialog opens nothing.
    form().actionOpenInLanguage->trigger();
    // The opened script and the merged table; the dialog with no queued answer counted as
    // cancelled and added nothing.
    EXPECT_EQ(tabs()->count(), 2);

    const QList<arvella::platform::AskedFileDialog> asked = prompts.askedFileDialogs();
    // The cancelled question is recorded as well: open, merge and open in language.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(0).question.caption, QStringLiteral("Select a file to open in Arvella"));
    EXPECT_EQ(asked.at(0).question.filters, openFileDialogFilter());
    // The settings were cleared, so there is no last folder yet and the first dialog starts in the
    // current one. The merge dialog below already starts where the script was chosen.
    EXPECT_EQ(asked.at(0).question.start, QDir::currentPath());
    EXPECT_TRUE(asked.at(0).question.readOnly);
    EXPECT_EQ(asked.at(1).question.caption, QStringLiteral("Select data files to merge"));
    EXPECT_EQ(asked.at(1).question.filters, mergeFileDialogFilter());
    EXPECT_EQ(asked.at(1).question.start, QFileInfo(script).absolutePath());
}

// At namespace scope because the beep handler is a plain function, which cannot capture a test's
// local counter.
int beeps = 0;

void countBeep()
{
    ++beeps;
}

// A search that finds nothing beeps once: the find bar's beep, not a second one of the window.
TEST_F(MainWindowTest, AFailedSearchBeepsOnce)
{
    SearchReplaceWidget::setBeepHandler(&countBeep);
    beeps = 0;
    DocumentController* background = window->currentDocument();
    form().actionNewScript->trigger();
    // The document reports the failure and both the find bar and the window may react to it; the
    // count shows that just one of them beeps.
    emit window->currentDocument()->searchTextFound(false);
    EXPECT_EQ(beeps, 1);
    // This document is no longer current, so its failed search must stay silent and the count
    // stays at one.
    emit background->searchTextFound(false);
    EXPECT_EQ(beeps, 1);
    // The handler is shared by the whole process. The checks above use EXPECT, so this line is
    // reached even when one of them fails.
    SearchReplaceWidget::setBeepHandler(nullptr);
}

// A position leads to its document: the open one comes to the front, a closed one opens again.
TEST_F(MainWindowTest, APositionLeadsToItsDocumentOpeningItAgainWhenClosed)
{
    const QString a = file(QStringLiteral("a.arx"), "line 0\nline 1\nline 2\n");
    window->openFiles({a, file(QStringLiteral("b.arx"))}, true);
    DocumentController* first = window->documents().first();
    // The record is held by the test and stays usable after the tab is closed; positions refer to
    // it and not to the document.
    const DocumentInfoPointer info = first->documentInfo();
    window->goToPosition(DocumentPosition::fromRange(info, 2, 1));
    EXPECT_EQ(currentTitle(), QStringLiteral("a.arx"));
    auto* editor = qobject_cast<QPlainTextEdit*>(window->currentDocument()->view(0));
    ASSERT_NE(editor, nullptr);
    // Lines count from 0, so position 2 is the third line of the file.
    EXPECT_EQ(editor->textCursor().blockNumber(), 2);

    form().actionCloseTab->trigger();
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("b.arx")});
    window->goToPosition(DocumentPosition::fromRange(info, 1, 0));
    EXPECT_EQ(tabTitles(), (QStringList{"b.arx", "a.arx"}));
    EXPECT_EQ(currentTitle(), QStringLiteral("a.arx"));
    // The editor is fetched again because the earlier pointer belonged to the tab that was closed.
    editor = qobject_cast<QPlainTextEdit*>(window->currentDocument()->view(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->textCursor().blockNumber(), 1);
    // The record now names the new tab's document.
    EXPECT_EQ(info->controller(), window->currentDocument());
}

} // namespace
