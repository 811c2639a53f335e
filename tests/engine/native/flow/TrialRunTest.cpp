// Whole trials on the simulated display: what happens around the frames. The trial's duration and
// its end, feedback after the response, the pretrial pause and signal, the engine errors of
// failing stimuli, statistics, item recipients, the event chain, and the preview of a script
// without events (Stimulus::cycleItems). Times are ms of trial time, as in TrialFramesTest.

#include "tests/support/SimTrialRun.h"

#include "engine/data/DataServices.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/Statistics.h"
#include "engine/flow/Event.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/PlainElement.h"
#include "engine/selection/Selector.h"
#include "engine/stimuli/Item.h"

#include <gtest/gtest.h>

#include <QSet>

namespace arvella {
namespace {

using testsupport::SimTrialRun;

constexpr bool Presenter = true;
constexpr bool Fallback = false;

const char* const Stimuli = "<text a> /items = (\"A\") /position = (20%, 50%) </text>\n"
                            "<text fb> /items = (\"Right\") /position = (50%, 20%) </text>\n"
                            "<text fb2> /items = (\"Well done\") /position = (50%, 80%) </text>\n";

QString loopTrace(double rate, bool presenterLoop)
{
    return QStringLiteral("%1 Hz, %2 loop")
        .arg(rate)
        .arg(presenterLoop ? QStringLiteral("presenter") : QStringLiteral("fallback"));
}

// A renderer whose text measuring (stimuli cannot prepare) or screen fills (stimuli cannot draw)
// fail, as a broken device would.
class FailingRenderer final : public Direct2DGraphics
{
public:
    FailingRenderer(RunContext& context, std::unique_ptr<platform::IPresenter> presenter)
        : Direct2DGraphics(context, std::move(presenter))
    {
    }
    bool measureText(const QString& text, ARFont* font, qint32 alignment, qint32& width,
                     qint32& height) override
    {
        return !failMeasure && Direct2DGraphics::measureText(text, font, alignment, width, height);
    }
    bool fillScreenRect(const QRect& rect, ColorSetting& color) override
    {
        return !failFill && Direct2DGraphics::fillScreenRect(rect, color);
    }

    bool failMeasure = false;
    bool failFill = false;
};

// The data element of a run as far as trials see it: it notes each trial handed to it.
class RecordingData final : public PlainElement, public DataServices
{
public:
    RecordingData() : PlainElement(QString(), QString(), element::data) {}

    bool open() override { return true; }
    bool isOpen() const override { return true; }
    bool close() override { return true; }
    bool wasWritten() const override { return !rows.isEmpty(); }
    void recordTrial(Trial& trial) override
    {
        ExpressionSetting log(nullptr, QStringLiteral("values.log"));
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(trial.name(), trial.response())
                    .arg(trial.latency())
                    .arg(trial.isBegun() ? QStringLiteral("running") : QStringLiteral("finished"),
                         log.toString());
    }

