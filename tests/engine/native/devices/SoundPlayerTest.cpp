// The run's sound player on the simulated output: ids from 1 that skip those in use and wrap
// before the signed range ends, volume and pan out of range reported and left at full volume in
// the centre, unknown ids refused in silence, and every failure reported as the sound output's
// error with what the device said (the device's own failures during playback only on the run
// thread, posted there).

#include "engine/devices/Wave.h"
#include "engine/devices/WaveCache.h"
#include "engine/native/devices/SoundPlayer.h"
#include "engine/native/host/ErrorReports.h"
#include "platform/audio/NullAudioOutput.h"
#include "platform/audio/RiffWave.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/window/RunQueue.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>

namespace arvella {
namespace {

using testing::g_sent;

// Gives each test a SoundPlayer whose output is a NullAudioOutput running on the fixture's own
// simulated clock, so sound time passes only as that clock moves. A test builds its player after
// SetUp has installed the clock and the output factory, then reads results from the player's sound
// log and from the captured messages in g_sent.
class SoundPlayerTest : public testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        MessageCaptureTest::SetUp();
        platform::setClockForTesting(&clock);
        // The lambda captures the fixture, not a copy of failure, so a test can set failure after
        // SetUp and the next output made refuses to open with it.
        platform::setAudioOutputFactoryForTesting([this] {
            auto output = std::make_unique<platform::NullAudioOutput>(clock);
            if (failure)
                output->failOpen(*failure);
            // Only the bare pointer is kept here, because ownership goes to the caller with the
            // returned unique_ptr.
            outputs.push_back(output.get());
            return output;
        });
        ASSERT_TRUE(m_dir.isValid());
        QByteArray file;
        // 1600 bytes of mono 16-bit samples are 800 frames, which at 8000 a second last 100 ms.
        // The playing times expected further down rest on this length.
        platform::writeWave(platform::WaveFormat::pcm(1, 8000, 16), QByteArray(1600, '\0'), file);
        tone = write(QStringLiteral("tone.wav"), file);
    }
    void TearDown() override
    {
        // The players are local to the test bodies and gone by now. What they left in the run
        // queue is worked off first, while the simulated clock and the message capture are still
        // in place, so that it cannot spill into the next test.
        platform::runQueue().drain();
        platform::setAudioOutputFactoryForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        MessageCaptureTest::TearDown();
    }

    // Puts a file into the test's temporary folder and returns its path. The QFile closes as the
    // function returns, so the bytes are on disk before a caller loads them.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The captured messages as "kind: text", so that a comparison covers the kind of a message as
    // well as its words.
    QStringList sent() const
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent)
            texts << message.kindName() + QStringLiteral(": ") + message.text();
        return texts;
    }

    // The tests count 10'000 of this clock's counts to a millisecond.
    platform::SimClock clock{1'000'000};
    // While set, it applies to every output the factory makes. Empty means that outputs open
    // normally.
    std::optional<platform::AudioFailure> failure;
    // The outputs in the order they were made, not owned: an entry may be used only while the
    // player holding that output lives.
    std::vector<platform::NullAudioOutput*> outputs;
    QString tone;

private:
    QTemporaryDir m_dir;
};

TEST_F(SoundPlayerTest, IdsStartAtOneSkipThoseInUseAndWrap)
{
    SoundPlayer player;
    ASSERT_TRUE(player.initialize());
    quint32 ids[3] = {};
    for (quint32& id : ids)
        ASSERT_TRUE(player.loadSound(id, tone, 0, 0));
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(ids[2], 3u);
    EXPECT_NE(player.bufferOf(ids[0]), player.bufferOf(ids[1])) << "a buffer each";

    ASSERT_TRUE(player.unloadSound(2));
    // Sets the count back onto an id still held: 1 is taken and 2 was just freed, so the load has
    // to step over one id and gets 2.
    player.setNextId(1);
    quint32 id = 0;
    ASSERT_TRUE(player.loadSound(id, tone, 0, 0));
    EXPECT_EQ(id, 2u) << "1 is in use";

    player.setNextId(INT_MAX);
    ASSERT_TRUE(player.loadSound(id, tone, 0, 0));
    EXPECT_EQ(id, quint32(INT_MAX));
    EXPECT_EQ(player.nextId(), 1) << "past the signed range the count starts again at 1";
    // The count stands at 1 again while 1, 2 and 3 are still loaded, so the search passes all
    // three and gives 4.
    ASSERT_TRUE(player.loadSound(id, tone, 0, 0));
    EXPECT_EQ(id, 4u);
    EXPECT_TRUE(g_sent.empty()) << sent().join(u'\n').toStdString();
}

