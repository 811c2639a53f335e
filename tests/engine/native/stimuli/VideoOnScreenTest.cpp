// Video stimuli built from scripts and shown on the simulated display: which player each item
// gets and how often one is made, where the picture goes, the checks of the items at build and at
// prepare, remote movies, and what a GIF leaves on the frame when it starts.

#include "engine/display/GraphicsBase.h"
#include "engine/native/media/AnimatedGIFPlayer.h"
#include "engine/native/media/ShockwaveFlash.h"
#include "engine/native/media/SimVideoPlayer.h"
#include "engine/native/media/VideoPlayers.h"
#include "engine/stimuli/Video.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/web/SimWebTransport.h"
#include "platform/web/WebTransport.h"
#include "tests/support/GifFixture.h"
#include "tests/support/StimulusOnScreen.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::StimulusOnScreen;

namespace {

// The platform's players, counted by kind as they are made.
class CountingPlayers final : public VideoPlayerFactory
{
public:
    explicit CountingPlayers(GraphicsBase* display) : m_players(display) {}
    std::unique_ptr<IVideoControl> createPlayer(VideoPlayerKind kind) override
    {
        // A kind gets its entry, counted from zero, at its first creation, so kinds never asked
        // for are absent from the map and an untouched factory leaves it empty.
        ++made[kind];
        return m_players.createPlayer(kind);
    }
    std::map<VideoPlayerKind, int> made;

private:
    VideoPlayers m_players;
};

QString rectText(const PixelRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// Scripts are built with the factory that counts and run on the fixture's clock, so a test can
// both see how many players were made and move a movie's time on without waiting.
class VideoOnScreenTest : public StimulusOnScreen
{
protected:
    void SetUp() override
    {
        StimulusOnScreen::SetUp();
        // The players' time is the display's.
        platform::setClockForTesting(&clock);
        // Registered media is static and would carry over from one test to the next; it is cleared
        // both here and in TearDown.
        SimVideoPlayer::clearMedia();
        context.setVideoPlayers(&players);
    }
    void TearDown() override
    {
        // The script's stimuli go first, while the factory, the media and the clock they were used
        // with are still in place.
        script.reset();
        context.setVideoPlayers(nullptr);
        SimVideoPlayer::clearMedia();
        platform::simWebTransport().clear();
        StimulusOnScreen::TearDown();
        platform::setClockForTesting(nullptr);
    }

    // A file of the name in the script's folder, known to the simulated player with the size.
    QString movie(const QString& name, qint32 width, qint32 height, qint64 durationMs = 1000)
    {
        // Two things make a movie here: a file on disk, which the build looks for, and the
        // registered media, which gives the picture size and the length. The five bytes written
        // carry neither.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("movie");
        SimMedia media;
        media.width = width;
        media.height = height;
        media.durationMs = durationMs;
        SimVideoPlayer::setMedia(name, media);
        return path(name);
    }

    // The text built as a script of its own.
    bool buildAfresh(const QString& text)
    {
        // Reset before the new one is created: plain assignment would call create while the old
        // script still existed on the same context.
        script.reset();
        script = Script::create(&context);
        script->createBuiltInElements();
        return build(text);
    }

    // Prepared, started, erased and released; false when prepare failed.
    bool showOnce(Video& video)
    {
        // The result is that of prepare alone. A failing start or erase is recorded as a test
        // failure without changing it, and release runs after a failed prepare too.
        const bool prepared = video.prepare();
        if (prepared) {
            EXPECT_TRUE(video.start());
            EXPECT_TRUE(video.erase());
        }
        video.release();
        return prepared;
    }

    // A member of the derived class is destroyed before the base's context and script, which is
    // why TearDown drops the script and takes this pointer out of the context itself.
    CountingPlayers players{nullptr};
};

// Four items of three kinds are prepared twice over. Items 1 and 4 are both media files, so one
// player has to serve both, and the upper-case suffixes must be recognised like lower-case ones.
TEST_F(VideoOnScreenTest, EachItemGetsThePlayerOfItsSuffixAndEachPlayerIsMadeOnce)
{
    movie(QStringLiteral("clip.MOV"), 64, 48);
    movie(QStringLiteral("movie.qt"), 64, 48);
    arvella::testing::GifPlan gif;
    gif.width = 4;
    gif.height = 2;
    gif.globalTable = {0xFFFF0000u, 0xFF00FF00u};
    arvella::testing::GifFramePlan frame;
    frame.width = 4;
    frame.height = 2;
    gif.frames = {frame};
    ASSERT_TRUE(arvella::testing::writeGif(path(QStringLiteral("anim.GIF")), gif));
    QFile flash(path(QStringLiteral("movie.swf")));
    ASSERT_TRUE(flash.open(QIODevice::WriteOnly));
    flash.write("FWS");
    flash.close();
    // With the sequence order each release and prepare moves on to the next item and wraps after
    // the fourth, so row n of the table below meets item n in both rounds.
    ASSERT_TRUE(build(QStringLiteral(
        "<video v> /items = (\"clip.MOV\", \"anim.GIF\", \"movie.swf\", \"movie.qt\") /select = sequence /selectionrate = always </video>\n")))
        << messages().join(u'\n').toStdString();
    Video* video = stimulus<Video>(QStringLiteral("v"));
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(messages(), QStringList());

    struct Shown
    {
        bool prepared;
        bool (*isKind)(IVideoControl*);
    };
    const Shown rounds[] = {
        {true, [](IVideoControl* p) { return dynamic_cast<SimVideoPlayer*>(p) != nullptr; }},
        {true, [](IVideoControl* p) { return dynamic_cast<AnimatedGIFPlayer*>(p) != nullptr; }},
        {false, [](IVideoControl* p) { return dynamic_cast<ShockwaveFlash*>(p) != nullptr; }},
        {true, [](IVideoControl* p) { return dynamic_cast<SimVideoPlayer*>(p) != nullptr; }},
    };
    for (int round = 0; round < 2; ++round) {
        for (size_t item = 0; item < std::size(rounds); ++item) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", item " << item + 1);
            presentBlank();
            EXPECT_EQ(video->prepare(), rounds[item].prepared) << messages().join(u'\n').toStdString();
            // Asked before release, and after a failed prepare as well: the Flash player is the
            // current one even when its movie could not be prepared.
            EXPECT_TRUE(rounds[item].isKind(video->currentPlayer()));
            if (rounds[item].prepared) {
                EXPECT_TRUE(video->start());
                EXPECT_TRUE(video->erase());
            }
            video->release();
            EXPECT_EQ(video->currentPlayer(), nullptr) << "the next item chooses again";
        }
    }
    // Eight prepares, three players: the media player served four of them, the other two served
    // two each. The maps are compared whole, so a kind not listed would fail the test too.
    EXPECT_EQ(players.made, (std::map<VideoPlayerKind, int>{{VideoPlayerKind::Media, 1},
                                                             {VideoPlayerKind::AnimatedGif, 1},
                                                             {VideoPlayerKind::Flash, 1}}));
}