    QStringList rows;
};

class TrialRunTest : public SimTrialRun
{
};

// /trialduration 2000 with the response at 700: the untimed feedback is erased and the stimuli
// released once the trial time reaches 1985, and the trial returns at 2000.
TEST_F(TrialRunTest, ATrialDurationEndsTheTrialOnTime)
{
    struct Case
    {
        double rate;
        bool presenterLoop;
        const char* frames;
        qint64 latency;
        const char* feedbackOnset;
    };
    const Case cases[] = {
        {60, Presenter, "0>16.6666 33.3333>50 700>716.6666 1985>2000", 666, "fb:683"},
        {60, Fallback, "0>16.6666 33.3333>50 700>716.6666 1985>2000", 666, "fb:683"},
        {100, Presenter, "0>10 20>30 700>710 1985>1990", 680, "fb:690"},
        {100, Fallback, "0>10 20>30 700>710 1985>1990", 680, "fb:690"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(loopTrace(c.rate, c.presenterLoop).toStdString());
        open(c.rate, c.presenterLoop);
        ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\" \")\n"
                                         "/correctresponse = (\" \") /correctmessage = true(fb, 0)\n"
                                         "/trialduration = 2000 </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        keyAt(700);
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(frameLog().toStdString(), std::string(c.frames));
        EXPECT_EQ(t->latency(), c.latency);
        EXPECT_EQ(onsets({"fb"}).toStdString(), std::string(c.feedbackOnset));
        EXPECT_EQ(nowText().toStdString(), std::string("2000"));
        EXPECT_FALSE(stimulus("a")->isPrepared());
        EXPECT_FALSE(stimulus("fb")->isPrepared());
        close();
    }
}

// Feedback of 200 and 500 ms: both stay on the screen until 500 ms and leave it in one frame.
TEST_F(TrialRunTest, TimedFeedbackLeavesTheScreenTogetherAtTheLongestDuration)
{
    struct Case
    {
        double rate;
        bool presenterLoop;
        const char* frames;
        const char* feedbackOnsets;
        const char* end;
    };
    const Case cases[] = {
        {60, Presenter, "0>16.6666 33.3333>50 300>316.6666 800>816.6666", "fb:283 fb2:283", "816.6666"},
        {60, Fallback, "0>16.6666 33.3333>50 300>316.6666 800>816.6666", "fb:283 fb2:283", "816.6666"},
        {100, Presenter, "0>10 20>30 300>310 800>810", "fb:290 fb2:290", "810"},
        {100, Fallback, "0>10 20>30 300>310 800>810", "fb:290 fb2:290", "810"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(loopTrace(c.rate, c.presenterLoop).toStdString());
        open(c.rate, c.presenterLoop);
        ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\" \")\n"
                                         "/correctresponse = (\" \") /correctmessage = true(fb, 200)\n"
                                         "/responsemessage = (\" \", fb2, 500) </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        keyAt(300);
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(frameLog().toStdString(), std::string(c.frames));
        EXPECT_EQ(onsets({"fb", "fb2"}).toStdString(), std::string(c.feedbackOnsets));
        EXPECT_EQ(nowText().toStdString(), std::string(c.end));
        // The last frame is the blank screen of the start again.
        const QList<platform::FrameRecord> records = presenter().frameLog().records();
        ASSERT_EQ(records.size(), 4);
        EXPECT_EQ(records.at(3).imageHash, records.at(0).imageHash);
        close();
    }
}

// In mode correct, a trial with an error message and no correct message shows the error message
// only when the response text is "0" (the time-out came first).
TEST_F(TrialRunTest, InModeCorrectTheErrorMessageShowsOnlyForNoResponse)
{
    const QString script =
        QLatin1String(Stimuli) +
        QStringLiteral("<text err> /items = (\"Wrong\") /position = (50%, 90%) </text>\n"
                       "<trial t> /stimulusframes = [1 = a] /validresponse = (\" \", \"b\")\n"
                       "/correctresponse = (\" \") /responsemode = correct\n"
                       "/errormessage = true(err, 0) /timeout = 1000 </trial>\n");
    struct Case
    {
        double keyMs; // 0: no key
        const char* response;
        bool correct;
        qint64 latency;
        const char* frames;
        const char* errorOnset;
        const char* end;
    };
    const Case cases[] = {
        {300, "57", true, 280, "0>10 20>30 300>310", "err:-", "310"},
        {0, "0", false, 1000, "0>10 20>30 1020>1030 1030>1040", "err:1010", "1040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        open(100, Presenter);
        ASSERT_TRUE(build(script)) << sent();
        Trial* t = trial();
        startTrialTime();
        if (c.keyMs > 0)
            keyAt(c.keyMs);
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(t->response().toStdString(), std::string(c.response));
        EXPECT_EQ(t->correct(), c.correct);
        EXPECT_EQ(t->latency(), c.latency);
        EXPECT_EQ(frameLog().toStdString(), std::string(c.frames));
        EXPECT_EQ(onsets({"err"}).toStdString(), std::string(c.errorOnset));
        EXPECT_EQ(nowText().toStdString(), std::string(c.end));
        close();
    }
}

// A stimulus that cannot be prepared fails the trial with the engine errors of both steps; one
// that cannot be drawn ends the frames, and the trial fails without one of its own (its caller
// reports the failed trial). Either way the trial leaves nothing prepared and no window open.
TEST_F(TrialRunTest, FailingStimuliEndTheTrialWithTheirEngineErrors)
{
    for (const bool presenterLoop : {Presenter, Fallback}) {
        for (const bool failPrepare : {true, false}) {
            SCOPED_TRACE(loopTrace(100, presenterLoop).toStdString() +
                         (failPrepare ? ", prepare" : ", draw"));
            auto renderer = std::make_unique<FailingRenderer>(
                context, std::make_unique<platform::SimPresenter>(clock, 100.0, clock.counts()));
            FailingRenderer* failing = renderer.get();
            open(100, presenterLoop, std::move(renderer));
            ASSERT_TRUE(build(
                QLatin1String(Stimuli) +
                QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\" \") </trial>\n")))
                << sent();
            Trial* t = trial();
            startTrialTime();
            failing->failMeasure = failPrepare;
            failing->failFill = !failPrepare;
            keyAt(300);
            EXPECT_FALSE(runTrial(*t));
            EXPECT_EQ(sent(), failPrepare ? "Debug: Arvella Error: Line 465, File Trial.\n"
                                            "Debug: Arvella Error: Line 233, File Trial."
                                          : "");
            EXPECT_FALSE(t->isBegun());
            EXPECT_FALSE(input->isListening());
            EXPECT_FALSE(stimulus("a")->isPrepared());
            EXPECT_TRUE(onsets({"a"}) == QStringLiteral("a:-"));
            close();
        }
    }
}

// A hot key pressed during the pretrial pause is handled once the pause is over, never lost: the
// trial's frames still begin after the pause, and the response is the abort's.
TEST_F(TrialRunTest, AHotKeyInThePretrialPauseIsSeenAfterIt)
{
    struct Case
    {
        bool presenterLoop;
        const char* frames;
    };
    const Case cases[] = {
        {Presenter, "0>10 490>500 490>510"},
        {Fallback, "0>10 500>510 500>520"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(loopTrace(100, c.presenterLoop).toStdString());
        open(100, c.presenterLoop);
        ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\" \")\n"
                                         "/pretrialpause = 500 </trial>\n")));
        Trial* t = trial();
        startTrialTime();
        keyAt(100, Qt::Key_Q, Qt::ControlModifier);
        ASSERT_TRUE(runTrial(*t));
        EXPECT_TRUE(context.stopFlags().quitRequested.load());
        EXPECT_EQ(t->response().toStdString(), std::string("Ctrl+'Q'"));
        EXPECT_TRUE(t->correct());
        EXPECT_EQ(frameLog().toStdString(), std::string(c.frames));
        close();
    }
}

// A pretrial signal on the keyboard holds the frames back until its key; other keys before it
// and the signal's own key are not responses. A signal device the run cannot read fails the trial.
TEST_F(TrialRunTest, APretrialSignalHoldsTheFramesUntilItArrives)
{
    open(100, Presenter);
    ASSERT_TRUE(build(QLatin1String(Stimuli) +
                      QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\" \", \"a\")\n"
                                     "/pretrialsignal = (keyboard, 57) </trial>\n")));
    Trial* t = trial();
    startTrialTime();
    keyAt(100, Qt::Key_A);
    keyAt(300);
    keyAt(600, Qt::Key_A);
    ASSERT_TRUE(runTrial(*t));
    EXPECT_EQ(frameLog().toStdString(), std::string("0>10 310>320 600>610"));
    EXPECT_EQ(t->response().toStdString(), std::string("30"));
    EXPECT_EQ(t->latency(), 290);
    close();

