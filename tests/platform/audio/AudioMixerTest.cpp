// The mixer: volume and pan as attenuations in hundredths of a decibel, every sample encoding read
// to the same level, resampling, and a buffer's life of play, stop, resume, end and loop, with the
// output frame of each change.

#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <vector>

namespace arvella::platform {
namespace {

// A 16-bit buffer of the given frames (interleaved channels).
QByteArray samples16(const std::vector<qint16>& values)
{
    // Two bytes a value, written as little-endian whatever the host, as WAV samples are stored.
    QByteArray bytes(qsizetype(values.size() * 2), '\0');
    for (size_t i = 0; i < values.size(); ++i)
        qToLittleEndian<qint16>(values[i], bytes.data() + i * 2);
    return bytes;
}

// Renders the next frames into a buffer first filled with -99, a level no test expects, so a
// sample the mixer leaves unwritten shows up. Frame n has its left sample at 2n and its right one
// at 2n + 1.
std::vector<float> render(AudioMixer& mixer, qint64 frames)
{
    std::vector<float> out(size_t(frames) * AudioMixer::Channels, -99.0f);
    mixer.render(out.data(), frames);
    return out;
}

TEST(AudioMixer, VolumeAndPanAttenuateInHundredthsOfADecibel)
{
    struct Case
    {
        qint32 volume;
        qint32 pan;
        double left;
        double right;
    };
    // The factor is 10^(value / 2000): -600 gives 10^-0.3 = 0.501187. Pan weakens only the side it
    // turns away from, and volume and pan multiply, so the last row's left side is 0.1 * 0.1 =
    // 0.01.
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, 0.501187, 0.501187},   // -6 dB
        {-2000, 0, 0.1, 0.1},            // -20 dB
        {-10000, 0, 0.0, 0.0},           // silent, not -100 dB
        {0, 2000, 0.1, 1.0},             // to the right: the left side loses 20 dB
        {0, -600, 1.0, 0.501187},        // to the left
        {0, 10000, 0.0, 1.0},            // right only
        {0, -10000, 1.0, 0.0},           // left only
        {-2000, 2000, 0.01, 0.1},        // both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", pan " << c.pan);
        AudioMixer mixer(48000);
        // At the mixer's own rate, so no interpolation touches the levels: 16384 / 32768 is 0.5.
        const AudioMixer::BufferId id = mixer.addBuffer(WaveFormat::pcm(1, 48000, 16), samples16({16384, -16384}), "a");
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(mixer.setVolume(id, c.volume));
        ASSERT_TRUE(mixer.setPan(id, c.pan));
        ASSERT_TRUE(mixer.play(id, false, 0));
        const std::vector<float> out = render(mixer, 2);
        // Tight enough to tell silence from -100 dB, which would still give 0.5 * 0.00001 =
        // 0.000005.
        EXPECT_NEAR(out[0], 0.5 * c.left, 1e-6);
        EXPECT_NEAR(out[1], 0.5 * c.right, 1e-6);
        EXPECT_NEAR(out[2], -0.5 * c.left, 1e-6);
        EXPECT_NEAR(out[3], -0.5 * c.right, 1e-6);
    }
}

TEST(AudioMixer, EveryEncodingGivesTheSameLevels)
{
    // Half of full scale up, then a quarter down, in each encoding.
    const QByteArray unsigned8 = QByteArray::fromHex("c060");
    // The low byte comes first: 000040 is 0x400000 against a full scale of 0x800000, a half, and
    // 0000e0 is negative, -0x200000, minus a quarter. The 32-bit pair has the same top bytes with
    // one more zero byte below. In 8 bits the middle is 128, so c0 is 64 / 128 and 60 is -32 /
    // 128.
    const QByteArray signed24 = QByteArray::fromHex("000040" "0000e0");
    const QByteArray signed32 = QByteArray::fromHex("00000040" "000000e0");
    QByteArray float32(8, '\0');
    qToLittleEndian<float>(0.5f, float32.data());
    qToLittleEndian<float>(-0.25f, float32.data() + 4);
    // Built as PCM for its sizes and alignment; only the tag then says that the 32 bits are a
    // float.
    WaveFormat floatFormat = WaveFormat::pcm(1, 48000, 32);
    floatFormat.formatTag = WaveFormatTag::IeeeFloat;
    WaveFormat extensible = WaveFormat::pcm(1, 48000, 16);
    extensible.formatTag = WaveFormatTag::Extensible;
    // The 22 bytes an extensible format adds: the valid bits (16), the channel mask, and the
    // sub-format GUID, which begins with the PCM tag. The mixer has to look there, as the format's
    // own tag no longer tells the encoding.
    extensible.extra = QByteArray::fromHex("1000" "04000000" "0100000000001000800000aa00389b71");
    struct Case
    {
        const char* what;
        WaveFormat format;
        QByteArray samples;
    };
    const Case cases[] = {
        {"8-bit", WaveFormat::pcm(1, 48000, 8), unsigned8},
        {"16-bit", WaveFormat::pcm(1, 48000, 16), samples16({16384, -8192})},
        {"24-bit", WaveFormat::pcm(1, 48000, 24), signed24},
        {"32-bit", WaveFormat::pcm(1, 48000, 32), signed32},
        {"float", floatFormat, float32},
        {"extensible PCM", extensible, samples16({16384, -8192})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioMixer mixer(48000);
        const AudioMixer::BufferId id = mixer.addBuffer(c.format, c.samples, "a");
        ASSERT_NE(id, 0u);
        mixer.play(id, false, 0);
        const std::vector<float> out = render(mixer, 2);
        // Both levels are exact in every encoding and in a float, so no wider tolerance is needed.
        EXPECT_FLOAT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[1], 0.5f) << "a mono buffer sounds on both sides";
        EXPECT_FLOAT_EQ(out[2], -0.25f);
    }
}

