// The speech recogniser and the voice key of a run until they exist on this platform: stand-ins
// that say so whenever a run needs them, so that a script using them fails with a clear message
// instead of waiting for input that never comes.

#include "engine/devices/SpeechEngineBase.h"
#include "engine/devices/VoiceKeyEngineBase.h"
#include "engine/host/RuntimeMessage.h"

namespace arvella {

namespace {

class UnavailableSpeechEngine final : public SpeechEngineBase
{
public:
    bool initialize() override { return unavailable(); }
    void markStartTime() override {}
    qint64 lastLatency() const override { return 0; }
    bool startRecognition() override { return unavailable(); }
    bool stopRecognition() override { return true; }
    bool activateRule(const QString&) override { return false; }
    bool deactivateRule(const QString&) override { return false; }
    bool flush() override { return true; }

private:
    static bool unavailable()
    {
        notifyExecutionError(QStringLiteral("Speech recognition is not available."));
        return false;
    }
};

class UnavailableVoiceKeyEngine final : public VoiceKeyEngineBase
{
public:
    void handleBuffer(const platform::RunMessage&) override {}
    bool isTriggered() override { return false; }
    bool open(bool) override
    {
        notifyExecutionError(QStringLiteral("The voice key is not available."));
        return false;
    }
    bool stop() override { return true; }
    bool close(qint64, qint64) override { return true; }
    bool reset() override { return true; }
    qint64 onsetLatency() const override { return 0; }
};

} // namespace

std::unique_ptr<SpeechEngineBase> createSpeechEngine(RunContext&)
{
    return std::make_unique<UnavailableSpeechEngine>();
}

std::unique_ptr<VoiceKeyEngineBase> createVoiceKeyEngine(RunContext&)
{
    return std::make_unique<UnavailableVoiceKeyEngine>();
}

} // namespace arvella