TEST_F(SoundPlayerTest, VolumeAndPanOutOfRangeAreReportedAndLeftAtTheirDefaults)
{
    // A null message means that both values are accepted. The two are judged separately: volume 1
    // with pan 300 plays at volume 0 but keeps the pan of 300, and volume -500 with pan 10001
    // keeps its volume and plays at pan 0.
    struct Case
    {
        qint32 volume;
        qint32 pan;
        const char* message;
        qint32 playedVolume;
        qint32 playedPan;
    };
    const Case cases[] = {
        {-10000, 10000, nullptr, -10000, 10000},
        {0, -10000, nullptr, 0, -10000},
        {1, 300, "The value '1' is invalid for property 'volume'.", 0, 300},
        {-10001, 0, "The value '-10001' is invalid for property 'volume'.", 0, 0},
        {-500, 10001, "The value '10001' is invalid for property 'pan'.", -500, 0},
        {-500, -10001, "The value '-10001' is invalid for property 'pan'.", -500, 0},
    };
    SoundPlayer player;
    ASSERT_TRUE(player.initialize());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << ", pan " << c.pan);
        g_sent.clear();
        quint32 id = 0;
        ASSERT_TRUE(player.loadSound(id, tone, c.volume, c.pan)) << "loading goes on";
        ASSERT_TRUE(player.play(id));
        const QStringList messages = sent();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], QStringLiteral("ExecutionError: ") + QLatin1String(c.message));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        }
        player.output()->update();
        // One player serves all the cases, so the last record is the one that belongs to this
        // case's play.
        const platform::SoundRecord played = player.output()->soundLog().records().last();
        EXPECT_EQ(played.volume, c.playedVolume);
        EXPECT_EQ(played.pan, c.playedPan);
        player.unloadSound(id);
    }
}

TEST_F(SoundPlayerTest, UnknownIdsAreRefusedInSilence)
{
    SoundPlayer player;
    // Asked even before initialize(), so the lookup must cope with a player that has no output
    // yet.
    EXPECT_FALSE(player.unloadSound(1)) << "an empty table";
    ASSERT_TRUE(player.initialize());
    quint32 id = 0;
    ASSERT_TRUE(player.loadSound(id, tone, 0, 0));
    // 0 is what the tests' id variables hold before a load, and id + 1 is the next number, not yet
    // given out.
    for (const quint32 unknown : {0u, id + 1})
    {
        EXPECT_FALSE(player.unloadSound(unknown));
        EXPECT_FALSE(player.stop(unknown));
        EXPECT_FALSE(player.play(unknown));
        EXPECT_FALSE(player.isPlaying(unknown));
    }
    EXPECT_TRUE(g_sent.empty()) << sent().join(u'\n').toStdString();

    // A file that cannot be read gets no id (the read is reported by the file's load).
    quint32 missing = 0;
    EXPECT_FALSE(player.loadSound(missing, tone + QStringLiteral(".missing"), 0, 0));
    EXPECT_EQ(missing, 0u);
    EXPECT_FALSE(g_sent.empty());
}

TEST_F(SoundPlayerTest, PlaysStopsAndEndsOnTheClock)
{
    SoundPlayer player;
    ASSERT_TRUE(player.initialize());
    quint32 id = 0;
    ASSERT_TRUE(player.loadSound(id, tone, 0, 0));
    EXPECT_FALSE(player.isPlaying(id));
    ASSERT_TRUE(player.play(id));
    clock.advance(50 * 10'000);
    EXPECT_TRUE(player.isPlaying(id));
    ASSERT_TRUE(player.stop(id));
    EXPECT_FALSE(player.isPlaying(id));
    // Played on from where it stopped: 50 of its 100 ms are left.
    ASSERT_TRUE(player.play(id));
    // 50 ms before the stop and 49 ms after it make 99 of the tone's 100 ms, so it still plays.
    // One more millisecond reaches the end exactly, and a sound at its end no longer counts as
    // playing.
    clock.advance(49 * 10'000);
    EXPECT_TRUE(player.isPlaying(id));
    clock.advance(1 * 10'000);
    EXPECT_FALSE(player.isPlaying(id));
}

TEST_F(SoundPlayerTest, AnOutputThatCannotOpenIsReportedWithTheDevicesWords)
{
    // The kind and the errno value together choose the code and the sentence: three Open failures
    // differ only by errno and give three different reports.
    struct Case
    {
        platform::AudioFailure::Kind kind;
        int error;
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {platform::AudioFailure::Kind::Open, ENOENT, "-2005401480", "No sound driver is available for use."},
        {platform::AudioFailure::Kind::Open, EBUSY, "-2005401590",
         "The request failed because resources, such as a priority level, were already in use by another caller."},
        {platform::AudioFailure::Kind::Open, EACCES, "-2147024891", "The request failed because access was denied."},
        {platform::AudioFailure::Kind::Format, EINVAL, "-2005401500", "The specified wave format is not supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_sent.clear();
        // Has to be set before the player is initialized, since the factory looks at it while
        // making the output.
        failure = platform::AudioFailure{c.kind, c.error, QStringLiteral("ALSA device \"default\": cannot open it")};
        SoundPlayer player;
        EXPECT_FALSE(player.initialize());
        const QStringList messages = sent();
        ASSERT_EQ(messages.size(), 1);
        // The report is the code, its sentence, the device's own words, then a source line and
        // file. Start and end are checked separately so that the line number between them may
        // change.
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ExecutionError: DirectSound Error %1: %2 ALSA device \"default\": cannot open it.  Line ")
                                               .arg(QLatin1String(c.code), QLatin1String(c.text))))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith(QStringLiteral(", File native\\devices\\SoundPlayer"))) << messages[0].toStdString();

        // Nothing loads into a player that did not open.
        g_sent.clear();
        quint32 id = 0;
        // The load reports an error of its own, with a different code from the one the failed
        // opening gave, and leaves the id at 0.
        EXPECT_FALSE(player.loadSound(id, tone, 0, 0));
        EXPECT_EQ(id, 0u);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_TRUE(g_sent[0].text().startsWith(QStringLiteral("DirectSound Error -2005401430: ")));
    }
}

