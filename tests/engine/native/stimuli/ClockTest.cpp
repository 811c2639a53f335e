// Clock stimuli built from scripts and shown by the engine's renderer on the simulated display, on
// the simulated performance counter: the texts they show as time passes, pausing and resuming,
// their reset rates across trials and blocks, and how they share the run window's update list
// with the frames a trial draws.

#include "engine/display/ARFont.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/language/KeywordCodes.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Clock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/SimRunTest.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using platform::SimPresenter;

namespace {

constexpr qint64 CountsPerMs = 10'000;

// A script on a renderer over the simulated 1920 x 1080 display at 60 Hz, on the test's simulated
// counter.
class ClockTest : public testsupport::SimRunTest
{
protected:
    void SetUp() override
    {
        installRunEnvironment();
        auto presenter = std::make_unique<SimPresenter>(clock, 60.0);
        sim = presenter.get();
        display = std::make_unique<Direct2DGraphics>(s.context, std::move(presenter));
        ASSERT_TRUE(display->open());
    }
    void TearDown() override
    {
        window.reset();
        // The clocks release their surfaces through the display: the script goes first.
        s.script.reset();
        display.reset();
        restoreRunEnvironment();
    }

    bool build(const QString& text) { return s.build(text); }
    Clock* clockNamed(const char* name) const { return s.stimulus<Clock>(name); }
    std::string messages() const { return s.messages().join(u'\n').toStdString(); }
    void advanceMs(qint64 ms) { clock.advance(ms * CountsPerMs); }

    // The clock's text after drawing it now.
    QString shown(Clock& c)
    {
        EXPECT_TRUE(c.draw()) << messages();
        return c.text();
    }
    // Draws the clock and presents the frame at the next vertical blank; the frame's image hash.
    quint64 frame(Clock& c, bool* drew = nullptr)
    {
        const bool ok = c.draw();
        if (drew)
            *drew = ok;
        EXPECT_TRUE(display->present(true, false));
        return sim->frameLog().last().imageHash;
    }
    // One trial's part of the clock's life: prepare and start.
    void show(Clock& c)
    {
        ASSERT_TRUE(c.prepare()) << messages();
        ASSERT_TRUE(c.start());
    }
    // The end of the clock's display in a trial: erase and release.
    void hide(Clock& c)
    {
        EXPECT_TRUE(c.erase());
        c.release();
    }
    // The trial rate: the script moves on to its next trial.
    void nextTrial() { s.nextTrial(); }
    void nextBlock() { s.script->setBlockCount(s.script->blockCount() + 1); }

    arvella::testing::StimulusScript s{false};
    SimPresenter* sim = nullptr; // owned by the display
    std::unique_ptr<Direct2DGraphics> display;
    std::unique_ptr<RunWindow> window;
};

} // namespace

