/*
 * Mixes sound buffers of various formats and rates into one stereo float stream and records when
 * they start, stop and end. A play position counts in units of one source frame divided by the
 * output rate, so resampling is whole-number arithmetic and gathers no rounding error. play() and
 * stop() only change a buffer's state; render() moves the positions, adds the samples and then
 * advances the frame count by which events are numbered. One mutex guards the buffers, the events
 * and that count, so a call made during a render takes effect after it. The events wait in a
 * bounded list until takeEvents() fetches them.
 */
#include "platform/audio/AudioMixer.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace arvella::platform {

namespace {

// The tail of the GUID of every sub-format of the extensible format that carries a format tag in
// its first two bytes.
const char SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, char(0x80),
                                0x00, 0x00, char(0xAA), 0x00, 0x38, char(0x9B), 0x71};
// Extra bytes of the extensible format: valid bits (2), channel mask (4), sub-format GUID (16).
constexpr int ExtensibleExtraSize = 22;
// The sub-format follows the valid bits and the channel mask, 2 + 4 bytes into the extra data.
constexpr int SubFormatOffset = 6;
constexpr quint32 MaximumRate = 1'000'000;

} // namespace

// The output rate is a divisor throughout the mixer, so zero or a negative value is replaced.
AudioMixer::AudioMixer(qint32 outputRate) : m_outputRate(outputRate > 0 ? outputRate : 48000) {}

AudioMixer::~AudioMixer() = default;

// Volume is in hundredths of a decibel: -2,000 is -20 dB and gives 0.1. The lowest setting gives
// exactly zero, which the formula alone would only come near.
double AudioMixer::gainOfVolume(qint32 volume)
{
    if (volume <= Silent)
        return 0.0;
    if (volume >= FullVolume)
        return 1.0;
    return std::pow(10.0, double(volume) / 2000.0);
}

// Pan turns down the far side and leaves the near one at full gain. Example: a pan of 600 takes 6
// dB off the left, a gain of about 0.5, and keeps the right at 1.
void AudioMixer::panGains(qint32 pan, double& left, double& right)
{
    left = 1.0;
    right = 1.0;
    if (pan > 0)
        left = gainOfVolume(-pan);
    else if (pan < 0)
        right = gainOfVolume(pan);
}

// Maps a wave format to the sample encoding that sampleAt() reads. On a refusal the reason goes to
// why, which may be null, and encoding is not to be used.
bool AudioMixer::encodingOf(const WaveFormat& format, Encoding& encoding, QString* why)
{
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    quint16 tag = format.formatTag;
    if (tag == WaveFormatTag::Extensible) {
        if (format.extra.size() < ExtensibleExtraSize
            || std::memcmp(format.extra.constData() + SubFormatOffset + 2, SubFormatTail, sizeof SubFormatTail) != 0)
            return refuse(QStringLiteral("an extensible format of unknown sub-format"));
        // From here on the tag inside the sub-format counts, so an extensible format passes the
        // same checks as a plain one.
        tag = qFromLittleEndian<quint16>(format.extra.constData() + SubFormatOffset);
    }
    if (format.channels < 1 || format.channels > Channels)
        return refuse(QStringLiteral("%1 channels (1 or 2 play)").arg(format.channels));
    if (format.samplesPerSecond < 1 || format.samplesPerSecond > MaximumRate)
        return refuse(QStringLiteral("a rate of %1 Hz").arg(format.samplesPerSecond));
    if (tag == WaveFormatTag::Pcm) {
        switch (format.bitsPerSample) {
        case 8:
            encoding = Encoding::Unsigned8;
            break;
        case 16:
            encoding = Encoding::Signed16;
            break;
        case 24:
            encoding = Encoding::Signed24;
            break;
        case 32:
            encoding = Encoding::Signed32;
            break;
        default:
            return refuse(QStringLiteral("PCM of %1 bits").arg(format.bitsPerSample));
        }
    } else if (tag == WaveFormatTag::IeeeFloat && format.bitsPerSample == 32) {
        encoding = Encoding::Float32;
    } else {
        return refuse(QStringLiteral("format tag %1 of %2 bits").arg(tag).arg(format.bitsPerSample));
    }
    // sampleAt() finds samples by channel count and sample size alone, so frames with padding
    // would be read wrongly. Example: 24-bit stereo must have 6 bytes per frame.
    if (format.blockAlign != format.channels * (format.bitsPerSample / 8))
        return refuse(QStringLiteral("a block alignment of %1 bytes").arg(format.blockAlign));
    return true;
}

