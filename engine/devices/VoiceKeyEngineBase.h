#pragma once

#include "engine/devices/VoiceKeyInput.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class RunContext;

// The voice key of a run: listens on the microphone from the start of a response window and
// triggers at the onset of the participant's voice (voicekey); in record mode (voicerecord) it
// also keeps the spoken answer and writes it to a WAV file when the trial's collection ends.
// Response collection creates the engine when the run uses voice input
// (Input::createSpeechDevices), owns it, and hands it to the device input, which feeds it the
// wave-input blocks and asks whether it triggered. Run thread only.
class VoiceKeyEngineBase : public VoiceKeyInput
{
public:
    ~VoiceKeyEngineBase() override = default;

    // Starts listening (recording too when record is set); false, after reporting why, when the
    // microphone cannot be opened.
    virtual bool open(bool record) = 0;
    // The end of the response window: stops listening (a recording goes on until close).
    virtual bool stop() = 0;
    // The end of the trial's collection: a recording is finished (waiting for its end, at most
    // until 15 ms before the time-out counted from the window's start count; timeoutMs below 0:
    // none) and written; then the device closes.
    virtual bool close(qint64 windowStartCount, qint64 timeoutMs) = 0;
    // Returns and frees every queued buffer.
    virtual bool reset() = 0;
    // ms from the window's start to the voice onset; 0 before an onset.
    virtual qint64 onsetLatency() const = 0;

    // The file the last recording went to (empty before any).
    const QString& recordingPath() const { return m_recordingPath; }

protected:
    void setRecordingPath(const QString& path) { m_recordingPath = path; }

private:
    QString m_recordingPath;
};

// The run's voice key (VoiceKeyEngine, on the platform's sound input).
std::unique_ptr<VoiceKeyEngineBase> createVoiceKeyEngine(RunContext& context);

} // namespace arvella
