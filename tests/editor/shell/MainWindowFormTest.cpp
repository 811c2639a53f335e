/*
 * Checks the widget tree that Ui_MainWindow::setupUi builds on a plain QMainWindow, before any
 * program logic is attached to it. The fixture gives every test a fresh window and form, and the
 * tests read the menus, tool bar and actions through the form's pointers. Menus and the tool bar
 * are flattened into lists of object names, so a moved, missing or extra entry shows up as a
 * difference between two lists. The last test shows the window and triggers an action, which
 * covers behaviour that the form wires up by itself.
 */
#include "editor/shell/Ui_MainWindow.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStringList>
#include <QToolButton>

#include <memory>

namespace {

// Flattens one level of a menu into names: "-" for a separator, the sub-menu's own object name for
// a sub-menu, the action's object name otherwise. The end of the File menu becomes
// "menuRecent_Files", "-", "actionExit". Sub-menus are not descended into, so each needs a row of
// its own in the table below.
QStringList menuEntries(const QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions()) {
        // The order of the branches sorts out the special entries first. The action that opens a
        // sub-menu is made by the menu itself, so the name worth comparing sits on the menu and
        // not on the action.
        if (action->isSeparator())
            entries.append(QStringLiteral("-"));
        else if (action->menu() != nullptr)
            entries.append(action->menu()->objectName());
        else
            entries.append(action->objectName());
    }
    return entries;
}

class MainWindowFormTest : public ::testing::Test
{
protected:
    // The widget application exists before the fixture's window.
    static void SetUpTestSuite() { arvella::testsupport::widgetApplication(); }

    // GoogleTest builds a new fixture object for each test, so setupUi runs once per window and no
    // test sees another's changes.
    void SetUp() override
    {
        form.setupUi(&window);
    }

    // Must stay above the reference, which is bound to *windowObject; members are initialised in
    // the order they are declared.
    std::unique_ptr<QMainWindow> windowObject = std::make_unique<QMainWindow>();
    QMainWindow& window = *windowObject;
    Ui_MainWindow form;
};

TEST_F(MainWindowFormTest, MenusHoldTheirEntriesInOrder)
{
    // Each entry's menu is dereferenced directly, so the loop relies on the bar holding menus
    // only, without plain actions or separators.
    QStringList bar;
    for (QAction* action : form.mainMenuBar->actions())
        bar.append(action->menu()->objectName());
    EXPECT_EQ(bar, (QStringList{"menuFile", "menuEdit", "menuView", "menuInsert", "menuExperiment", "menuData",
                                "menuTools", "menuHelp"}));

    // One row per menu, sub-menus included. An empty list, as for menuView, states that the form
    // leaves that menu empty, and menuFindReplace ends in a separator because the form supplies
    // only its first entry.
    const struct
    {
        QMenu* menu;
        QStringList entries;
    } cases[] = {
        {form.menuFile,
         {"actionNewScript", "actionOpenScript", "actionOpenInLanguage", "actionSaveScript", "actionSaveAs",
          "actionCloseTab", "-", "actionMergeDataFiles", "-", "actionPageSetup", "actionPrintPreview", "actionPrint", "-",
          "menuRecent_Files", "-", "actionExit"}},
        {form.menuEdit,
         {"actionUndo", "actionRedo", "-", "actionCutSelection", "actionCopySelection", "actionPasteSelection",
          "actionDelete", "-", "actionSelectAll", "-", "menuFindReplace"}},
        {form.menuFindReplace, {"actionFind", "-"}},
        {form.menuView, {}},
        {form.menuInsert, {"actionInsertFont", "actionInsertColor"}},
        {form.menuExperiment, {"actionValidateScript", "actionRunScript", "actionRunMonkey", "actionRunElement"}},
        {form.menuData,
         {"actionSortData", "actionFilterData", "-", "actionAddRowAbove", "actionAddRowBelow", "-",
          "actionAddColumnBefore", "actionAddColumnAfter", "-", "actionDeleteRow", "actionDeleteColumn", "-",
          "actionTransposeData"}},
        {form.menuTools,
         {"actionParallelPortMonitor", "actionSerialPortMonitor", "-", "actionKeyboardScancodes", "-",
          "menuSpeech_Recognition", "-", "actionPreferences", "actionSysInfo", "actionViewLogFile"}},
        {form.menuSpeech_Recognition,
         {"actionMicrophoneWizard", "actionSpeechTrainingWizard", "-", "actionAnalyzeRecordedResponses"}},
        {form.menuHelp,
         {"actionHelpToc", "actionHelpIndex", "actionHelpSearch", "-", "actionGoToForums", "-", "actionAbout",
          "actionCheckForUpdates"}},
    };
    // EXPECT lets the loop go on after a mismatch, and the object name in the message tells which
    // row failed.
    for (const auto& entry : cases)
        EXPECT_EQ(menuEntries(entry.menu), entry.entries) << entry.menu->objectName().toStdString();
    EXPECT_EQ(form.menuExperiment->title(), QStringLiteral("E&xperiment"));
    EXPECT_EQ(form.menuFindReplace->title(), QStringLiteral("&Find/Replace"));
}