    for (const char* signal : {"(lpt1, 1)", "(com1, 1)"}) {
        SCOPED_TRACE(signal);
        open(100, Presenter);
        ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\" \")\n"
                                         "/pretrialsignal = %1 </trial>\n")
                              .arg(QLatin1String(signal))));
        startTrialTime();
        EXPECT_FALSE(runTrial(*trial()));
        EXPECT_EQ(sent(), "Debug: Arvella Error: Line 241, File Trial.");
        EXPECT_EQ(frameLog().toStdString(), std::string("0>10"));
        close();
    }
}

// A trial in a block: its event commands run up the chain, its result is counted in its own, its
// block's and its experiment's statistics, and items that name it receive its response.
TEST_F(TrialRunTest, TheRunFiresTheEventChainCountsTheResultAndFeedsItsItems)
{
    open(100, Presenter);
    ASSERT_TRUE(
        build(QLatin1String(Stimuli) +
              QStringLiteral("<values> /log = \"\" </values>\n"
                             "<item answers> /items = (t) </item>\n"
                             "<trial t> /stimulusframes = [1 = a] /validresponse = (\" \", \"a\")\n"
                             "  /correctresponse = (\" \")\n"
                             "  /ontrialbegin = [values.log = concat(values.log, \"t+ \")]\n"
                             "  /ontrialend = [values.log = concat(values.log, \"t- \")] </trial>\n"
                             "<block b> /trials = [1 = t]\n"
                             "  /ontrialbegin = [values.log = concat(values.log, \"b:t+ \")]\n"
                             "  /ontrialend = [values.log = concat(values.log, \"b:t- \")] </block>\n"
                             "<expt e> /blocks = [1 = b]\n"
                             "  /ontrialend = [values.log = concat(values.log, \"e:t- \")] </expt>\n")))
        << sent();
    Trial* t = trial();
    startTrialTime();
    ASSERT_NE(t->parent(), nullptr);
    Event* b = t->parent();
    ASSERT_NE(b->parent(), nullptr);
    Event* e = b->parent();

    keyAt(300);
    ASSERT_TRUE(runTrial(*t, 1));
    // A trial in a block leaves the screen to its block: no blank screen of its own.
    EXPECT_EQ(frameLog().toStdString(), std::string("10>20 300>310"));
    startTrialTime();
    keyAt(700, Qt::Key_A);
    ASSERT_TRUE(runTrial(*t, 2));

    ExpressionSetting log(nullptr, QStringLiteral("values.log"));
    EXPECT_EQ(log.toString(), QStringLiteral("t+ b:t+ t- b:t- e:t- t+ b:t+ t- b:t- e:t- "));
    for (Event* event : {static_cast<Event*>(t), b, e}) {
        SCOPED_TRACE(event->name().toStdString());
        EXPECT_EQ(event->statistics().trialCount(), 2);
        EXPECT_EQ(event->totalStatistics().trialCount(), 2);
        EXPECT_EQ(event->statistics().correctCount(), 1);
    }
    EXPECT_EQ(t->statistics().runCount(), 2u);
    EXPECT_EQ(b->statistics().runCount(), 0u);
    auto* answers = dynamic_cast<Item*>(script->findElement(ElementFamily::Items, QStringLiteral("answers")));
    ASSERT_NE(answers, nullptr);
    ASSERT_EQ(answers->itemCount(), 2);
    QString first;
    QString second;
    answers->item(0, first);
    answers->item(1, second);
    EXPECT_EQ(first, QStringLiteral("57"));
    EXPECT_EQ(second, QStringLiteral("30"));
}

