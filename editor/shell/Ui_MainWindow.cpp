/*
 * Builds the main window's form from two tables and a run of plain Qt calls. setupUi walks the
 * first table to create the actions and store them in the members, then makes the tab area, menus,
 * status bar and tool bar and puts actions into them. It finishes by calling retranslateUi, whose
 * own table gives the same actions their words and keys. That call can be repeated when the
 * language changes, but it reads pointers that setupUi fills, so setupUi has to run first.
 */
#include "editor/shell/Ui_MainWindow.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QMetaObject>

namespace {

// Supplies one picture, for the Normal mode and the Off state; Qt derives the greyed look of a
// disabled action from it and falls back to it for a checked one. The empty QSize leaves the size
// to the file itself. addFile returns nothing, so a wrong path shows up as an absent picture and
// not as an error.
QIcon iconFile(const char* path)
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(path), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

// Making the window the parent does two jobs: the window deletes the action, and
// connectSlotsByName can find it, since that function looks through the window's children by
// object name. The action is in no menu yet and has no text until retranslateUi runs.
QAction* makeAction(QMainWindow* window, const char* objectName)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

// Ui_MainWindow is not a QObject and has no tr of its own, so the calls below reach this function.
// The context string is part of the lookup key: changing it would lose the existing translations,
// and Qt would then return the source text unchanged.
QString tr(const char* text)
{
    return QApplication::translate("MainWindow", text, nullptr);
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow* MainWindow)
{
    // A name chosen by the caller before setupUi is kept; the default is a fallback for an unnamed
    // window.
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QString::fromUtf8("MainWindow"));
    // This is just a starting size. A geometry applied after setupUi replaces it.
    MainWindow->resize(837, 628);
    MainWindow->setWindowIcon(iconFile(":/images/arvella.png"));
    // Sets the icon size for tool bars that have none of their own. mainToolBar sets its own size
    // further down, so it does not follow a change made here.
    MainWindow->setIconSize(QSize(32, 32));