bool AudioMixer::supportsFormat(const WaveFormat& format, QString* why)
{
    Encoding encoding;
    return encodingOf(format, encoding, why);
}

// Returns 0 for a format that cannot be played, so 0 is never given out as an id.
AudioMixer::BufferId AudioMixer::addBuffer(const WaveFormat& format, const QByteArray& samples,
                                           const QString& label)
{
    Buffer buffer;
    if (!encodingOf(format, buffer.encoding, nullptr))
        return 0;
    buffer.samples = samples;
    buffer.label = label;
    buffer.channels = format.channels;
    buffer.bytesPerSample = format.bitsPerSample / 8;
    buffer.frames = format.frameCount(samples.size());
    std::lock_guard lock(m_mutex);
    // One output frame moves the position by the source rate, and one source frame is worth the
    // output rate. Example: 22,050 Hz played at 44,100 Hz advances half a source frame at a time.
    buffer.step = qint64(format.samplesPerSecond);
    buffer.end = buffer.frames * qint64(m_outputRate);
    BufferId id = m_nextId;
    // The counter may wrap round, so 0 and ids still in use are skipped.
    while (id == 0 || m_buffers.count(id) != 0)
        ++id;
    m_nextId = id + 1;
    m_buffers.emplace(id, std::move(buffer));
    return id;
}

bool AudioMixer::removeBuffer(BufferId id)
{
    std::lock_guard lock(m_mutex);
    // A sound that is playing ends here without a Stop or End event.
    return m_buffers.erase(id) != 0;
}

bool AudioMixer::hasBuffer(BufferId id) const
{
    std::lock_guard lock(m_mutex);
    return m_buffers.count(id) != 0;
}

// Keeps the two gains ready so that mixing needs no powers per sample. It has to follow each
// change of volume or pan, with m_mutex held.
void AudioMixer::updateGains(Buffer& buffer)
{
    double left = 1.0;
    double right = 1.0;
    panGains(buffer.pan, left, right);
    const double gain = gainOfVolume(buffer.volume);
    buffer.gainLeft = gain * left;
    buffer.gainRight = gain * right;
}

bool AudioMixer::setVolume(BufferId id, qint32 volume)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    if (found == m_buffers.end())
        return false;
    found->second.volume = std::clamp(volume, Silent, FullVolume);
    updateGains(found->second);
    return true;
}

bool AudioMixer::setPan(BufferId id, qint32 pan)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    if (found == m_buffers.end())
        return false;
    found->second.pan = std::clamp(pan, PanLeft, PanRight);
    updateGains(found->second);
    return true;
}

// Copies the buffer's label and settings as they are now, so the event stays right when they
// change or the buffer is removed. A full list loses its oldest event. Called with m_mutex held.
void AudioMixer::addEvent(Event::Kind kind, BufferId id, const Buffer& buffer, qint64 requestedAt, quint64 frame)
{
    if (m_events.size() >= EventCapacity)
        m_events.removeFirst();
    Event event;
    event.kind = kind;
    event.buffer = id;
    event.label = buffer.label;
    event.volume = buffer.volume;
    event.pan = buffer.pan;
    event.loop = buffer.loop;
    event.requestedAt = requestedAt;
    event.frame = frame;
    m_events.append(std::move(event));
}

