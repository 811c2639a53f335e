#pragma once

#include "platform/audio/IAudioCapture.h"
#include "platform/core/WaitSignal.h"

#include <thread>

namespace arvella::platform {

class IClock;

// The simulated platform's sound input: a WAV file played into the microphone on the clock. The
// file named by ARVELLA_AUDIO_INPUT_FILE (8- or 16-bit PCM, its channels mixed to one) is read
// when the input opens; whenever a consumer starts while none is started (a response window
// opens), the file is replayed from its first frame at the consumer's start instant, and after
// its last frame the input is silent. Without the variable it is silent throughout, at 48 kHz.
//
// The input's frames go out in pieces of 128 frames of the file, each when the clock reaches the
// instant of its last frame, from a worker thread that exists while a consumer is started (on
// the simulated clock a participant of its time, so that each piece arrives at its instant).
// A consumer at the file's rate thus receives each of its buffers at the instant of its last
// frame, with exactly the file's samples.
//
// Faults for tests: an open that fails (failOpen), failures while it runs (injectFailure); a file
// that cannot be read or is no PCM file fails the open with the reason.
class SimAudioCapture final : public IAudioCapture
{
public:
    static constexpr quint32 SilentRate = 48'000;
    static constexpr const char* FileVariable = "ARVELLA_AUDIO_INPUT_FILE";

    explicit SimAudioCapture(IClock& clock);
    ~SimAudioCapture() override;

    QString name() const override;
    bool isOpen() const override;

    // The next opens fail with failure until clearFailure is called.
    void failOpen(const AudioFailure& failure);
    void clearFailure();
    // A failure while the input runs (an overrun, a device that stops working), reported as a
    // device input reports it: to the failure handlers, on the calling thread.
    void injectFailure(const AudioFailure& failure) { reportFailure(failure); }

    // The input's rate and frames once open (the file's, mixed to mono; none when silent).
    quint32 rate() const { return m_rate; }
    const std::vector<qint16>& frames() const { return m_frames; }

    // A WAV file's frames as one channel of 16-bit samples: false, with failure filled in, for a
    // file that is no 8- or 16-bit PCM WAV file.
    static bool monoFrames(const QByteArray& file, std::vector<qint16>& frames, quint32& rate, QString& problem);

protected:
    bool openDevice(AudioFailure& failure) override;
    void firstStarted(qint64 from) override;
    void lastStopped() override;

private:
    void replay(qint64 from);
    void stopWorker();

    IClock& m_clock;
    std::atomic<bool> m_open{false};
    bool m_failOpen = false;
    AudioFailure m_failure;
    quint32 m_rate = SilentRate;
    std::vector<qint16> m_frames;
    std::mutex m_workerMutex;
    std::thread m_worker;
    WaitSignal m_stop;
};

} // namespace arvella::platform