// A 10 s timer and a stopwatch started together, read as time passes. A timer shows whole seconds
// rounded up (00:10 during its first second, 00:01 during its last, 00:00 at its end and after),
// unless its format shows milliseconds; remainingtime never goes below 0.
TEST_F(ClockTest, TimerAndStopwatchTextsForATableOfTimes)
{
    ASSERT_TRUE(build(QStringLiteral("<clock timer>\n/mode = timer\n/timeout = 10000\n</clock>\n"
                                     "<clock watch>\n/mode = stopwatch\n</clock>\n"
                                     "<clock precise>\n/mode = stopwatch\n/format = \"hh:mm:ss.zzz\"\n</clock>\n"
                                     "<clock minutes>\n/mode = timer\n/timeout = 90 * 1000\n/format = \"m:ss\"\n</clock>\n"
                                     "<clock fine>\n/mode = timer\n/timeout = 10000\n/format = \"ss.zzz\"\n</clock>\n"
                                     "<clock odd>\n/mode = timer\n/timeout = 2500\n</clock>\n")))
        << messages();
    std::vector<Clock*> clocks;
    for (const char* name : {"timer", "watch", "precise", "minutes", "fine", "odd"}) {
        clocks.push_back(clockNamed(name));
        ASSERT_NE(clocks.back(), nullptr) << name;
        show(*clocks.back());
    }

    struct Case
    {
        qint64 at; // ms since the start
        qint64 remaining; // of the 10 s timer
        std::vector<const char*> texts;
    };
    const std::vector<Case> cases = {
        {0, 10000, {"00:10", "00:00", "00:00:00.000", "1:30", "10.000", "00:03"}},
        {1, 9999, {"00:10", "00:00", "00:00:00.001", "1:30", "09.999", "00:03"}},
        {999, 9001, {"00:10", "00:00", "00:00:00.999", "1:30", "09.001", "00:02"}},
        {1000, 9000, {"00:09", "00:01", "00:00:01.000", "1:29", "09.000", "00:02"}},
        {1500, 8500, {"00:09", "00:01", "00:00:01.500", "1:29", "08.500", "00:01"}},
        {9001, 999, {"00:01", "00:09", "00:00:09.001", "1:21", "00.999", "00:00"}},
        {9999, 1, {"00:01", "00:09", "00:00:09.999", "1:21", "00.001", "00:00"}},
        {10000, 0, {"00:00", "00:10", "00:00:10.000", "1:20", "00.000", "00:00"}},
        {61000, 0, {"00:00", "01:01", "00:01:01.000", "0:29", "00.000", "00:00"}},
        {89500, 0, {"00:00", "01:29", "00:01:29.500", "0:01", "00.000", "00:00"}},
        {95000, 0, {"00:00", "01:35", "00:01:35.000", "0:00", "00.000", "00:00"}},
        {3723456, 0, {"00:00", "02:03", "01:02:03.456", "0:00", "00.000", "00:00"}},
    };
    qint64 now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        advanceMs(c.at - now);
        now = c.at;
        for (std::size_t i = 0; i < clocks.size(); ++i)
            EXPECT_EQ(shown(*clocks[i]), QLatin1String(c.texts[i])) << clocks[i]->name().toStdString();
        EXPECT_EQ(s.integer(QStringLiteral("clock.timer.remainingtime")), c.remaining);
        EXPECT_EQ(s.integer(QStringLiteral("clock.timer.elapsedtime")), 10000 - c.remaining);
        EXPECT_EQ(s.integer(QStringLiteral("clock.watch.elapsedtime")), c.at);
        EXPECT_EQ(s.text(QStringLiteral("clock.precise.currenttime")), QLatin1String(c.texts[2]));
    }
    // A stopwatch with a timeout counts toward it, past it too; without one there is nothing left.
    s.run(QStringLiteral("clock.watch.timeout = 5000"));
    EXPECT_EQ(s.integer(QStringLiteral("clock.watch.remainingtime")), 5000 - now);
    EXPECT_EQ(s.integer(QStringLiteral("clock.precise.remainingtime")), -1);
    EXPECT_EQ(s.integer(QStringLiteral("clock.precise.timeout")), -1);
}

// The time of day in the clock's format, and the time since its start.
TEST_F(ClockTest, ClockModeShowsTheTimeOfDay)
{
    ASSERT_TRUE(build(QStringLiteral("<clock day>\n/mode = clock\n/format = \"hh:mm:ss\"\n</clock>\n"))) << messages();
    Clock* day = clockNamed("day");
    ASSERT_NE(day, nullptr);
    show(*day);
    const QString text = shown(*day);
    const QTime read = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    ASSERT_TRUE(read.isValid()) << text.toStdString();
    EXPECT_LE(std::abs(read.secsTo(QTime::currentTime())), 2);
    advanceMs(2500);
    EXPECT_EQ(s.integer(QStringLiteral("clock.day.elapsedtime")), 2500);
}