bool AudioMixer::play(BufferId id, bool loop, qint64 requestedAt, quint64 startFrame)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    if (found == m_buffers.end())
        return false;
    Buffer& buffer = found->second;
    buffer.loop = loop;
    // Playing it again changes only the loop flag: the sound does not restart, the requested start
    // is ignored and no event is added.
    if (buffer.playing)
        return true;
    // A position short of the end is kept, so a sound that was stopped resumes where it was.
    if (buffer.position >= buffer.end)
        buffer.position = 0;
    // An empty buffer must not count as playing: mixBuffer() would read a sample that is not there
    // and take a remainder by zero.
    buffer.playing = buffer.frames > 0;
    // Frames already rendered cannot be changed, so a start in the past moves to the next frame to
    // be rendered, and the event carries that frame.
    buffer.startFrame = std::max(startFrame, m_rendered);
    addEvent(Event::Kind::Play, id, buffer, requestedAt, buffer.startFrame);
    // A buffer without a frame ends as it starts.
    if (!buffer.playing)
        addEvent(Event::Kind::End, id, buffer, requestedAt, buffer.startFrame);
    return true;
}

bool AudioMixer::stop(BufferId id, qint64 requestedAt)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    if (found == m_buffers.end())
        return false;
    Buffer& buffer = found->second;
    if (buffer.playing) {
        buffer.playing = false;
        // The frames up to m_rendered are already out, so this is the first one without the sound.
        // The position stays for a later play().
        addEvent(Event::Kind::Stop, id, buffer, requestedAt, m_rendered);
    }
    return true;
}

bool AudioMixer::isPlaying(BufferId id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    return found != m_buffers.end() && found->second.playing;
}

bool AudioMixer::isLooping(BufferId id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    // The flag is the one given to the last play(), and it outlasts the end of the sound.
    return found != m_buffers.end() && found->second.loop;
}

double AudioMixer::position(BufferId id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    // Dividing by the output rate gives source frames, with a fraction between two of them, and
    // not seconds. An unknown id gives -1.
    return found == m_buffers.end() ? -1.0 : double(found->second.position) / double(m_outputRate);
}

qint64 AudioMixer::frameCount(BufferId id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buffers.find(id);
    return found == m_buffers.end() ? -1 : found->second.frames;
}

float AudioMixer::sampleAt(const Buffer& buffer, qint64 frame, int channel)
{
    // A mono buffer gives its one channel to both sides.
    const int source = channel < buffer.channels ? channel : 0;
    const char* at = buffer.samples.constData() + (frame * buffer.channels + source) * buffer.bytesPerSample;
    switch (buffer.encoding) {
    case Encoding::Unsigned8:
        // Eight-bit samples are unsigned with silence at 128: 0 becomes -1 and 128 becomes 0.
        return (float(quint8(*at)) - 128.0f) / 128.0f;
    case Encoding::Signed16:
        return float(qFromLittleEndian<qint16>(at)) / 32768.0f;
    case Encoding::Signed24: {
        // The three bytes go into the top of a 32-bit word and the shift back down copies the
        // sign. Example: three bytes of 0xFF give -1, not 16,777,215.
        const qint32 value = qint32(quint32(quint8(at[0])) << 8 | quint32(quint8(at[1])) << 16
                                    | quint32(quint8(at[2])) << 24)
                             >> 8;
        return float(value) / 8388608.0f;
    }
    case Encoding::Signed32:
        return float(double(qFromLittleEndian<qint32>(at)) / 2147483648.0);
    case Encoding::Float32:
        return qFromLittleEndian<float>(at);
    }
    return 0.0f;
}

