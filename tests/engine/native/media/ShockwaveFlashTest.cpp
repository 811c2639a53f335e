// The Flash player on the simulated platform: the package it needs, the movie's size from the
// player or the header, and play that ends at the estimated end of the movie's timeline on the
// clock unless it loops.

#include "engine/native/media/ShockwaveFlash.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/flash/IFlashPage.h"
#include "platform/flash/SimFlashPage.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SwfFixture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::SwfPlan;
using arvella::testing::writeSwfMovie;
using platform::SimFlashPage;

namespace {

// Runs the Flash player against a simulated page and a simulated clock, so that waits and
// two-second movies take no real time. Each test starts with a temporary package folder and two
// movies that differ only in compression, and reads what the player reported from the shared list
// g_sent. Page faults have to be chosen before initialize, and a movie has to be loaded before
// play succeeds. Closing the player drops both, so the next display goes through initialize and
// load again.
const QString PackageVariable = QStringLiteral("ARVELLA_RUFFLE_DIR");

class ShockwaveFlashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, but TearDown still runs.
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        ASSERT_TRUE(folder.isValid());
        // The platform gets a pointer to this fixture's own clock, so TearDown must take it back
        // before the members are destroyed.
        platform::setClockForTesting(&clock);
        package = folder.filePath(QStringLiteral("ruffle"));
        QDir().mkpath(package);
        // Opening for writing creates the script; an empty one is enough for the simulated page to
        // start.
        QFile script(package + QStringLiteral("/ruffle.js"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        qputenv("ARVELLA_RUFFLE_DIR", QFile::encodeName(package));
        // 24 frames at 12 per second: two seconds of timeline.
        SwfPlan plan;
        plan.frameCount = 24;
        plan.hasBackground = true;
        plan.background = qRgb(255, 0, 0);
        movie = folder.filePath(QStringLiteral("movie.swf"));
        ASSERT_TRUE(writeSwfMovie(movie, plan));
        // The plan is reused, so the second movie has the same frames and background and only its
        // compression differs.
        plan.compressed = true;
        compressedMovie = folder.filePath(QStringLiteral("compressed.swf"));
        ASSERT_TRUE(writeSwfMovie(compressedMovie, plan));
    }

    void TearDown() override
    {
        // The factory, the variable and the clock belong to the whole process; left set, they
        // would reach the tests that follow.
        platform::setFlashPageFactoryForTesting({});
        qunsetenv("ARVELLA_RUFFLE_DIR");
        platform::setClockForTesting(nullptr);
    }

    // The page every player gets from now on.
    void useFaults(SimFlashPage::Faults faults)
    {
        // The faults are captured by value because the factory is called after this method has
        // returned.
        platform::setFlashPageFactoryForTesting([faults] { return std::make_unique<SimFlashPage>(faults); });
    }

    // Multiplies before dividing, so no fraction is lost early: at 10,000,000 counts per second,
    // 20 ms become 200,000 counts.
    void advanceMs(qint64 ms) { clock.sleepUntil(clock.counts() + ms * clock.frequency() / 1000); }

    bool playing(ShockwaveFlash& flash)
    {
        // Starts as false, so a failed call counts as not playing besides failing its own
        // expectation.
        bool answer = false;
        EXPECT_TRUE(flash.isPlaying(answer));
        return answer;
    }

    arvella::testing::MessageCapture capture;
    platform::SimClock clock;
    QTemporaryDir folder;
    QString package;
    QString movie;
    QString compressedMovie;
};

} // namespace

TEST_F(ShockwaveFlashTest, WithoutThePackageThePlayerSaysWhereItLooked)
{
    const QString empty = folder.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // Replaces the folder from SetUp with one that exists but holds no ruffle.js.
    qputenv("ARVELLA_RUFFLE_DIR", QFile::encodeName(empty));
    ShockwaveFlash flash;
    EXPECT_FALSE(flash.initialize());
    ASSERT_EQ(g_sent.size(), 1u);
    // Messages keep their lines on one.
    EXPECT_EQ(g_sent[0].text(), QStringLiteral("Failed to load the Macromedia Shockwave Flash Control. Make sure the "
                                               "control is installed. Internal error message: "));
    EXPECT_EQ(g_sent[0].kind(), RuntimeMessageKind::ExecutionError);
    // Nothing loads or plays; what the stimulus does after the failure succeeds.
    EXPECT_FALSE(flash.load(movie, false));
    EXPECT_FALSE(flash.play());
    EXPECT_FALSE(playing(flash));
    EXPECT_TRUE(flash.stop() && flash.hide() && flash.close());
}