TEST_F(SoundPlayerTest, AFormatTheMixerCannotPlayIsReported)
{
    // Starts from a PCM description with 4 bits a sample and then changes the tag, so that only
    // the format, not a damaged file, is the reason for the refusal.
    platform::WaveFormat adpcm = platform::WaveFormat::pcm(1, 22050, 4);
    adpcm.formatTag = 2;
    adpcm.extra = QByteArray(2, '\0');
    QByteArray file;
    // Written by hand: the writer writes PCM only.
    file = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVE" + "fmt " + QByteArray::fromHex("14000000") + adpcm.toBlock()
           + "data" + QByteArray::fromHex("04000000") + "abcd";
    // The RIFF size leaves out the tag and the size field itself: the file has 52 bytes, so 44 is
    // written over the four zero bytes at offset 4.
    const quint32 riffSize = quint32(file.size() - 8);
    file.replace(4, 4, QByteArray(reinterpret_cast<const char*>(&riffSize), 4));
    const QString path = write(QStringLiteral("adpcm.wav"), file);
    SoundPlayer player;
    ASSERT_TRUE(player.initialize());
    quint32 id = 0;
    // The output opened without trouble, so this refusal comes from the load, and its report names
    // the file.
    EXPECT_FALSE(player.loadSound(id, path, 0, 0));
    ASSERT_EQ(g_sent.size(), 1u) << sent().join(u'\n').toStdString();
    EXPECT_TRUE(g_sent[0].text().startsWith(QStringLiteral("DirectSound Error -2005401500: The specified wave format is not supported. \"%1\": ").arg(path)))
        << g_sent[0].text().toStdString();
}

TEST_F(SoundPlayerTest, TheDevicesFailuresReachTheRunThreadOnly)
{
    SoundPlayer player;
    ASSERT_TRUE(player.initialize());
    ASSERT_EQ(outputs.size(), 1u);
    platform::AudioFailure underrun{platform::AudioFailure::Kind::Underrun, EPIPE, QStringLiteral("ALSA device \"default\" ran dry")};
    platform::AudioFailure lost{platform::AudioFailure::Kind::Lost, ENODEV, QStringLiteral("ALSA device \"default\": No such device")};
    // Injected straight into the output behind the player, as a device would fail in the middle of
    // playback.
    outputs[0]->injectFailure(underrun);
    outputs[0]->injectFailure(underrun);
    outputs[0]->injectFailure(lost);
    EXPECT_TRUE(g_sent.empty()) << "posted, not sent from the device's thread";
    // Three failures went in and two reports come out, in the order of their first occurrence: the
    // repeated underrun is dropped, the lost device is kept.
    EXPECT_EQ(sendPostedReports(), 2) << "the underrun once";
    const QStringList messages = sent();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ExecutionError: DirectSound Error -2147467259: An undetermined error occurred inside the DirectSound subsystem. ALSA device \"default\" ran dry.")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("ExecutionError: DirectSound Error -2005401450: The buffer memory has been lost and must be restored. ALSA device")))
        << messages[1].toStdString();
}

TEST_F(SoundPlayerTest, ItsEndEmptiesTheWaveCacheAndWavePlaysSynchronously)
{
    {
        SoundPlayer player;
        ASSERT_TRUE(player.initialize());
        quint32 id = 0;
        ASSERT_TRUE(player.loadSound(id, tone, 0, 0));
        EXPECT_EQ(script->waveCache().size(), 1);
    }
    EXPECT_EQ(script->waveCache().size(), 0) << "the next run reads its files again";

    // The authoring tools' play: the whole sound, polled once a second.
    SoundPlayer player;
    ASSERT_TRUE(player.initialize());
    Wave wave(nullptr, tone);
    const qint64 before = clock.counts();
    EXPECT_TRUE(wave.play(player));
    // play() returns only at a poll that finds the sound over. The first comes after 1000 ms, so
    // the clock moves a full second for a tone of 100 ms.
    EXPECT_EQ(clock.counts() - before, 1000 * 10'000);
    const QList<platform::SoundRecord> records = player.output()->soundLog().records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].kind, platform::SoundRecord::Kind::End);
    // The end is stamped with the moment the sound ran out, 100 ms after its start, and not with
    // the later poll that noticed it.
    EXPECT_EQ(records[1].instant - records[0].instant, 100 * 10'000);
}

} // namespace
} // namespace arvella
