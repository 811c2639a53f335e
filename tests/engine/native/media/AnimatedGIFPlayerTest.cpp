// Animated GIFs loaded by the renderer and played by their frame thread on the simulated display:
// the frame log shows when each frame reached the screen and what the screen held.

#include "engine/display/AnimatedGif.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/media/AnimatedGIFPlayer.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/ColourSetting.h"
#include "tests/support/GifFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

using namespace arvella;
using arvella::testing::GifFramePlan;
using arvella::testing::GifPlan;
using platform::SimClock;
using platform::SimPresenter;

namespace {

// Fully opaque, to compare equal with shown(), which forces the alpha byte to FF.
constexpr QRgb Red = 0xFFFF0000u;
constexpr QRgb Green = 0xFF00FF00u;
constexpr QRgb Blue = 0xFF0000FFu;
constexpr QRgb White = 0xFFFFFFFFu;

// One colour index fills the whole frame, two rows high, so width * 2 pixels are needed. The left
// offset lets a frame cover only part of the canvas; delays are in hundredths of a second, as GIF
// stores them.
GifFramePlan frame(int left, int width, GifByteType index, int delayHundredths = 0, int disposal = 0)
{
    GifFramePlan plan;
    plan.left = left;
    plan.width = width;
    plan.height = 2;
    plan.pixels.assign(size_t(width * 2), index);
    plan.delayHundredths = delayHundredths;
    plan.disposal = disposal;
    return plan;
}

// Runs a real frame thread against a simulated clock and a 60 Hz simulated presenter. Virtual time
// moves through the test's own sleeps, and the frame log and primary image show what the thread
// did with it.
class AnimatedGIFPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        // Installed before the display and player exist, so that they run on virtual time from the
        // start.
        platform::setClockForTesting(&clock);
        auto presenter = std::make_unique<SimPresenter>(clock, 60.0);
        platform::DisplayFacts facts = SimPresenter::defaultDisplayFacts();
        facts.geometry = QRect(0, 0, 640, 480);
        presenter->setDisplayFacts(facts);
        // The display takes ownership of the presenter below; this plain pointer keeps the frame
        // log and blank times within reach and is valid only as long as the display.
        sim = presenter.get();
        display = std::make_unique<Direct2DGraphics>(capture.context, std::move(presenter));
        ASSERT_TRUE(display->open());
        ASSERT_TRUE(folder.isValid());
        // Emptied last, so messages from opening the display do not count against the test.
        arvella::testing::g_sent.clear();
    }
    void TearDown() override
    {
        // The player goes first because it was made on the display and its thread may still draw
        // there. The simulated clock is withdrawn last, after both of its users.
        player.reset();
        display.reset();
        platform::setClockForTesting(nullptr);
    }

    // Writes the GIF, loads it into the renderer and into a new player shown at (10, 10) one to
    // one. The renderer keeps an animation per file name: each GIF of a test needs its own.
    void loadGif(const GifPlan& plan, bool loop, const QString& name = QStringLiteral("Anim.GIF"))
    {
        const qint32 x = 10;
        const qint32 y = 10;
        path = QDir(folder.path()).filePath(name);
        ASSERT_TRUE(arvella::testing::writeGif(path, plan));
        // The renderer has to know the animation first, as the player finds it there by path.
        ASSERT_TRUE(display->loadAnimation(path));
        player = std::make_unique<AnimatedGIFPlayer>(*display);
        ASSERT_TRUE(player->load(path, loop));
        ASSERT_TRUE(player->setRect(x, y, plan.width, plan.height));
        // From here on, record 0 of the log is the player's first frame.
        sim->frameLog().clear();
    }

    bool playing()
    {
        bool running = false;
        EXPECT_TRUE(player->isPlaying(running));
        return running;
    }

    // Lets virtual time run a millisecond at a time until the player ends (or the limit).
    void runUntilEnded(qint64 limitMs = 10'000)
    {
        // The limit counts virtual milliseconds and ends the wait for a looping or stuck player,
        // so a test must check playing() afterwards.
        for (qint64 waited = 0; playing() && waited < limitMs; ++waited)
            clock.sleepFor(ms());
    }

    void fillScreen(quint8 grey)
    {
        arvella::testing::Colour colour(grey, grey, grey);
        ASSERT_TRUE(display->fillScreenRect(QRect(0, 0, 640, 480), colour.setting));
        // The fill has to be presented to reach the screen; that record is then removed, so only
        // the player's frames are counted.
        ASSERT_TRUE(display->present(false, true));
        sim->frameLog().clear();
    }

    // A millisecond in clock counts.
    qint64 ms() const { return clock.frequency() / 1000; }

    QRgb shown(int x, int y) const { return display->primaryImage().pixel(x, y) | 0xFF000000u; }

    // Measures real time, since a hung thread would not be ended by the virtual clock. As the
    // first member it is destroyed last and so covers the teardown of the others.
    platform::RealTimeWatchdog watchdog{std::chrono::seconds(60), QStringLiteral("AnimatedGIFPlayerTest")};
    arvella::testing::MessageCapture capture;
    // Declared before the display and player, so it is still there when they are destroyed.
    SimClock clock;
    SimPresenter* sim = nullptr;
    std::unique_ptr<Direct2DGraphics> display;
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<AnimatedGIFPlayer> player;
};

} // namespace

