/*
 * Plays system beeps on worker threads, so that the caller does not wait for the tone. Each call
 * to beep starts a worker running sound, which adds a buffer to the shared output, waits out the
 * duration and removes the buffer. The mutex guards m_output, which the workers share, while
 * m_workers is handled by beep and finish on the run thread. A worker signals its end through its
 * done flag, so a later beep can join it; finish stops and joins those that remain before it
 * closes the output.
 */
#include "engine/native/devices/BeepPlayer.h"

#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/ErrorReports.h"
#include "platform/audio/IAudioOutput.h"
#include "platform/core/PerformanceCounter.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

// Called on a worker: the report is posted, not dispatched here, and reaches the host from the run
// thread.
void postSystemError(int code, const QString& detail, qint32 line)
{
    QString text = QString::fromLocal8Bit(std::strerror(code));
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    postEngineReport(RuntimeMessage(RuntimeMessageKind::ExecutionError,
                                    QStringLiteral("System error %1: %2\nLine %3, File %4")
                                        .arg(QString::number(code), text, QString::number(line), Source)));
}

} // namespace

BeepPlayer::BeepPlayer() = default;

BeepPlayer::~BeepPlayer()
{
    finish();
}

platform::IAudioOutput* BeepPlayer::output() const
{
    std::lock_guard lock(m_mutex);
    return m_output.get();
}

void BeepPlayer::joinEnded()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        // Only a worker that has set its flag is joined, so the join has next to nothing to wait
        // for and a new beep is not held up by one still sounding.
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void BeepPlayer::beep(quint32 frequency, quint32 durationMs, qint64 at)
{
    joinEnded();
    platform::IClock& clock = platform::clock();
    const qint64 start = clock.counts();
    // The seat is reserved before the thread exists and taken by the worker itself as its first
    // act; a null seat is allowed.
    std::unique_ptr<platform::IClock::WorkerSeat> seat = clock.reserveWorker();
    auto done = std::make_shared<std::atomic<bool>>(false);
    Worker worker;
    worker.done = done;
    worker.thread = std::thread([this, frequency, durationMs, start, at, done, seat = std::move(seat)] {
        const std::unique_ptr<platform::IClock::WorkerSeat> taken = seat ? seat->take() : nullptr;
        sound(frequency, durationMs, start, at);
        // Set last, after sound has returned: from here on joinEnded may join this thread.
        done->store(true);
    });
    m_workers.push_back(std::move(worker));
}

void BeepPlayer::sound(quint32 frequency, quint32 durationMs, qint64 start, qint64 at)
{
    if (frequency < MinimumFrequency || frequency > MaximumFrequency) {
        postSystemError(EINVAL,
                        QStringLiteral("a beep of %1 Hz; the frequency must lie from %2 to %3 Hz")
                            .arg(frequency)
                            .arg(MinimumFrequency)
                            .arg(MaximumFrequency),
                        __LINE__);
        return;
    }
    if (durationMs == 0)
        return;

    platform::IClock& clock = platform::clock();
    platform::AudioMixer::BufferId buffer = 0;
    qint64 started = start;
    {
        // Held from creating the output to starting the tone, so two early beeps cannot each
        // create or open one.
        std::lock_guard lock(m_mutex);
        if (!m_output)
            m_output = platform::createAudioOutput();
        if (!m_output->isOpen()) {
            platform::AudioFailure failure;
            if (!m_output->open(failure)) {
                postSystemError(failure.error != 0 ? failure.error : ENODEV, failure.detail, __LINE__);
                return;
            }
        }
        platform::AudioMixer* mixer = m_output->mixer();
        // A tone of 60000 ms is still a single buffer; one of 60001 ms loops a buffer of 1000 ms.
        const bool loop = durationMs > LongestBuffer;
        platform::WaveFormat format;
        QByteArray samples;
        platform::makeTone(double(frequency), loop ? 1000 : durationMs, quint32(mixer->outputRate()), format, samples,
                           !loop);
        buffer = mixer->addBuffer(format, samples, QStringLiteral("systembeep %1 Hz").arg(frequency));
        // From its frame's onset when that is still to come.
        const qint64 now = clock.counts();
        if (at > now)
            m_output->playAt(buffer, loop, at);
        else
            m_output->play(buffer, loop);
        // The duration counts from the latest of the three moments: with now at 5000 and an onset
        // at 5200, it runs from 5200.
        started = std::max({start, now, at});
    }

    // The tone sounds for its duration from when it started, or until the run ends.
    const qint64 deadline = started + qint64(durationMs) * (clock.frequency() / 1000);
    // The mutex is free during the wait, so other beeps can start meanwhile. At 1000000 counts a
    // second, 200 ms add 200000 counts to the start; a set m_stop ends the wait sooner.
    clock.waitForSignal(deadline, m_stop);

    std::lock_guard lock(m_mutex);
    m_output->stop(buffer);
    if (platform::AudioMixer* mixer = m_output->mixer())
        mixer->removeBuffer(buffer);
}

void BeepPlayer::finish()
{
    if (!m_workers.empty()) {
        // The signal stays set until the joins are done: a worker that has not reached its wait
        // yet must still find it. Resetting afterwards lets the player beep again.
        m_stop.set();
        for (Worker& worker : m_workers)
            worker.thread.join();
        m_workers.clear();
        m_stop.reset();
    }
    {
        // Closed only after the joins, because a worker uses the output until its last step.
        std::lock_guard lock(m_mutex);
        if (m_output)
            m_output->close();
    }
    // Comes last, since a worker may post a failure right up to its join.
    sendPostedReports();
}

} // namespace arvella
