// Whole scripts with video stimuli run on the simulated platform, read back from the frame log the
// run wrote: a movie's first picture comes with the frame that starts it, /playthrough holds the
// response window until the movie has ended, a decoder fault ends the playback, files that cannot
// be played are reported at the trial, a looping GIF beside a text never leaves a hole, and a Flash
// movie plays through the player's simulated page, or is reported when the player's package is not
// there.

#include "engine/native/media/SimVideoPlayer.h"
#include "tests/support/GifFixture.h"
#include "tests/support/ScriptRunLogs.h"
#include "tests/support/SwfFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace arvella {
namespace {

// Frame log times divided by this give milliseconds, so their unit is 100 ns: a span of 5,000,000
// is 500 ms.
constexpr qint64 Ms = 10'000;

// Both texts stand in the upper part of the screen, off the centre where the video goes.
const QString Texts = QStringLiteral("<text word> /items = (\"A\") /position = (20%, 20%) </text>\n"
                                     "<text other> /items = (\"B\") /position = (80%, 20%) </text>\n");

class VideoRunTest : public testsupport::ScriptRunLogs
{
protected:
    void SetUp() override
    {
        ScriptRunLogs::SetUp();
        SimVideoPlayer::clearMedia();
    }
    void TearDown() override
    {
        // Unset here rather than in the test that sets it, because a failed ASSERT leaves that
        // test early.
        qunsetenv("ARVELLA_FRAME_LOOP");
        SimVideoPlayer::clearMedia();
        ScriptRunLogs::TearDown();
    }

    void movie(const QString& name, const SimMedia& media)
    {
        writeFile(name, "movie");
        SimVideoPlayer::setMedia(name, media);
    }

    // Opens the log anew on every call, so the result covers the whole log file as it stands, with
    // the entries of other kinds left out.
    QList<platform::PictureRecord> pictures() const
    {
        platform::FrameLogReader reader(framePath());
        QList<platform::FrameLogEntry> entries;
        EXPECT_TRUE(reader.readNew(entries)) << reader.error().toStdString();
        QList<platform::PictureRecord> records;
        for (const platform::FrameLogEntry& entry : entries) {
            if (entry.kind == platform::FrameLogEntry::Kind::Picture)
                records << entry.picture;
        }
        return records;
    }

    // The time from the onset of the frame that showed the movie to the erase, in ms; -1 without
    // the three frames (the empty screen, the frame, the screen after the trial).
    qint64 shownFor() const
    {
        const QList<platform::FrameRecord> shown = frames();
        // The frames are taken by position: 0 is the empty screen, 1 the frame with the movie, 2
        // the screen after the trial. That holds only for trials in which nothing else is drawn in
        // between. The division drops the fraction of a millisecond.
        return shown.size() < 3 ? -1 : (shown[2].presentTime - shown[1].onsetTime) / Ms;
    }
};

TEST_F(VideoRunTest, TheFirstPictureComesWithTheFrameThatStartsTheMovie)
{
    SimMedia media;
    media.width = 320;
    media.height = 240;
    media.durationMs = 2000;
    movie(QStringLiteral("clip.webm"), media);
    struct Case
    {
        const char* frames;
        // The frame the movie shows with, among the frames logged (0: the trial's empty screen).
        int frame;
    };
    // In the second trial nothing changes at frame 2, so it adds no entry to the log and the
    // movie, due at frame 3, is found at entry 2.
    const Case cases[] = {
        {"[1 = vid, word]", 1},
        {"[1 = word; 3 = vid, other]", 2},
    };
    for (const char* loop : {"presenter", "fallback"}) {
        qputenv("ARVELLA_FRAME_LOOP", loop);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << loop << " loop, " << c.frames);
            ASSERT_TRUE(run(Texts + QStringLiteral("<video vid> /items = (\"clip.webm\") </video>\n"
                                                   "<trial t> /stimulusframes = %1 /validresponse = (\" \") /timeout = 500 </trial>\n")
                                        .arg(QLatin1String(c.frames))))
                << receivedText();
            const QList<platform::FrameRecord> shown = frames();
            const QList<platform::PictureRecord> first = pictures();
            ASSERT_GT(shown.size(), c.frame);
            // One picture record for the run, although the movie plays on for the rest of the 500
            // ms trial: only the first picture is logged.
            ASSERT_EQ(first.size(), 1);
            // The picture must name the very frame that starts the movie, and its stamp must equal
            // that frame's onset, not merely lie close to it.
            EXPECT_EQ(first[0].frameSequence, shown[c.frame].sequence);
            EXPECT_EQ(first[0].stamp, shown[c.frame].onsetTime) << "0 ms after the frame's onset";
        }
    }
}

