// The speech recogniser of a run until it exists on this platform: a stand-in that says so
// whenever a run needs it, so that a script using it fails with a clear message instead of waiting
// for input that never comes. (The voice key is engine/native/devices/VoiceKeyEngine.)

#include "engine/devices/SpeechEngineBase.h"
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

} // namespace

std::unique_ptr<SpeechEngineBase> createSpeechEngine(RunContext&)
{
    return std::make_unique<UnavailableSpeechEngine>();
}

} // namespace arvella