TEST(AudioMixer, RefusesFormatsItCannotPlay)
{
    WaveFormat adpcm = WaveFormat::pcm(1, 22050, 4);
    adpcm.formatTag = 2;
    // Two 16-bit channels make frames of 4 bytes, which a block alignment of 3 contradicts.
    WaveFormat misaligned = WaveFormat::pcm(2, 22050, 16);
    misaligned.blockAlign = 3;
    WaveFormat unknownExtensible = WaveFormat::pcm(1, 48000, 16);
    unknownExtensible.formatTag = WaveFormatTag::Extensible;
    // The right length for the extension, so it is the unknown sub-format that has to be refused.
    unknownExtensible.extra = QByteArray(22, '\x7f');
    const WaveFormat refused[] = {adpcm, WaveFormat::pcm(1, 22050, 12), WaveFormat::pcm(3, 22050, 16),
                                  WaveFormat::pcm(1, 0, 16), misaligned, unknownExtensible};
    for (const WaveFormat& format : refused) {
        QString why;
        EXPECT_FALSE(AudioMixer::supportsFormat(format, &why));
        EXPECT_FALSE(why.isEmpty());
        AudioMixer mixer(48000);
        // Buffer id 0 means refused, which is why the other tests check a new id against it.
        EXPECT_EQ(mixer.addBuffer(format, QByteArray(64, '\0'), "a"), 0u);
    }
}

TEST(AudioMixer, StereoChannelsStayApartAndOtherRatesAreResampled)
{
    AudioMixer mixer(48000);
    const AudioMixer::BufferId stereo = mixer.addBuffer(WaveFormat::pcm(2, 48000, 16), samples16({8192, -8192}), "s");
    mixer.play(stereo, false, 0);
    // Plays the stereo buffer's only frame, so it has ended and adds nothing to the next buffer's
    // output.
    std::vector<float> out = render(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], -0.25f);

    // Half the rate: every frame twice as long, the frames between interpolated.
    const AudioMixer::BufferId slow = mixer.addBuffer(WaveFormat::pcm(1, 24000, 16), samples16({0, 16384, 0}), "slow");
    mixer.play(slow, false, 0);
    out = render(mixer, 6);
    // Output frame n reads source position n / 2: position 0.5 lies midway between 0 and 0.5 and
    // gives 0.25. The last frame, at 2.5, lies past the final sample, which is 0.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (int n = 0; n < 6; ++n)
        EXPECT_FLOAT_EQ(out[size_t(n) * 2], expected[n]) << "frame " << n;
    EXPECT_FALSE(mixer.isPlaying(slow)) << "three frames at 24 kHz last six at 48 kHz";
}

