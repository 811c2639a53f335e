/*
 * Runs an ALSA capture stream on its own thread and hands the sound on as mono 16-bit blocks,
 * dated by the instant their first frame was captured. openDevice() stores the stream's rate,
 * channels and sizes before it starts the thread; read() then loops through waiting, dating,
 * reading, mixing, delivering and pacing. The loop uses the PCM handle without a lock, so close()
 * joins the thread before it frees the device. When a recovery fails, the same loop goes on with
 * silence timed by the clock, so consumers keep getting blocks.
 */
#include "platform/audio/AlsaAudioCapture.h"

#include "platform/audio/AlsaStream.h"
#include "platform/core/IClock.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace arvella::platform {

namespace {

// How long the reading thread waits for frames before it looks at its stop request again.
constexpr int FrameWaitMs = 50;

} // namespace

AlsaAudioCapture::AlsaAudioCapture(IClock& clock, const QString& device) : m_clock(clock), m_device(device) {}

AlsaAudioCapture::~AlsaAudioCapture()
{
    // Ends the thread while the members it uses still exist; destroying a std::thread that is
    // still joinable would terminate the program.
    close();
}

QString AlsaAudioCapture::name() const
{
    return QStringLiteral("ALSA %1").arg(m_device);
}

bool AlsaAudioCapture::isOpen() const
{
    return m_open.load();
}

bool AlsaAudioCapture::openDevice(AudioFailure& failure)
{
    if (m_pcm)
        return true;
    AlsaStreamRequest request;
    request.capture = true;
    request.channels = 1;
    request.rate = PreferredRate;
    request.bufferMicroseconds = BufferMicroseconds;
    request.periodMicroseconds = PeriodMicroseconds;
    AlsaStream stream;
    if (!openAlsaStream(m_device, request, stream, failure))
        return false;
    m_pcm = stream.pcm;
    m_rate = stream.rate;
    m_channels = stream.channels;
    m_period = stream.periodFrames;
    m_bufferFrames = stream.bufferFrames;
    m_paceStart = 0;
    m_read = 0;
    // close() leaves the stop request set, so it is cleared before the thread starts; otherwise
    // read() would return at once.
    m_stop = false;
    m_open = true;
    m_thread = std::thread([this] { read(); });
    return true;
}

void AlsaAudioCapture::close()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_pcm) {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
    m_open = false;
}

qint64 AlsaAudioCapture::oldestFrameInstant()
{
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    const qint64 counter = m_clock.counts();
    if (snd_pcm_status(m_pcm, status) < 0)
        return counter;
    snd_htimestamp_t stamp{};
    snd_pcm_status_get_htstamp(status, &stamp);
    // These frames are captured but not yet read, so the next one to be read is this many frames
    // older than the newest. Example: 480 waiting at 48,000 Hz date it 10 ms earlier.
    const qint64 waiting = qint64(snd_pcm_status_get_avail(status));
    qint64 newest = qint64(stamp.tv_sec) * CountsPerSecond + qint64(stamp.tv_nsec) / 100;
    // A device without timestamps: the counter read with the status stands in.
    if (stamp.tv_sec == 0 && stamp.tv_nsec == 0)
        newest = counter;
    return newest - qint64(__int128(waiting) * CountsPerSecond / m_rate);
}

void AlsaAudioCapture::pace()
{
    // A device that gives frames as fast as they are read (the null PCM: its whole buffer always
    // waiting) is read no faster than real time.
    const snd_pcm_sframes_t waiting = snd_pcm_avail_update(m_pcm);
    const qint64 now = m_clock.counts();
    // A partly filled buffer, or an error, needs no pacing here. Clearing the start makes the next
    // full buffer begin a new reckoning from its own frame count.
    if (waiting < 0 || waiting < m_bufferFrames) {
        m_paceStart = 0;
        return;
    }
    if (m_paceStart == 0) {
        m_paceStart = now;
        m_paceFrames = m_read;
    }
    // Example: 2,400 frames read since pacing began are due 50 ms after the start at 48,000 Hz.
    // The 128-bit product cannot overflow before the division.
    const qint64 dueAt = m_paceStart + qint64(__int128(m_read - m_paceFrames) * CountsPerSecond / m_rate);
    // One sleep lasts a tenth of a second at most, so that close() is not kept waiting for the
    // join.
    if (dueAt > now && !m_stop)
        m_clock.sleepUntil(std::min(dueAt, now + CountsPerSecond / 10));
}

void AlsaAudioCapture::read()
{
    std::vector<qint16> raw(size_t(m_period) * m_channels);
    std::vector<qint16> mono(static_cast<size_t>(m_period));
    bool working = true;
    while (!m_stop) {
        if (!working) {
            // The device is gone: silence, counted out on the clock.
            std::fill(mono.begin(), mono.end(), 0);
            // Taken before the sleep, because it dates the first frame of the silent block; the
            // sleep then lasts as long as the block.
            const qint64 stamp = m_clock.counts();
            m_clock.sleepUntil(stamp + qint64(__int128(m_period) * CountsPerSecond / m_rate));
            deliver(mono.data(), m_period, stamp, m_rate);
            continue;
        }
        const int ready = snd_pcm_wait(m_pcm, FrameWaitMs);
        if (ready == 0)
            continue;
        // Must come before the read, which takes frames out of the waiting count that the date is
        // reckoned from.
        const qint64 stamp = oldestFrameInstant();
        // An error from the wait is passed on as if the read had returned it, so both go through
        // the same recovery.
        snd_pcm_sframes_t got = ready < 0 ? snd_pcm_sframes_t(ready)
                                          : snd_pcm_readi(m_pcm, raw.data(), snd_pcm_uframes_t(m_period));
        if (got == -EAGAIN || got == -EINTR || got == 0)
            continue;
        if (got < 0) {
            const int error = int(got);
            // A recovered capture stream is prepared again (after an overrun) and must be started.
            int recovered = snd_pcm_recover(m_pcm, error, 1);
            if (recovered >= 0 && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
                recovered = snd_pcm_start(m_pcm);
            if (recovered < 0) {
                AudioFailure failure;
                failure.kind = AudioFailure::Kind::Lost;
                failure.error = -error;
                failure.detail = QStringLiteral("ALSA device \"%1\": %2").arg(m_device, alsaErrorText(error));
                reportFailure(failure);
                working = false;
            } else if (error == -EPIPE) {
                AudioFailure failure;
                failure.kind = AudioFailure::Kind::Underrun;
                failure.error = EPIPE;
                failure.detail = QStringLiteral("ALSA device \"%1\" overran and was restarted").arg(m_device);
                reportFailure(failure);
            }
            continue;
        }
        for (snd_pcm_sframes_t n = 0; n < got; ++n) {
            // Two full-scale samples do not fit in 16 bits, hence the wider sum. The divisor is
            // made signed because an unsigned one would turn a negative sum into a huge number.
            // Example: -300 and 100 sum to -200 and give -100.
            qint32 sum = 0;
            for (unsigned int c = 0; c < m_channels; ++c)
                sum += raw[size_t(n) * m_channels + c];
            mono[size_t(n)] = qint16(sum / qint32(m_channels));
        }
        deliver(mono.data(), got, stamp, m_rate);
        m_read += got;
        pace();
    }
}

} // namespace arvella::platform
