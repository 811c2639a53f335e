/*
 * Makes speech recognisers: a factory set by tests comes first, and otherwise the backend and the
 * audio file setting decide, asked again at each call.
 */
#include "platform/speech/SpeechRecognizer.h"

#include "platform/core/EnvironmentSetting.h"
#include "platform/core/Platform.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/speech/SimRecognizer.h"

#include <mutex>

namespace arvella::platform {

namespace {

std::mutex factoryMutex;
std::function<std::unique_ptr<ISpeechRecognizer>()> factoryOverride;

} // namespace

std::unique_ptr<ISpeechRecognizer> createSpeechRecognizer()
{
    {
        std::lock_guard lock(factoryMutex);
        // The factory runs with the mutex held, so it must not call either function defined here:
        // std::mutex is not recursive.
        if (factoryOverride)
            return factoryOverride();
    }
    if (selectedBackend() == Backend::Sim && environmentSetting("ARVELLA_AUDIO_INPUT_FILE").isEmpty())
        return std::make_unique<SimRecognizer>();
    return std::make_unique<PocketSphinxRecognizer>();
}

void setSpeechRecognizerFactoryForTesting(std::function<std::unique_ptr<ISpeechRecognizer>()> factory)
{
    std::lock_guard lock(factoryMutex);
    factoryOverride = std::move(factory);
}

} // namespace arvella::platform