// Adds one buffer's share of a block to out, or with a null out only moves it on. Needs m_mutex,
// and m_rendered must still be the number of the block's first frame.
void AudioMixer::mixBuffer(BufferId id, Buffer& buffer, float* out, qint64 frames)
{
    const qint64 rate = m_outputRate;
    // A buffer that starts later in these frames (or after them) sounds from its start frame on.
    if (buffer.startFrame > m_rendered) {
        // Example: with 1,000 frames rendered and a start at 1,100, a block of 240 leaves 100
        // frames untouched and mixes 140.
        const qint64 wait = qint64(std::min<quint64>(buffer.startFrame - m_rendered, quint64(frames)));
        frames -= wait;
        if (out)
            out += wait * Channels;
        if (frames <= 0)
            return;
    }
    const quint64 first = std::max(buffer.startFrame, m_rendered);
    if (!out) {
        // Only the position moves: straight to where the frames leave it.
        const qint64 toEnd = (buffer.end - buffer.position + buffer.step - 1) / buffer.step;
        // toEnd is the number of output frames needed to reach the end, rounded up: with 100 units
        // left and a step of 30 it is 4, as three steps reach only 90. If it equals the block's
        // length, the sound ends in this block.
        if (toEnd > frames) {
            buffer.position += buffer.step * frames;
        } else if (buffer.loop) {
            // Gives the same position as wrapping after each frame; the 128-bit sum keeps a long
            // block from overflowing.
            buffer.position = qint64((__int128(buffer.position) + __int128(buffer.step) * frames) % buffer.end);
        } else {
            buffer.playing = false;
            buffer.position = 0;
            // The same number as the sample loop below would give: the frame after the last one
            // that sounded.
            addEvent(Event::Kind::End, id, buffer, 0, first + quint64(std::max<qint64>(toEnd, 1)));
        }
        return;
    }
    for (qint64 n = 0; n < frames; ++n) {
        const qint64 index = buffer.position / rate;
        const qint64 fraction = buffer.position % rate;
        qint64 next = index + 1;
        // Past the last source frame a loop blends into its first frame, while a single play holds
        // the last one, so nothing is read beyond the data.
        if (next >= buffer.frames)
            next = buffer.loop ? 0 : index;
        for (int channel = 0; channel < Channels; ++channel) {
            const float a = sampleAt(buffer, index, channel);
            // Blends linearly between two source frames. At equal rates the fraction stays 0, so
            // the samples pass through unchanged and the second one is not read.
            const float value =
                fraction == 0 ? a : float(a + (sampleAt(buffer, next, channel) - a) * (double(fraction) / double(rate)));
            out[n * Channels + channel] += float(value * (channel == 0 ? buffer.gainLeft : buffer.gainRight));
        }
        buffer.position += buffer.step;
        if (buffer.position >= buffer.end) {
            if (buffer.loop) {
                // Keeps what ran past the end instead of going back to 0, so that a loop does not
                // drift: 10 units past the end continue at 10. The remainder also holds when one
                // step is longer than the whole buffer.
                buffer.position %= buffer.end;
            } else {
                buffer.playing = false;
                buffer.position = 0;
                addEvent(Event::Kind::End, id, buffer, 0, first + quint64(n) + 1);
                return;
            }
        }
    }
}

// With a null out the time passes without sound: positions, ends and the frame count advance as
// they would otherwise. The sum is not limited, so several loud buffers can exceed 1.
void AudioMixer::render(float* out, qint64 frames)
{
    if (frames <= 0)
        return;
    if (out)
        std::fill(out, out + frames * Channels, 0.0f);
    std::lock_guard lock(m_mutex);
    for (auto& [id, buffer] : m_buffers) {
        if (buffer.playing)
            mixBuffer(id, buffer, out, frames);
    }
    // Advanced last, because mixBuffer() reads it as the number of the block's first frame.
    m_rendered += quint64(frames);
}

quint64 AudioMixer::renderedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_rendered;
}

bool AudioMixer::anyPlaying() const
{
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_buffers) {
        // A buffer still waiting for its start frame counts as playing too.
        if (entry.second.playing)
            return true;
    }
    return false;
}

QList<AudioMixer::Event> AudioMixer::takeEvents()
{
    std::lock_guard lock(m_mutex);
    QList<Event> events;
    // Hands over the list and leaves an empty one, so an event is fetched only once.
    events.swap(m_events);
    return events;
}

} // namespace arvella::platform