// A 640x480 movie in a 300x300 box is scaled by the smaller of 300/640 and 300/480, about 0.469,
// which gives 300x225. Centred, its left edge is (1920 - 300) / 2 = 810 and its top (1080 - 225) /
// 2 = 427.5, expected as 428. At full size the corner is 1280 / 2 = 640 and 600 / 2 = 300.
TEST_F(VideoOnScreenTest, TheMovieIsFittedIntoTheBoxOnlyWhenBothSidesAreGiven)
{
    movie(QStringLiteral("wide.mp4"), 640, 480);
    struct Case
    {
        const char* size;
        const char* rect; // on the 1920 x 1080 screen, centred
    };
    const Case cases[] = {
        {"/size = (300, 300)", "810,428 300x225"},
        {"/width = 300 /height = 300", "810,428 300x225"},
        {"/width = 300", "640,300 640x480"},
        {"", "640,300 640x480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(buildAfresh(QStringLiteral("<video v> /items = (\"wide.mp4\") %1 </video>\n").arg(QLatin1String(c.size))))
            << messages().join(u'\n').toStdString();
        Video* video = stimulus<Video>(QStringLiteral("v"));
        ASSERT_NE(video, nullptr);
        presentBlank();
        ASSERT_TRUE(video->prepare()) << messages().join(u'\n').toStdString();
        ASSERT_NE(video->currentPlayer(), nullptr);
        PixelRect shown{0, 0, 0, 0};
        ASSERT_TRUE(video->currentPlayer()->rect(shown));
        EXPECT_EQ(rectText(shown), QLatin1String(c.rect));
        ASSERT_TRUE(video->start());
        EXPECT_EQ(rectText(video->rect()), QLatin1String(c.rect));
        EXPECT_TRUE(dynamic_cast<SimVideoPlayer*>(video->currentPlayer())->visible());
        // Cleared (to transparent black), so that the player's window shows through.
        const QImage primary = display->primaryImage();
        EXPECT_EQ(primary.pixel(shown.left + 1, shown.top + 1), qRgb(0, 0, 0));
        // One pixel outside the corner, at 809,427 in the first case, the blank screen's colour
        // must remain: the clearing stops at the movie's edge.
        EXPECT_NE(primary.pixel(shown.left - 1, shown.top - 1), qRgb(0, 0, 0));
        EXPECT_TRUE(video->erase());
        EXPECT_FALSE(dynamic_cast<SimVideoPlayer*>(video->currentPlayer())->visible());
        video->release();
    }
}