    // The actions in the order of the menus, each with its picture; actions with the same picture
    // share one icon object.
    const struct
    {
        // A pointer to member says which field of the form receives the action, so one loop can
        // fill them all. Pairing a member with the wrong name still compiles, and a slot connected
        // by name would then listen to a different action than the member suggests.
        QAction* Ui_MainWindow::*member;
        // This is the middle part of a slot name: a window slot for the action "actionFind" is
        // found as on_actionFind_triggered. Renaming an entry therefore silently detaches such a
        // slot, without a compile error.
        const char* objectName;
        // The path of the picture, or nullptr for an action shown without one.
        const char* icon;
    } actions[] = {
        {&Ui_MainWindow::actionNewScript, "actionNewScript", ":/images/new.png"},
        {&Ui_MainWindow::actionOpenScript, "actionOpenScript", ":/images/open.png"},
        {&Ui_MainWindow::actionOpenInLanguage, "actionOpenInLanguage", ":/images/open.png"},
        {&Ui_MainWindow::actionSaveScript, "actionSaveScript", ":/images/save.png"},
        {&Ui_MainWindow::actionSaveAs, "actionSaveAs", nullptr},
        {&Ui_MainWindow::actionCloseTab, "actionCloseTab", nullptr},
        {&Ui_MainWindow::actionMergeDataFiles, "actionMergeDataFiles", nullptr},
        {&Ui_MainWindow::actionPageSetup, "actionPageSetup", nullptr},
        {&Ui_MainWindow::actionPrintPreview, "actionPrintPreview", nullptr},
        {&Ui_MainWindow::actionPrint, "actionPrint", nullptr},
        {&Ui_MainWindow::actionExit, "actionExit", nullptr},
        {&Ui_MainWindow::actionUndo, "actionUndo", nullptr},
        {&Ui_MainWindow::actionRedo, "actionRedo", nullptr},
        {&Ui_MainWindow::actionCutSelection, "actionCutSelection", ":/images/cut.png"},
        {&Ui_MainWindow::actionCopySelection, "actionCopySelection", ":/images/copy.png"},
        {&Ui_MainWindow::actionPasteSelection, "actionPasteSelection", ":/images/paste.png"},
        {&Ui_MainWindow::actionDelete, "actionDelete", nullptr},
        {&Ui_MainWindow::actionSelectAll, "actionSelectAll", nullptr},
        {&Ui_MainWindow::actionFind, "actionFind", ":/images/find.png"},
        {&Ui_MainWindow::actionInsertFont, "actionInsertFont", ":/images/font.png"},
        {&Ui_MainWindow::actionInsertColor, "actionInsertColor", ":/images/color.png"},
        {&Ui_MainWindow::actionValidateScript, "actionValidateScript", ":/images/compile.png"},
        {&Ui_MainWindow::actionRunScript, "actionRunScript", ":/images/run.png"},
        {&Ui_MainWindow::actionRunMonkey, "actionRunMonkey", ":/images/runmonkey.png"},
        {&Ui_MainWindow::actionRunElement, "actionRunElement", ":/images/runelement.png"},
        {&Ui_MainWindow::actionSortData, "actionSortData", ":/images/sort.png"},
        {&Ui_MainWindow::actionFilterData, "actionFilterData", ":/images/filter.png"},
        {&Ui_MainWindow::actionAddRowAbove, "actionAddRowAbove", nullptr},
        {&Ui_MainWindow::actionAddRowBelow, "actionAddRowBelow", nullptr},
        {&Ui_MainWindow::actionAddColumnBefore, "actionAddColumnBefore", nullptr},
        {&Ui_MainWindow::actionAddColumnAfter, "actionAddColumnAfter", nullptr},
        {&Ui_MainWindow::actionDeleteRow, "actionDeleteRow", nullptr},
        {&Ui_MainWindow::actionDeleteColumn, "actionDeleteColumn", nullptr},
        {&Ui_MainWindow::actionTransposeData, "actionTransposeData", nullptr},
        {&Ui_MainWindow::actionParallelPortMonitor, "actionParallelPortMonitor", nullptr},
        {&Ui_MainWindow::actionSerialPortMonitor, "actionSerialPortMonitor", nullptr},
        {&Ui_MainWindow::actionKeyboardScancodes, "actionKeyboardScancodes", nullptr},
        {&Ui_MainWindow::actionMicrophoneWizard, "actionMicrophoneWizard", nullptr},
        {&Ui_MainWindow::actionSpeechTrainingWizard, "actionSpeechTrainingWizard", nullptr},
        {&Ui_MainWindow::actionAnalyzeRecordedResponses, "actionAnalyzeRecordedResponses", nullptr},
        {&Ui_MainWindow::actionPreferences, "actionPreferences", nullptr},
        {&Ui_MainWindow::actionSysInfo, "actionSysInfo", nullptr},
        {&Ui_MainWindow::actionViewLogFile, "actionViewLogFile", nullptr},
        {&Ui_MainWindow::actionHelpToc, "actionHelpToc", ":/images/help.png"},
        {&Ui_MainWindow::actionHelpIndex, "actionHelpIndex", nullptr},
        {&Ui_MainWindow::actionHelpSearch, "actionHelpSearch", ":/images/contexthelp.png"},
        {&Ui_MainWindow::actionGoToForums, "actionGoToForums", nullptr},
        {&Ui_MainWindow::actionAbout, "actionAbout", nullptr},
        {&Ui_MainWindow::actionCheckForUpdates, "actionCheckForUpdates", nullptr},
        {&Ui_MainWindow::actionHelpContext, "actionHelpContext", nullptr},
        {&Ui_MainWindow::actionReplace, "actionReplace", nullptr},
        {&Ui_MainWindow::actionGoToDefinition, "actionGoToDefinition", nullptr},
    };
    // Lives only during setupUi. QIcon is implicitly shared, so the actions keep their pictures
    // after this hash is gone.
    QHash<QString, QIcon> icons;
    // Each row becomes one QAction with the window as its parent. Two rows that name the same
    // picture load it once: actionOpenScript inserts open.png into the hash, and
    // actionOpenInLanguage, the next row, finds the path there and skips iconFile.
    for (const auto& entry : actions) {
        QAction* action = makeAction(MainWindow, entry.objectName);
        if (entry.icon != nullptr) {
            const QString path = QString::fromLatin1(entry.icon);
            if (!icons.contains(path))
                icons.insert(path, iconFile(entry.icon));
            action->setIcon(icons.value(path));
        }
        // The ->* operator binds tighter than the assignment, so this writes into the field that
        // the row points to. From here on the rest of setupUi can use the named members.
        this->*entry.member = action;
    }
    // On macOS the actions with a role move to the application menu; on other platforms they stay
    // where they are added. Qt wants the role set before the action goes into the menu bar, hence
    // its place ahead of the menus. Setting it explicitly also means that Qt need not guess it
    // from the text, which changes with the language.
    actionExit->setMenuRole(QAction::QuitRole);
    // These two are switches: each trigger flips the checked state. The menu entry and the tool
    // bar button show the same action, so they stay in step without further code.
    actionSortData->setCheckable(true);
    actionFilterData->setCheckable(true);
    actionPreferences->setMenuRole(QAction::PreferencesRole);
    actionAbout->setMenuRole(QAction::AboutRole);

    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
    // Giving the widget to the constructor installs the layout on it. Zero spacing and zero
    // margins let the tab widget reach the edges of the central area.
    centralLayout = new QGridLayout(centralwidget);
    centralLayout->setSpacing(0);
    centralLayout->setObjectName(QString::fromUtf8("centralLayout"));
    centralLayout->setContentsMargins(0, 0, 0, 0);
    documentsTabWidget = new QTabWidget(centralwidget);
    documentsTabWidget->setObjectName(QString::fromUtf8("documentsTabWidget"));
    centralLayout->addWidget(documentsTabWidget, 0, 0, 1, 1);
    // The window takes ownership of the central widget, and with it the layout and the tab widget
    // below it.
    MainWindow->setCentralWidget(centralwidget);

