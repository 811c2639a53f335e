#pragma once

#include "platform/audio/IAudioCapture.h"

#include <atomic>
#include <thread>

typedef struct _snd_pcm snd_pcm_t;

namespace arvella::platform {

class IClock;

// The real sound input: an ALSA capture device (the "default" device, or any PCM name: "hw:1",
// "null") read by a thread of its own, 16-bit at the device's rate nearest 48 kHz, in periods of
// about 5 ms; several channels are mixed to one. The device is opened by the first start and read
// until the capture is destroyed, whether or not a consumer is started, so that it never overruns
// between response windows.
//
// Capture instants come from the device's own timestamps on CLOCK_MONOTONIC (the performance
// counter's clock): before each read the thread takes the device's status, whose timestamp is the
// instant of the newest frame captured, and dates the oldest frame waiting (the next one read)
// that many frames earlier. Where the device has no timestamp the counter's reading stands in.
//
// The thread never runs ahead of real time, also on devices that give frames without pacing them
// (the "null" PCM). An overrun restarts the device and is reported; a device that stops working
// is reported once, after which the input is silent on the clock.
class AlsaAudioCapture final : public IAudioCapture
{
public:
    static constexpr unsigned int PreferredRate = 48'000;
    static constexpr unsigned int PeriodMicroseconds = 5'000;
    static constexpr unsigned int BufferMicroseconds = 100'000;

    AlsaAudioCapture(IClock& clock, const QString& device);
    ~AlsaAudioCapture() override;

    QString name() const override;
    bool isOpen() const override;

    // The rate, channels and period the device accepted; 0 before open.
    unsigned int rate() const { return m_rate; }
    unsigned int channels() const { return m_channels; }
    qint64 periodFrames() const { return m_period; }

protected:
    bool openDevice(AudioFailure& failure) override;

private:
    void read();
    // The capture instant of the oldest frame waiting in the device; the counter when the device
    // gives no status.
    qint64 oldestFrameInstant();
    // Keeps the thread from running ahead of real time on a device that does not pace.
    void pace();
    void close();

    IClock& m_clock;
    QString m_device;
    snd_pcm_t* m_pcm = nullptr;
    std::atomic<bool> m_open{false};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    unsigned int m_rate = 0;
    unsigned int m_channels = 0;
    qint64 m_period = 0;
    qint64 m_bufferFrames = 0;
    // Where pacing on the clock began (0: the device paces), and the frames read by then.
    qint64 m_paceStart = 0;
    qint64 m_paceFrames = 0;
    qint64 m_read = 0;
};

} // namespace arvella::platform