TEST_F(MainWindowFormTest, ToolBarShowsThirteenIconButtonsInFourGroups)
{
    QStringList entries;
    // Thirteen buttons and four separators are expected: runs of 3, 3, 1, 4 and 2 buttons with a
    // "-" between neighbours.
    for (QAction* action : form.mainToolBar->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(entries, (QStringList{"actionNewScript", "actionOpenScript", "actionSaveScript", "-",
                                    "actionCutSelection", "actionCopySelection", "actionPasteSelection", "-",
                                    "actionFind", "-", "actionValidateScript", "actionRunScript", "actionRunElement",
                                    "actionRunMonkey", "-", "actionSortData", "actionFilterData"}));
    // The bar's size differs from the window's 32x32 checked below, so it has to be set on the bar
    // itself; a tool bar without a size of its own follows its window.
    EXPECT_EQ(form.mainToolBar->iconSize(), QSize(34, 32));
    EXPECT_EQ(form.mainToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(form.mainToolBar->isMovable());
    EXPECT_EQ(window.toolBarArea(form.mainToolBar), Qt::TopToolBarArea);
    EXPECT_EQ(window.iconSize(), QSize(32, 32));
    // The window is never shown here, so this is the size the form asks for, untouched by a window
    // manager.
    EXPECT_EQ(window.size(), QSize(837, 628));
    // Every button of the bar has a picture of its own.
    for (QAction* action : form.mainToolBar->actions()) {
        // A rendered pixmap is asked for because an icon object that is not null does not yet
        // prove that its picture could be loaded.
        if (!action->isSeparator())
            EXPECT_FALSE(action->icon().pixmap(32, 32).isNull()) << action->objectName().toStdString();
    }
}

TEST_F(MainWindowFormTest, ActionsCarryTheirTextsShortcutsAndIcons)
{
    const struct
    {
        QAction* action;
        const char* text;
        // A nullptr here is still checked: fromLatin1 turns it into a null string and that into an
        // empty key sequence, so the row states that the action has no shortcut.
        const char* shortcut;
        // Unlike the shortcut, a nullptr here skips the check. Qt then derives the tool tip from
        // the text, for instance "Close Tab" from "&Close Tab".
        const char* toolTip;
    } cases[] = {
        {form.actionOpenInLanguage, "Open in Languag&e...", "Ctrl+Shift+O", "Open an existing script in a different language"},
        {form.actionCloseTab, "&Close Tab", "Ctrl+W", nullptr},
        {form.actionRedo, "&Redo", "Ctrl+Y", nullptr},
        {form.actionDelete, "&Delete", "Del", nullptr},
        {form.actionRunMonkey, "Run &Monkey", "Alt+F5", "Run the script with the test monkey"},
        {form.actionRunScript, "&Run", "Ctrl+F5", "Run the script"},
        {form.actionValidateScript, "&Validate Script", "F7", "Validate the script syntax"},
        {form.actionHelpContext, "Help", "F1", "Contextual Help"},
        {form.actionReplace, "&Replace...", "Ctrl+H", "Replace"},
        {form.actionFilterData, "&Filter", nullptr, "Enable filtering of rows"},
        {form.actionCheckForUpdates, "Check for Updates...", nullptr,
         "Checks if an updated version of Arvella is available for download."},
    };
    for (const auto& entry : cases) {
        const std::string name = entry.action->objectName().toStdString();
        EXPECT_EQ(entry.action->text(), QString::fromLatin1(entry.text)) << name;
        EXPECT_EQ(entry.action->shortcut(), QKeySequence(QString::fromLatin1(entry.shortcut))) << name;
        if (entry.toolTip != nullptr) {
            EXPECT_EQ(entry.action->toolTip(), QString::fromLatin1(entry.toolTip)) << name;
        }
        // Being children of the window, the actions are deleted together with it.
        EXPECT_EQ(entry.action->parent(), &window) << name;
    }
    EXPECT_EQ(form.actionRunScript->statusTip(), form.actionRunScript->toolTip());
    EXPECT_EQ(form.actionPasteSelection->statusTip(),
              QStringLiteral("Paste text from the clipboard to the cursor location"));

    // Open in Language shows Open's very icon; Help Search has the context-help picture, not the
    // contents' one.
    EXPECT_EQ(form.actionOpenInLanguage->icon().cacheKey(), form.actionOpenScript->icon().cacheKey());
    // Copies of one icon share a cache key, while icons loaded separately get different keys even
    // from the same file. Equal keys above therefore mean a shared icon, and different keys here
    // only mean that the two were not copied from each other.
    EXPECT_NE(form.actionHelpSearch->icon().cacheKey(), form.actionHelpToc->icon().cacheKey());
    // The reference icon is loaded afresh, so its cache key could not match; the rendered pixels
    // are compared instead.
    EXPECT_EQ(form.actionHelpSearch->icon().pixmap(32, 32).toImage(),
              QIcon(QStringLiteral(":/images/contexthelp.png")).pixmap(32, 32).toImage());
    EXPECT_TRUE(form.actionHelpIndex->icon().isNull());
    EXPECT_TRUE(form.actionSortData->isCheckable());
    EXPECT_TRUE(form.actionFilterData->isCheckable());
    // The roles matter on macOS, where Qt uses them to move these entries into the application
    // menu.
    EXPECT_EQ(form.actionExit->menuRole(), QAction::QuitRole);
    EXPECT_EQ(form.actionPreferences->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(form.actionAbout->menuRole(), QAction::AboutRole);
    EXPECT_EQ(form.mainToolBar->windowTitle(), QStringLiteral("&ToolBar"));
    // The form leaves the title empty; it is up to the window class that uses the form to set one.
    EXPECT_TRUE(window.windowTitle().isEmpty());
}

TEST_F(MainWindowFormTest, ExitClosesTheWindow)
{
    // Nothing but the form is attached to this window, so the close can come only from a
    // connection made in setupUi.
    window.show();
    // Without this the final check would also pass for a window that had never been shown.
    ASSERT_TRUE(window.isVisible());
    form.actionExit->trigger();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
