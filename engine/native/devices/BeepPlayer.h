#pragma once

#include "engine/devices/BeepPlayerBase.h"
#include "platform/core/WaitSignal.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace arvella::platform {
class IAudioOutput;
} // namespace arvella::platform

namespace arvella {

// The run's system beep: each beep is a sine tone played through an audio output of the player's
// own (the platform's, opened on the first beep), on a worker thread that starts the tone, waits
// its duration on the clock and takes it out again, so that the run thread never waits for it.
// The workers belong to the player: finish (at the end of the run, and on destruction) cuts every
// tone short, joins every worker and closes the output; nothing outlives the run.
//
// A worker touches no engine object: a failure (no sound device, a frequency outside 37 to 32767
// Hz) is posted to the run thread as "System error %1: %2\nLine %3, File %4" and sent there.
class BeepPlayer final : public BeepPlayerBase
{
public:
    static constexpr quint32 MinimumFrequency = 37;
    static constexpr quint32 MaximumFrequency = 32767;
    // Tones up to this long are one buffer that ends by itself; longer ones loop a second of the
    // tone until their time is up.
    static constexpr quint32 LongestBuffer = 60'000;

    BeepPlayer();
    ~BeepPlayer() override;
    BeepPlayer(const BeepPlayer&) = delete;
    BeepPlayer& operator=(const BeepPlayer&) = delete;

    void beep(quint32 frequency, quint32 durationMs, qint64 at = -1) override;
    // Ends every tone, joins the workers, closes the output and sends the reports they posted.
    // Run thread.
    void finish();

    // The output of the tones; null before the first beep. Observing.
    platform::IAudioOutput* output() const;

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // On a worker.
    void sound(quint32 frequency, quint32 durationMs, qint64 start, qint64 at);
    void joinEnded();

    mutable std::mutex m_mutex;
    std::unique_ptr<platform::IAudioOutput> m_output;
    std::vector<Worker> m_workers;
    platform::WaitSignal m_stop;
};

} // namespace arvella
