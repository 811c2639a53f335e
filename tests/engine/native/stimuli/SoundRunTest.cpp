// Whole scripts with sound stimuli run on the simulated platform, read back from the frame log and
// the sound log the run wrote, which share one clock: a sound is heard from the onset of the frame
// that shows it, in both frame loops; it stops when it is erased, or plays on with /erase = false;
// /playthrough holds the response window until it has ended; volume and pan out of range are
// reported and played at their defaults; "Tone.wav" and "tone.wav" are two sounds; and a run whose
// sounds cannot play says why and does not start.

#include "platform/audio/NullAudioOutput.h"
#include "platform/audio/RiffWave.h"
#include "tests/support/ScriptRunLogs.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>

namespace arvella {
namespace {

using testsupport::SoundLogLine;

constexpr qint64 Ms = 10'000;

// A silent WAV file of ms milliseconds at 8000 Hz.
QByteArray wavOf(qint64 ms)
{
    QByteArray file;
    platform::writeWave(platform::WaveFormat::pcm(1, 8000, 8), QByteArray(qsizetype(ms * 8), '\x80'), file);
    return file;
}

const QString Texts = QStringLiteral("<text word> /items = (\"A\") </text>\n"
                                     "<text other> /items = (\"B\") /position = (20%, 20%) </text>\n");

class SoundRunTest : public testsupport::ScriptRunLogs
{
protected:
    void TearDown() override
    {
        qunsetenv("ARVELLA_FRAME_LOOP");
        platform::setAudioOutputFactoryForTesting(nullptr);
        ScriptRunLogs::TearDown();
    }

    // "kind file at ms" of the sounds, from the first frame's onset.
    QStringList heard(qint64 origin) const
    {
        QStringList lines;
        for (const SoundLogLine& line : sounds())
            lines << QStringLiteral("%1 %2 at %3").arg(line.kind, QFileInfo(line.label).fileName()).arg(double(line.instant - origin) / Ms);
        return lines;
    }
};

TEST_F(SoundRunTest, ASoundIsHeardFromItsFramesOnset)
{
    writeFile(QStringLiteral("tone.wav"), wavOf(300));
    struct Case
    {
        const char* frames;
        // The frame the sound shows with, among the frames logged (0: the lone trial's empty
        // screen).
        int frame;
    };
    const Case cases[] = {
        {"[1 = word, snd]", 1},
        {"[1 = word, snd; 3 = other]", 1},
        {"[1 = word; 3 = snd, other]", 2},
        {"[1 = word; 2 = other; 4 = snd, word]", 3},
    };
    for (const char* loop : {"presenter", "fallback"}) {
        qputenv("ARVELLA_FRAME_LOOP", loop);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << loop << " loop, " << c.frames);
            ASSERT_TRUE(run(Texts + QStringLiteral("<sound snd> /items = (\"tone.wav\") </sound>\n"
                                                   "<trial t> /stimulusframes = %1 /validresponse = (\" \") /timeout = 1000 </trial>\n")
                                        .arg(QLatin1String(c.frames))))
                << receivedText();
            const QList<platform::FrameRecord> shown = frames();
            const QList<SoundLogLine> played = sounds();
            ASSERT_GT(shown.size(), c.frame);
            ASSERT_EQ(played.size(), 2);
            EXPECT_EQ(played[0].kind, QStringLiteral("play"));
            EXPECT_EQ(played[0].instant, shown[c.frame].onsetTime);
            EXPECT_EQ(played[1].kind, QStringLiteral("end"));
            EXPECT_EQ(played[1].instant - played[0].instant, 300 * Ms);
        }
    }
}

TEST_F(SoundRunTest, ASoundStopsWhenErasedUnlessToldToPlayOn)
{
    writeFile(QStringLiteral("long.wav"), wavOf(3000));
    writeFile(QStringLiteral("short.wav"), wavOf(200));
    ASSERT_TRUE(run(Texts + QStringLiteral(R"(
<sound erased> /items = ("long.wav") </sound>
<sound kept> /items = ("long.wav") /erase = false </sound>
<sound ends> /items = ("short.wav") /erase = false </sound>
<trial t> /stimulusframes = [1 = word, erased, kept, ends] /validresponse = (" ") /timeout = 1000 /posttrialpause = 500 </trial>
)")))
        << receivedText();
    const QList<platform::FrameRecord> shown = frames();
    ASSERT_EQ(shown.size(), 3) << "the empty screen, the frame, the screen after the trial";
    const qint64 onset = shown[1].onsetTime;
    const QStringList lines = heard(onset);
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, 4), QStringList({"play long.wav at 0", "play long.wav at 0", "play short.wav at 0", "end short.wav at 200"}));
    // Erased when the response window closes, 1000 ms after it opened with the frame's present
    // (a refresh before the frame's onset).
    const QList<SoundLogLine> played = sounds();
    EXPECT_EQ(played[4].kind, QStringLiteral("stop"));
    EXPECT_GE(played[4].instant - onset, 983 * Ms);
    EXPECT_LE(played[4].instant - onset, 1000 * Ms);
    // Played on until the trial let it go, after its posttrial pause.
    EXPECT_EQ(played[5].kind, QStringLiteral("stop"));
    EXPECT_EQ(played[5].instant, shown[2].presentTime);
    EXPECT_GE(played[5].instant - played[4].instant, 450 * Ms);
}

