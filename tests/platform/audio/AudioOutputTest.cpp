// The audio outputs. The simulated one keeps time on the simulated clock: a sound is heard from
// the instant it is played for exactly its length, a stop silences it at once, and the sound log
// (in memory and in the file ARVELLA_SOUNDLOG names) says so. The ALSA one plays a tone to its
// end on ALSA's "null" device, which needs no sound card.

#include "platform/audio/AlsaAudioOutput.h"
#include "platform/audio/NullAudioOutput.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>

#include <chrono>

namespace arvella::platform {
namespace {

// One millisecond in clock counts. The log header this suite expects gives 10000000 counts a
// second, so this is 10000 and one count lasts 100 ns.
constexpr qint64 Ms = CountsPerSecond / 1000;

using testsupport::ScopedVariable;

// Folds the records into one line of "kind label@ms" entries, so a single comparison checks order,
// kinds, labels and times together. Times are absolute on the clock, not relative to the opening,
// and the division drops what is below a millisecond.
QString describe(const QList<SoundRecord>& records)
{
    QStringList parts;
    for (const SoundRecord& record : records) {
        // What is neither Play nor Stop is printed as "end", so a further kind would need its own
        // branch here.
        const char* kind = record.kind == SoundRecord::Kind::Play ? "play" : record.kind == SoundRecord::Kind::Stop ? "stop" : "end";
        parts << QStringLiteral("%1 %2@%3").arg(QLatin1String(kind), record.label).arg(record.instant / Ms);
    }
    return parts.join(u' ');
}

TEST(NullAudioOutput, SoundsLastTheirLengthOnTheSimulatedClock)
{
    // Starting at 5 s instead of 0 makes absolute instants differ from times since the opening:
    // the first play shows as 5100, not 100.
    SimClock clock(5 * CountsPerSecond);
    NullAudioOutput output(clock);
    AudioFailure failure;
    ASSERT_TRUE(output.open(failure));
    ASSERT_NE(output.mixer(), nullptr);
    const qint64 origin = clock.counts();

    // 250 ms at 8000 Hz, played 100 ms after the output opened.
    const WaveFormat format = WaveFormat::pcm(1, 8000, 16);
    // 2000 frames of 2 bytes at 8000 Hz last 250 ms. Silence will do, because the length follows
    // from the byte count and the format, not from what the samples hold.
    const AudioMixer::BufferId tone = output.mixer()->addBuffer(format, QByteArray(2000 * 2, '\0'), "tone");
    // Volume and pan are set before the play, because the play's record carries the values in
    // force at that moment.
    output.mixer()->setVolume(tone, -600);
    output.mixer()->setPan(tone, 2500);
    clock.advance(100 * Ms);
    ASSERT_TRUE(output.play(tone, false));
    // One millisecond short of the end. With the single millisecond that follows, it pins the end
    // to exactly 250 ms: at that instant the sound already counts as over.
    clock.advance(249 * Ms);
    EXPECT_TRUE(output.isSounding(tone));
    clock.advance(1 * Ms);
    EXPECT_FALSE(output.isSounding(tone)) << "it ends exactly 250 ms after it started";

    // A second sound, stopped after 30 ms, is silent at once.
    const AudioMixer::BufferId click = output.mixer()->addBuffer(format, QByteArray(8000 * 2, '\0'), "click");
    output.play(click, false);
    clock.advance(30 * Ms);
    ASSERT_TRUE(output.stop(click));
    EXPECT_FALSE(output.isSounding(click));

    // Play, end, play, stop: a stopped sound leaves a stop record and no end record besides.
    const QList<SoundRecord> records = output.soundLog().records();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].instant - origin, 100 * Ms);
    EXPECT_EQ(records[0].requestedAt, records[0].instant) << "the simulated output has no latency";
    EXPECT_EQ(records[0].volume, -600);
    EXPECT_EQ(records[0].pan, 2500);
    EXPECT_EQ(records[1].kind, SoundRecord::Kind::End);
    EXPECT_EQ(records[1].instant - records[0].instant, 250 * Ms);
    EXPECT_EQ(records[3].kind, SoundRecord::Kind::Stop);
    EXPECT_EQ(records[3].instant - records[2].instant, 30 * Ms);
    // 5000 + 100 = 5100, + 250 = 5350, + 30 = 5380. The second play carries the instant of the
    // first sound's end because the clock did not move between them.
    EXPECT_EQ(describe(records).toStdString(), "play tone@5100 end tone@5350 play click@5350 stop click@5380");
}

