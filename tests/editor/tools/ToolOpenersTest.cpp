// The Tools menu as the program hands it its dialogs: every entry enabled, and an entry opens its
// dialog modally over the main window.

#include "editor/shell/MainWindow.h"
#include "editor/shell/Ui_MainWindow.h"
#include "editor/tools/ToolOpeners.h"
#include "editor/tools/SysInfoDialog.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace {

// Builds a real MainWindow with simulated prompts installed, compares the Tools actions before and
// after connectToolDialogs, then triggers one of them. A modal dialog holds up trigger(), so a
// zero timer queued beforehand collects the findings while the dialog is open, and they are
// asserted once it has closed. Only the system information entry is opened; the other entries are
// checked for their enabled state alone.
TEST(ToolOpenersTest, EveryToolsEntryIsEnabledAndOpensItsDialogOverTheWindow)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    editortest::clearSettings();
    arvella::platform::SimPrompts prompts;
    arvella::platform::setPromptsForTesting(&prompts);
    {
        MainWindow window;
        Ui_MainWindow& form = window.form();
        const QList<QAction*> tools{form.actionParallelPortMonitor,  form.actionSerialPortMonitor,
                                    form.actionKeyboardScancodes,    form.actionMicrophoneWizard,
                                    form.actionSpeechTrainingWizard, form.actionAnalyzeRecordedResponses,
                                    form.actionSysInfo,              form.actionViewLogFile};
        // The entries have to start out disabled, or the second loop would say nothing about
        // connectToolDialogs.
        for (QAction* action : tools)
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        connectToolDialogs(window);
        for (QAction* action : tools)
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();

        // The system information opens modally over the window; closing it returns to the menu.
        bool shown = false;
        bool isSysInfo = false;
        QWidget* parent = nullptr;
        // Has to be queued before the trigger: it fires inside the dialog's own event loop, which
        // runs until the dialog closes.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            shown = modal != nullptr;
            if (!modal)
                return;
            isSysInfo = qobject_cast<SysInfoDialog*>(modal) != nullptr;
            parent = modal->parentWidget();
            // Ends the dialog's event loop; without it trigger() would not return and the test
            // would hang.
            modal->close();
        });
        form.actionSysInfo->trigger();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(isSysInfo);
        EXPECT_EQ(parent, &window);
    }
    arvella::platform::setPromptsForTesting(nullptr);
}

} // namespace