    mainMenuBar = new QMenuBar(MainWindow);
    mainMenuBar->setObjectName(QString::fromUtf8("mainMenuBar"));
    // The parent settles who deletes the menu, not where it appears. A menu becomes visible in a
    // bar or in another menu only when its menuAction() is added there, which happens further
    // down.
    auto makeMenu = [](QWidget* parent, const char* objectName) {
        auto* menu = new QMenu(parent);
        menu->setObjectName(QString::fromLatin1(objectName));
        return menu;
    };
    menuFile = makeMenu(mainMenuBar, "menuFile");
    menuRecent_Files = makeMenu(menuFile, "menuRecent_Files");
    menuEdit = makeMenu(mainMenuBar, "menuEdit");
    menuFindReplace = makeMenu(menuEdit, "menuFindReplace");
    // Has to come after the action loop, because it copies the picture that the loop gave to
    // actionFind. The icon appears beside the submenu's entry in the Edit menu.
    menuFindReplace->setIcon(actionFind->icon());
    // setupUi adds no entries to this menu; it only gives it a place in the bar and a title.
    menuView = makeMenu(mainMenuBar, "menuView");
    menuInsert = makeMenu(mainMenuBar, "menuInsert");
    menuExperiment = makeMenu(mainMenuBar, "menuExperiment");
    menuData = makeMenu(mainMenuBar, "menuData");
    menuTools = makeMenu(mainMenuBar, "menuTools");
    menuSpeech_Recognition = makeMenu(menuTools, "menuSpeech_Recognition");
    menuHelp = makeMenu(mainMenuBar, "menuHelp");
    MainWindow->setMenuBar(mainMenuBar);

    statusbar = new QStatusBar(MainWindow);
    statusbar->setObjectName(QString::fromUtf8("statusbar"));
    MainWindow->setStatusBar(statusbar);

    mainToolBar = new QToolBar(MainWindow);
    // QMainWindow::saveState and restoreState recognise a tool bar by its object name, so a new
    // name would make a stored layout ignore this bar.
    mainToolBar->setObjectName(QString::fromUtf8("mainToolBar"));
    mainToolBar->setMovable(false);
    mainToolBar->setIconSize(QSize(34, 32));
    // With this style a button shows just its picture. Every action put on the bar below has a
    // picture in the table; one without would appear as text among the icons.
    mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    MainWindow->addToolBar(Qt::TopToolBarArea, mainToolBar);

    // The list gives the order of the titles in the bar. The submenus for recent files,
    // find/replace and speech recognition are left out, since they hang in the File, Edit and
    // Tools menus.
    for (QMenu* menu : {menuFile, menuEdit, menuView, menuInsert, menuExperiment, menuData, menuTools, menuHelp})
        mainMenuBar->addAction(menu->menuAction());

