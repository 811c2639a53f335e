#pragma once

#include "platform/audio/IAudioOutput.h"

#include <atomic>
#include <mutex>
#include <thread>

typedef struct _snd_pcm snd_pcm_t;

namespace arvella::platform {

class IClock;

// The real audio output: an ALSA playback device (the "default" device, or any PCM name: "hw:0",
// "null") fed by a thread of its own with the mixer's frames, 16-bit stereo at the device's rate
// nearest 48 kHz, in periods of about 5 ms with about 20 ms in the device's buffer.
//
// Onsets come from the device's own timestamps on CLOCK_MONOTONIC (the performance counter's
// clock): after each period the thread reads the device's status (its timestamp and the frames
// still queued before the speaker) and gives every change of that period the instant its frame
// leaves the device. Where the device has no timestamp the counter's reading stands in for it.
//
// The thread never runs ahead of real time by more than the device's buffer, also on devices
// that take frames without pacing (the "null" PCM). An underrun restarts the device and is
// reported; a device that stops working is reported once, after which the mixer is rendered on
// the clock without output, so that the sounds still end when they would have.
class AlsaAudioOutput final : public IAudioOutput
{
public:
    static constexpr unsigned int PreferredRate = 48'000;
    static constexpr unsigned int PeriodMicroseconds = 5'000;
    static constexpr unsigned int BufferMicroseconds = 20'000;

    AlsaAudioOutput(IClock& clock, const QString& device);
    ~AlsaAudioOutput() override;

    QString name() const override;
    bool open(AudioFailure& failure) override;
    void close() override;
    bool isOpen() const override;
    void update() override;

    // The rate and period the device accepted; 0 before open.
    unsigned int rate() const { return m_rate; }
    qint64 periodFrames() const { return m_period; }

protected:
    qint64 now() const override;
    quint64 frameAt(qint64 instant) const override;

private:
    void feed();
    // Writes one period; false when the device failed for good.
    bool writePeriod(const std::vector<qint16>& frames);
    // The instant of an output frame from the latest status of the device.
    qint64 frameInstant(quint64 frame) const;
    void readStatus();

    IClock& m_clock;
    QString m_device;
    snd_pcm_t* m_pcm = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    unsigned int m_rate = 0;
    qint64 m_period = 0;
    qint64 m_bufferFrames = 0;
    // Frames handed to the device, and the status that dates them: the clock instant at which
    // frame m_statusFrame leaves the device (read by other threads under m_statusMutex).
    quint64 m_written = 0;
    mutable std::mutex m_statusMutex;
    quint64 m_statusFrame = 0;
    qint64 m_statusInstant = 0;
    // The device's latest status: frames queued before the speaker and room for more.
    qint64 m_lastDelay = 0;
    qint64 m_lastAvailable = 0;
    // Where pacing on the clock began (0: the device paces), and the frames written by then.
    qint64 m_paceStart = 0;
    quint64 m_paceWritten = 0;
};

} // namespace arvella::platform