TEST_F(ShockwaveFlashTest, APageThatNeverStartsFailsAfterItsWaitOnTheClock)
{
    // The first flag keeps the page from starting; the second, used in the size test, keeps the
    // player from telling the movie's size.
    useFaults({true, false});
    ShockwaveFlash flash;
    const qint64 start = clock.counts();
    EXPECT_FALSE(flash.initialize());
    // PageWaitMs is converted to clock counts, so the wait is measured in simulated time and not
    // in real time.
    EXPECT_GE(clock.counts() - start, ShockwaveFlash::PageWaitMs * clock.frequency() / 1000);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(g_sent[0].text().endsWith(QStringLiteral("Internal error message: The player page did not start.")))
        << qPrintable(g_sent[0].text());
}

TEST_F(ShockwaveFlashTest, TheMoviesSizeComesFromThePlayerElseFromAnUncompressedHeader)
{
    // Only the last case has no source for the size: the player is silent, and in a compressed SWF
    // the frame rectangle lies in the compressed part.
    const struct
    {
        const char* name;
        bool playerTells;
        bool compressed;
        bool sized;
    } cases[] = {
        {"player", true, false, true},
        {"player, compressed", true, true, true},
        {"header", false, false, true},
        {"compressed header", false, true, false},
    };
    for (const auto& c : cases) {
        useFaults({false, !c.playerTells});
        ShockwaveFlash flash;
        ASSERT_TRUE(flash.initialize()) << c.name;
        ASSERT_TRUE(flash.load(c.compressed ? compressedMovie : movie, false)) << c.name;
        qint32 width = 0;
        qint32 height = 0;
        EXPECT_EQ(flash.videoSize(width, height), c.sized) << c.name;
        if (c.sized) {
            EXPECT_EQ(width, 550) << c.name;
            EXPECT_EQ(height, 400) << c.name;
        }
    }
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list. An unknown size is therefore no reported error.
    EXPECT_TRUE(g_sent.empty()) << qPrintable(g_sent.front().text());
}

TEST_F(ShockwaveFlashTest, PlayEndsAtTheTimelinesEstimatedEndUnlessItLoops)
{
    ShockwaveFlash flash;
    ASSERT_TRUE(flash.initialize());
    // Initialized again while the page exists: nothing new.
    ASSERT_TRUE(flash.initialize());
    ASSERT_TRUE(flash.load(movie, false));
    ASSERT_TRUE(flash.setRect(10, 20, 550, 400));
    PixelRect shown{0, 0, 0, 0};
    ASSERT_TRUE(flash.rect(shown));
    EXPECT_EQ(shown.left, 10);
    EXPECT_EQ(shown.top, 20);
    EXPECT_EQ(shown.width, 550);
    EXPECT_EQ(shown.height, 400);
    EXPECT_FALSE(playing(flash)) << "loaded, not yet played";
    ASSERT_TRUE(flash.show());
    ASSERT_TRUE(flash.play());
    EXPECT_TRUE(playing(flash));
    // 24 frames at 12 per second last 2000 ms: at 1990 ms the movie still plays, and 20 ms more
    // bring it to 2010 ms, past the end.
    advanceMs(1990);
    EXPECT_TRUE(playing(flash));
    advanceMs(20);
    EXPECT_FALSE(playing(flash)) << "24 frames at 12 per second end after 2 s";

    // Looping: still playing long after, until stopped.
    ASSERT_TRUE(flash.load(movie, true));
    ASSERT_TRUE(flash.play());
    // Thirty times the length of the timeline.
    advanceMs(60000);
    EXPECT_TRUE(playing(flash));
    ASSERT_TRUE(flash.stop());
    EXPECT_FALSE(playing(flash));

    // Loop turned off while playing: the end counts from play.
    ASSERT_TRUE(flash.setLoop(true));
    ASSERT_TRUE(flash.play());
    // 3000 ms after play is already past the 2000 ms end, so clearing the loop ends play at once.
    // Counting from setLoop would leave it playing.
    advanceMs(3000);
    ASSERT_TRUE(flash.setLoop(false));
    EXPECT_FALSE(playing(flash));

    // Closed: nothing plays, and the next display starts again.
    ASSERT_TRUE(flash.close());
    // Refused without a message, as the empty list at the end of the test shows.
    EXPECT_FALSE(flash.play());
    ASSERT_TRUE(flash.initialize());
    ASSERT_TRUE(flash.load(movie, false));
    EXPECT_TRUE(flash.play());
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(ShockwaveFlashTest, AMovieThePageCannotReadDoesNotLoad)
{
    ShockwaveFlash flash;
    ASSERT_TRUE(flash.initialize());
    // The page itself started, so the failure belongs to load, and play must then refuse as well.
    EXPECT_FALSE(flash.load(folder.filePath(QStringLiteral("missing.swf")), false));
    EXPECT_FALSE(flash.play());
}