TEST(NullAudioOutput, APlayIsHeardFromTheInstantItNames)
{
    SimClock clock;
    NullAudioOutput output(clock);
    AudioFailure failure;
    ASSERT_TRUE(output.open(failure));
    // 4800 frames at 48000 Hz: 100 ms.
    const AudioMixer::BufferId id = output.mixer()->addBuffer(WaveFormat::pcm(1, 48000, 16), QByteArray(4800 * 2, '\0'), "a");
    clock.advance(10 * Ms);
    // The onset of a frame still to come: 16.6667 ms from now.
    const qint64 onset = clock.counts() + 166'667;
    ASSERT_TRUE(output.playAt(id, false, onset));
    // A play whose onset is still ahead already counts as sounding, so a caller that polls for the
    // end does not take the wait before the onset for it.
    EXPECT_TRUE(output.isSounding(id));
    // One jump past both onset and end, which is due 116.67 ms from here. The records must still
    // carry the due instants, not the one at which the clock arrived.
    clock.advance(200 * Ms);
    EXPECT_FALSE(output.isSounding(id));
    const QList<SoundRecord> records = output.soundLog().records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].instant, onset);
    EXPECT_EQ(records[1].instant, onset + 100 * Ms);

    // An instant that has passed: at once.
    ASSERT_TRUE(output.playAt(id, false, clock.counts() - 5 * Ms));
    // The clock stands still since the play, so the newest record is that play, and it bears the
    // present instant instead of the one 5 ms back.
    output.update();
    EXPECT_EQ(output.soundLog().records().last().instant, clock.counts());
}

TEST(NullAudioOutput, InjectedFaultsAndLatency)
{
    SimClock clock;
    NullAudioOutput output(clock);
    AudioFailure refused;
    refused.error = 16;
    refused.detail = QStringLiteral("busy");
    // The prepared failure comes back through the out parameter of open(), error number included,
    // and the output stays closed.
    output.failOpen(refused);
    AudioFailure failure;
    EXPECT_FALSE(output.open(failure));
    EXPECT_EQ(failure.error, 16);
    EXPECT_FALSE(output.isOpen());

    // The same object is opened again: a refused open leaves it usable once the failure is
    // cleared. The latency is set before that opening.
    output.clearFailure();
    output.setLatency(12 * Ms);
    ASSERT_TRUE(output.open(failure));
    const AudioMixer::BufferId id = output.mixer()->addBuffer(WaveFormat::pcm(1, 48000, 16), QByteArray(4800 * 2, '\0'), "a");
    output.play(id, false);
    clock.advance(200 * Ms);
    output.update();
    const QList<SoundRecord> records = output.soundLog().records();
    ASSERT_EQ(records.size(), 2);
    // The request keeps the instant of the call and the sound is heard 12 ms later. Its length
    // runs from the heard instant, so latency shifts the end as well and does not shorten the
    // sound.
    EXPECT_EQ(records[0].instant - records[0].requestedAt, 12 * Ms);
    EXPECT_EQ(records[1].instant - records[0].instant, 100 * Ms);
}

