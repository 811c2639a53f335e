#pragma once

#include <QAction>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>

// The main window's form: its widgets, menus, tool bar and actions with their object names, texts,
// tips, shortcuts and icons. A plain record of pointers; the widgets belong to the window's Qt
// tree. What the actions do is the window's business.
class Ui_MainWindow
{
public:
    // File
    QAction* actionNewScript = nullptr;
    QAction* actionOpenScript = nullptr;
    QAction* actionOpenInLanguage = nullptr;
    QAction* actionSaveScript = nullptr;
    QAction* actionSaveAs = nullptr;
    QAction* actionCloseTab = nullptr;
    QAction* actionMergeDataFiles = nullptr;
    QAction* actionPageSetup = nullptr;
    QAction* actionPrintPreview = nullptr;
    QAction* actionPrint = nullptr;
    QAction* actionExit = nullptr;
    // Edit
    QAction* actionUndo = nullptr;
    QAction* actionRedo = nullptr;
    QAction* actionCutSelection = nullptr;
    QAction* actionCopySelection = nullptr;
    QAction* actionPasteSelection = nullptr;
    QAction* actionDelete = nullptr;
    QAction* actionSelectAll = nullptr;
    QAction* actionFind = nullptr;
    // Insert
    QAction* actionInsertFont = nullptr;
    QAction* actionInsertColor = nullptr;
    // Experiment
    QAction* actionValidateScript = nullptr;
    QAction* actionRunScript = nullptr;
    QAction* actionRunMonkey = nullptr;
    QAction* actionRunElement = nullptr;
    // Data
    QAction* actionSortData = nullptr;
    QAction* actionFilterData = nullptr;
    QAction* actionAddRowAbove = nullptr;
    QAction* actionAddRowBelow = nullptr;
    QAction* actionAddColumnBefore = nullptr;
    QAction* actionAddColumnAfter = nullptr;
    QAction* actionDeleteRow = nullptr;
    QAction* actionDeleteColumn = nullptr;
    QAction* actionTransposeData = nullptr;
    // Tools
    QAction* actionParallelPortMonitor = nullptr;
    QAction* actionSerialPortMonitor = nullptr;
    QAction* actionKeyboardScancodes = nullptr;
    QAction* actionMicrophoneWizard = nullptr;
    QAction* actionSpeechTrainingWizard = nullptr;
    QAction* actionAnalyzeRecordedResponses = nullptr;
    QAction* actionPreferences = nullptr;
    QAction* actionSysInfo = nullptr;
    QAction* actionViewLogFile = nullptr;
    // Help
    QAction* actionHelpToc = nullptr;
    QAction* actionHelpIndex = nullptr;
    QAction* actionHelpSearch = nullptr;
    QAction* actionGoToForums = nullptr;
    QAction* actionAbout = nullptr;
    QAction* actionCheckForUpdates = nullptr;
    // In no menu of the form: the window places them.
    QAction* actionHelpContext = nullptr;
    QAction* actionReplace = nullptr;
    QAction* actionGoToDefinition = nullptr;

    QWidget* centralwidget = nullptr;
    QGridLayout* centralLayout = nullptr;
    QTabWidget* documentsTabWidget = nullptr;
    QMenuBar* mainMenuBar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuRecent_Files = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuFindReplace = nullptr;
    QMenu* menuView = nullptr;
    QMenu* menuInsert = nullptr;
    QMenu* menuExperiment = nullptr;
    QMenu* menuData = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuSpeech_Recognition = nullptr;
    QMenu* menuHelp = nullptr;
    QStatusBar* statusbar = nullptr;
    QToolBar* mainToolBar = nullptr;

    // Builds every object on the window, fills the menus and the tool bar, sets the texts, connects
    // Exit to the window's close() and the window's on_<object>_<signal> slots by name.
    void setupUi(QMainWindow* MainWindow);
    // Sets every text, tip, shortcut and title in the current language (context "MainWindow").
    void retranslateUi(QMainWindow* MainWindow);
};

namespace Ui {
class MainWindow : public Ui_MainWindow
{
};
} // namespace Ui