// A stopwatch paused at 5 s for 3 s and resumed shows 5 s during the pause and 6 s one second
// after resuming; a resume counts from the next reading of the time; a pause and a resume before
// any reading keep the pause before them.
TEST_F(ClockTest, PauseAndResumeOnTheSimulatedCounter)
{
    ASSERT_TRUE(build(QStringLiteral("<clock watch>\n/mode = stopwatch\n/format = \"ss.zzz\"\n</clock>\n"
                                     "<clock timer>\n/mode = timer\n/timeout = 10000\n</clock>\n"
                                     "<clock late>\n/mode = stopwatch\n</clock>\n")))
        << messages();
    Clock* watch = clockNamed("watch");
    Clock* timer = clockNamed("timer");
    ASSERT_TRUE(watch && timer);
    show(*watch);
    show(*timer);

    advanceMs(5000);
    EXPECT_EQ(s.integer(QStringLiteral("clock.watch.pause()")), 0);
    s.run(QStringLiteral("clock.timer.pause()"));
    EXPECT_TRUE(watch->isPaused());
    advanceMs(3000);
    EXPECT_EQ(shown(*watch), QStringLiteral("05.000"));
    EXPECT_EQ(shown(*timer), QStringLiteral("00:05"));
    EXPECT_EQ(s.integer(QStringLiteral("clock.timer.remainingtime")), 5000);
    EXPECT_EQ(s.integer(QStringLiteral("clock.watch.start()")), 0);
    s.run(QStringLiteral("clock.timer.start()"));
    EXPECT_TRUE(watch->isResumePending());
    EXPECT_EQ(shown(*watch), QStringLiteral("05.000")) << "the reading settles the resume";
    EXPECT_FALSE(watch->isResumePending());
    advanceMs(1000);
    EXPECT_EQ(shown(*watch), QStringLiteral("06.000"));
    // The timer was not read since its resume: until now it counted as paused.
    EXPECT_EQ(s.integer(QStringLiteral("clock.timer.remainingtime")), 5000);
    advanceMs(1000);
    EXPECT_EQ(shown(*timer), QStringLiteral("00:04"));
    EXPECT_EQ(s.integer(QStringLiteral("clock.timer.remainingtime")), 4000);

    // Pausing twice keeps the first pause; resuming a running clock changes nothing.
    s.run(QStringLiteral("clock.watch.start()"));
    EXPECT_FALSE(watch->isResumePending());
    s.run(QStringLiteral("clock.watch.pause()"));
    advanceMs(500);
    s.run(QStringLiteral("clock.watch.pause()"));
    EXPECT_EQ(shown(*watch), QStringLiteral("07.000"));

    // Pause, resume and pause again with no reading in between: the time up to the second pause
    // counts as paused (a resume is settled at a reading), the first pause is not lost.
    s.run(QStringLiteral("clock.watch.start()"));
    advanceMs(2000);
    s.run(QStringLiteral("clock.watch.pause()"));
    advanceMs(1000);
    EXPECT_EQ(s.integer(QStringLiteral("clock.watch.elapsedtime")), 7000);
    s.run(QStringLiteral("clock.watch.start()"));
    EXPECT_EQ(s.integer(QStringLiteral("clock.watch.elapsedtime")), 7000);
    advanceMs(1500);
    EXPECT_EQ(shown(*watch), QStringLiteral("08.500"));

    // A clock paused before it ever started starts at 0 and stays there until it is resumed.
    Clock* late = clockNamed("late");
    ASSERT_NE(late, nullptr);
    s.run(QStringLiteral("clock.late.pause()"));
    show(*late);
    advanceMs(4000);
    EXPECT_EQ(shown(*late), QStringLiteral("00:00"));
    s.run(QStringLiteral("clock.late.start()"));
    EXPECT_EQ(shown(*late), QStringLiteral("00:00"));
    advanceMs(2000);
    EXPECT_EQ(shown(*late), QStringLiteral("00:02"));
}

