// The players the platform makes for the video stimuli, and the Flash player without its package.

#include "engine/native/media/AnimatedGIFPlayer.h"
#include "engine/native/media/ShockwaveFlash.h"
#include "engine/native/media/SimVideoPlayer.h"
#include "engine/native/media/VideoPlayers.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace arvella;
using arvella::testing::g_sent;

TEST(VideoPlayersTest, EachKindGetsItsPlayer)
{
    arvella::testing::DisplayTestRun run;
    arvella::testing::StubDisplay display(run.context);
    VideoPlayers players(&display);
    EXPECT_NE(dynamic_cast<AnimatedGIFPlayer*>(players.createPlayer(VideoPlayerKind::AnimatedGif).get()), nullptr);
    EXPECT_NE(dynamic_cast<ShockwaveFlash*>(players.createPlayer(VideoPlayerKind::Flash).get()), nullptr);
    // The tests run on the simulated platform: its movie player.
    EXPECT_NE(dynamic_cast<SimVideoPlayer*>(players.createPlayer(VideoPlayerKind::Media).get()), nullptr);
}

TEST(VideoPlayersTest, TheFlashPlayerNeedsItsPackage)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    qputenv("ARVELLA_RUFFLE_DIR", QFile::encodeName(empty.path()));
    arvella::testing::MessageCapture capture;
    ShockwaveFlash flash;
    EXPECT_FALSE(flash.initialize());
    qunsetenv("ARVELLA_RUFFLE_DIR");
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(g_sent[0].text().startsWith(QStringLiteral("Failed to load the Macromedia Shockwave Flash Control. Make sure the control is installed.")))
        << g_sent[0].text().toStdString();
    EXPECT_EQ(g_sent[0].kind(), RuntimeMessageKind::ExecutionError) << g_sent[0].text().toStdString();
    // What the stimulus does after the failure (stop, hide, close) succeeds; nothing plays.
    bool playing = true;
    EXPECT_TRUE(flash.isPlaying(playing));
    EXPECT_FALSE(playing);
    EXPECT_FALSE(flash.load(QStringLiteral("/stimuli/movie.swf"), false));
    EXPECT_TRUE(flash.stop() && flash.hide() && flash.close());
}
