// The simulated movie player: media known by the table, played time on the clock (paused while
// stopped), the end with and without loop, sound only, injected faults, and the table a run reads
// from the environment.

#include "engine/native/media/SimVideoPlayer.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// Drives the simulated player on a simulated clock, so played time moves by exact milliseconds
// without waiting. Each test registers media in the player's static table, loads one by name, then
// alternates clock steps with polls of the playing state. The table, the installed clock and the
// list of sent messages are shared by the whole process, so they are reset around each test.
class SimVideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setClockForTesting(&clock);
        SimVideoPlayer::clearMedia();
        g_sent.clear();
    }
    void TearDown() override
    {
        SimVideoPlayer::clearMedia();
        platform::setClockForTesting(nullptr);
    }
    // Converts to counts: at 1,000,000 counts a second, 399 ms become 399,000. Multiplying first
    // keeps the integer division from losing counts at other frequencies.
    void advanceMs(qint64 ms) { clock.sleepFor(ms * clock.frequency() / 1000); }
    // isPlaying returns whether the query worked and gives the state through its argument, so the
    // two are checked apart.
    bool playing()
    {
        bool running = false;
        EXPECT_TRUE(player.isPlaying(running));
        return running;
    }

    arvella::testing::MessageCapture capture;
    platform::SimClock clock{1'000'000};
    SimVideoPlayer player;
};

TEST_F(SimVideoPlayerTest, PlayedTimeRunsOnTheClockAndStopsWhileStopped)
{
    SimMedia media;
    media.width = 320;
    media.height = 240;
    media.durationMs = 1000;
    // Registered in mixed case and without a folder, then loaded by a lower-case path: the lookup
    // goes by file name alone.
    SimVideoPlayer::setMedia(QStringLiteral("Clip.WEBM"), media);
    ASSERT_TRUE(player.initialize());
    ASSERT_TRUE(player.load(QStringLiteral("/exp/clip.webm"), false)) << "names in any case";
    qint32 width = 0;
    qint32 height = 0;
    ASSERT_TRUE(player.videoSize(width, height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    ASSERT_TRUE(player.play());
    advanceMs(600);
    ASSERT_TRUE(player.stop());
    advanceMs(5000);
    // A stopped movie still counts as playing, since its end has not been reached; stop acts as a
    // pause here.
    EXPECT_TRUE(playing()) << "stopped at 600 ms";
    ASSERT_TRUE(player.play());
    // 600 + 399 = 999 ms played, one short of the end. The 5000 ms spent stopped do not count, or
    // the movie would be over by now.
    advanceMs(399);
    EXPECT_TRUE(playing());
    // The end is inclusive: at exactly 1000 ms played the movie is over.
    advanceMs(1);
    EXPECT_FALSE(playing()) << "1000 ms played";

    ASSERT_TRUE(player.load(QStringLiteral("/exp/clip.webm"), true));
    ASSERT_TRUE(player.play());
    // Ten whole durations, so the poll falls on a boundary where a movie without loop would have
    // ended.
    advanceMs(10'000);
    EXPECT_TRUE(playing()) << "a loop never ends";
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(SimVideoPlayerTest, SoundOnlyHasNoPictureAndItsWindowOperationsDoNothing)
{
    SimMedia media;
    media.durationMs = 200;
    // With no width or height set, the entry counts as sound only.
    SimVideoPlayer::setMedia(QStringLiteral("tone.ogg"), media);
    ASSERT_TRUE(player.load(QStringLiteral("tone.ogg"), false));
    // Starts at -1 so that the zeros below show the call wrote them.
    qint32 width = -1;
    qint32 height = -1;
    ASSERT_TRUE(player.videoSize(width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // Four distinct values reveal any write: rect must succeed and yet leave them as they are.
    PixelRect kept{1, 2, 3, 4};
    EXPECT_TRUE(player.setRect(10, 10, 100, 100) && player.show() && player.rect(kept) && player.hide());
    EXPECT_EQ(kept.left, 1);
    EXPECT_EQ(kept.width, 3);
    EXPECT_FALSE(player.visible());
    ASSERT_TRUE(player.play());
    advanceMs(200);
    EXPECT_FALSE(playing());
    EXPECT_TRUE(player.close() && player.close());
}

TEST_F(SimVideoPlayerTest, FaultsAreInjectedByFileAndByOperation)
{
    SimMedia broken;
    broken.width = 8;
    broken.height = 8;
    broken.durationMs = 1000;
    // The fault comes at 100 ms, well before the 1000 ms end, so it alone can explain why playing
    // stops.
    broken.errorAtMs = 100;
    SimVideoPlayer::setMedia(QStringLiteral("broken.mp4"), broken);
    ASSERT_TRUE(player.load(QStringLiteral("broken.mp4"), true));
    ASSERT_TRUE(player.play());
    advanceMs(100);
    EXPECT_FALSE(playing()) << "the decoder's fault ends a looping movie too";
    // The second poll would add another message if the fault were reported at each query.
    EXPECT_FALSE(playing());
    ASSERT_EQ(g_sent.size(), 1u) << "reported once";
    EXPECT_TRUE(g_sent[0].text().startsWith(QStringLiteral("Arvella Media Error: Unknown DirectShow error. ")));

    g_sent.clear();
    EXPECT_FALSE(player.load(QStringLiteral("unknown.avi"), false));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1].text(), QStringLiteral("Unable to the load media file 'unknown.avi'. Verify the file is of a "
                                               "supported video format."));

    const SimVideoPlayer::Operation operations[] = {SimVideoPlayer::Operation::Initialize,
                                                    SimVideoPlayer::Operation::Play, SimVideoPlayer::Operation::Show};
    for (SimVideoPlayer::Operation operation : operations) {
        // Loads again in each round, because the fault above or the previous round has already
        // used the player.
        ASSERT_TRUE(player.load(QStringLiteral("broken.mp4"), false));
        SimVideoPlayer::failOperation(operation, true);
        // Whichever operation is set to fail breaks the chain, and && skips the calls after it.
        // The same chain must succeed once the fault is lifted, which also keeps it out of the
        // next round.
        EXPECT_FALSE(player.initialize() && player.show() && player.play());
        SimVideoPlayer::failOperation(operation, false);
        EXPECT_TRUE(player.initialize() && player.show() && player.play());
        EXPECT_TRUE(player.stop());
    }
}

TEST_F(SimVideoPlayerTest, TheEnvironmentsListOfMedia)
{
    struct Case
    {
        const char* text;
        int entries;
    };
    // Entries read name:WIDTHxHEIGHT:milliseconds, parted by semicolons. A size of 0x0 is accepted
    // for sound, and blanks and a trailing semicolon add nothing. An entry lacking its duration,
    // height or name, or with a negative size, is dropped.
    const Case cases[] = {
        {"clip.webm:320x240:2000;tone.ogg:0x0:500", 2},
        {" clip.webm:320x240:2000 ; ", 1},
        {"clip.webm:320x240", 0},
        {"clip.webm:320:2000", 0},
        {"clip.webm:-1x240:2000", 0},
        {":320x240:2000", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimVideoPlayer::parseMediaList(QLatin1String(c.text)).size(), c.entries) << c.text;
    const auto parsed = SimVideoPlayer::parseMediaList(QStringLiteral("clip.webm:320x240:2000"));
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0].first, QStringLiteral("clip.webm"));
    EXPECT_EQ(parsed[0].second.height, 240);
    EXPECT_EQ(parsed[0].second.durationMs, 2000);
}

} // namespace