// The reset rates across the trials of two blocks: the block rate keeps counting through the
// trials of a block and restarts in the next one (a block begins by counting the script's block
// counter up, as the block element does); the default trial rate restarts in every trial; the
// experiment rate never does. resettime and a timeout write restart the count at the next start.
TEST_F(ClockTest, ResetRatesAcrossTrialsAndTwoBlocks)
{
    ASSERT_TRUE(build(QStringLiteral("<clock perblock>\n/mode = stopwatch\n/resetrate = block\n</clock>\n"
                                     "<clock pertrial>\n/mode = stopwatch\n</clock>\n"
                                     "<clock explicit>\n/mode = stopwatch\n/resetrate = trial\n</clock>\n"
                                     "<clock perexpt>\n/mode = stopwatch\n/resetrate = experiment\n</clock>\n")))
        << messages();
    std::vector<Clock*> clocks;
    for (const char* name : {"perblock", "pertrial", "explicit", "perexpt"}) {
        clocks.push_back(clockNamed(name));
        ASSERT_NE(clocks.back(), nullptr) << name;
    }
    // Each trial shows every clock for 2 s; 500 ms pass between trials. Seconds shown at the end
    // of each trial, per clock.
    struct Trial
    {
        int block;
        std::vector<const char*> shownAtEnd;
    };
    const std::vector<Trial> trials = {
        {1, {"00:02", "00:02", "00:02", "00:02"}},
        {1, {"00:04", "00:02", "00:02", "00:04"}},
        {1, {"00:07", "00:02", "00:02", "00:07"}},
        {2, {"00:02", "00:02", "00:02", "00:09"}},
        {2, {"00:04", "00:02", "00:02", "00:12"}},
    };
    int block = 0;
    for (std::size_t t = 0; t < trials.size(); ++t) {
        SCOPED_TRACE(t + 1);
        if (trials[t].block != block) {
            block = trials[t].block;
            nextBlock();
        }
        nextTrial();
        for (Clock* c : clocks)
            show(*c);
        advanceMs(2000);
        for (std::size_t i = 0; i < clocks.size(); ++i)
            EXPECT_EQ(shown(*clocks[i]), QLatin1String(trials[t].shownAtEnd[i])) << clocks[i]->name().toStdString();
        for (Clock* c : clocks)
            hide(*c);
        advanceMs(500);
    }

    // resettime while running takes effect at the next start, within the same trial too.
    Clock* perexpt = clocks[3];
    s.run(QStringLiteral("clock.perexpt.resettime()"));
    EXPECT_GT(perexpt->elapsed(), 10000);
    show(*perexpt);
    EXPECT_EQ(shown(*perexpt), QStringLiteral("00:00"));
    advanceMs(3000);
    hide(*perexpt);
    show(*perexpt);
    EXPECT_EQ(shown(*perexpt), QStringLiteral("00:03")) << "one reset per request";
    hide(*perexpt);
    s.run(QStringLiteral("clock.perexpt.timeout = 1000"));
    show(*perexpt);
    EXPECT_EQ(shown(*perexpt), QStringLiteral("00:00")) << "a timeout written restarts the count";
}

