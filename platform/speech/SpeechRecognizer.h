#pragma once

#include "platform/speech/ISpeechRecognizer.h"

#include <functional>
#include <memory>

namespace arvella::platform {

// A new recogniser of the selected backend: pocketsphinx on the real platform; on the simulated
// one the simulated recogniser, unless a WAV file stands in for the microphone
// (ARVELLA_AUDIO_INPUT_FILE): then pocketsphinx hears that file.
std::unique_ptr<ISpeechRecognizer> createSpeechRecognizer();

// Tests may make the recognisers themselves; an empty factory restores the choice above.
void setSpeechRecognizerFactoryForTesting(std::function<std::unique_ptr<ISpeechRecognizer>()> factory);

} // namespace arvella::platform
