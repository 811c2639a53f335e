#pragma once

#include "platform/audio/IAudioOutput.h"

#include <mutex>

namespace arvella::platform {

class IClock;

// The simulated platform's audio output: it opens no device and plays nothing, but keeps the
// mixer in step with the clock, so that a sound lasts as long as it would be heard, ends when it
// would end and is logged with its volume, pan and instants. A buffer is heard from the instant
// play was called (the output has no latency), or from the instant playAt names, and falls silent
// when stop is called; its end follows from its length. update renders the mixer (without
// output) up to the clock's present.
//
// Faults for tests: an open that fails (failOpen), failures during playback (injectFailure), and
// a latency by which every start is heard later.
class NullAudioOutput final : public IAudioOutput
{
public:
    static constexpr qint32 Rate = 48'000;

    explicit NullAudioOutput(IClock& clock);
    ~NullAudioOutput() override;

    QString name() const override;
    bool open(AudioFailure& failure) override;
    void close() override;
    bool isOpen() const override;
    void update() override;

    // The next opens fail with this failure; a default failure (kind Open, error 0) lets them
    // succeed again when clearFailure is called.
    void failOpen(const AudioFailure& failure);
    void clearFailure();
    // Counts added to the instant at which every play is heard.
    void setLatency(qint64 counts) { m_latency = counts; }
    // A failure during playback (an underrun, a lost device), reported as a device output reports
    // it: to the failure handler, on the calling thread.
    void injectFailure(const AudioFailure& failure) { reportFailure(failure); }

protected:
    qint64 now() const override;
    quint64 frameAt(qint64 instant) const override;

private:
    IClock& m_clock;
    mutable std::mutex m_updateMutex;
    bool m_open = false;
    bool m_failOpen = false;
    AudioFailure m_failure;
    qint64 m_latency = 0;
    // The clock instant of output frame 0.
    qint64 m_origin = 0;
    // Where the buffers' latest plays were heard, to give their ends exact instants.
    std::map<AudioMixer::BufferId, std::pair<quint64, qint64>> m_starts;
};

} // namespace arvella::platform
