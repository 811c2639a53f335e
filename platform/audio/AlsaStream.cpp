/*
 * Negotiates an ALSA stream for both the playback and the capture side and reports what the device
 * settled on. The hardware parameters are narrowed one by one and installed, then the software
 * parameters are set from the resulting period size, and last the stream is prepared. A step that
 * is checked and refused goes through one local function, which fills in the failure and closes
 * the handle. The caller's stream is written only on success.
 */
#include "platform/audio/AlsaStream.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>

namespace arvella::platform {

namespace {

// Takes ALSA's messages and drops them.
void quietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

} // namespace

QString alsaErrorText(int error)
{
    return QString::fromLocal8Bit(snd_strerror(error));
}

bool openAlsaStream(const QString& device, const AlsaStreamRequest& request, AlsaStream& stream,
                    AudioFailure& failure)
{
    // The handler applies to the whole process, not just to this stream.
    snd_lib_error_set_handler(&quietErrorHandler);
    snd_pcm_t* pcm = nullptr;
    // Takes ALSA's negative code and stores it as a positive errno value. It sees pcm by
    // reference, so it closes whatever is open at the time of the call.
    const auto fail = [&](AudioFailure::Kind kind, int error, const QString& step) {
        failure.kind = kind;
        failure.error = -error;
        failure.detail = QStringLiteral("ALSA device \"%1\": %2: %3").arg(device, step, alsaErrorText(error));
        if (pcm != nullptr)
            snd_pcm_close(pcm);
        return false;
    };

    const QByteArray name = device.toLocal8Bit();
    int error = snd_pcm_open(&pcm, name.constData(), request.capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                             SND_PCM_NONBLOCK);
    if (error < 0) {
        // Nothing was opened, so fail() must find null here and not try to close a handle.
        pcm = nullptr;
        return fail(AudioFailure::Kind::Open, error, QStringLiteral("cannot open it"));
    }

    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_hw_params_alloca(&hardware);
    // Starts from everything the device can do; each setting below narrows what is left for the
    // next, so their order matters.
    snd_pcm_hw_params_any(pcm, hardware);
    if ((error = snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("no interleaved access"));
    if ((error = snd_pcm_hw_params_set_format(pcm, hardware, SND_PCM_FORMAT_S16_LE)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("no 16-bit samples"));
    // Capture can accept another count because its reader mixes the channels down; playback needs
    // the exact one, as its frames are already laid out for it.
    unsigned int channels = request.channels;
    if (request.capture) {
        if ((error = snd_pcm_hw_params_set_channels_near(pcm, hardware, &channels)) < 0)
            return fail(AudioFailure::Kind::Format, error, QStringLiteral("no channel count"));
    } else if ((error = snd_pcm_hw_params_set_channels(pcm, hardware, channels)) < 0) {
        return fail(AudioFailure::Kind::Format, error,
                    channels == 2 ? QStringLiteral("no stereo") : QStringLiteral("no %1 channels").arg(channels));
    }
    unsigned int rate = request.rate;
    // Writes the chosen rate back into the variable: a device that offers only 44,100 Hz turns a
    // request for 48,000 into 44,100.
    if ((error = snd_pcm_hw_params_set_rate_near(pcm, hardware, &rate, nullptr)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("no sample rate"));
    unsigned int bufferTime = request.bufferMicroseconds;
    // The buffer and period times are wishes, so their results are not checked; the sizes really
    // obtained are read back after the parameters are installed. Example: 5,000 microseconds at
    // 48,000 Hz are 240 frames.
    snd_pcm_hw_params_set_buffer_time_near(pcm, hardware, &bufferTime, nullptr);
    unsigned int periodTime = request.periodMicroseconds;
    snd_pcm_hw_params_set_period_time_near(pcm, hardware, &periodTime, nullptr);
    if ((error = snd_pcm_hw_params(pcm, hardware)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("cannot set the stream up"));
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_hw_params_get_period_size(hardware, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hardware, &buffer);
    snd_pcm_hw_params_get_channels(hardware, &channels);
    // The callers divide by the rate and the channel count and size their sample arrays by the
    // period, so none of them may be zero.
    if (period == 0 || rate == 0 || channels == 0)
        return fail(AudioFailure::Kind::Format, -EINVAL, QStringLiteral("no period size"));

    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_sw_params_alloca(&software);
    snd_pcm_sw_params_current(pcm, software);
    if (request.startWithFirstPeriod)
        snd_pcm_sw_params_set_start_threshold(pcm, software, period);
    // snd_pcm_wait() then wakes for a whole period of frames, or of room, and not for a few at a
    // time.
    snd_pcm_sw_params_set_avail_min(pcm, software, period);
    snd_pcm_sw_params_set_tstamp_mode(pcm, software, SND_PCM_TSTAMP_ENABLE);
    snd_pcm_sw_params_set_tstamp_type(pcm, software, SND_PCM_TSTAMP_TYPE_MONOTONIC);
    if ((error = snd_pcm_sw_params(pcm, software)) < 0)
        return fail(AudioFailure::Kind::Format, error, QStringLiteral("cannot set the stream's start"));
    if ((error = snd_pcm_prepare(pcm)) < 0)
        return fail(AudioFailure::Kind::Open, error, QStringLiteral("cannot prepare it"));
    // A capture stream has no first write to set it going, and its reader waits for frames before
    // it reads.
    if (request.capture && (error = snd_pcm_start(pcm)) < 0)
        return fail(AudioFailure::Kind::Open, error, QStringLiteral("cannot start it"));

    stream.pcm = pcm;
    stream.rate = rate;
    stream.channels = channels;
    stream.periodFrames = qint64(period);
    stream.bufferFrames = qint64(std::max(buffer, period));
    return true;
}

} // namespace arvella::platform
