#pragma once

class QWidget;

// The speech-training and microphone wizards of the main window's tools: each borrows a temporary
// engine (a Manager with its engine objects and a SpeechEngine) to open the recogniser's training
// or the microphone check for the main window, with the wait cursor set meanwhile. Each returns
// whether the training user interface ran; false without a main window.
namespace SpeechWizards {

bool runSpeechTrainingWizard(QWidget* mainWindow);
bool runMicrophoneWizard(QWidget* mainWindow);

} // namespace SpeechWizards