TEST_F(AnimatedGIFPlayerTest, EachFrameReachesTheScreenAtTheFirstBlankAfterThePreviousPlusItsDelay)
{
    GifPlan plan;
    plan.width = 4;
    plan.height = 2;
    plan.globalTable = {Red, Green, Blue, White};
    plan.frames = {frame(0, 4, 0, 0), frame(0, 4, 1, 2), frame(0, 4, 2, 3)};
    loadGif(plan, false);
    AnimatedGif* animation = nullptr;
    ASSERT_TRUE(display->findAnimation(path, animation));
    ASSERT_EQ(animation->frames.size(), 3);
    // In milliseconds: 2 and 3 hundredths become 20 and 30, while a delay of 0 is raised to 5.
    const qint64 delays[] = {5, 20, 30};
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(animation->frames[index].delay, delays[index]);
    // Frame names are the lower-case path, a dash and the index; the default file name has
    // capitals, so the lowering shows.
    EXPECT_EQ(animation->frames[1].name, path.toLower() + QStringLiteral("-1"));

    ASSERT_TRUE(player->play());
    EXPECT_TRUE(playing());
    runUntilEnded();
    EXPECT_FALSE(playing()) << "without loop the player ends after the last frame's delay";

    const QList<platform::FrameRecord> log = sim->frameLog().records();
    ASSERT_EQ(log.size(), 3);
    const qint64 period = sim->vblank().vblankTime(1) - sim->vblank().vblankTime(0);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const platform::FrameRecord& record = log.at(index);
        EXPECT_TRUE(record.waited);
        EXPECT_EQ(record.onsetTime, sim->vblank().vblankTime(record.vblankIndex));
        EXPECT_GT(record.onsetTime, record.presentTime);
        // One count is allowed for rounding, as blank times are whole clock counts.
        EXPECT_LE(record.onsetTime - record.presentTime, period + 1) << "the first blank after the present";
        if (index > 0) {
            // The delay runs from the previous onset, not from its present. At 60 Hz blanks are
            // about 16.7 ms apart: frame 1 is presented 5 ms after frame 0 appeared and shows at
            // 16.7 ms, frame 2 is presented 20 ms after frame 1 appeared and shows at 33.3 ms.
            EXPECT_EQ(record.presentTime, log.at(index - 1).onsetTime + delays[index - 1] * ms());
        }
        EXPECT_EQ(record.dirtyRect, QRect(10, 10, 4, 2));
    }
    EXPECT_EQ(shown(10, 10), Blue) << "the last frame stays";
    // At the end the index equals the frame count, one past the last frame.
    EXPECT_EQ(player->frameIndex(), 3);
    EXPECT_TRUE(arvella::testing::g_sent.empty());
}