// The run window's mouse while the trial runs: input taken for the pointing devices, the cursor
// shown for mouse and mouseover unless /showmousecursor says otherwise, the cross for gaze.
TEST_F(TrialRunTest, TheTrialSetsTheRunWindowsMouseForItsInputDevice)
{
    struct Case
    {
        const char* attributes;
        bool mouseInput;
        bool cursorVisible;
        bool cross;
    };
    const Case cases[] = {
        {"/validresponse = (\" \")", false, false, false},
        {"/validresponse = (\" \") /showmousecursor = true", false, true, false},
        {"/inputdevice = mouse /validresponse = (lbuttondown)", true, true, false},
        {"/inputdevice = mouse /validresponse = (lbuttondown) /showmousecursor = false", true, false, false},
        {"/inputdevice = mousekey /validresponse = (lbuttondown)", true, false, false},
        {"/inputdevice = mouseover /validresponse = (a)", true, true, false},
        {"/inputdevice = eyetracker /validresponse = (a)", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        open(100, Presenter);
        ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<trial t> /stimulusframes = [1 = a] /timeout = 100 %1 </trial>\n")
                              .arg(QLatin1String(c.attributes))))
            << sent();
        // The window as a run leaves it between trials.
        window->setCrossCursor(false);
        window->setMouseMode(false, false);
        Trial* t = trial();
        startTrialTime();
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(window->mouseInputEnabled(), c.mouseInput);
        EXPECT_EQ(window->cursorVisible(), c.cursorVisible);
        EXPECT_EQ(window->crossCursor(), c.cross);
        EXPECT_EQ(window->cursor().shape(), !c.cursorVisible ? Qt::BlankCursor
                                            : c.cross        ? Qt::CrossCursor
                                                             : Qt::ArrowCursor);
        close();
    }
}