// A clock shown across 100 frames at 60 Hz: every draw succeeds, also the many within one second
// whose text did not change (a trial's frame loop ends its trial on a failing draw), and the
// screen changes exactly when its text does. The frames are driven as the frame loop drives them:
// draw, then present at the vertical blank.
TEST_F(ClockTest, AClockShownAcross100FramesDrawsEveryFrame)
{
    ASSERT_TRUE(build(QStringLiteral("<clock watch>\n/mode = stopwatch\n</clock>\n"
                                     "<clock timer>\n/mode = timer\n/timeout = 60000\n/position = (50%, 20%)\n</clock>\n")))
        << messages();
    Clock* watch = clockNamed("watch");
    Clock* timer = clockNamed("timer");
    ASSERT_TRUE(watch && timer);
    ASSERT_TRUE(display->clearScreen(s.script->defaults()->screenColor()));
    ASSERT_TRUE(display->present(true, false));
    show(*watch);
    show(*timer);

    QString lastText;
    quint64 lastHash = 0;
    int textChanges = 0;
    int updates = 0;
    for (int f = 0; f < 100; ++f) {
        SCOPED_TRACE(f);
        bool drewWatch = false;
        ASSERT_TRUE(timer->draw());
        const quint64 hash = frame(*watch, &drewWatch);
        ASSERT_TRUE(drewWatch) << "a draw that changed nothing is no failure";
        const QString text = watch->text() + u' ' + timer->text();
        EXPECT_EQ(hash != lastHash, text != lastText) << text.toStdString();
        if (f > 0 && text != lastText)
            ++textChanges;
        lastText = text;
        lastHash = hash;
        // Between frames the run window's tick redraws only a text that changed since the frame.
        const QString before = watch->text();
        const bool updated = watch->update();
        EXPECT_EQ(updated, watch->text() != before);
        updates += updated ? 1 : 0;
    }
    // 100 frames at 60 Hz pass one second boundary, where both texts change.
    EXPECT_EQ(textChanges, 1);
    EXPECT_LE(updates, 1);
    EXPECT_EQ(watch->text(), QStringLiteral("00:01"));
    EXPECT_EQ(timer->text(), QStringLiteral("00:59"));
    EXPECT_GE(sim->frameLog().totalFrames(), 101u);
}

// While a clock shows it is on the run window's update list once, however often it starts; its
// erase takes it off (nothing paints over the erased area any more), its next start puts it back,
// and release takes it off for good. While listed, the pump redraws and presents it only when its
// text changes.
TEST_F(ClockTest, TheUpdateListHoldsAClockFromStartToErase)
{
    window = std::make_unique<RunWindow>(s.context);
    ASSERT_EQ(s.context.animationList(), window.get());
    ASSERT_TRUE(build(QStringLiteral("<clock watch>\n/mode = stopwatch\n/erase = true(0, 0, 255)\n</clock>\n")))
        << messages();
    Clock* watch = clockNamed("watch");
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(watch->prepare());
    EXPECT_FALSE(window->hasAnimation(watch)) << "listed from its start";
    ASSERT_TRUE(watch->start());
    ASSERT_TRUE(watch->start());
    ASSERT_TRUE(watch->start());
    EXPECT_EQ(window->animationCount(), 1);
    ASSERT_TRUE(watch->draw());
    ASSERT_TRUE(display->present(true, false));
    const quint64 framesShown = sim->frameLog().totalFrames();

    // The pump's ticks: nothing new within the second, one present when the text changes.
    advanceMs(300);
    pumpMessage();
    EXPECT_EQ(sim->frameLog().totalFrames(), framesShown);
    advanceMs(800);
    pumpMessage();
    ASSERT_EQ(sim->frameLog().totalFrames(), framesShown + 1);
    EXPECT_EQ(watch->text(), QStringLiteral("00:01"));
    EXPECT_TRUE(sim->frameLog().last().dirtyRect.contains(VisualStimulus::toQRect(watch->rect())));

    // Erased (in blue): ticks no longer draw it, however much time passes.
    ASSERT_TRUE(watch->erase());
    ASSERT_TRUE(display->present(true, false));
    EXPECT_FALSE(window->hasAnimation(watch));
    const quint64 erasedFrames = sim->frameLog().totalFrames();
    for (int i = 0; i < 5; ++i) {
        advanceMs(1000);
        pumpMessage();
    }
    EXPECT_EQ(sim->frameLog().totalFrames(), erasedFrames);
    const QRect r = VisualStimulus::toQRect(watch->rect());
    EXPECT_EQ(display->primaryImage().pixel(r.center()) & 0xFFFFFFu, 0x0000FFu) << "the erased area stays erased";

    // Started again it is back, once; released it is gone.
    ASSERT_TRUE(watch->start());
    EXPECT_TRUE(window->hasAnimation(watch));
    EXPECT_EQ(window->animationCount(), 1);
    watch->release();
    EXPECT_FALSE(window->hasAnimation(watch));
    EXPECT_EQ(window->animationCount(), 0);

    // A clock that goes away while it shows leaves the list.
    ASSERT_TRUE(watch->prepare());
    ASSERT_TRUE(watch->start());
    EXPECT_EQ(window->animationCount(), 1);
    s.script.reset();
    EXPECT_EQ(window->animationCount(), 0);
    // The list is the run window's: gone with it.
    window.reset();
    EXPECT_EQ(s.context.animationList(), nullptr);
}

