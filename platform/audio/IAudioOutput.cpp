/*
 * Holds what the backends share: passing plays and stops to the mixer, turning mixer events into
 * log records, reporting failures and choosing the backend. Once there is a mixer, playing,
 * stopping and asking whether a buffer sounds first run the backend's update, so the mixer has
 * reached the present before it is changed or asked. Events come back as records through
 * appendRecord, which also notes when a buffer's end is heard, for isSounding to compare with the
 * clock. One mutex guards those end instants and the failure handler, and a global one guards the
 * test factory.
 */
#include "platform/audio/IAudioOutput.h"

#include "platform/audio/AlsaAudioOutput.h"
#include "platform/audio/NullAudioOutput.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace arvella::platform {

namespace {

std::mutex g_factoryMutex;

// Built on first use, so it exists even for a caller that runs during static initialisation. Hold
// g_factoryMutex while reading or replacing the result.
AudioOutputFactory& testFactory()
{
    static AudioOutputFactory factory;
    return factory;
}

} // namespace

IAudioOutput::~IAudioOutput() = default;

bool IAudioOutput::isSounding(AudioMixer::BufferId id)
{
    update();
    if (m_mixer && m_mixer->isPlaying(id))
        return true;
    // The mixer can finish a buffer before its last frames are heard. With a delay of 500 counts,
    // an end the mixer reaches at 10,000 is stored as 10,500: at 10,200 the buffer still sounds,
    // at 10,500 it does not.
    std::lock_guard lock(m_mutex);
    const auto found = m_endInstants.find(id);
    return found != m_endInstants.end() && now() < found->second;
}

void IAudioOutput::setFailureHandler(FailureHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_failureHandler = std::move(handler);
}

void IAudioOutput::reportFailure(const AudioFailure& failure)
{
    FailureHandler handler;
    {
        // The handler is copied under the lock and called after it is released, so a handler may
        // itself call setFailureHandler without deadlocking on this non-recursive mutex.
        std::lock_guard lock(m_mutex);
        handler = m_failureHandler;
    }
    if (handler)
        handler(failure);
}

bool IAudioOutput::play(AudioMixer::BufferId id, bool loop)
{
    if (!m_mixer)
        return false;
    update();
    return m_mixer->play(id, loop, now());
}

bool IAudioOutput::playAt(AudioMixer::BufferId id, bool loop, qint64 at)
{
    if (!m_mixer)
        return false;
    update();
    const qint64 present = now();
    // An instant that is not in the future becomes a plain play stamped with the present, not with
    // the instant asked for. The clock is read once, so the comparison and the stamp agree.
    if (at <= present)
        return m_mixer->play(id, loop, present);
    return m_mixer->play(id, loop, at, frameAt(at));
}

bool IAudioOutput::stop(AudioMixer::BufferId id)
{
    if (!m_mixer)
        return false;
    update();
    return m_mixer->stop(id, now());
}

void IAudioOutput::appendRecord(const SoundRecord& record)
{
    {
        std::lock_guard lock(m_mutex);
        // A play or stop drops the end noted earlier. If it stayed, a buffer stopped before that
        // instant would still count as sounding until it passed.
        if (record.kind == SoundRecord::Kind::End)
            m_endInstants[record.buffer] = record.instant;
        else
            m_endInstants.erase(record.buffer);
    }
    m_log.append(record);
}

void IAudioOutput::logEvents(const std::function<qint64(quint64 frame)>& frameInstant)
{
    if (!m_mixer)
        return;
    const QList<AudioMixer::Event> events = m_mixer->takeEvents();
    for (const AudioMixer::Event& event : events) {
        SoundRecord record;
        record.buffer = event.buffer;
        record.label = event.label;
        record.volume = event.volume;
        record.pan = event.pan;
        record.loop = event.loop;
        record.instant = frameInstant(event.frame);
        switch (event.kind) {
        case AudioMixer::Event::Kind::Play:
            record.kind = SoundRecord::Kind::Play;
            record.requestedAt = event.requestedAt;
            break;
        case AudioMixer::Event::Kind::Stop:
            record.kind = SoundRecord::Kind::Stop;
            record.requestedAt = event.requestedAt;
            break;
        // An end comes from the buffer running out, not from a call, so requestedAt keeps its
        // default.
        case AudioMixer::Event::Kind::End:
            record.kind = SoundRecord::Kind::End;
            break;
        }
        appendRecord(record);
    }
}

bool IAudioOutput::openLogFile(qint64 frequency, AudioFailure& failure)
{
    const QString path = qEnvironmentVariable(SoundLogFileVariable);
    // An unset or empty variable is no failure: the output opens without a log file.
    if (path.isEmpty())
        return true;
    QString error;
    if (m_log.openFile(path, frequency, name(), error))
        return true;
    failure.kind = AudioFailure::Kind::Log;
    failure.error = 0;
    failure.detail = QStringLiteral("The sound log \"%1\" named by %2 cannot be opened: %3")
                         .arg(path, QLatin1String(SoundLogFileVariable), error);
    return false;
}

std::unique_ptr<IAudioOutput> createAudioOutput()
{
    AudioOutputFactory factory;
    {
        // Copied under the lock and run outside it, so a factory may install another one while it
        // runs. An installed factory takes precedence over the platform's choice.
        std::lock_guard lock(g_factoryMutex);
        factory = testFactory();
    }
    if (factory)
        return factory();
    if (selectedBackend() == Backend::Sim)
        return std::make_unique<NullAudioOutput>(clock());
    QString device = qEnvironmentVariable("ARVELLA_AUDIO_DEVICE").trimmed();
    // A name of nothing but spaces is empty after trimming and counts as unset.
    if (device.isEmpty())
        device = QStringLiteral("default");
    return std::make_unique<AlsaAudioOutput>(clock(), device);
}

void setAudioOutputFactoryForTesting(AudioOutputFactory factory)
{
    std::lock_guard lock(g_factoryMutex);
    testFactory() = std::move(factory);
}

void makeTone(double frequency, qint64 durationMs, quint32 rate, WaveFormat& format, QByteArray& samples,
              bool ramped)
{
    format = WaveFormat::pcm(1, rate, 16);
    // A duration of zero or less gives no frames and empty samples. 100 ms at 48,000 Hz gives
    // 4,800 frames, or 9,600 bytes.
    const qint64 frames = durationMs > 0 ? durationMs * qint64(rate) / 1000 : 0;
    samples = QByteArray(qsizetype(frames * 2), '\0');
    // 2 ms is rate / 500 frames, 96 at 48,000 Hz. The limit of half the tone keeps rise and fall
    // from overlapping: a tone of 48 frames ramps over 24.
    const qint64 ramp = ramped ? std::min<qint64>(qint64(rate) / 500, frames / 2) : 0;
    char* out = samples.data();
    for (qint64 n = 0; n < frames; ++n) {
        double envelope = 1.0;
        if (ramp > 0 && n < ramp)
            envelope = double(n) / double(ramp);
        else if (ramp > 0 && frames - 1 - n < ramp)
            envelope = double(frames - 1 - n) / double(ramp);
        // Half scale keeps the rounded sample within about 16,384 either way, well inside qint16.
        const double value = 0.5 * envelope * std::sin(2.0 * std::numbers::pi * frequency * double(n) / double(rate));
        qToLittleEndian<qint16>(qint16(std::lround(value * 32767.0)), out + n * 2);
    }
}

} // namespace arvella::platform