    // The order of the calls is the order of the entries. addAction does not take ownership; the
    // window remains the parent, so an action can be shown in several places at once.
    menuFile->addAction(actionNewScript);
    menuFile->addAction(actionOpenScript);
    menuFile->addAction(actionOpenInLanguage);
    menuFile->addAction(actionSaveScript);
    menuFile->addAction(actionSaveAs);
    menuFile->addAction(actionCloseTab);
    menuFile->addSeparator();
    menuFile->addAction(actionMergeDataFiles);
    menuFile->addSeparator();
    menuFile->addAction(actionPageSetup);
    menuFile->addAction(actionPrintPreview);
    menuFile->addAction(actionPrint);
    menuFile->addSeparator();
    // A submenu enters through its own action. Its list is left empty here, and entries added to
    // menuRecent_Files later appear without touching the File menu.
    menuFile->addAction(menuRecent_Files->menuAction());
    menuFile->addSeparator();
    menuFile->addAction(actionExit);

    menuEdit->addAction(actionUndo);
    menuEdit->addAction(actionRedo);
    menuEdit->addSeparator();
    menuEdit->addAction(actionCutSelection);
    menuEdit->addAction(actionCopySelection);
    menuEdit->addAction(actionPasteSelection);
    menuEdit->addAction(actionDelete);
    menuEdit->addSeparator();
    menuEdit->addAction(actionSelectAll);
    menuEdit->addSeparator();
    menuEdit->addAction(menuFindReplace->menuAction());
    menuFindReplace->addAction(actionFind);
    // Nothing follows this separator in setupUi. QMenu by default hides a separator at the end, so
    // the line shows once another entry has been appended.
    menuFindReplace->addSeparator();

    menuInsert->addAction(actionInsertFont);
    menuInsert->addAction(actionInsertColor);

    menuExperiment->addAction(actionValidateScript);
    menuExperiment->addAction(actionRunScript);
    menuExperiment->addAction(actionRunMonkey);
    menuExperiment->addAction(actionRunElement);

    menuData->addAction(actionSortData);
    menuData->addAction(actionFilterData);
    menuData->addSeparator();
    menuData->addAction(actionAddRowAbove);
    menuData->addAction(actionAddRowBelow);
    menuData->addSeparator();
    menuData->addAction(actionAddColumnBefore);
    menuData->addAction(actionAddColumnAfter);
    menuData->addSeparator();
    menuData->addAction(actionDeleteRow);
    menuData->addAction(actionDeleteColumn);
    menuData->addSeparator();
    menuData->addAction(actionTransposeData);

    menuTools->addAction(actionParallelPortMonitor);
    menuTools->addAction(actionSerialPortMonitor);
    menuTools->addSeparator();
    menuTools->addAction(actionKeyboardScancodes);
    menuTools->addSeparator();
    // The submenu is attached before its own entries are added below. That order does not matter,
    // because a menu reads its entries when it is shown.
    menuTools->addAction(menuSpeech_Recognition->menuAction());
    menuTools->addSeparator();
    menuTools->addAction(actionPreferences);
    menuTools->addAction(actionSysInfo);
    menuTools->addAction(actionViewLogFile);
    menuSpeech_Recognition->addAction(actionMicrophoneWizard);
    menuSpeech_Recognition->addAction(actionSpeechTrainingWizard);
    menuSpeech_Recognition->addSeparator();
    menuSpeech_Recognition->addAction(actionAnalyzeRecordedResponses);

    menuHelp->addAction(actionHelpToc);
    menuHelp->addAction(actionHelpIndex);
    menuHelp->addAction(actionHelpSearch);
    menuHelp->addSeparator();
    menuHelp->addAction(actionGoToForums);
    menuHelp->addSeparator();
    menuHelp->addAction(actionAbout);
    menuHelp->addAction(actionCheckForUpdates);

