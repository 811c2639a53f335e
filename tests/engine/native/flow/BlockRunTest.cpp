// Whole blocks and experiments on the simulated platform (100 Hz): the trials each block selects
// from its /trials list and in which order, block and trial numbers, block feedback, the adaptive
// response window across blocks, and the stop flags (Ctrl+B skips a block, Ctrl+Q ends the run).
// A scripted participant answers each trial a set time after its response window opens; the data
// element and the instruct element are test stand-ins that note what they are given.

#include "tests/support/SimTrialRun.h"

#include "engine/data/DataServices.h"
#include "engine/devices/SimulatedResponder.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/Statistics.h"
#include "engine/flow/Block.h"
#include "engine/flow/Expt.h"
#include "engine/flow/InstructServices.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/PlainElement.h"
#include "engine/responses/Response.h"
#include "platform/core/RealTimeWatchdog.h"

#include <gtest/gtest.h>

#include <QSet>

#include <deque>
#include <functional>

namespace arvella {
namespace {

// Scan codes of the keys the participant presses.
constexpr qint32 KeyA = 30;
constexpr qint32 KeyB = 48;
constexpr qint32 Space = 57;

// The data element as far as trials see it: one row per trial, "block:trial name response".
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
        rows << QStringLiteral("%1:%2 %3 %4")
                    .arg(trial.blockNumber())
                    .arg(trial.trialNumber())
                    .arg(trial.name(), trial.response());
        latencies << trial.latency();
    }
    // The trial names in the order they ran.
    QString names() const
    {
        QStringList list;
        for (const QString& row : rows)
            list << row.section(u' ', 1, 1);
        return list.join(u' ');
    }

    QStringList rows;
    QList<qint64> latencies;
};

// The instruct element: notes the pages and text pages it is asked to show; onPages may act while
// "a page shows".
class RecordingInstruct final : public PlainElement, public InstructServices
{
public:
    RecordingInstruct() : PlainElement(QString(), QString(), element::instruct) {}

    void showPages(const QList<Element*>& pages, qint32 first) override
    {
        for (qsizetype i = first; i < pages.size(); ++i)
            shown << pages.at(i)->name();
        if (onPages)
            onPages();
    }
    void showTextPage(const QString& text) override { textPages << text; }

    QStringList shown;
    QStringList textPages;
    std::function<void()> onPages;
};

// Answers every simulated trial: the next key of its list (Space when the list is empty), a fixed
// time after it is asked. A key of 0 presses Ctrl with the letter of control instead, through the
// window as the window system would.
class ScriptedParticipant final : public SimulatedResponder
{
public:
    struct Press
    {
        qint32 scanCode = Space;
        Qt::Key control = Qt::Key_unknown;
    };

    ScriptedParticipant(platform::SimClock& clock, DeviceInput& devices, RunWindow& window)
        : m_clock(clock), m_devices(devices), m_window(window)
    {
    }

    void scheduleResponse(Trial*, const InputDeviceSetting&, ValidResponseValues*) override
    {
        Press press;
        if (!presses.empty()) {
            press = presses.front();
            presses.pop_front();
        }
        pending = true;
        m_event = m_clock.schedule(m_clock.counts() + latencyMs * m_clock.frequency() / 1000, [this, press] {
            pending = false;
            if (press.control == Qt::Key_unknown) {
                m_devices.simulateKey(press.scanCode);
                return;
            }
            QKeyEvent down(QEvent::KeyPress, press.control, Qt::ControlModifier);
            QCoreApplication::sendEvent(m_window.windowHandle(), &down);
            QKeyEvent up(QEvent::KeyRelease, press.control, Qt::ControlModifier);
            QCoreApplication::sendEvent(m_window.windowHandle(), &up);
        });
    }
    bool isPending() const override { return pending; }
    void cancelPending() override
    {
        if (pending)
            m_clock.cancel(m_event);
        pending = false;
    }

