/*
 * Converts recorded sound of several sample formats into the 16-bit mono samples a recogniser
 * takes. The data is checked, read frame by frame into floats averaged over the channels,
 * resampled when its rate differs, and turned into integers last, so rounding to 16 bits happens
 * once.
 */
#include "platform/speech/RecognizerAudio.h"

#include "platform/speech/ISpeechRecognizer.h"

#include <samplerate.h>

#include <cmath>
#include <cstring>

namespace arvella::platform {

namespace {

// One sample of the given width at p as a float of -1..1.
float sampleAt(const uchar* p, int bits, bool isFloat)
{
    switch (bits) {
    case 8:
        // Samples of 8 bits are unsigned with silence at 128: 0 gives -1 and 128 gives 0.
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(qint16(quint16(p[0] | (p[1] << 8)))) / 32768.0f;
    case 24: {
        // The three bytes go to the top of the word so that the shift back carries the sign: FF FF
        // FF becomes -1, not 16,777,215.
        const qint32 value = qint32((quint32(p[0]) << 8) | (quint32(p[1]) << 16) | (quint32(p[2]) << 24)) >> 8;
        return float(value) / 8388608.0f;
    }
    case 32: {
        const quint32 raw = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
        if (isFloat) {
            float value = 0.0f;
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        return float(double(qint32(raw)) / 2147483648.0);
    }
    default:
        return 0.0f;
    }
}

} // namespace

bool toRecognizerAudio(const WaveFormat& format, const QByteArray& data, std::vector<qint16>& samples)
{
    // Cleared first, so a false return leaves no samples behind.
    samples.clear();
    const bool isFloat = format.formatTag == WaveFormatTag::IeeeFloat;
    const int bits = format.bitsPerSample;
    if ((format.formatTag != WaveFormatTag::Pcm && !isFloat) || (isFloat && bits != 32) ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32) || format.channels == 0 ||
        format.samplesPerSecond == 0)
        return false;
    const int sampleBytes = bits / 8;
    const int frameBytes = sampleBytes * format.channels;
    // An incomplete frame at the end is dropped: 10 bytes of 16-bit stereo are 2 frames.
    const qsizetype frames = data.size() / frameBytes;
    std::vector<float> mono(size_t(frames), 0.0f);
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < format.channels; ++channel)
            sum += sampleAt(bytes + frame * frameBytes + channel * sampleBytes, bits, isFloat);
        mono[size_t(frame)] = sum / float(format.channels);
    }
    std::vector<float> converted;
    if (format.samplesPerSecond == quint32(ISpeechRecognizer::SampleRate)) {
        converted = std::move(mono);
    } else if (!mono.empty()) {
        const double ratio = double(ISpeechRecognizer::SampleRate) / double(format.samplesPerSecond);
        // Room for the expected output and a little more: 100 frames at 8,000 Hz have the ratio 2
        // and get 216 places. The vector is cut to the number really produced afterwards.
        converted.resize(size_t(std::ceil(double(mono.size()) * ratio)) + 16);
        SRC_DATA conversion{};
        conversion.data_in = mono.data();
        conversion.input_frames = long(mono.size());
        conversion.data_out = converted.data();
        conversion.output_frames = long(converted.size());
        conversion.src_ratio = ratio;
        if (src_simple(&conversion, SRC_SINC_MEDIUM_QUALITY, 1) != 0)
            return false;
        converted.resize(size_t(conversion.output_frames_gen));
    }
    samples.resize(converted.size());
    // Values beyond full scale, which float recordings can hold, are clipped by libsamplerate.
    // Data without a whole frame gives true and no samples.
    if (!converted.empty())
        src_float_to_short_array(converted.data(), samples.data(), int(converted.size()));
    return true;
}

} // namespace arvella::platform