    // These are the same QAction objects as in the menus, not copies. Disabling, checking or
    // renaming one changes the button and the menu entry together.
    mainToolBar->addAction(actionNewScript);
    mainToolBar->addAction(actionOpenScript);
    mainToolBar->addAction(actionSaveScript);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionCutSelection);
    mainToolBar->addAction(actionCopySelection);
    mainToolBar->addAction(actionPasteSelection);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionFind);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionValidateScript);
    mainToolBar->addAction(actionRunScript);
    // The order differs from the Experiment menu: here the element run stands before the monkey
    // run, there it comes after.
    mainToolBar->addAction(actionRunElement);
    mainToolBar->addAction(actionRunMonkey);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionSortData);
    mainToolBar->addAction(actionFilterData);

    // Has to follow the creation of all actions, menus and the tool bar, because it dereferences
    // their pointers without a null check.
    retranslateUi(MainWindow);
    // Going through close() raises the usual close event, so Exit passes the same checks as the
    // window's close button and the window can still refuse.
    QObject::connect(actionExit, &QAction::triggered, MainWindow, &QWidget::close);
    // Comes last because it connects only children that already exist and have a name. An object
    // created after this call needs a connect of its own.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Safe to repeat after a language change: it creates no objects and connects nothing. It does
