/*
 * Feeds an ALSA playback stream from the mixer on a thread and keeps a reference that turns frame
 * numbers into clock instants and back. For each period feed() renders, writes, reads the device's
 * status and logs the events, then sleeps if the device sets no pace. The frame numbers are the
 * mixer's own count, which open() carries over into the count of frames written. The reference
 * pair of frame and instant is shared with other threads under m_statusMutex; the write count and
 * the pacing values belong to the feeding thread once it runs.
 */
#include "platform/audio/AlsaAudioOutput.h"

#include "platform/audio/AlsaStream.h"
#include "platform/core/IClock.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace arvella::platform {

namespace {

// How long the feeding thread waits for room in the device's buffer before it looks again.
constexpr int RoomWaitMs = 50;

qint16 toSample(float value)
{
    // The mixer adds its buffers without limiting the sum, so anything past full scale is cut off
    // here instead of wrapping round. Example: 0.5 scales to 16,383.5 and rounds to 16,384.
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return qint16(std::lround(scaled));
}

} // namespace

AlsaAudioOutput::AlsaAudioOutput(IClock& clock, const QString& device) : m_clock(clock), m_device(device) {}

AlsaAudioOutput::~AlsaAudioOutput()
{
    close();
}

QString AlsaAudioOutput::name() const
{
    return QStringLiteral("ALSA %1").arg(m_device);
}

qint64 AlsaAudioOutput::now() const
{
    return m_clock.counts();
}

bool AlsaAudioOutput::isOpen() const
{
    return m_pcm != nullptr;
}

bool AlsaAudioOutput::open(AudioFailure& failure)
{
    if (m_pcm)
        return true;
    AlsaStreamRequest request;
    request.channels = AudioMixer::Channels;
    request.rate = PreferredRate;
    request.bufferMicroseconds = BufferMicroseconds;
    request.periodMicroseconds = PeriodMicroseconds;
    request.startWithFirstPeriod = true;
    AlsaStream stream;
    if (!openAlsaStream(m_device, request, stream, failure))
        return false;
    m_pcm = stream.pcm;
    const unsigned int rate = stream.rate;

    // The device is already open at this point, so a failure has to give it back. Setting m_pcm to
    // null keeps isOpen() false and lets a later open() try again.
    if (!openLogFile(m_clock.frequency(), failure)) {
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
        return false;
    }
    m_rate = rate;
    m_period = stream.periodFrames;
    m_bufferFrames = stream.bufferFrames;
    // At an unchanged rate the mixer stays, with its buffers and its frame count, across a close
    // and a new open. Its play positions are scaled to one output rate, so a different rate needs
    // a new mixer.
    if (!m_mixer || m_mixer->outputRate() != qint32(rate))
        m_mixer = std::make_unique<AudioMixer>(qint32(rate));
    // Starts from the mixer's count, so that the frame numbers in its events and those in the
    // device reference mean the same frames.
    m_written = m_mixer->renderedFrames();
    {
        // Gives frameAt() and frameInstant() a reference before the first status has been read.
        std::lock_guard lock(m_statusMutex);
        m_statusFrame = m_written;
        m_statusInstant = m_clock.counts();
    }
    m_paceStart = 0;
    m_stop = false;
    m_thread = std::thread([this] { feed(); });
    return true;
}

void AlsaAudioOutput::close()
{
    if (!m_pcm)
        return;
    m_stop = true;
    // The thread uses the PCM and logs events, so the device and the log file are closed only
    // after it has ended.
    if (m_thread.joinable())
        m_thread.join();
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
    m_pcm = nullptr;
    soundLog().closeFile();
}

void AlsaAudioOutput::update()
{
    // The feeding thread renders and logs by itself.
}

qint64 AlsaAudioOutput::frameInstant(quint64 frame) const
{
    std::lock_guard lock(m_statusMutex);
    // Signed, because the frame may lie before the reference. Example: a frame 480 after it at
    // 48,000 Hz leaves the device 10 ms later.
    const qint64 offset = qint64(frame) - qint64(m_statusFrame);
    return m_statusInstant + qint64(__int128(offset) * m_clock.frequency() / m_rate);
}

quint64 AlsaAudioOutput::frameAt(qint64 instant) const
{
    std::lock_guard lock(m_statusMutex);
    // Before the first successful open there is no rate to convert with.
    if (m_rate == 0)
        return 0;
    const qint64 offset = qint64(__int128(instant - m_statusInstant) * m_rate / m_clock.frequency());
    const qint64 frame = qint64(m_statusFrame) + offset;
    // An instant before frame 0 gives a negative number, which would wrap to a huge one in the
    // unsigned result.
    return frame < 0 ? 0 : quint64(frame);
}