    std::deque<Press> presses;
    qint64 latencyMs = 200;
    bool pending = false;

private:
    platform::SimClock& m_clock;
    DeviceInput& m_devices;
    RunWindow& m_window;
    platform::SimClock::EventId m_event = 0;
};

const char* const Stimuli = "<text a> /items = (\"A\") </text>\n"
                            "<text bg> /items = (\"+\") /position = (50%, 10%) </text>\n"
                            "<values> /log = \"\" </values>\n";

// Trials t1 to t4: each shows a and takes the space bar (correct) or b.
QString trials(const QString& extra = QString())
{
    QString text;
    for (int n = 1; n <= 4; ++n) {
        text += QStringLiteral("<trial t%1> /stimulusframes = [1 = a] /validresponse = (\" \", \"b\")\n"
                               "  /correctresponse = (\" \") %2 </trial>\n")
                    .arg(n)
                    .arg(n == 1 ? extra : QString());
    }
    return text;
}

class BlockRunTest : public testsupport::SimTrialRun
{
protected:
    void TearDown() override
    {
        context.setSimulatedResponder(nullptr);
        participant.reset();
        SimTrialRun::TearDown();
    }

    // A simulated run at 100 Hz of the script, with the stand-in data and instruct elements.
    bool buildRun(const QString& text)
    {
        open(100, true);
        simulated = true;
        const bool built = build(QLatin1String(Stimuli) + text, [this](Script& s) {
            data = s.createElement<RecordingData>();
            instruct = s.createElement<RecordingInstruct>();
        });
        participant = std::make_unique<ScriptedParticipant>(clock, *devices, *window);
        context.setSimulatedResponder(participant.get());
        return built;
    }
    Block* block(const char* name) const
    {
        return dynamic_cast<Block*>(script->findElement(ElementFamily::Blocks, QLatin1String(name)));
    }
    Expt* expt(const char* name) const
    {
        return dynamic_cast<Expt*>(script->findElement(ElementFamily::Expts, QLatin1String(name)));
    }
    bool runEvent(EventServices& event, qint32 first)
    {
        using namespace std::chrono_literals;
        platform::RealTimeWatchdog watchdog(60s, QStringLiteral("a block run"));
        return event.run(first, 0);
    }
    QString log() const
    {
        ExpressionSetting setting(nullptr, QStringLiteral("values.log"));
        return setting.toString();
    }

    RecordingData* data = nullptr;
    RecordingInstruct* instruct = nullptr;
    std::unique_ptr<ScriptedParticipant> participant;
};