TEST(NullAudioOutput, TheSoundLogFileHasALinePerRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sound.log"));
    {
        // Set before the output opens. At the end of the block the output goes first, then the
        // clock and the variable, all before the file is read back.
        ScopedVariable variable(SoundLogFileVariable, QFile::encodeName(path));
        // A start of 1000 counts makes the log's instants easy to check: play at 1000, stop 5 ms
        // or 50000 counts later at 51000.
        SimClock clock(1000);
        NullAudioOutput output(clock);
        AudioFailure failure;
        ASSERT_TRUE(output.open(failure));
        // The tab in the label would split a field of the tab-separated log, so the lines below
        // expect it as a question mark.
        const AudioMixer::BufferId id = output.mixer()->addBuffer(WaveFormat::pcm(1, 48000, 16), QByteArray(480 * 2, '\0'), "a\tb.wav");
        output.mixer()->setPan(id, -300);
        output.play(id, true);
        clock.advance(5 * Ms);
        output.stop(id);
        output.close();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting text that ends in a line break yields one empty piece after it, hence five pieces
    // for four lines.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5) << "four lines and the end of the last";
    EXPECT_EQ(lines[0], "start\t1\t10000000\tsimulated");
    EXPECT_EQ(lines[1], "play\t1\t1\ta?b.wav\t0\t-300\t1\t1000\t1000");
    EXPECT_EQ(lines[2], "stop\t2\t1\ta?b.wav\t51000\t51000");
    EXPECT_EQ(lines[3], "close\t2");

    // A log that cannot be written stops the output from opening, with the reason.
    ScopedVariable unwritable(SoundLogFileVariable, QFile::encodeName(dir.filePath(QStringLiteral("no/such/folder/log"))));
    SimClock clock;
    NullAudioOutput output(clock);
    AudioFailure failure;
    EXPECT_FALSE(output.open(failure));
    EXPECT_EQ(failure.kind, AudioFailure::Kind::Log);
    EXPECT_TRUE(failure.detail.contains(QLatin1String("ARVELLA_SOUNDLOG"))) << failure.detail.toStdString();
}

TEST(AlsaAudioOutput, PlaysAToneToItsEndOnTheNullDevice)
{
    using namespace std::chrono_literals;
    MonotonicClock clock;
    // Bounds the polling loop below, which has no limit of its own should the tone's end not be
    // reported.
    RealTimeWatchdog watchdog(30s, QStringLiteral("a tone on the null device"));
    AlsaAudioOutput output(clock, QStringLiteral("null"));
    AudioFailure failure;
    // A machine where the null device cannot be opened says nothing about this class, so the test
    // is skipped there instead of failing.
    if (!output.open(failure)) {
        ARVELLA_ENVIRONMENT_SKIP("ALSA's null device does not open: " + failure.detail.toStdString());
    }
    EXPECT_GT(output.rate(), 0u);
    EXPECT_GT(output.periodFrames(), 0);
    WaveFormat format;
    QByteArray samples;
    makeTone(440.0, 200, 44100, format, samples);
    const AudioMixer::BufferId tone = output.mixer()->addBuffer(format, samples, "tone");
    ASSERT_NE(tone, 0u);
    // Taken before the play, so it is a lower bound for the request's instant.
    const qint64 before = clock.counts();
    ASSERT_TRUE(output.play(tone, false));
    while (output.isSounding(tone))
        clock.sleepFor(10 * Ms);
    // Closing after the tone has ended adds no record: play and end stay the whole log.
    output.close();

    const QList<SoundRecord> records = output.soundLog().records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].kind, SoundRecord::Kind::Play);
    EXPECT_EQ(records[1].kind, SoundRecord::Kind::End);
    // Instants on the counter's clock, in order.
    EXPECT_GE(records[0].requestedAt, before);
    EXPECT_GE(records[1].instant, records[0].instant);
}

TEST(AlsaAudioOutput, ADeviceThatDoesNotExistIsReportedWithItsName)
{
    MonotonicClock clock;
    AlsaAudioOutput output(clock, QStringLiteral("arvella_no_such_device"));
    AudioFailure failure;
    EXPECT_FALSE(output.open(failure));
    EXPECT_EQ(failure.kind, AudioFailure::Kind::Open);
    // The number comes from ALSA, so the test asks just that there is one.
    EXPECT_NE(failure.error, 0);
    EXPECT_TRUE(failure.detail.contains(QLatin1String("\"arvella_no_such_device\""))) << failure.detail.toStdString();
    EXPECT_FALSE(output.isOpen());
}

TEST(AudioOutput, TonesLastTheirDurationAndStartWithoutAClick)
{
    WaveFormat format;
    QByteArray samples;
    // 250 ms at 48000 Hz are 12000 frames of 2 bytes. First and last sample must be 0, as a wave
    // that starts or stops away from zero is heard as a click.
    makeTone(1000.0, 250, 48000, format, samples);
    EXPECT_EQ(format, WaveFormat::pcm(1, 48000, 16));
    EXPECT_EQ(samples.size(), 12000 * 2);
    EXPECT_EQ(qFromLittleEndian<qint16>(samples.constData()), 0);
    EXPECT_EQ(qFromLittleEndian<qint16>(samples.constData() + samples.size() - 2), 0);
    // Loud in the middle: half of full scale.
    qint16 peak = 0;
    // Steps by whole 16-bit samples. At 1000 Hz and 48000 Hz a period has 48 samples, so a crest
    // falls on a sample and the peak comes within rounding of 16384, half of 32768.
    for (qsizetype i = 0; i < samples.size(); i += 2)
        peak = std::max(peak, qFromLittleEndian<qint16>(samples.constData() + i));
    EXPECT_NEAR(peak, 16384, 2);
}

} // namespace
} // namespace arvella::platform