// Renews the reference pair: the frames written less those still queued give the frame that leaves
// the device at the status's instant. Example: with 9,600 written and 960 queued, that is frame
// 8,640.
void AlsaAudioOutput::readStatus()
{
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    const qint64 counter = m_clock.counts();
    std::lock_guard lock(m_statusMutex);
    if (snd_pcm_status(m_pcm, status) < 0) {
        // Without a status the frames written so far are taken as queued for one buffer.
        m_statusFrame = m_written;
        m_statusInstant = counter + qint64(m_bufferFrames) * m_clock.frequency() / m_rate;
        // With these two values feed() takes the device as pacing itself, so a failed status does
        // not switch it to sleeping by the clock.
        m_lastDelay = m_bufferFrames;
        m_lastAvailable = 0;
        return;
    }
    snd_htimestamp_t stamp{};
    snd_pcm_status_get_htstamp(status, &stamp);
    const snd_pcm_sframes_t delay = std::max<snd_pcm_sframes_t>(snd_pcm_status_get_delay(status), 0);
    m_lastDelay = qint64(delay);
    m_lastAvailable = qint64(snd_pcm_status_get_avail(status));
    qint64 instant = qint64(stamp.tv_sec) * CountsPerSecond + qint64(stamp.tv_nsec) / 100;
    // A device without timestamps: the counter read with the status stands in.
    if (stamp.tv_sec == 0 && stamp.tv_nsec == 0)
        instant = counter;
    // The frame written before the queued ones leaves the device at the status's instant.
    m_statusFrame = m_written - quint64(std::min<qint64>(delay, qint64(m_written)));
    m_statusInstant = instant;
}

// Offers the period in as many pieces as the device takes. A stop request can cut it short, and
// that still returns true; false means that recovery failed.
bool AlsaAudioOutput::writePeriod(const std::vector<qint16>& frames)
{
    const qint16* data = frames.data();
    snd_pcm_uframes_t left = snd_pcm_uframes_t(m_period);
    while (left > 0 && !m_stop) {
        const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, left);
        // The stream is non-blocking, so a full buffer shows up as this error. The wait is bounded
        // so that the loop looks at m_stop again.
        if (written == -EAGAIN) {
            snd_pcm_wait(m_pcm, RoomWaitMs);
            continue;
        }
        if (written == -EINTR)
            continue;
        if (written < 0) {
            const int error = int(written);
            if (snd_pcm_recover(m_pcm, error, 1) < 0) {
                AudioFailure failure;
                failure.kind = AudioFailure::Kind::Lost;
                failure.error = -error;
                failure.detail = QStringLiteral("ALSA device \"%1\": %2").arg(m_device, alsaErrorText(error));
                reportFailure(failure);
                return false;
            }
            if (error == -EPIPE) {
                AudioFailure failure;
                failure.kind = AudioFailure::Kind::Underrun;
                failure.error = EPIPE;
                failure.detail = QStringLiteral("ALSA device \"%1\" ran dry and was restarted").arg(m_device);
                reportFailure(failure);
            }
            // The pointer has not moved, so the frames not yet accepted are offered again to the
            // restarted stream.
            continue;
        }
        // ALSA counts frames but the pointer counts samples: 100 stereo frames move it by 200.
        data += written * AudioMixer::Channels;
        left -= snd_pcm_uframes_t(written);
        m_written += quint64(written);
    }
    return true;
}

void AlsaAudioOutput::feed()
{
    std::vector<float> mixed(size_t(m_period) * AudioMixer::Channels);
    std::vector<qint16> frames(mixed.size());
    const qint64 frequency = m_clock.frequency();
    bool working = true;
    while (!m_stop) {
        m_mixer->render(mixed.data(), m_period);
        std::transform(mixed.begin(), mixed.end(), frames.begin(), toSample);
        if (working) {
            working = writePeriod(frames);
            if (working)
                readStatus();
        }
        if (!working) {
            // The device is gone: the frames are counted out on the clock.
            m_written += quint64(m_period);
            std::lock_guard lock(m_statusMutex);
            m_statusFrame = m_written;
            m_statusInstant = m_clock.counts();
        }
        // Comes after the reference has been renewed, so that the events of this period are dated
        // by it.
        logEvents([this](quint64 frame) { return frameInstant(frame); });

        // A device that takes frames without pacing them (the null PCM: nothing queued, the whole
        // buffer free) or no device at all: the thread keeps to real time itself, never more than
        // the buffer ahead of it.
        const bool paced = working && !(m_lastDelay == 0 && m_lastAvailable >= m_bufferFrames);
        const qint64 nowCounts = m_clock.counts();
        if (paced) {
            m_paceStart = 0;
            continue;
        }
        if (m_paceStart == 0) {
            m_paceStart = nowCounts;
            m_paceWritten = m_written;
        }
        // Example: with a buffer of 960 frames, 1,200 written since pacing began are 240 ahead,
        // due 5 ms after the start at 48,000 Hz. Until a whole buffer has been written the value
        // is negative and there is no sleep.
        const qint64 ahead = qint64(m_written - m_paceWritten) - m_bufferFrames;
        const qint64 dueAt = m_paceStart + qint64(__int128(ahead) * frequency / m_rate);
        // Sleeps a tenth of a second at most, so that a stop request is seen soon.
        if (dueAt > nowCounts && !m_stop)
            m_clock.sleepUntil(std::min(dueAt, nowCounts + frequency / 10));
    }
}

} // namespace arvella::platform