// Every kind of /trials entry selects the trials it should, in the order it should.
TEST_F(BlockRunTest, TheTrialsListSelectsTrialsInOrder)
{
    struct Case
    {
        const char* trials;
        const char* extra; // on t1
        const char* order; // the names, in order; "" when checked by the rule
        std::function<bool(const QStringList&)> rule;
    };
    const auto permutationOf = [](QStringList expected) {
        return [expected](const QStringList& names) {
            QStringList sorted = names;
            sorted.sort();
            return sorted == expected;
        };
    };
    const Case cases[] = {
        {"[1 = t1; 2 = t2; 3 = t3]", "", "t1 t2 t3", {}},
        // A branch runs right after the trial that branched; the list then goes on.
        {"[1 = t1; 2 = t2; 3 = t3]", "/branch = [trial.t4]", "t1 t4 t2 t3", {}},
        // Several names at one position run one after the other before the position advances.
        {"[1 = t1, t2, t3; 2 = t4]", "", "t1 t2 t3 t4", {}},
        {"[1 = sequence(t3, t1, t2)]", "", "t3 t1 t2", {}},
        {"[1 = t2; 2 = t1; 3 = t3]", "/skip = [true]", "t2 t3", {}},
        {"[1-4 = noreplace(t1, t2, t3, t4)]", "", "", permutationOf({"t1", "t2", "t3", "t4"})},
        {"[1-4 = replacenorepeat(t1, t2)]", "", "",
         [](const QStringList& names) {
             return names.size() == 4 && names.at(0) != names.at(1) && names.at(1) != names.at(2) &&
                    names.at(2) != names.at(3);
         }},
        {"[1-4 = replace(t1, t2)]", "", "",
         [](const QStringList& names) {
             return names.size() == 4 && std::all_of(names.begin(), names.end(), [](const QString& n) {
                        return n == QLatin1String("t1") || n == QLatin1String("t2");
                    });
         }},
        {"[1-6 = noreplacenorepeat(t1, t2)]", "", "",
         [](const QStringList& names) {
             if (names.size() != 6 || names.count(QStringLiteral("t1")) != 3)
                 return false;
             for (qsizetype i = 1; i < names.size(); ++i) {
                 if (names.at(i) == names.at(i - 1))
                     return false;
             }
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trials);
        ASSERT_TRUE(buildRun(trials(QLatin1String(c.extra)) +
                             QStringLiteral("<block b> /trials = %1 </block>\n").arg(QLatin1String(c.trials))))
            << sent();
        Block* b = block("b");
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(runEvent(*b, 1)) << sent();
        const QStringList names = data->names().split(u' ', Qt::SkipEmptyParts);
        if (c.rule)
            EXPECT_TRUE(c.rule(names)) << data->names().toStdString();
        else
            EXPECT_EQ(data->names().toStdString(), std::string(c.order));
        // Trials are numbered in the block from 1, in the order they ran (a skipped trial counts).
        ASSERT_FALSE(data->rows.isEmpty());
        EXPECT_TRUE(data->rows.first().startsWith(QStringLiteral("1:1 "))) << data->rows.first().toStdString();
        EXPECT_FALSE(b->isBegun());
        close();
    }
}

// An expt numbers its blocks from 1; a run from block 2 counts block 1 without running it and
// shows no pre-instructions; a branch runs its target next; a skipped block is neither counted nor
// run; the block and expt commands fire in order.
TEST_F(BlockRunTest, AnExptRunsItsBlocksWithTheirNumbers)
{
    const QString text = trials() + QStringLiteral(
        "<page intro> </page>\n<page bye> </page>\n"
        "<block b1> /trials = [1 = t1; 2 = t2] /branch = [block.b4] </block>\n"
        "<block b2> /trials = [1 = t3] /skip = [true] </block>\n"
        "<block b3> /trials = [1 = t3] /onblockbegin = [values.log = concat(values.log, \"b3+ \")] </block>\n"
        "<block b4> /trials = [1 = t4] /onblockend = [values.log = concat(values.log, \"b4- \")] </block>\n"
        "<expt e> /blocks = [1 = b1; 2 = b2; 3 = b3] /preinstructions = (intro) /postinstructions = (bye)\n"
        "  /onblockbegin = [values.log = concat(values.log, \"e:b+ \")]\n"
        "  /onexptend = [values.log = concat(values.log, \"e- \")] </expt>\n");
    struct Case
    {
        qint32 first;
        const char* rows;
        const char* pages;
        const char* log;
        qint32 blocks;
        int trials;
    };
    const Case cases[] = {
        {1, "1:1 t1 57|1:2 t2 57|2:1 t4 57|3:1 t3 57", "intro bye", "e:b+ e:b+ b4- b3+ e:b+ e- ", 3, 4},
        // Block 1 is counted, not run, so its branch is not taken: b3 is block 2.
        {2, "2:1 t3 57", "bye", "b3+ e:b+ e- ", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(buildRun(text)) << sent();
        Expt* e = expt("e");
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(runEvent(*e, c.first)) << sent();
        EXPECT_EQ(data->rows.join(u'|').toStdString(), std::string(c.rows));
        EXPECT_EQ(instruct->shown.join(u' ').toStdString(), std::string(c.pages));
        EXPECT_EQ(log().toStdString(), std::string(c.log));
        EXPECT_EQ(e->blockCount(), c.blocks);
        EXPECT_EQ(script->trialCount(), c.trials);
        close();
    }
}

// /blockfeedback latency and correct: one text page with the percent correct and then the mean
// latency of the block's trials.
TEST_F(BlockRunTest, BlockFeedbackShowsTheBlocksStatistics)
{
    ASSERT_TRUE(buildRun(trials() + QStringLiteral(
        "<block b> /trials = [1-4 = t1] /blockfeedback = (latency, correct) </block>\n")))
        << sent();
    participant->presses = {{Space}, {KeyB}, {Space}, {Space}};
    Block* b = block("b");
    ASSERT_TRUE(runEvent(*b, 1)) << sent();
    ASSERT_EQ(data->rows.size(), 4);
    ASSERT_EQ(instruct->textPages.size(), 1);
    double mean = 0;
    for (qint64 latency : data->latencies)
        mean += double(latency) / 4.0;
    EXPECT_EQ(instruct->textPages.first().toStdString(),
              QStringLiteral("\n\nPercent of Correct Responses:   75%.\n\n\n"
                             "Average Response Time:   %1 milliseconds.\n\n\n")
                  .arg(QString::number(mean))
                  .toStdString());
    EXPECT_EQ(b->statistics().trialCount(), 4);
    EXPECT_EQ(b->statistics().runCount(), 1u);
}

// A block in window mode: after each block the window's centre moves with the block's accuracy
// and latency, and the trials of the next block are judged against the new centre.
TEST_F(BlockRunTest, TheResponseWindowAdaptsAfterEachBlock)
{
    ASSERT_TRUE(buildRun(trials() + QStringLiteral(
        "<response rw> /mode = window /rwcenter = 600 /rwwidth = 200 /rwstimulus = a /rwhitstimulus = bg\n"
        "</response>\n"
        "<block b> /trials = [1-2 = t1] /response = rw\n"
        "  /onblockbegin = [values.log = concat(concat(values.log, response.rw.windowcenter), \" \")] </block>\n"
        "<expt e> /blocks = [1-3 = b] </expt>\n")))
        << sent();
    // Fast and right: the window narrows by its decrement unit (33 ms) after each block.
    participant->latencyMs = 150;
    ASSERT_TRUE(runEvent(*expt("e"), 1)) << sent();
    EXPECT_EQ(data->rows.size(), 6);
    EXPECT_EQ(log().toStdString(), std::string("600 567 534 "));
}

// Ctrl+B during a trial ends its block at once, without the block's post-instructions, and the
// next block runs; Ctrl+Q ends the run with the rows recorded so far.
TEST_F(BlockRunTest, CtrlBSkipsTheBlockAndCtrlQEndsTheRun)
{
    const QString text = trials() + QStringLiteral(
        "<page after1> </page>\n<page after2> </page>\n"
        "<block b1> /trials = [1 = t1; 2 = t2; 3 = t3] /postinstructions = (after1) </block>\n"
        "<block b2> /trials = [1 = t1; 2 = t2] /postinstructions = (after2) </block>\n"
        "<expt e> /blocks = [1 = b1; 2 = b2]\n"
        "  /onexptend = [values.log = concat(values.log, \"e- \")] </expt>\n");
    struct Case
    {
        Qt::Key key;
        const char* rows;
        const char* pages;
        const char* log;
    };
    const Case cases[] = {
        {Qt::Key_B, "1:1 t1 57|1:2 t2 Ctrl+'B'|2:1 t1 57|2:2 t2 57", "after2", "e- "},
        {Qt::Key_Q, "1:1 t1 57|1:2 t2 Ctrl+'Q'", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_B ? "Ctrl+B" : "Ctrl+Q");
        ASSERT_TRUE(buildRun(text)) << sent();
        participant->presses = {{Space}, {0, c.key}};
        ASSERT_TRUE(runEvent(*expt("e"), 1)) << sent();
        EXPECT_EQ(data->rows.join(u'|').toStdString(), std::string(c.rows));
        EXPECT_EQ(instruct->shown.join(u' ').toStdString(), std::string(c.pages));
        EXPECT_EQ(log().toStdString(), std::string(c.log));
        EXPECT_FALSE(block("b1")->isBegun());
        close();
    }
}

// An abort while the pre-instructions show leaves nothing of the block begun: its background is
// released, and its next run begins it anew (onblockbegin runs again).
TEST_F(BlockRunTest, AnAbortDuringThePreInstructionsLeavesTheBlockUnbegun)
{
    ASSERT_TRUE(buildRun(trials() + QStringLiteral(
        "<page intro> </page>\n"
        "<block b> /trials = [1 = t1] /bgstim = (bg) /preinstructions = (intro)\n"
        "  /onblockbegin = [values.log = concat(values.log, \"b+ \")] </block>\n")))
        << sent();
    Block* b = block("b");
    instruct->onPages = [this] { context.stopFlags().skipBlockRequested = true; };
    ASSERT_TRUE(runEvent(*b, 1)) << sent();
    EXPECT_FALSE(b->isBegun());
    EXPECT_FALSE(stimulus("bg")->isPrepared());
    EXPECT_TRUE(data->rows.isEmpty());

    instruct->onPages = nullptr;
    ASSERT_TRUE(runEvent(*b, 2)) << sent();
    EXPECT_EQ(log().toStdString(), std::string("b+ b+ "));
    EXPECT_EQ(data->rows.join(u'|').toStdString(), std::string("2:1 t1 57"));
}

// An expt /timeout bounds the experiment: trials run until it has passed, then no other block
// starts.
TEST_F(BlockRunTest, AnExptTimeoutEndsTheExperimentNotEveryBlock)
{
    ASSERT_TRUE(buildRun(trials() + QStringLiteral(
        "<block b1> /trials = [1-5 = t2] </block>\n"
        "<block b2> /trials = [1 = t3] </block>\n"
        "<expt e> /blocks = [1 = b1; 2 = b2] /timeout = 1000 </expt>\n")))
        << sent();
    participant->latencyMs = 300;
    ASSERT_TRUE(runEvent(*expt("e"), 1)) << sent();
    // Each trial takes a little over 300 ms: the block goes on until the time is up (three or four
    // trials), then ends, and block b2 never starts.
    const QStringList names = data->names().split(u' ', Qt::SkipEmptyParts);
    EXPECT_GE(names.size(), 3) << data->names().toStdString();
    EXPECT_LE(names.size(), 4) << data->names().toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("t3"))) << data->names().toStdString();
    EXPECT_GE(expt("e")->stopwatch().elapsedMs(), 1000);
}

