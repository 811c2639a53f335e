#include "editor/tools/ToolOpeners.h"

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
    window.setToolOpener(Tool::AnalyzeRecordedResponses, modal<AnalyzeRecordedResponsesDialog>());
    window.setToolOpener(Tool::SystemInformation, modal<SysInfoDialog>());
    window.setToolOpener(Tool::ViewLogFile, modal<LogViewDialog>());
    window.setToolOpener(Tool::MicrophoneWizard, [](QWidget* parent) { SpeechWizards::runMicrophoneWizard(parent); });
    window.setToolOpener(Tool::SpeechTrainingWizard,
                         [](QWidget* parent) { SpeechWizards::runSpeechTrainingWizard(parent); });
}
