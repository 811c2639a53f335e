/*
 * Simulates a sound device by rendering the mixer, without output, for as many frames as the clock
 * says have passed. The first open creates the mixer and fixes the instant of frame 0; from then
 * on frames and clock counts are converted through that origin. Each update collects the mixer's
 * events, gives them instants and logs them, remembering where plays began so that ends can be
 * timed from them. A mutex lets one update run at a time.
 */
#include "platform/audio/NullAudioOutput.h"

#include "platform/core/IClock.h"

namespace arvella::platform {

NullAudioOutput::NullAudioOutput(IClock& clock) : m_clock(clock) {}

NullAudioOutput::~NullAudioOutput()
{
    close();
}

QString NullAudioOutput::name() const
{
    return QStringLiteral("simulated");
}

bool NullAudioOutput::open(AudioFailure& failure)
{
    if (m_open)
        return true;
    // The planned failure is checked before the log file or mixer is touched, so a failed open
    // changes nothing but the failure it returns.
    if (m_failOpen) {
        failure = m_failure;
        return false;
    }
    if (!openLogFile(m_clock.frequency(), failure))
        return false;
    // A reopened output keeps its mixer and its origin together. A new origin beside the old count
    // of rendered frames would put every later instant out of step.
    if (!m_mixer) {
        m_mixer = std::make_unique<AudioMixer>(Rate);
        m_origin = m_clock.counts();
    }
    m_open = true;
    return true;
}

void NullAudioOutput::close()
{
    if (!m_open)
        return;
    // Events up to the present must be logged before the file is closed, or they would be missing
    // from it.
    update();
    m_open = false;
    soundLog().closeFile();
}

bool NullAudioOutput::isOpen() const
{
    return m_open;
}

qint64 NullAudioOutput::now() const
{
    return m_clock.counts();
}

quint64 NullAudioOutput::frameAt(qint64 instant) const
{
    const qint64 elapsed = instant - m_origin;
    // Instants up to the origin map to frame 0; a negative value would wrap to a huge unsigned
    // frame.
    if (elapsed <= 0)
        return 0;
    const qint64 frequency = m_clock.frequency();
    // The first frame that has begun by the instant.
    return quint64(__int128(elapsed) * Rate / frequency);
}

void NullAudioOutput::update()
{
    if (!m_mixer)
        return;
    // Without this lock two callers could read the same rendered count and both render the same
    // frames, running the mixer ahead of the clock.
    std::lock_guard lock(m_updateMutex);
    const qint64 frequency = m_clock.frequency();
    const qint64 elapsed = m_clock.counts() - m_origin;
    // The product is taken in 128 bits, since a long run would overflow 64, and the division
    // rounds down. At 1,000,000 counts a second, 1,000 counts make 48 frames and 999 make 47.
    const quint64 due = elapsed <= 0 ? 0 : quint64(__int128(elapsed) * Rate / frequency);
    const quint64 rendered = m_mixer->renderedFrames();
    // Plays and stops called since the last update are heard where they were called; what the
    // frames play through (the ends) is rendered after them.
    const auto frameInstant = [this, frequency](quint64 frame) {
        return m_origin + qint64(__int128(frame) * frequency / Rate);
    };
    const QList<AudioMixer::Event> pending = m_mixer->takeEvents();
    std::vector<AudioMixer::Event> ordered(pending.begin(), pending.end());
    if (due > rendered)
        m_mixer->render(nullptr, qint64(due - rendered));
    const QList<AudioMixer::Event> ends = m_mixer->takeEvents();
    ordered.insert(ordered.end(), ends.begin(), ends.end());
    for (const AudioMixer::Event& event : ordered) {
        SoundRecord record;
        record.buffer = event.buffer;
        record.label = event.label;
        record.volume = event.volume;
        record.pan = event.pan;
        record.loop = event.loop;
        switch (event.kind) {
        case AudioMixer::Event::Kind::Play:
            record.kind = SoundRecord::Kind::Play;
            record.requestedAt = event.requestedAt;
            // Only starts are shifted by the latency directly. Ends inherit the shift through
            // m_starts, while stops take effect at the instant of the call.
            record.instant = event.requestedAt + m_latency;
            m_starts[event.buffer] = {event.frame, record.instant};
            break;
        case AudioMixer::Event::Kind::Stop:
            record.kind = SoundRecord::Kind::Stop;
            record.requestedAt = event.requestedAt;
            record.instant = event.requestedAt;
            m_starts.erase(event.buffer);
            break;
        case AudioMixer::Event::Kind::End: {
            record.kind = SoundRecord::Kind::End;
            // The length played, counted from where its play was heard.
            const auto start = m_starts.find(event.buffer);
            // At 48,000,000 counts a second a frame lasts 1,000 counts. A play heard at 10,500 but
            // started on frame 10 and ended on frame 58 ends at 10,500 + 48,000 = 58,500, so the
            // part of a frame before the call is not lost.
            if (start != m_starts.end())
                record.instant = start->second.second + frameInstant(event.frame) - frameInstant(start->second.first);
            else
                record.instant = frameInstant(event.frame);
            m_starts.erase(event.buffer);
            break;
        }
        }
        appendRecord(record);
    }
}

void NullAudioOutput::failOpen(const AudioFailure& failure)
{
    m_failOpen = true;
    m_failure = failure;
}

void NullAudioOutput::clearFailure()
{
    m_failOpen = false;
}

} // namespace arvella::platform
