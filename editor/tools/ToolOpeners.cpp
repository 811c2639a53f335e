/*
 * Registers with the main window a function that opens each tool. Dialogs that need no more than
 * showing go through modal(), the others have a lambda for the work around exec, and the two
 * speech wizards are plain calls whose result is dropped. No dialog is made until its function
 * runs.
 */
#include "editor/tools/ToolOpeners.h"

#include "editor/documents/DocumentOpening.h"
#include "editor/shell/MainWindow.h"
#include "editor/tools/AnalyzeRecordedResponsesDialog.h"
#include "editor/tools/LogViewDialog.h"
#include "editor/tools/ParallelPortMonitorDialog.h"
#include "editor/tools/ScanCodesDialog.h"
#include "editor/tools/SerialPortMonitorDialog.h"
#include "editor/tools/SpeechWizards.h"
#include "editor/tools/SysInfoDialog.h"

namespace {

// A modal dialog of the kind, made on the stack over the window.
template <typename Dialog> MainWindow::ToolOpener modal()
{
    return [](QWidget* parent) {
        // exec returns when the dialog has closed, and the destructor follows at once, which
        // releases what the dialog held, such as the serial monitor's port and run context.
        Dialog dialog(parent);
        dialog.exec();
    };
}

} // namespace

void connectToolDialogs(MainWindow& window)
{
    using Tool = MainWindow::Tool;
    window.setToolOpener(Tool::ParallelPortMonitor, modal<ParallelPortMonitorDialog>());
    window.setToolOpener(Tool::SerialPortMonitor, modal<SerialPortMonitorDialog>());
    window.setToolOpener(Tool::KeyboardScanCodes, modal<ScanCodesDialog>());
    window.setToolOpener(Tool::AnalyzeRecordedResponses, [](QWidget* parent) {
        // The folder the runs' voice recordings go to, beside the last data file.
        AnalyzeRecordedResponsesDialog dialog(parent);
        // Set before exec, which does not return until the dialog is closed.
        dialog.setFolder(lastDirectory().filePath(QStringLiteral("voicerecord")));
        dialog.exec();
    });
    window.setToolOpener(Tool::SystemInformation, modal<SysInfoDialog>());
    window.setToolOpener(Tool::ViewLogFile, [](QWidget* parent) {
        LogViewDialog dialog(parent);
        dialog.exec();
        dialog.closeLog();
    });
    window.setToolOpener(Tool::MicrophoneWizard, [](QWidget* parent) { SpeechWizards::runMicrophoneWizard(parent); });
    window.setToolOpener(Tool::SpeechTrainingWizard,
                         [](QWidget* parent) { SpeechWizards::runSpeechTrainingWizard(parent); });
}