// The surface holds the widest text of the format with 8 pixels to spare, or the size given, in
// the background colour, with the text centred in it; the clock is placed like every visual
// stimulus.
TEST_F(ClockTest, TheSurfaceFitsTheWidestTextOfTheFormat)
{
    ASSERT_TRUE(build(QStringLiteral("<clock plain>\n/mode = stopwatch\n</clock>\n"
                                     "<clock long>\n/mode = stopwatch\n/format = \"hh:mm:ss.zzz\"\n</clock>\n"
                                     "<clock boxed>\n/mode = stopwatch\n/size = (300, 100)\n/txbgcolor = (0, 128, 0)\n"
                                     "/txcolor = yellow\n/position = (10%, 10%)\n/halign = left\n/valign = top\n</clock>\n")))
        << messages();
    Clock* plain = clockNamed("plain");
    Clock* longer = clockNamed("long");
    Clock* boxed = clockNamed("boxed");
    ASSERT_TRUE(plain && longer && boxed);
    for (Clock* c : {plain, longer, boxed})
        show(*c);

    const PixelRect text = plain->textRect();
    EXPECT_GT(text.width, 0);
    EXPECT_GT(text.height, 0);
    EXPECT_EQ(plain->rect().width, text.width + 8);
    EXPECT_EQ(plain->rect().height, text.height);
    EXPECT_EQ(text.left, 4);
    EXPECT_EQ(text.top, 0);
    EXPECT_EQ(plain->rect().left, 960 - plain->rect().width / 2);
    EXPECT_GT(longer->rect().width, 2 * plain->rect().width);

    EXPECT_EQ(boxed->rect().left, 192);
    EXPECT_EQ(boxed->rect().top, 108);
    EXPECT_EQ(boxed->rect().width, 300);
    EXPECT_EQ(boxed->rect().height, 100);
    EXPECT_EQ(boxed->textRect().left, (300 - text.width) / 2);
    EXPECT_EQ(boxed->textRect().top, (100 - text.height) / 2);

    ASSERT_TRUE(boxed->draw());
    ASSERT_TRUE(display->present(true, false));
    const QImage screen = display->primaryImage();
    EXPECT_EQ(screen.pixel(192 + 2, 108 + 2) & 0xFFFFFFu, 0x008000u) << "the background fills the box";
    bool yellow = false;
    for (int x = 192; x < 492 && !yellow; ++x) {
        for (int y = 108; y < 208 && !yellow; ++y)
            yellow = (screen.pixel(x, y) & 0xFFFFFFu) == 0xFFFF00u;
    }
    EXPECT_TRUE(yellow) << "the text is drawn in its colour";
    EXPECT_EQ(s.integer(QStringLiteral("clock.boxed.textcolor")), 0x00FFFF);
    EXPECT_EQ(s.integer(QStringLiteral("clock.boxed.textbgcolorgreen")), 128);
    EXPECT_EQ(s.integer(QStringLiteral("clock.plain.textcolor")), 0xFFFFFF);
    EXPECT_EQ(s.integer(QStringLiteral("clock.plain.textbgcolor")), 0);

    // Released: no surface, empty rectangles, no text; the time runs on.
    boxed->release();
    EXPECT_EQ(boxed->surface(), nullptr);
    EXPECT_TRUE(boxed->rect().isEmpty());
    EXPECT_TRUE(boxed->text().isEmpty());
    advanceMs(1000);
    EXPECT_EQ(s.text(QStringLiteral("clock.boxed.currenttime")), QStringLiteral("00:01"));
}