// The response window is 100 ms and the movie 500 ms. Without /playthrough the trial is over long
// before the movie; with it the window opens only at the movie's end, so about 500 + 100 = 600 ms
// are expected, and the 650 limit leaves room for the frame in which the end is noticed.
TEST_F(VideoRunTest, PlaythroughHoldsTheResponseWindowUntilTheMovieHasEnded)
{
    SimMedia media;
    media.width = 64;
    media.height = 48;
    media.durationMs = 500;
    movie(QStringLiteral("clip.mp4"), media);
    const QString script = Texts + QStringLiteral(
        "<video vid> /items = (\"clip.mp4\") /playthrough = %1 /loop = %2 </video>\n"
        "<trial t> /stimulusframes = [1 = word, vid] /validresponse = (\" \") /timeout = 100 </trial>\n");
    ASSERT_TRUE(run(script.arg(QStringLiteral("false"), QStringLiteral("false")))) << receivedText();
    EXPECT_LT(shownFor(), 500);
    ASSERT_TRUE(run(script.arg(QStringLiteral("true"), QStringLiteral("false")))) << receivedText();
    const qint64 played = shownFor();
    EXPECT_GE(played, 500);
    EXPECT_LT(played, 650) << "the end noticed within a frame, then the 100 ms response window";
}

TEST_F(VideoRunTest, ADecoderFaultIsReportedAndEndsThePlayback)
{
    SimMedia media;
    media.width = 64;
    media.height = 48;
    // Milliseconds, unlike the constant Ms with the same digits.
    media.durationMs = 10'000;
    media.errorAtMs = 200;
    movie(QStringLiteral("broken.mp4"), media);
    // The run reports the execution error.
    run(Texts + QStringLiteral("<video vid> /items = (\"broken.mp4\") /playthrough = true </video>\n"
                               "<trial t> /stimulusframes = [1 = word, vid] /validresponse = (\" \") /timeout = 100 </trial>\n"));
    const qint64 played = shownFor();
    // The fault at 200 ms releases the hold of /playthrough, and the 100 ms window follows: about
    // 300 ms in all.
    EXPECT_GE(played, 200);
    EXPECT_LT(played, 400) << "not the movie's ten seconds";
    const QStringList errors = received(RuntimeMessageKind::ExecutionError);
    // Exactly one: the fault must not be reported again on later frames.
    ASSERT_EQ(errors.size(), 1) << receivedText();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Arvella Media Error: Unknown DirectShow error. ")))
        << errors[0].toStdString();
}

// The suffix sends the two files to different players, yet the stimulus reports both with the same
// words.
TEST_F(VideoRunTest, FilesThatCannotBePlayedAreReportedAtTheTrial)
{
    for (const char* name : {"bad.gif", "notes.mp4"}) {
        SCOPED_TRACE(name);
        const QString path = writeFile(QLatin1String(name), "only some text");
        run(Texts + QStringLiteral("<video vid> /items = (\"%1\") </video>\n"
                                   "<trial t> /stimulusframes = [1 = word, vid] /validresponse = (\" \") /timeout = 100 </trial>\n")
                        .arg(QLatin1String(name)));
        const QString unable =
            QStringLiteral("Unable to the load media file '%1'. Verify the file is of a supported video format.")
                .arg(path);
        // Looked for among the errors, not compared with the whole list, since the player may add
        // a message of its own.
        EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).contains(unable)) << receivedText();
    }
}