// Build checks and the block's script properties.
TEST_F(BlockRunTest, BlocksReportUnassignedPositionsAndAnswerTheirProperties)
{
    EXPECT_FALSE(buildRun(trials() + QStringLiteral("<block b> /trials = [1 = t1; 3 = t2] </block>\n")));
    EXPECT_NE(sent().find("trial 2 is unassigned."), std::string::npos) << sent();

    ASSERT_TRUE(buildRun(trials() + QStringLiteral(
        "<block b> /trials = [1-2 = t1; 3 = t2] /screencolor = (0, 0, 255)\n"
        "  /ontrialend = [values.log = concat(concat(concat(concat(concat(concat(values.log,\n"
        "    block.b.currenttrialnumber), \"/\"), block.b.trialscount), \"/\"), block.b.currentblocknumber),\n"
        "    \" \")] </block>\n")))
        << sent();
    Block* b = block("b");
    ASSERT_TRUE(runEvent(*b, 7)) << sent();
    EXPECT_EQ(log().toStdString(), std::string("1/3/7 2/3/7 3/3/7 ")) << sent();
    ExpressionSetting color(nullptr, QStringLiteral("block.b.screencolor"));
    EXPECT_EQ(color.evaluateInteger(), 0xFF0000);
    ExpressionSetting response(nullptr, QStringLiteral("block.b.response"));
    EXPECT_EQ(response.toString().toStdString(), std::string("57"));
}

} // namespace
} // namespace arvella