// overwrite texts changed elsewhere in the meantime, such as a menu entry that the window has
// reworded.
void Ui_MainWindow::retranslateUi(QMainWindow* MainWindow)
{
    // The form leaves the title blank. A window that shows its own title has to set it again after
    // each call.
    MainWindow->setWindowTitle(QString());

    // One row per action. A nullptr in the last three fields means that the value is left alone,
    // not that it is cleared.
    struct Texts
    {
        QAction* action;
        const char* text;
        const char* toolTip;
        const char* statusTip;
        // No key appears twice in the table. Two enabled actions with the same key in one window
        // would make it ambiguous, and Qt would then trigger neither in the normal way.
        const char* shortcut;
    };
    // The rows copy the current values of the members, so the table is built anew on each call and
    // cannot be static across windows. An action without a row would stay without text.
    const Texts texts[] = {
        {actionNewScript, "&New", "New Script", "Create a new script", "Ctrl+N"},
        {actionOpenScript, "&Open", "Open Script", "Open an existing script", "Ctrl+O"},
        {actionOpenInLanguage, "Open in Languag&e...", "Open an existing script in a different language", nullptr, "Ctrl+Shift+O"},
        {actionSaveScript, "&Save", "Save Script", "Save changes to the script", "Ctrl+S"},
        {actionSaveAs, "Save &As...", nullptr, nullptr, "Ctrl+Shift+S"},
        {actionCloseTab, "&Close Tab", nullptr, nullptr, "Ctrl+W"},
        {actionMergeDataFiles, "&Merge Data Files", nullptr, nullptr, nullptr},
        {actionPageSetup, "Page Set&up...", nullptr, nullptr, nullptr},
        {actionPrintPreview, "Print Pre&view", nullptr, nullptr, nullptr},
        {actionPrint, "&Print...", nullptr, nullptr, "Ctrl+P"},
        {actionExit, "E&xit", nullptr, nullptr, nullptr},
        {actionUndo, "&Undo", nullptr, nullptr, "Ctrl+Z"},
        {actionRedo, "&Redo", nullptr, nullptr, "Ctrl+Y"},
        {actionCutSelection, "Cu&t", "Cut Selection", "Cut selected text to the clipboard", "Ctrl+X"},
        {actionCopySelection, "&Copy", "Copy Selection", "Copy selected text to the clipboard", "Ctrl+C"},
        {actionPasteSelection, "&Paste", "Paste Selection", "Paste text from the clipboard to the cursor location", "Ctrl+V"},
        {actionDelete, "&Delete", nullptr, nullptr, "Del"},
        {actionSelectAll, "Select &All", nullptr, nullptr, "Ctrl+A"},
        {actionFind, "&Find...", nullptr, nullptr, "Ctrl+F"},
        {actionInsertFont, "&Font...", nullptr, nullptr, nullptr},
        {actionInsertColor, "&Color...", nullptr, nullptr, nullptr},
        {actionValidateScript, "&Validate Script", "Validate the script syntax", "Validate the script syntax", "F7"},
        {actionRunScript, "&Run", "Run the script", "Run the script", "Ctrl+F5"},
        {actionRunMonkey, "Run &Monkey", "Run the script with the test monkey", "Run the script with the test monkey", "Alt+F5"},
        {actionRunElement, "Run &Element", "Run the selected element", "Run the selected element", "F11"},
        {actionSortData, "&Sort", "Sort data", "Show the sort dialog to sort data by one or more columns", nullptr},
        {actionFilterData, "&Filter", "Enable filtering of rows", "Show the filter dropdowns to allow filtering of rows by cell values", nullptr},
        {actionAddRowAbove, "Add Row Above", nullptr, nullptr, nullptr},
        {actionAddRowBelow, "Add Row Below", nullptr, nullptr, nullptr},
        {actionAddColumnBefore, "Add Column Before", nullptr, nullptr, nullptr},
        {actionAddColumnAfter, "Add Column After", nullptr, nullptr, nullptr},
        {actionDeleteRow, "Delete Row", nullptr, nullptr, nullptr},
        {actionDeleteColumn, "Delete Column", nullptr, nullptr, nullptr},
        {actionTransposeData, "&Transpose", nullptr, nullptr, nullptr},
        {actionParallelPortMonitor, "&Parallel Port Monitor...", nullptr, nullptr, nullptr},
        {actionSerialPortMonitor, "&Serial Port Monitor...", nullptr, nullptr, nullptr},
        {actionKeyboardScancodes, "&Keyboard Scancodes...", nullptr, nullptr, nullptr},
        {actionMicrophoneWizard, "&Microphone Wizard...", nullptr, nullptr, nullptr},
        {actionSpeechTrainingWizard, "&Speech Training Wizard...", nullptr, nullptr, nullptr},
        {actionAnalyzeRecordedResponses, "&Analyze Recorded Responses...", nullptr, nullptr, nullptr},
        {actionPreferences, "Pre&ferences...", nullptr, nullptr, nullptr},
        {actionSysInfo, "System Information...", nullptr, nullptr, nullptr},
        {actionViewLogFile, "View &Log File...", nullptr, nullptr, nullptr},
        {actionHelpToc, "&Table of Contents...", nullptr, nullptr, nullptr},
        {actionHelpIndex, "&Index...", nullptr, nullptr, nullptr},
        {actionHelpSearch, "&Search...", nullptr, nullptr, nullptr},
        {actionGoToForums, "Go to User &Forums", nullptr, nullptr, nullptr},
        {actionAbout, "&About...", nullptr, nullptr, nullptr},
        {actionCheckForUpdates, "Check for Updates...", "Checks if an updated version of Arvella is available for download.", nullptr, nullptr},
        {actionHelpContext, "Help", "Contextual Help", nullptr, "F1"},
        {actionReplace, "&Replace...", "Replace", nullptr, "Ctrl+H"},
        {actionGoToDefinition, "Go To Definition", nullptr, nullptr, nullptr},
    };
    for (const Texts& entry : texts) {
        entry.action->setText(tr(entry.text));
        // Without a tool tip of its own, an action shows one that Qt makes from the text, minus
        // the & and the dots: "Save &As..." gives "Save As".
        if (entry.toolTip != nullptr)
            entry.action->setToolTip(tr(entry.toolTip));
        if (entry.statusTip != nullptr)
            entry.action->setStatusTip(tr(entry.statusTip));
        // A row without a key skips the call, so a shortcut assigned elsewhere survives a language
        // change. A row with one replaces the whole list of the action's shortcuts. The key text
        // is translated too, and the translation must still be a key sequence that Qt can parse.
        if (entry.shortcut != nullptr)
            entry.action->setShortcut(QKeySequence(tr(entry.shortcut)));
    }

    // The & marks the letter used with Alt. The eight titles in the bar use eight different
    // letters, F, E, V, I, X, D, T and H; a new title should avoid them.
    menuFile->setTitle(tr("&File"));
    menuRecent_Files->setTitle(tr("&Recent Files"));
    menuEdit->setTitle(tr("&Edit"));
    menuFindReplace->setTitle(tr("&Find/Replace"));
    menuView->setTitle(tr("&View"));
    menuInsert->setTitle(tr("&Insert"));
    menuExperiment->setTitle(tr("E&xperiment"));
    menuData->setTitle(tr("&Data"));
    menuTools->setTitle(tr("&Tools"));
    menuSpeech_Recognition->setTitle(tr("Speech &Recognition"));
    menuHelp->setTitle(tr("&Help"));
    // A tool bar shows its window title as a heading when it floats. Qt also uses it as the label
    // of the entry that shows or hides the bar.
    mainToolBar->setWindowTitle(tr("&ToolBar"));
}