TEST_F(VideoRunTest, ALoopingGifBesideATextNeverLeavesAHole)
{
    testing::GifPlan gif;
    gif.width = 16;
    gif.height = 16;
    gif.globalTable = {0xFFFF0000u, 0xFF00FF00u};
    for (GifByteType index : {GifByteType(0), GifByteType(1)}) {
        testing::GifFramePlan frame;
        frame.width = 16;
        frame.height = 16;
        // Each picture is a single colour over its whole area, so a frame with the GIF missing or
        // half drawn would have a hash of its own.
        frame.pixels.assign(16 * 16, index);
        gif.frames.push_back(frame);
    }
    ASSERT_TRUE(testing::writeGif(folder() + QStringLiteral("/spin.gif"), gif));
    ASSERT_TRUE(run(Texts + QStringLiteral(
                                "<video vid> /items = (\"spin.gif\") /loop = true </video>\n"
                                "<trial t> /stimulusframes = [1 = word, vid] /validresponse = (\" \") /timeout = 2500 </trial>\n")))
        << receivedText();
    const QList<platform::FrameRecord> shown = frames();
    // The empty screen, the trial's frame, the GIF's frames, the screen after the trial.
    ASSERT_GT(shown.size(), 103);
    // The check above leaves at least 104 entries. Without the first two and the last, 101 or more
    // are hashed, and a single bad one among them makes a third value.
    std::set<quint64> hashes;
    for (qsizetype index = 2; index + 1 < shown.size(); ++index)
        hashes.insert(shown[index].imageHash);
    EXPECT_EQ(hashes.size(), 2u) << "only the GIF's two frames beside the text";
}

TEST_F(VideoRunTest, AFlashMovieNeedsThePlayersPackage)
{
    testing::SwfPlan plan;
    plan.frameCount = 24;
    const QString movie = folder() + QStringLiteral("/movie.swf");
    ASSERT_TRUE(testing::writeSwfMovie(movie, plan));
    const QString package = folder() + QStringLiteral("/ruffle");
    const QString empty = folder() + QStringLiteral("/empty");
    ASSERT_TRUE(QDir().mkpath(package) && QDir().mkpath(empty));
    // An empty script is enough for the folder to count as the package; the simulated page does
    // the playing.
    writeFile(QStringLiteral("ruffle/ruffle.js"), "");
    struct Case
    {
        const char* what;
        QString folder;
        bool installed;
    };
    const Case cases[] = {
        {"the package", package, true},
        {"an empty folder", empty, false},
        {"no folder", folder() + QStringLiteral("/nowhere"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keep("ARVELLA_RUFFLE_DIR", c.folder);
        run(Texts + QStringLiteral("<video vid> /items = (\"movie.swf\") </video>\n"
                                   "<trial t> /stimulusframes = [1 = word, vid] /validresponse = (\" \") /timeout = 100 </trial>\n"));
        const QStringList errors = received(RuntimeMessageKind::ExecutionError);
        if (c.installed) {
            EXPECT_TRUE(errors.isEmpty()) << receivedText();
            continue;
        }
        // Messages keep their lines on one.
        const QStringList expected{
            QStringLiteral("Failed to load the Macromedia Shockwave Flash Control. Make sure the control is installed. "
                           "Internal error message: "),
            QStringLiteral("Unable to the load media file '%1'. Verify the file is of a supported video format.")
                .arg(movie)};
        // The whole list is compared, so the order is fixed as well: the missing control first,
        // then the stimulus's own message.
        EXPECT_EQ(errors, expected) << receivedText();
    }
}

} // namespace
} // namespace arvella
