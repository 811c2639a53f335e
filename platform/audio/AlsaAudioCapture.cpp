#include "platform/audio/AlsaAudioCapture.h"

#include "platform/core/IClock.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace arvella::platform {

namespace {

// ALSA's own messages on stderr are not for the participant: every failure is reported with its
// text by the caller instead.
void quietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// How long the reading thread waits for frames before it looks at its stop request again.
constexpr int FrameWaitMs = 50;

QString alsaText(int error)
{
    return QString::fromLocal8Bit(snd_strerror(error));
}

} // namespace

AlsaAudioCapture::AlsaAudioCapture(IClock& clock, const QString& device) : m_clock(clock), m_device(device) {}

AlsaAudioCapture::~AlsaAudioCapture()
{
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
    snd_lib_error_set_handler(&quietErrorHandler);
    const QByteArray device = m_device.toLocal8Bit();
    const auto fail = [&](AudioFailure::Kind kind, int error, const QString& step) {
        failure.kind = kind;
        failure.error = -error;
        failure.detail = QStringLiteral("ALSA device \"%1\": %2: %3").arg(m_device, step, alsaText(error));
        if (m_pcm) {
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
        }
        return false;
    };

    // Without blocking: the reading thread waits for frames with a time-out, so that it always
    // sees a request to stop, also from a device that has stalled.
    int error = snd_pcm_open(&m_pcm, device.constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (error < 0) {
        m_pcm = nullptr;
        return fail(AudioFailure::Kind::Open, error, QStringLiteral("cannot open it"));
    }

    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_hw_params_alloca(&hardware);
    snd_pcm_hw_params_any(m_pcm, hardware);
    if ((error = snd_pcm_hw_params_set_access(m_pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("no interleaved access"));
    if ((error = snd_pcm_hw_params_set_format(m_pcm, hardware, SND_PCM_FORMAT_S16_LE)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("no 16-bit samples"));
    unsigned int channels = 1;
    if ((error = snd_pcm_hw_params_set_channels_near(m_pcm, hardware, &channels)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("no channel count"));
    unsigned int rate = PreferredRate;
    if ((error = snd_pcm_hw_params_set_rate_near(m_pcm, hardware, &rate, nullptr)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("no sample rate"));
    unsigned int bufferTime = BufferMicroseconds;
    snd_pcm_hw_params_set_buffer_time_near(m_pcm, hardware, &bufferTime, nullptr);
    unsigned int periodTime = PeriodMicroseconds;
    snd_pcm_hw_params_set_period_time_near(m_pcm, hardware, &periodTime, nullptr);
    if ((error = snd_pcm_hw_params(m_pcm, hardware)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("cannot set the stream up"));
    snd_pcm_uframes_t period = 0;
    snd_pcm_hw_params_get_period_size(hardware, &period, nullptr);
    snd_pcm_hw_params_get_channels(hardware, &channels);
    if (period == 0 || rate == 0 || channels == 0)
        return fail(AudioFailure::Kind::Format, -EINVAL, QStringLiteral("no period size"));

    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_sw_params_alloca(&software);
    snd_pcm_sw_params_current(m_pcm, software);
    // The device stamps its status on CLOCK_MONOTONIC.
    snd_pcm_sw_params_set_avail_min(m_pcm, software, period);
    snd_pcm_sw_params_set_tstamp_mode(m_pcm, software, SND_PCM_TSTAMP_ENABLE);
    snd_pcm_sw_params_set_tstamp_type(m_pcm, software, SND_PCM_TSTAMP_TYPE_MONOTONIC);
    if ((error = snd_pcm_sw_params(m_pcm, software)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("cannot set the stream's timestamps"));
    if ((error = snd_pcm_prepare(m_pcm)) < 0)
        return fail(AudioFailure::Kind::Open, error, QStringLiteral("cannot prepare it"));
    if ((error = snd_pcm_start(m_pcm)) < 0)
        return fail(AudioFailure::Kind::Open, error, QStringLiteral("cannot start it"));

    m_rate = rate;
    m_channels = channels;
    m_period = qint64(period);
    m_paceStart = 0;
    m_read = 0;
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
    if (waiting < 0 || waiting < m_period * 4) {
        m_paceStart = 0;
        return;
    }
    if (m_paceStart == 0) {
        m_paceStart = now;
        m_paceFrames = m_read;
    }
    const qint64 dueAt = m_paceStart + qint64(__int128(m_read - m_paceFrames) * CountsPerSecond / m_rate);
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
            const qint64 stamp = m_clock.counts();
            m_clock.sleepUntil(stamp + qint64(__int128(m_period) * CountsPerSecond / m_rate));
            deliver(mono.data(), m_period, stamp, m_rate);
            continue;
        }
        const int ready = snd_pcm_wait(m_pcm, FrameWaitMs);
        if (ready == 0)
            continue;
        const qint64 stamp = oldestFrameInstant();
        snd_pcm_sframes_t got = ready < 0 ? snd_pcm_sframes_t(ready)
                                          : snd_pcm_readi(m_pcm, raw.data(), snd_pcm_uframes_t(m_period));
        if (got == -EAGAIN || got == -EINTR || got == 0)
            continue;
        if (got < 0) {
            const int error = int(got);
            if (snd_pcm_recover(m_pcm, error, 1) < 0 || snd_pcm_start(m_pcm) < 0) {
                AudioFailure failure;
                failure.kind = AudioFailure::Kind::Lost;
                failure.error = -error;
                failure.detail = QStringLiteral("ALSA device \"%1\": %2").arg(m_device, alsaText(error));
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
