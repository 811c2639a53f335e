#pragma once

#include "platform/audio/IAudioOutput.h"

#include <QString>
#include <QtGlobal>

typedef struct _snd_pcm snd_pcm_t;

namespace arvella::platform {

// How an ALSA stream of 16-bit interleaved frames is to be opened.
struct AlsaStreamRequest
{
    bool capture = false;
    // Playback takes exactly this many channels; capture takes the count nearest to it.
    unsigned int channels = 2;
    unsigned int rate = 48'000;
    unsigned int bufferMicroseconds = 20'000;
    unsigned int periodMicroseconds = 5'000;
    // Playback: the stream starts once its first period is written. Capture is started at once.
    bool startWithFirstPeriod = false;
};

// What the device accepted.
struct AlsaStream
{
    snd_pcm_t* pcm = nullptr;
    unsigned int rate = 0;
    unsigned int channels = 0;
    qint64 periodFrames = 0;
    qint64 bufferFrames = 0;
};

// Opens device without blocking (the device's thread waits for it with a time-out, so that it
// always sees a request to stop), as the request says, at the rate nearest the asked one, with the
// device's status stamped on CLOCK_MONOTONIC and a wake-up for each period; prepared (and a
// capture stream started). False, with failure filled in ("ALSA device \"%1\": %2: %3", the step
// and ALSA's words) and nothing left open, when the device refuses. ALSA's own messages on stderr
// are silenced: every failure is reported by the caller.
bool openAlsaStream(const QString& device, const AlsaStreamRequest& request, AlsaStream& stream,
                    AudioFailure& failure);

// ALSA's words for an error code (negative, as ALSA returns them).
QString alsaErrorText(int error);

} // namespace arvella::platform