TEST_F(SoundRunTest, PlaythroughHoldsTheResponseWindowUntilTheSoundHasEnded)
{
    writeFile(QStringLiteral("tone.wav"), wavOf(500));
    const QString script = Texts + QStringLiteral(
        "<sound snd> /items = (\"tone.wav\") /playthrough = %1 /erase = false </sound>\n"
        "<trial t> /stimulusframes = [1 = word, snd] /validresponse = (\" \") /timeout = 100 </trial>\n");
    // The time from the frame's onset to the erase: the 100 ms response window, or the sound's
    // 500 ms when it plays through.
    const auto shownFor = [this] {
        const QList<platform::FrameRecord> shown = frames();
        return shown.size() < 3 ? -1 : (shown[2].presentTime - shown[1].onsetTime) / Ms;
    };
    ASSERT_TRUE(run(script.arg(QStringLiteral("false")))) << receivedText();
    const qint64 without = shownFor();
    EXPECT_LT(without, 500);
    ASSERT_TRUE(run(script.arg(QStringLiteral("true")))) << receivedText();
    const qint64 with = shownFor();
    EXPECT_GE(with, 500);
    EXPECT_LT(with, 550);
}

TEST_F(SoundRunTest, VolumeAndPanOutOfRangeAreReportedAndPlayedAtTheirDefaults)
{
    writeFile(QStringLiteral("tone.wav"), wavOf(100));
    run(Texts + QStringLiteral(R"(
<sound quiet> /items = ("tone.wav") /volume = -600 /pan = 3000 </sound>
<sound wrong> /items = ("tone.wav") /volume = 1 /pan = -10001 </sound>
<trial t> /stimulusframes = [1 = word, quiet; 2 = wrong] /validresponse = (" ") /timeout = 500 </trial>
)"));
    const QStringList errors = received(RuntimeMessageKind::ExecutionError);
    EXPECT_TRUE(errors.contains(QStringLiteral("The value '1' is invalid for property 'volume'."))) << receivedText();
    EXPECT_TRUE(errors.contains(QStringLiteral("The value '-10001' is invalid for property 'pan'."))) << receivedText();
    QStringList settings;
    for (const SoundLogLine& line : sounds()) {
        if (line.kind == QLatin1String("play"))
            settings << QStringLiteral("%1 %2").arg(line.volume).arg(line.pan);
    }
    EXPECT_EQ(settings, QStringList({"-600 3000", "0 0"}));
}

TEST_F(SoundRunTest, FilesWhoseNamesDifferInCaseAreTwoSounds)
{
    writeFile(QStringLiteral("Tone.wav"), wavOf(200));
    writeFile(QStringLiteral("tone.wav"), wavOf(400));
    ASSERT_TRUE(run(Texts + QStringLiteral(R"(
<sound upper> /items = ("Tone.wav") /erase = false </sound>
<sound lower> /items = ("tone.wav") /erase = false </sound>
<trial t> /stimulusframes = [1 = word, upper, lower] /validresponse = (" ") /timeout = 1000 </trial>
)")))
        << receivedText();
    const QList<platform::FrameRecord> shown = frames();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(heard(shown[1].onsetTime),
              QStringList({"play Tone.wav at 0", "play tone.wav at 0", "end Tone.wav at 200", "end tone.wav at 400"}));
}

TEST_F(SoundRunTest, ARunWhoseSoundsCannotPlaySaysWhyAndDoesNotStart)
{
    writeFile(QStringLiteral("tone.wav"), wavOf(100));
    platform::setAudioOutputFactoryForTesting([this] {
        auto output = std::make_unique<platform::NullAudioOutput>(clock);
        output->failOpen(platform::AudioFailure{platform::AudioFailure::Kind::Open, ENOENT,
                                                QStringLiteral("ALSA device \"default\": cannot open it: No such file or directory")});
        return output;
    });
    EXPECT_FALSE(run(Texts + QStringLiteral(R"(
<sound snd> /items = ("tone.wav") </sound>
<trial t> /stimulusframes = [1 = word, snd] /validresponse = (" ") /timeout = 100 </trial>
)")));
    const QStringList errors = received(RuntimeMessageKind::ExecutionError);
    ASSERT_FALSE(errors.isEmpty()) << receivedText();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral(
        "DirectSound Error -2005401480: No sound driver is available for use. ALSA device \"default\": cannot open it: "
        "No such file or directory.  Line ")))
        << errors[0].toStdString();
    EXPECT_TRUE(frames().isEmpty() || frames().size() <= 1) << "no trial ran";
    EXPECT_TRUE(sounds().isEmpty());
}

} // namespace
} // namespace arvella