// Counters of the correct and error modes take back the item of a response that did not count
// for them; the trial's /quit ends the run after the trial.
TEST_F(TrialRunTest, FinishReturnsItemsOfResponsesThatDidNotCountAndAsksToQuit)
{
    struct Case
    {
        const char* mode;
        Qt::Key key;
        int unselected; // of the three items after one trial
        bool quit;
    };
    const Case cases[] = {
        {"noreplacecorrect", Qt::Key_Space, 2, true}, {"noreplacecorrect", Qt::Key_B, 3, false},
        {"noreplaceerror", Qt::Key_Space, 3, true},   {"noreplaceerror", Qt::Key_B, 2, false},
        {"noreplace", Qt::Key_B, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.key == Qt::Key_Space ? ", correct" : ", error"));
        open(100, Presenter);
        ASSERT_TRUE(
            build(QStringLiteral("<text words> /items = (\"one\", \"two\", \"three\") /select = %1 </text>\n"
                                 "<trial t> /stimulusframes = [1 = words] /validresponse = (\" \", \"b\")\n"
                                 "/correctresponse = (\" \") /quit = [trial.t.correct] </trial>\n")
                      .arg(QLatin1String(c.mode))))
            << sent();
        Trial* t = trial();
        startTrialTime();
        keyAt(300, c.key);
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(stimulus("words")->itemSelection()->unselectedCount(), c.unselected);
        EXPECT_EQ(context.stopFlags().quitCommandRequested.load(), c.quit);
        close();
    }
}

// A display that loses its device as the feedback is presented gets its surface back, and the
// feedback is drawn again: the frame shows what it would have shown.
TEST_F(TrialRunTest, FeedbackIsDrawnAgainOnARecreatedDisplay)
{
    QList<quint64> feedbackFrames;
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "device lost" : "device kept");
        open(100, Presenter);
        ASSERT_TRUE(
            build(QLatin1String(Stimuli) +
                  QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\" \")\n"
                                 "/correctresponse = (\" \") /correctmessage = true(fb, 100) </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        keyAt(300);
        if (lose)
            clock.schedule(countsAt(300), [this] { presenter().loseDevice(1); });
        ASSERT_TRUE(runTrial(*t));
        // The renderer shows its restored surface first, then the feedback drawn again.
        EXPECT_EQ(frameLog().toStdString(),
                  lose ? "0>10 20>30 300>310 300>320 400>410" : "0>10 20>30 300>310 400>410");
        // The restored surface takes the blank at 310, so the feedback waits for the next one.
        EXPECT_EQ(onsets({"fb"}).toStdString(), lose ? "fb:300" : "fb:290");
        const QList<platform::FrameRecord> records = presenter().frameLog().records();
        feedbackFrames << records.at(records.size() - 2).imageHash;
        close();
    }
    EXPECT_EQ(feedbackFrames.at(1), feedbackFrames.at(0));
}