// What is left of a frame when the next one is drawn: the background for disposal 2, the frame
// itself otherwise. The background is the global table's entry; without a global table it is
// transparent and the screen below shows where no frame drew.
TEST_F(AnimatedGIFPlayerTest, DisposalAndBackground)
{
    const struct
    {
        const char* what;
        bool globalTable;
        int disposal;
        QRgb left;      // where only the first frame drew
        QRgb uncovered; // where no frame drew
    } cases[] = {
        {"restore to background", true, 2, Green, Green},
        {"leave in place", true, 1, Red, Green},
        {"unspecified", true, 0, Red, Green},
        {"transparent background", false, 1, Red, White},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GifPlan plan;
        plan.width = 5;
        plan.height = 2;
        // Entry 1 is Green in the global table. The case without that table gives each frame the
        // same colours locally, so only the background differs.
        plan.backgroundIndex = 1;
        // Covers columns 0 to 2, and the second frame column 3; column 4 stays uncovered. Only the
        // first frame's disposal matters, since nothing is drawn after the second.
        GifFramePlan first = frame(0, 3, 0, 1, c.disposal);
        GifFramePlan second = frame(3, 1, 2, 1);
        if (c.globalTable) {
            plan.globalTable = {Red, Green, Blue, White};
        } else {
            first.localTable = {Red, Green, Blue, White};
            second.localTable = {Red, Green, Blue, White};
        }
        plan.frames = {first, second};
        // White is the screen colour that must show through a transparent background; the fill
        // also wipes what the previous case drew.
        fillScreen(255);
        loadGif(plan, false, QStringLiteral("anim%1.gif").arg(++number));
        ASSERT_TRUE(player->play());
        runUntilEnded();
        ASSERT_EQ(sim->frameLog().size(), 2);
        EXPECT_EQ(shown(10, 10), c.left);
        // With the player at (10, 10), x 12 is the first frame's last column, 13 the second frame,
        // 14 the uncovered column and 15 already outside.
        EXPECT_EQ(shown(12, 11), c.left);
        EXPECT_EQ(shown(13, 10), Blue);
        EXPECT_EQ(shown(14, 11), c.uncovered);
        EXPECT_EQ(shown(15, 10), White) << "nothing outside the rectangle";
        ASSERT_TRUE(player->close());
    }
}

TEST_F(AnimatedGIFPlayerTest, StopWakesTheThreadFromALongDelayAndPlayGoesOnWhereItStopped)
{
    GifPlan plan;
    plan.width = 4;
    plan.height = 2;
    plan.globalTable = {Red, Green, Blue, White};
    // 1000 hundredths are 10 seconds, far longer than the test lets virtual time run, so the first
    // delay cannot finish by itself.
    plan.frames = {frame(0, 4, 0, 1000), frame(0, 4, 1, 1000)};
    loadGif(plan, true);
    ASSERT_TRUE(player->play());
    for (int waited = 0; sim->frameLog().size() < 1 && waited < 1000; ++waited)
        clock.sleepFor(ms());
    ASSERT_EQ(sim->frameLog().size(), 1);
    // One millisecond past the onset, so that stop meets a thread waiting on its delay and not one
    // still presenting.
    clock.sleepUntil(sim->frameLog().last().onsetTime + ms()); // the thread sleeps on its delay
    const qint64 before = clock.counts();
    ASSERT_TRUE(player->stop());
    EXPECT_LT(clock.counts() - before, ms()) << "stop waits for none of the 10 s";
    EXPECT_FALSE(playing());
    // The first frame's delay was cut short, so the index has not moved on and play resumes there.
    EXPECT_EQ(player->frameIndex(), 0);
    EXPECT_TRUE(player->stop()) << "a stopped player stops again";

    ASSERT_TRUE(player->play());
    EXPECT_TRUE(playing()) << "the stop event was reset";
    clock.sleepFor(100 * ms());
    EXPECT_TRUE(playing());
    // Loaded while the thread is playing; load must stop it itself, and the index is 0 afterwards.
    ASSERT_TRUE(player->load(path, true));
    EXPECT_FALSE(playing()) << "a new load stops the frame thread before it replaces the surface";
    EXPECT_EQ(player->frameIndex(), 0);
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(player->close());
    EXPECT_FALSE(playing());
    EXPECT_EQ(player->frameIndex(), 0);
    // Starts non-empty, so an empty result can only come from the call.
    PixelRect rect{1, 1, 1, 1};
    ASSERT_TRUE(player->rect(rect));
    EXPECT_TRUE(rect.isEmpty()) << "close forgets the rectangle";
}

