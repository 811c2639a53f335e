#pragma once

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundLog.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace arvella::platform {

// Why an audio output failed: the system's error number (errno, positive; 0 when the failure has
// none) and what happened, in words (the device and the library's text).
struct AudioFailure
{
    enum class Kind
    {
        Open,     // the device could not be opened or set up
        Format,   // the device takes no stream the mixer can give it
        Log,      // the sound-log file named by ARVELLA_SOUNDLOG cannot be opened
        Underrun, // the device ran dry and was restarted (a gap was heard)
        Lost,     // the device stopped working during the run
    };
    Kind kind = Kind::Open;
    int error = 0;
    QString detail;
};

// The sound output of the engine: a mixer (AudioMixer) that the output renders into a device,
// with a sound log of what it played and when. Two backends: AlsaAudioOutput plays through an
// ALSA device on a thread of its own; NullAudioOutput plays nothing and keeps time on the clock
// (the simulated platform's). createAudioOutput chooses by ARVELLA_PLATFORM.
//
// The mixer is made by open, at the device's rate, and lives until the output is destroyed;
// buffers are added, played and stopped through it from any thread.
class IAudioOutput
{
public:
    using FailureHandler = std::function<void(const AudioFailure& failure)>;

    virtual ~IAudioOutput();

    // "simulated", "ALSA default" and alike.
    virtual QString name() const = 0;
    // Opens the device and starts feeding it from a new mixer; with ARVELLA_SOUNDLOG set, the
    // sound log is also appended to that file. False, with failure filled in, when the output
    // cannot play: the caller reports it (nothing falls back to another output).
    virtual bool open(AudioFailure& failure) = 0;
    // Stops feeding the device and closes it and the log file. The mixer and the log stay.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Brings the mixer and the log up to the clock's present: the simulated output renders up to
    // now here; a device output renders on its thread and needs nothing.
    virtual void update() = 0;

    // The mixer; null before the first open.
    AudioMixer* mixer() const { return m_mixer.get(); }
    // The mixer's play and stop, stamped with the clock's present after update (so that the
    // simulated output starts the buffer now, not at its last update). False without a mixer or
    // for an unknown buffer.
    bool play(AudioMixer::BufferId id, bool loop);
    bool stop(AudioMixer::BufferId id);
    // Starts the buffer so that it is heard from the clock's instant at (a frame's onset), or as
    // soon as the output can when that is past or too near.
    bool playAt(AudioMixer::BufferId id, bool loop, qint64 at);
    SoundLog& soundLog() { return m_log; }
    // Whether the buffer is still heard: playing in the mixer, or its last frames on their way
    // through the device. A stopped buffer is silent at once.
    bool isSounding(AudioMixer::BufferId id);
    // Failures during playback (underruns, a lost device) go to handler, on the thread that met
    // them, so that the owner can pass them on (the engine posts them to its run queue). Set it
    // before open.
    void setFailureHandler(FailureHandler handler);

protected:
    // Turns the mixer's events into log records; frameInstant gives the clock instant at which an
    // output frame is heard.
    void logEvents(const std::function<qint64(quint64 frame)>& frameInstant);
    // Logs one record and keeps the instant of a buffer's end.
    void appendRecord(const SoundRecord& record);
    // Opens the sound-log file when ARVELLA_SOUNDLOG names one; false with failure filled in.
    bool openLogFile(qint64 frequency, AudioFailure& failure);
    void reportFailure(const AudioFailure& failure);
    // The clock instant to compare end instants with.
    virtual qint64 now() const = 0;
    // The output frame heard at the clock's instant (a frame in the future for a future instant).
    virtual quint64 frameAt(qint64 instant) const = 0;

    std::unique_ptr<AudioMixer> m_mixer;

private:
    SoundLog m_log;
    std::mutex m_mutex;
    // When the last end of each buffer is heard.
    std::map<AudioMixer::BufferId, qint64> m_endInstants;
    FailureHandler m_failureHandler;
};

// The output of this process's platform: NullAudioOutput on the simulated platform, else
// AlsaAudioOutput on the device named by ARVELLA_AUDIO_DEVICE ("default" when unset). Tests may
// install a factory of their own.
std::unique_ptr<IAudioOutput> createAudioOutput();
using AudioOutputFactory = std::function<std::unique_ptr<IAudioOutput>()>;
// Null puts the platform's choice back.
void setAudioOutputFactoryForTesting(AudioOutputFactory factory);

// A sine tone in 16-bit mono PCM: duration ms at frequency Hz and the given rate, at half of full
// scale. Ramped, it rises and falls over 2 ms at its ends (less for a shorter tone) so that it
// starts and stops without a click; unramped (a second of a whole number of Hz, to be looped) it
// is a seamless piece of the sine.
void makeTone(double frequency, qint64 durationMs, quint32 rate, WaveFormat& format, QByteArray& samples,
              bool ramped = true);

} // namespace arvella::platform