// A trial without frames has no frame origin of its own: its frame time is its trial time, so
// that the onset of its feedback is its own.
TEST_F(TrialRunTest, ATrialWithoutFramesStampsItsFeedbackInTrialTime)
{
    for (const bool presenterLoop : {Presenter, Fallback}) {
        SCOPED_TRACE(loopTrace(100, presenterLoop).toStdString());
        open(100, presenterLoop);
        ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<trial t> /validresponse = (\" \") /correctresponse = (\" \")\n"
                                         "/correctmessage = true(fb, 0) </trial>\n")))
            << sent();
        Trial* t = trial();
        startTrialTime();
        keyAt(300);
        ASSERT_TRUE(runTrial(*t));
        EXPECT_EQ(t->latency(), 290);
        EXPECT_EQ(frameLog().toStdString(), "0>10 300>310 310>320");
        EXPECT_EQ(onsets({"fb"}).toStdString(), "fb:310");
        close();
    }
}

// The data element receives each trial after its ontrialend and before the trial finishes.
TEST_F(TrialRunTest, TheDataElementReceivesTheTrialAsItEnds)
{
    open(100, Presenter);
    RecordingData* data = nullptr;
    ASSERT_TRUE(build(QLatin1String(Stimuli) +
                          QStringLiteral("<values> /log = \"\" </values>\n"
                                         "<trial t> /stimulusframes = [1 = a] /validresponse = (\" \")\n"
                                         "/ontrialend = [values.log = \"ended\"] </trial>\n"),
                      [&data](Script& s) { data = s.createElement<RecordingData>(); }))
        << sent();
    ASSERT_EQ(script->dataElement(), data);
    Trial* t = trial();
    startTrialTime();
    keyAt(300);
    ASSERT_TRUE(runTrial(*t));
    EXPECT_EQ(data->rows.join(u'|').toStdString(), "t 57 280 running ended");
}

// A script without events shows each of its stimuli's items in a preview trial of its own, one
// after the other, each until the space bar is pressed.
TEST_F(TrialRunTest, APreviewShowsEveryItemUntilTheSpaceBar)
{
    open(100, Presenter);
    ASSERT_TRUE(build(QStringLiteral("<text words> /items = (\"one\", \"two\", \"three\") </text>\n")));
    Stimulus* words = stimulus("words");
    startTrialTime();
    keyAt(100, Qt::Key_A);
    keyAt(300);
    keyAt(600);
    keyAt(900);
    ASSERT_TRUE(words->cycleItems(1));
    EXPECT_EQ(nowText().toStdString(), std::string("910"));
    // Each preview clears the screen, shows its item and erases it at the space bar; the three
    // items differ.
    EXPECT_EQ(frameLog().toStdString(),
              std::string("0>10 20>30 300>310 310>320 330>340 600>610 610>620 630>640 900>910"));
    const QList<platform::FrameRecord> records = presenter().frameLog().records();
    ASSERT_EQ(records.size(), 9);
    QSet<quint64> shown;
    for (int i = 0; i < records.size(); ++i) {
        if (i % 3 == 1)
            shown.insert(records.at(i).imageHash);
        else
            EXPECT_EQ(records.at(i).imageHash, records.at(0).imageHash) << i;
    }
    EXPECT_EQ(shown.size(), 3);
    EXPECT_FALSE(words->isPrepared());
}

} // namespace
} // namespace arvella