TEST_F(AnimatedGIFPlayerTest, ALoopingAnimationRunsOnAndStartsEachRoundOnTheBackground)
{
    GifPlan plan;
    plan.width = 4;
    plan.height = 2;
    plan.backgroundIndex = 3;
    plan.globalTable = {Red, Green, Blue, White};
    // The second frame covers just the left half, so its picture is green beside the red of the
    // first, and the two hashes differ.
    plan.frames = {frame(0, 4, 0), frame(0, 2, 1)};
    loadGif(plan, true);
    ASSERT_TRUE(player->play());
    // Twelve frames are six rounds. A delay of 0 counts as 5 ms, less than a blank period, so they
    // need about 200 ms, well within the limit of 1000.
    for (int waited = 0; sim->frameLog().size() < 12 && waited < 1000; ++waited)
        clock.sleepFor(ms());
    EXPECT_TRUE(playing());
    ASSERT_TRUE(player->stop());
    // Taken after stop, when the thread can no longer add records.
    const QList<platform::FrameRecord> log = sim->frameLog().records();
    ASSERT_GE(log.size(), 12);
    // Frames alternate: the full red frame and the half green one over it.
    for (int index = 1; index < log.size(); ++index)
        EXPECT_NE(log.at(index).imageHash, log.at(index - 1).imageHash) << index;
    // The same frame must look the same in the next round, so nothing of the earlier round may
    // remain in it.
    EXPECT_EQ(log.at(0).imageHash, log.at(2).imageHash);
    EXPECT_EQ(log.at(1).imageHash, log.at(3).imageHash);
}

TEST_F(AnimatedGIFPlayerTest, WhatCannotBePlayedIsRefused)
{
    // A player of its own, since loadGif would replace the fixture's with a loaded one. Closing it
    // succeeds even though nothing was ever loaded.
    AnimatedGIFPlayer unloaded(*display);
    EXPECT_FALSE(unloaded.play()) << "nothing loaded";
    qint32 width = 0;
    qint32 height = 0;
    EXPECT_FALSE(unloaded.videoSize(width, height));
    EXPECT_FALSE(unloaded.load(QStringLiteral("/nowhere/missing.gif"), false));
    EXPECT_TRUE(unloaded.close());

    const QString text = QDir(folder.path()).filePath(QStringLiteral("bad.gif"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("This is no picture.\n");
    file.close();
    EXPECT_FALSE(display->loadAnimation(text));
    EXPECT_FALSE(unloaded.load(text, false));
    // One message in all: the bad file is reported once, and neither the missing file nor the
    // player's own refusal adds another.
    ASSERT_EQ(arvella::testing::g_sent.size(), 1u);
    EXPECT_TRUE(arvella::testing::g_sent[0].text().startsWith(QStringLiteral("WIC Error: 0x88982f60")))
        << arvella::testing::g_sent[0].text().toStdString();

    // A colour table but no frames, so the file is a GIF by its header and is refused for having
    // nothing to play.
    GifPlan noFrames;
    noFrames.globalTable = {Red, Green};
    const QString empty = QDir(folder.path()).filePath(QStringLiteral("empty.gif"));
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.write(arvella::testing::makeGif(noFrames));
    emptyFile.close();
    EXPECT_FALSE(display->loadAnimation(empty)) << "a GIF without frames is no animation";
    EXPECT_FALSE(unloaded.load(empty, false));
}

// A frame thread that fails reports on the run queue; the report reaches the run when the player
// is stopped, never from the thread itself.
TEST_F(AnimatedGIFPlayerTest, TheFrameThreadReportsThroughTheRunQueue)
{
    GifPlan plan;
    plan.width = 4;
    plan.height = 2;
    plan.globalTable = {Red, Green};
    plan.frames = {frame(0, 4, 0), frame(0, 4, 1)};
    loadGif(plan, true);
    // Done after loading, so the player still accepts the animation and the failure first appears
    // when the frame thread draws.
    display->imageCache().clear(); // the frames' pictures are gone
    arvella::testing::g_sent.clear();
    ASSERT_TRUE(player->play());
    // The animation loops, so only the failure can end it before the limit.
    runUntilEnded(1000);
    EXPECT_FALSE(playing()) << "a frame that cannot be drawn ends the thread";
    EXPECT_TRUE(arvella::testing::g_sent.empty()) << "nothing sent from the frame thread";
    // The thread has already ended, yet stop is still needed: it passes the waiting report to the
    // run.
    ASSERT_TRUE(player->stop());
    ASSERT_FALSE(arvella::testing::g_sent.empty());
    // The report names the picture of frame 0, which shows that the first draw failed.
    EXPECT_TRUE(arvella::testing::g_sent[0].text().contains(QStringLiteral("anim.gif-0")))
        << arvella::testing::g_sent[0].text().toStdString();
    // A frame that cannot be drawn is not presented either.
    EXPECT_EQ(sim->frameLog().size(), 0);
}
