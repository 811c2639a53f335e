/*
 * Opens the speech recogniser's user training or microphone training through an engine made for
 * that one call. Both public functions share runWizard, which makes a Manager with its engine
 * objects, initialises a SpeechEngine and then shows the wizard; when a step fails the later ones
 * are skipped and the result is false.
 */
#include "editor/tools/SpeechWizards.h"

#include "engine/native/devices/SpeechEngine.h"
#include "engine/native/host/EngineHost.h"
#include "engine/native/host/Manager.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <memory>

using namespace arvella;

namespace {

enum class Wizard { UserTraining, MicrophoneTraining };

bool runWizard(QWidget* mainWindow, Wizard wizard)
{
    if (mainWindow == nullptr)
        return false;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    bool result = false;
    {
        // The manager is the engine's current one for this call only.
        const auto manager = std::make_unique<Manager>(hostRunContext());
        if (manager->createEngineObjects()) {
            SpeechEngine engine(hostRunContext(), platform::createSpeechRecognizer());
            if (engine.initialize()) {
                QWidget* owner = mainWindow->window();
                result = wizard == Wizard::UserTraining ? engine.showUserTraining(owner)
                                                        : engine.showMicrophoneTraining(owner);
            }
        }
    }
    // The inner block has ended here, so the wait cursor also covers the destruction of the
    // SpeechEngine and then of the Manager.
    QApplication::restoreOverrideCursor();
    return result;
}

} // namespace

bool SpeechWizards::runSpeechTrainingWizard(QWidget* mainWindow)
{
    return runWizard(mainWindow, Wizard::UserTraining);
}

bool SpeechWizards::runMicrophoneWizard(QWidget* mainWindow)
{
    return runWizard(mainWindow, Wizard::MicrophoneTraining);
}