// What the script says about a clock's settings while it is built, and what its attributes give.
TEST_F(ClockTest, SettingsAndTheirMessages)
{
    struct Case
    {
        const char* body;
        const char* message;   // the error reported, empty for none
        const char* attribute; // the attribute it names
    };
    const std::vector<Case> cases = {
        {"/mode = timer", "Duration attribute must be defined when mode is set to 'timer'.", "timeout"},
        {"/mode = stopwatch\n/resetrate = always", "'Always' is not a valid setting for clock.", "resetrate"},
        {"/mode = sometimes\n/timeout = 1000", "'sometimes' is not a valid setting.", "mode"},
        // Timer is the default mode.
        {"/timeout = 1000", "", ""},
        {"/mode = timer\n/timeout = 1000", "", ""},
        {"/mode = stopwatch\n/resetrate = block", "", ""},
    };
    QString text;
    for (std::size_t i = 0; i < cases.size(); ++i)
        text += QStringLiteral("<clock c%1>\n%2\n</clock>\n").arg(i).arg(QLatin1String(cases[i].body));
    text += QStringLiteral("<clock set>\n/mode = stopwatch\n/resetrate = block\n/format = \"ss\"\n"
                           "/timeout = 2 * 1500\n/fontstyle = (\"Arial\", 20px, true)\n</clock>\n"
                           "<clock plain>\n/mode = stopwatch\n</clock>\n");
    build(text);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].body);
        QStringList errors;
        QStringList attributes;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptError &&
                message.elementName() == QStringLiteral("c%1").arg(i)) {
                errors << message.text();
                attributes << message.attribute();
            }
        }
        if (*cases[i].message == 0) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(errors, QStringList(QLatin1String(cases[i].message))) << messages();
            EXPECT_EQ(attributes, QStringList(QLatin1String(cases[i].attribute)));
        }
    }
    // A refused reset rate leaves the default.
    EXPECT_EQ(clockNamed("c1")->resetRate(), -1);

    Clock* c = clockNamed("set");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mode(), Clock::ModeStopwatch);
    EXPECT_EQ(c->resetRate(), 1);
    EXPECT_EQ(c->format(), QStringLiteral("ss"));
    EXPECT_EQ(s.integer(QStringLiteral("clock.set.timeout")), 3000);
    ASSERT_NE(c->ownFont(), nullptr);
    EXPECT_EQ(c->ownFont()->weight(), 700);
    EXPECT_EQ(s.text(QStringLiteral("clock.set.fontheight")), QStringLiteral("20px"));
    EXPECT_EQ(s.text(QStringLiteral("clock.set.currentitem")), QStringLiteral("set")) << "its one item is its name";
    EXPECT_EQ(c->itemCount(), 1);
    ExpressionValue result;
    EXPECT_EQ(c->callFunction(fn::appenditem, {ExpressionValue(1)}, result), exprerr::NotSupported);
    EXPECT_EQ(c->callFunction(fn::pause, {ExpressionValue(1)}, result), exprerr::WrongArgumentCount);

    // fontheight gives a clock without a font of its own one, with that height.
    Clock* plain = clockNamed("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ownFont(), nullptr);
    s.run(QStringLiteral("clock.plain.fontheight = 40px"));
    ASSERT_NE(plain->ownFont(), nullptr);
    EXPECT_EQ(s.text(QStringLiteral("clock.plain.fontheight")), QStringLiteral("40px"));
}