TEST(AudioMixer, PlayStopResumeEndAndLoop)
{
    // Mixer and buffer both run at 1000 Hz, so output frames and buffer positions advance one for
    // one.
    AudioMixer mixer(1000);
    std::vector<qint16> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[size_t(i)] = qint16(i * 100);
    const AudioMixer::BufferId id = mixer.addBuffer(WaveFormat::pcm(1, 1000, 16), samples16(ramp), "ramp.wav");
    ASSERT_EQ(mixer.frameCount(id), 100);

    // A null output renders nothing but still moves the frame counter and the playing buffers on.
    // Here it puts the first play at output frame 10.
    mixer.render(nullptr, 10);
    // The last argument is the caller's own time stamp, given back as the event's requestedAt and
    // without effect on when the sound starts.
    ASSERT_TRUE(mixer.play(id, false, 111));
    mixer.render(nullptr, 40);
    ASSERT_TRUE(mixer.stop(id, 222));
    EXPECT_FALSE(mixer.isPlaying(id));
    EXPECT_DOUBLE_EQ(mixer.position(id), 40.0) << "a stopped buffer stays where it is";
    mixer.render(nullptr, 25);
    EXPECT_DOUBLE_EQ(mixer.position(id), 40.0);

    // Resumed where it stopped: the first frame out is sample 40.
    mixer.play(id, false, 333);
    std::vector<float> out = render(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 4000.0f / 32768.0f);
    // 59 frames are left after the one just rendered, so the buffer ends partway through this call
    // and its End event has to carry the frame within it.
    mixer.render(nullptr, 100);
    EXPECT_FALSE(mixer.isPlaying(id));
    EXPECT_DOUBLE_EQ(mixer.position(id), 0.0) << "a buffer that ran out goes back to its start";

    // Empties the list, so the next call returns only what happened since. The frames add up as 10
    // + 40 = 50 for the stop, 50 + 25 = 75 for the resume and 75 + 60 = 135 for the end, which is
    // the first frame after the last sample.
    const QList<AudioMixer::Event> events = mixer.takeEvents();
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0].kind, AudioMixer::Event::Kind::Play);
    EXPECT_EQ(events[0].frame, 10u);
    EXPECT_EQ(events[0].requestedAt, 111);
    EXPECT_EQ(events[0].label, QStringLiteral("ramp.wav"));
    EXPECT_EQ(events[1].kind, AudioMixer::Event::Kind::Stop);
    EXPECT_EQ(events[1].frame, 50u);
    EXPECT_EQ(events[2].kind, AudioMixer::Event::Kind::Play);
    EXPECT_EQ(events[2].frame, 75u);
    EXPECT_EQ(events[3].kind, AudioMixer::Event::Kind::End);
    EXPECT_EQ(events[3].frame, 135u) << "60 frames were left after the first 40";

    // Looping: two and a half lengths later it still plays, half-way through.
    mixer.play(id, true, 444);
    // 250 frames are two full turns of 100 and 50 more.
    mixer.render(nullptr, 250);
    EXPECT_TRUE(mixer.isPlaying(id));
    EXPECT_DOUBLE_EQ(mixer.position(id), 50.0);
    out = render(mixer, 51);
    EXPECT_FLOAT_EQ(out[0], 5000.0f / 32768.0f);
    // Index 100 is the left sample of frame 50: frames 0 to 49 play samples 50 to 99, and the next
    // one wraps to sample 0.
    EXPECT_FLOAT_EQ(out[100], 0.0f) << "after sample 99 the loop starts again at sample 0";
    const QList<AudioMixer::Event> looped = mixer.takeEvents();
    // Only the play: going round the loop makes no End event.
    ASSERT_EQ(looped.size(), 1);
    EXPECT_TRUE(looped[0].loop);

    // A removed buffer is unknown.
    EXPECT_TRUE(mixer.removeBuffer(id));
    EXPECT_FALSE(mixer.play(id, false, 0));
    EXPECT_FALSE(mixer.isPlaying(id));
}

TEST(AudioMixer, APlayWaitsForItsStartFrame)
{
    AudioMixer mixer(1000);
    const AudioMixer::BufferId id = mixer.addBuffer(WaveFormat::pcm(1, 1000, 16), samples16({8192, 8192, 8192}), "a");
    mixer.render(nullptr, 10);
    // The start frame, 14, counts output frames since the mixer was made, not from this call. Ten
    // have been rendered, so four silent ones come first.
    ASSERT_TRUE(mixer.play(id, false, 77, 14));
    EXPECT_TRUE(mixer.isPlaying(id)) << "waiting for its frame counts as playing";
    const std::vector<float> out = render(mixer, 6);
    const float expected[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.25f};
    for (int n = 0; n < 6; ++n)
        EXPECT_FLOAT_EQ(out[size_t(n) * 2], expected[n]) << "frame " << 10 + n;
    mixer.render(nullptr, 10);
    const QList<AudioMixer::Event> events = mixer.takeEvents();
    ASSERT_EQ(events.size(), 2);
    // The event carries the frame where the sound starts, not the one where play was called; three
    // frames later, at 17, comes the end.
    EXPECT_EQ(events[0].frame, 14u);
    EXPECT_EQ(events[1].frame, 17u);

    // A start frame that has passed: the next frame rendered.
    mixer.play(id, false, 88, 3);
    // 10 + 6 + 10 frames have been rendered, so the next is 26. The events before were taken
    // above, which makes this play the first in the list.
    EXPECT_EQ(mixer.takeEvents().first().frame, 26u);
}

TEST(AudioMixer, BuffersAddUp)
{
    AudioMixer mixer(48000);
    const AudioMixer::BufferId a = mixer.addBuffer(WaveFormat::pcm(1, 48000, 16), samples16({8192}), "a");
    const AudioMixer::BufferId b = mixer.addBuffer(WaveFormat::pcm(1, 48000, 16), samples16({4096}), "b");
    EXPECT_NE(a, b);
    mixer.play(a, false, 0);
    mixer.play(b, false, 0);
    const std::vector<float> out = render(mixer, 2);
    // 8192 / 32768 + 4096 / 32768 = 0.25 + 0.125: the buffers are added at full level, not
    // averaged.
    EXPECT_FLOAT_EQ(out[0], 0.375f);
    EXPECT_FLOAT_EQ(out[2], 0.0f) << "both ended: silence, not what the buffer held before";
}

} // namespace
} // namespace arvella::platform
