#pragma once

#include "engine/devices/VoiceKeyEngineBase.h"
#include "platform/audio/IAudioCapture.h"
#include "platform/audio/WaveFormat.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

namespace arvella {

class RunContext;

// The result codes of the sound input that voice key errors name, kept as the engine's numbers,
// and their texts ("Unspecified error" for any code without one of its own).
namespace voicekeyresult {
inline constexpr quint32 Error = 1;
inline constexpr quint32 BadDeviceId = 2;
inline constexpr quint32 NotEnabled = 3;
inline constexpr quint32 Allocated = 4;
inline constexpr quint32 InvalidHandle = 5;
inline constexpr quint32 NoDriver = 6;
inline constexpr quint32 NoMemory = 7;
inline constexpr quint32 NotSupported = 8;
inline constexpr quint32 InvalidParameter = 11;
inline constexpr quint32 BadFormat = 32;
} // namespace voicekeyresult
QString voiceKeyResultText(quint32 code);
// The result code nearest to a system error number (errno, positive) met opening the input: a
// device that does not exist (BadDeviceId), one in use (Allocated), no permission (NotEnabled), no
// memory (NoMemory), a bad setting (InvalidParameter); Error for any other.
quint32 voiceKeyResultOfOpenError(int error);

// The run's voice key on the platform's sound input (platform::sharedAudioCapture: one stream that
// the speech recogniser shares). From each response window's start the input's 128-frame buffers
// at 20050 Hz reach the run thread as messages 960 (an owned platform::CaptureBuffer each), and
// the device input hands them to handleBuffer. The first sample whose level reaches the
// threshold (the defaults' /voicekeythreshold, T percent of full scale: -sample x 100 / 32767 >= T,
// the negative half of the wave) is the onset; its latency is the sample's position counted from
// the sample captured at the window's start (n x 1000 / 20050 ms), or the ms since the window's
// start when that is smaller. So neither the device's opening nor the way to the run thread
// enters it.
//
// Record mode (voicerecord, while the data element records) keeps every buffer from the window's
// start: after the onset, a buffer in which no sample reaches T / 2 (integer division) starts the
// silence; 94 more silent buffers (600 ms) end the recording, a voiced one resumes it. close waits
// for that end (at most until 15 ms before the trial's time-out) and writes the recording as a
// WAV file beside the data file (folder "voicerecord"), logging "Wrote VoiceKeyFile='%1'.".
//
// A message 960 without a buffer is a simulated voice (the monkey's): it triggers at once, with
// the ms since the window's start as the latency.
//
// Failures are execution errors "Voice Key Error %1: %2. \nLine %3, File %4" (%2 the code's text
// and the device's words). Run thread only; the input's thread only posts.
class VoiceKeyEngine final : public VoiceKeyEngineBase
{
public:
    enum class State
    {
        Listening = 0,
        Voice = 1,
        Silence = 2,
        Stopped = 3,
    };

    // Buffers of silence that end a recording: 600 / (128 / 20050 x 1000), rounded.
    static constexpr int SilenceBuffers = 94;
    static constexpr quint32 Rate = 20050;

    explicit VoiceKeyEngine(RunContext& context);
    ~VoiceKeyEngine() override;
    VoiceKeyEngine(const VoiceKeyEngine&) = delete;
    VoiceKeyEngine& operator=(const VoiceKeyEngine&) = delete;

    // The engine of the running run; null without one.
    static VoiceKeyEngine* instance();
    // PCM, one channel, 20050 samples a second, 16 bits: the input's and the recordings' format.
    static const platform::WaveFormat& voiceKeyFormat();

    void handleBuffer(const platform::RunMessage& message) override;
    bool isTriggered() override { return m_state != State::Listening; }
    bool open(bool record) override;
    bool stop() override;
    bool close(qint64 windowStartCount, qint64 timeoutMs) override;
    bool reset() override;
    qint64 onsetLatency() const override { return m_onsetLatency; }

    State state() const { return m_state; }
    bool recordMode() const { return m_record; }
    // Samples examined without reaching the threshold since open.
    qint64 sampleCount() const { return m_sampleCount; }
    // The recording's samples so far (record mode).
    const QByteArray& recording() const { return m_recording; }

    // "Voice Key Error %1: %2. \nLine %3, File %4" for a code, its text followed by detail.
    static QString errorReport(quint32 code, const QString& detail, qint32 line);

private:
    void processVoiceKeyBuffer(const platform::CaptureBuffer* buffer);
    void processRecordBuffer(const platform::CaptureBuffer* buffer);
    // A simulated voice: Voice, with the ms since the window's start as the latency.
    void simulatedVoice();
    // The first sample at or above the threshold: the onset's latency is set; false without one.
    bool detectOnset(const platform::CaptureBuffer& buffer);
    void setOnsetLatency();
    bool isSilentBuffer(const platform::CaptureBuffer& buffer) const;
    // ms since the window's start, on the response collection's timer.
    qint64 elapsedMs() const;
    qint32 threshold() const;
    bool waitForRecordingEnd(qint64 windowStartCount, qint64 timeoutMs);
    bool writeVoiceFile();
    // The input stops delivering this window's buffers.
    void stopInput();
    void reportError(quint32 code, const QString& detail, qint32 line) const;
    // Called on the input's thread.
    void postBuffer(const platform::CaptureBuffer& buffer);
    void postFailure(const platform::AudioFailure& failure);

    RunContext& m_context;
    bool m_record = true;
    qint64 m_onsetLatency = 0;
    qint64 m_sampleCount = 0;
    int m_silenceCount = 0;
    State m_state = State::Stopped;
    // The window's start on the counter, for the latency when no response collection runs.
    qint64 m_windowStart = 0;
    // Between a successful open and the close that ends it.
    bool m_opened = false;
    std::shared_ptr<platform::IAudioCapture> m_capture;
    platform::IAudioCapture::ConsumerId m_consumer = 0;
    // The session whose buffers count (earlier ones still on the queue are stale).
    quint64 m_session = 0;
    QByteArray m_recording;
    std::atomic<bool> m_lostReported{false};
};

} // namespace arvella
