// Recordings become what the recogniser hears: 16 kHz, one channel, 16 bits.

#include "platform/speech/RecognizerAudio.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>

namespace arvella::platform {
namespace {

// A sine of 440 Hz at half scale, the same in every channel, as 16-bit PCM.
QByteArray sine(const WaveFormat& format, int ms)
{
    // Frames, not samples: 500 ms at 22050 Hz are 11025 frames, each written once for every
    // channel.
    const qint64 frames = qint64(format.samplesPerSecond) * ms / 1000;
    QByteArray data;
    for (qint64 i = 0; i < frames; ++i) {
        // Dividing by the rate keeps pitch and length the same at any rate, so results for
        // different formats can be compared.
        const auto value = qint16(std::lround(16384.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / format.samplesPerSecond)));
        for (int channel = 0; channel < format.channels; ++channel) {
            char bytes[2];
            // PCM samples are little-endian whatever the host's byte order is.
            qToLittleEndian(value, bytes);
            data.append(bytes, 2);
        }
    }
    return data;
}

// The largest distance from zero, on either side of the wave; 0 for no samples.
qint16 peak(const std::vector<qint16>& samples)
{
    qint16 top = 0;
    for (qint16 s : samples)
        top = std::max<qint16>(top, qint16(std::abs(s)));
    return top;
}

TEST(RecognizerAudioTest, RecordingsAreConvertedTo16kHzMono)
{
    struct Case
    {
        quint16 channels;
        quint32 rate;
    };
    // One format that already fits, one whose rate is a whole multiple (48000 is three times
    // 16000) and two with uneven ratios. Stereo at 48000 Hz gives 24000 frames for half a second,
    // which must come out as 8000 samples. Two equal channels summed would reach 32768, past the
    // range of qint16.
    for (const Case c : {Case{1, 16000}, Case{2, 22050}, Case{1, 20050}, Case{2, 48000}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        const WaveFormat format = WaveFormat::pcm(c.channels, c.rate, 16);
        std::vector<qint16> samples;
        ASSERT_TRUE(toRecognizerAudio(format, sine(format, 500), samples));
        // Half a second at 16 kHz, within the converter's rounding.
        EXPECT_NEAR(double(samples.size()), 8000.0, 2.0);
        // The level survives: channels are averaged, not summed.
        EXPECT_NEAR(double(peak(samples)), 16384.0, 600.0);
    }
}

TEST(RecognizerAudioTest, SamplesAt16kHzPassUnchanged)
{
    const WaveFormat format = WaveFormat::pcm(1, 16000, 16);
    // 20 ms are 320 frames of two bytes, so 640 bytes must give 320 samples.
    const QByteArray data = sine(format, 20);
    std::vector<qint16> samples;
    ASSERT_TRUE(toRecognizerAudio(format, data, samples));
    ASSERT_EQ(samples.size(), size_t(data.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], qFromLittleEndian<qint16>(data.constData() + 2 * i)) << i;
}

TEST(RecognizerAudioTest, FormatsWithoutPlainSamplesAreRefused)
{
    // Each format breaks a different rule: a tag other than PCM with 4 bits, no channels, and a
    // depth of 12 bits.
    WaveFormat adpcm = WaveFormat::pcm(1, 16000, 4);
    adpcm.formatTag = 2;
    WaveFormat noChannels = WaveFormat::pcm(1, 16000, 16);
    noChannels.channels = 0;
    WaveFormat twelveBits = WaveFormat::pcm(1, 16000, 12);
    for (const WaveFormat& format : {adpcm, noChannels, twelveBits}) {
        // Filled beforehand, so that finding it empty shows that a refusal clears the output.
        std::vector<qint16> samples{1, 2, 3};
        EXPECT_FALSE(toRecognizerAudio(format, QByteArray(64, '\x10'), samples));
        EXPECT_TRUE(samples.empty());
    }
}

} // namespace
} // namespace arvella::platform