// A missing file already fails the build, while an item number from an expression is known only at
// prepare. Numbers count from 1, so with a single item both 0 and 2 lie outside.
TEST_F(VideoOnScreenTest, ItemsThatCannotBeShownAreReported)
{
    movie(QStringLiteral("clip.mp4"), 32, 32);
    struct Case
    {
        const char* script;
        bool builds;
        bool prepares;
        const char* message; // %1: the script's folder
    };
    const Case cases[] = {
        {"<video v> /items = (\"nofile.mp4\") </video>", false, false, "E: Unable to open file '%1/nofile.mp4'."},
        {"<values> /n = 0 </values>\n<video v> /items = (\"clip.mp4\") /select = values.n </video>", true, false,
         "E: Item 0 is not defined."},
        {"<values> /n = 2 </values>\n<video v> /items = (\"clip.mp4\") /select = values.n </video>", true, false,
         "E: Item 2 is not defined."},
        {"<video v> /items = (\"clip.mp4\") </video>", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // replace leaves a message without the marker as it is, where arg would print a warning
        // about it.
        const QString expected = QString::fromLatin1(c.message).replace(QStringLiteral("%1"), dir.path());
        const bool built = buildAfresh(QString::fromLatin1(c.script) + u'\n');
        EXPECT_EQ(built, c.builds) << messages().join(u'\n').toStdString();
        if (!built) {
            EXPECT_EQ(messages().value(0), expected);
            continue;
        }
        Video* video = stimulus<Video>(QStringLiteral("v"));
        ASSERT_NE(video, nullptr);
        g_sent.clear();
        presentBlank();
        EXPECT_EQ(showOnce(*video), c.prepares);
        // value(0) yields an empty string when nothing was sent, which is what the empty message
        // of the last case stands for.
        EXPECT_EQ(messages().value(0), expected);
    }
}

// The file exists, so the build accepts it, but no media is registered under its name and the
// opening fails at prepare.
TEST_F(VideoOnScreenTest, AFileThePlayerCannotOpenFailsToPrepareWithBothMessages)
{
    QFile text(path(QStringLiteral("notes.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a movie");
    text.close();
    ASSERT_TRUE(build(QStringLiteral("<video v> /items = (\"notes.mp4\") </video>\n")));
    Video* video = stimulus<Video>(QStringLiteral("v"));
    ASSERT_NE(video, nullptr);
    presentBlank();
    EXPECT_FALSE(showOnce(*video));
    const QStringList sent = messages();
    ASSERT_EQ(sent.size(), 3) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(sent[0].startsWith(
        QStringLiteral("E: Arvella Media Error: Cannot play back the file: the format is not supported. line ")))
        << sent[0].toStdString();
    const QString unable = QStringLiteral("E: Unable to the load media file '%1'. Verify the file is of a supported "
                                          "video format.")
                               .arg(path(QStringLiteral("notes.mp4")));
    EXPECT_EQ(sent[1], unable) << "the player's own";
    EXPECT_EQ(sent[2], unable) << "the stimulus's";
}

TEST_F(VideoOnScreenTest, ARemoteMovieNamedTwiceIsDownloadedOnce)
{
    const QString url = QStringLiteral("http://127.0.0.1:9/media/remote.mp4");
    platform::SimWebResponse response;
    response.body = "movie";
    platform::simWebTransport().setResponse(url, response);
    SimMedia media;
    media.width = 16;
    media.height = 16;
    media.durationMs = 100;
    // The player opens the local copy, so the media goes by the file name at the end of the URL.
    SimVideoPlayer::setMedia(QStringLiteral("remote.mp4"), media);
    // A single arg call fills both markers, since every occurrence of the same number is replaced.
    ASSERT_TRUE(build(QStringLiteral("<video v> /items = (\"%1\", \"%1\") /select = sequence </video>\n").arg(url)))
        << messages().join(u'\n').toStdString();
    int fetched = 0;
    for (const platform::WebRequest& request : platform::simWebTransport().requests()) {
        if (request.url == url && request.method == platform::WebMethod::Get)
            ++fetched;
    }
    EXPECT_EQ(fetched, 1);
    Video* video = stimulus<Video>(QStringLiteral("v"));
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->itemPaths().size(), 2);
    EXPECT_EQ(video->itemPaths()[0], video->itemPaths()[1]);
    EXPECT_TRUE(QFile::exists(video->itemPaths()[0])) << "the local copy";
    presentBlank();
    EXPECT_TRUE(showOnce(*video)) << messages().join(u'\n').toStdString();
}

TEST_F(VideoOnScreenTest, LoopIsReadAndWrittenAndReachesThePlayerAtTheNextOpening)
{
    // 100 ms instead of the helper's default second, so that one second of clock time lies well
    // past the end of a single play.
    movie(QStringLiteral("short.mp4"), 16, 16, 100);
    ASSERT_TRUE(build(QStringLiteral("<video v> /items = (\"short.mp4\") /loop = true </video>\n")));
    Video* video = stimulus<Video>(QStringLiteral("v"));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->loop());
    presentBlank();
    ASSERT_TRUE(video->prepare());
    ASSERT_TRUE(video->start());
    video->setLoop(false); // as a script's write during the display
    clock.sleepFor(clock.frequency()); // a second, ten times the movie
    EXPECT_TRUE(video->isPlaying()) << "the loop given at the opening";
    video->release();
    ASSERT_TRUE(video->prepare());
    ASSERT_TRUE(video->start());
    clock.sleepFor(clock.frequency());
    EXPECT_FALSE(video->isPlaying());
    video->release();
}

// Each call reports success without doing its work, so a caller need not treat a skipped video
// specially. The empty map shows that the factory was never asked.
TEST_F(VideoOnScreenTest, ASkippedVideoNeitherOpensNorPlays)
{
    movie(QStringLiteral("clip.mp4"), 16, 16);
    ASSERT_TRUE(build(QStringLiteral("<video v> /items = (\"clip.mp4\") </video>\n")));
    Video* video = stimulus<Video>(QStringLiteral("v"));
    ASSERT_NE(video, nullptr);
    video->setSkip(true);
    EXPECT_TRUE(video->prepare());
    EXPECT_TRUE(video->start());
    EXPECT_FALSE(video->isPlaying());
    EXPECT_TRUE(video->erase());
    EXPECT_EQ(video->currentPlayer(), nullptr);
    EXPECT_TRUE(players.made.empty());
}

// A movie's rectangle is cleared when it starts so that the player's window shows through; a GIF
// is drawn into the frame itself, where clearing would show as a moment of black.
TEST_F(VideoOnScreenTest, AGifIsNotClearedFromTheFrameWhenItStarts)
{
    arvella::testing::GifPlan gif;
    gif.width = 8;
    gif.height = 8;
    gif.globalTable = {0xFFFF0000u, 0xFF00FF00u};
    arvella::testing::GifFramePlan frame;
    frame.width = 8;
    frame.height = 8;
    frame.delayHundredths = 100;
    gif.frames = {frame};
    ASSERT_TRUE(arvella::testing::writeGif(path(QStringLiteral("red.gif")), gif));
    ASSERT_TRUE(build(QStringLiteral("<video v> /items = (\"red.gif\") </video>\n")));
    Video* video = stimulus<Video>(QStringLiteral("v"));
    ASSERT_NE(video, nullptr);
    presentBlank();
    ASSERT_TRUE(video->prepare()) << messages().join(u'\n').toStdString();
    {
        // The frame thread waits for the lock: what start leaves is seen before the GIF's frame.
        GraphicsLocker locker(*display);
        ASSERT_TRUE(video->start());
        const PixelRect shown = video->rect();
        // Centred at its own size: (1920 - 8) / 2 = 956 and (1080 - 8) / 2 = 536.
        EXPECT_EQ(rectText(shown), QStringLiteral("956,536 8x8"));
        EXPECT_NE(display->primaryImage().pixel(shown.left + 4, shown.top + 4), qRgb(0, 0, 0)) << "cleared to black";
    }
    EXPECT_TRUE(video->erase());
    video->release();
}

} // namespace
