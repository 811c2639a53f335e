#pragma once

#include "platform/audio/WaveFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <map>
#include <mutex>

namespace arvella::platform {

// The sound mixer of the audio outputs: buffers of samples, each with its own format, volume and
// pan, mixed into one stereo stream of 32-bit float frames at the output's rate.
//
// - Volume is an attenuation in hundredths of a decibel, -10000 (silent) to 0 (full): the gain is
//   10^(volume / 2000), and -10000 and below silence the buffer.
// - Pan is in hundredths of a decibel, -10000 (left) to 10000 (right): the channel on the other
//   side is attenuated by |pan| / 100 dB (the near one keeps its level), and ±10000 silences it.
// - play starts a buffer from its position, once or looping; stop halts it where it is (a later
//   play goes on from there); a buffer that plays to its end stops and goes back to its start.
// - Buffers at another rate are resampled by linear interpolation; a buffer at the output's rate
//   is copied sample by sample.
//
// Every change and every end is an event (with the output frame at which it takes effect), which
// the output that renders the mixer turns into instants of the clock for its sound log.
//
// Safe to use from several threads: the output's thread renders while the run thread plays and
// stops buffers.
class AudioMixer
{
public:
    using BufferId = quint32;
    static constexpr int Channels = 2;
    static constexpr qint32 Silent = -10000;
    static constexpr qint32 FullVolume = 0;
    static constexpr qint32 PanLeft = -10000;
    static constexpr qint32 PanRight = 10000;
    // Events kept for the output; older ones are dropped when nobody takes them.
    static constexpr int EventCapacity = 10000;

    struct Event
    {
        enum class Kind
        {
            Play, // play was called (frame: the first frame the buffer sounds in)
            Stop, // stop was called on a playing buffer (frame: the first frame without it)
            End,  // the buffer played to its end (frame: the first frame without it)
        };
        Kind kind = Kind::Play;
        BufferId buffer = 0;
        QString label;
        qint32 volume = FullVolume;
        qint32 pan = 0;
        bool loop = false;
        // The clock reading the caller gave with play or stop; the frame's own instant for End.
        qint64 requestedAt = 0;
        quint64 frame = 0;
    };

    explicit AudioMixer(qint32 outputRate);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    qint32 outputRate() const { return m_outputRate; }

    // Whether the mixer plays samples of the format: PCM of 8, 16, 24 or 32 bits, 32-bit float,
    // each also as the extensible format's sub-format, with 1 or 2 channels, a block alignment of
    // one sample per channel and a rate from 1 Hz to 1 MHz. Otherwise false, with why.
    static bool supportsFormat(const WaveFormat& format, QString* why = nullptr);
    static double gainOfVolume(qint32 volume);
    static void panGains(qint32 pan, double& left, double& right);

    // Adds a buffer (whole frames of samples are played); 0 when the format is not supported. The
    // label names it in the sound log (the file it came from).
    BufferId addBuffer(const WaveFormat& format, const QByteArray& samples, const QString& label);
    // Removes the buffer, playing or not; false for an unknown one.
    bool removeBuffer(BufferId id);
    bool hasBuffer(BufferId id) const;
    bool setVolume(BufferId id, qint32 volume);
    bool setPan(BufferId id, qint32 pan);
    // Starts the buffer from its position (from the start when it stands at its end) at output
    // frame startFrame, or with the next frame rendered when that has come already; requestedAt is
    // the caller's clock reading for the log. A buffer that plays already goes on, now with the
    // loop given. False for an unknown buffer.
    bool play(BufferId id, bool loop, qint64 requestedAt, quint64 startFrame = 0);
    // Halts the buffer where it is; true also when it was not playing. False for an unknown one.
    bool stop(BufferId id, qint64 requestedAt);
    bool isPlaying(BufferId id) const;
    bool isLooping(BufferId id) const;
    // The buffer's position in its own frames; -1 for an unknown buffer.
    double position(BufferId id) const;
    // The buffer's length in its own frames; -1 for an unknown buffer.
    qint64 frameCount(BufferId id) const;

    // Mixes the next frames into out (frames x 2 floats, overwritten), advancing every playing
    // buffer; out may be null to advance without output.
    void render(float* out, qint64 frames);
    // Frames rendered since the mixer was made.
    quint64 renderedFrames() const;
    // Whether a buffer plays now.
    bool anyPlaying() const;
    // The events since the last call, oldest first.
    QList<Event> takeEvents();

private:
    enum class Encoding
    {
        Unsigned8,
        Signed16,
        Signed24,
        Signed32,
        Float32,
    };
    struct Buffer
    {
        QByteArray samples;
        QString label;
        Encoding encoding = Encoding::Signed16;
        int channels = 1;
        int bytesPerSample = 2;
        qint64 frames = 0;
        // Positions count in steps of 1 / outputRate of a frame of the buffer, so that a rate
        // apart from the output's advances exactly (by its own rate per output frame).
        qint64 step = 1;
        qint64 end = 0;
        qint32 volume = FullVolume;
        qint32 pan = 0;
        double gainLeft = 1.0;
        double gainRight = 1.0;
        qint64 position = 0;
        // The output frame it starts sounding at.
        quint64 startFrame = 0;
        bool playing = false;
        bool loop = false;
    };

    static bool encodingOf(const WaveFormat& format, Encoding& encoding, QString* why);
    static float sampleAt(const Buffer& buffer, qint64 frame, int channel);
    void updateGains(Buffer& buffer);
    void addEvent(Event::Kind kind, BufferId id, const Buffer& buffer, qint64 requestedAt, quint64 frame);
    // Mixes one playing buffer into out (null: only advances it), ending it where it runs out.
    void mixBuffer(BufferId id, Buffer& buffer, float* out, qint64 frames);

    const qint32 m_outputRate;
    mutable std::mutex m_mutex;
    std::map<BufferId, Buffer> m_buffers;
    BufferId m_nextId = 1;
    quint64 m_rendered = 0;
    QList<Event> m_events;
};

} // namespace arvella::platform
