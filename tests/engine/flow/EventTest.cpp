/*
 * Checks how trials, blocks and expts work as a chain: which settings a trial takes from the
 * events above it, how time limits combine and in what order event commands run. A test passes
 * script text to build(), which stores it in a temporary file and runs the script's own build,
 * then finds elements by name and calls them or reads them through expressions. Tests fire events
 * and start stopwatches by hand instead of running a trial. Messages gather in the global g_sent,
 * which build() empties first, so a test interested in later messages has to clear it again.
 */
#include "engine/flow/Event.h"

#include "engine/attributes/ResponseFeedback.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/flow/Trial.h"
#include "engine/language/KeywordCodes.h"
#include "engine/responses/Response.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// Writes the rate straight into the base class's member, so conversions between milliseconds and
// frames do not depend on the machine's real screen.
class RateDisplay final : public arvella::testing::StubDisplay
{
public:
    RateDisplay(RunContext& context, quint32 rate) : StubDisplay(context) { m_refreshRate = rate; }
};

// A script built through its own build from text, at 60 Hz, with its messages recorded.
class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = std::make_unique<RateDisplay>(context, 60);
        script->createBuiltInElements();
    }

    // Returns what buildScript returns. The file is written first and the same text is then passed
    // along with its path. g_sent is emptied just before the build, so what it holds afterwards
    // was sent by the build or by later calls.
    bool build(const QString& text, const QString& fileName = QStringLiteral("events.arx"))
    {
        const QString path = QDir(dir.path()).filePath(fileName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        g_sent.clear();
        return script->buildScript(path, text);
    }

    // One line per error, warning or execution error, in the order sent, for example "ScriptError
    // trial.t correctmessage: ...". Messages of other kinds are left out, so they cannot upset a
    // test that compares the whole string.
    std::string sent() const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptError || message.kind() == RuntimeMessageKind::ScriptWarning
                || message.kind() == RuntimeMessageKind::ExecutionError)
                list << message.kindName() + QStringLiteral(" ") + message.element() + QStringLiteral(" ")
                            + message.attribute() + QStringLiteral(": ") + message.text();
        }
        return list.join(u'\n').toStdString();
    }

    // The cast gives null when the element found is not a Trial, so a test that goes on to use the
    // pointer relies on the name being right.
    Trial* trial(const char* name) const
    {
        return dynamic_cast<Trial*>(script->findElement(ElementFamily::Trials, QLatin1String(name)));
    }
    Event* block(const char* name) const
    {
        return dynamic_cast<Event*>(script->findElement(ElementFamily::Blocks, QLatin1String(name)));
    }
    Event* expt(const char* name) const
    {
        return dynamic_cast<Event*>(script->findElement(ElementFamily::Expts, QLatin1String(name)));
    }
    // The setting has no owning element (null), so expressions here name their element in full, as
    // in values.log.
    QString text(const QString& expression) const
    {
        ExpressionSetting setting(nullptr, expression);
        return setting.toString();
    }

    QTemporaryDir dir;
    // The order of these members matters. The script is created from the address of the context,
    // which must already exist, and destruction runs backwards: display, script, context, and the
    // directory last.
    arvella::testing::CapturingContext context;
    std::unique_ptr<Script> script = Script::create(&context);
    std::unique_ptr<RateDisplay> display;
};

// Two stimuli for the schedules and messages of the tests to name. There is no newline at the end,
// so the text a test appends starts on the same line.
const QLatin1String Stimuli{"<text a> /items = (\"A\") </text><text b> /items = (\"B\") </text>"};

TEST_F(EventTest, EventCommandsRunFromTheTrialUpToItsBlockAndExperiment)
{
    // Each handler adds its own mark to values.log, so the log is the order of the calls. The
    // prefix tells whose handler ran (none for the event itself, b: for the block, e: for the
    // expt), and + or - tells begin from end.
    ASSERT_TRUE(build(QString(Stimuli) + QStringLiteral(
        "<values> /log = \"\" </values>\n"
        "<trial t> /validresponse = (\" \") /stimulusframes = [1 = a]\n"
        "  /ontrialbegin = [values.log = concat(values.log, \"t+ \")]\n"
        "  /ontrialend = [values.log = concat(values.log, \"t- \")] </trial>\n"
        "<block b> /trials = [1 = t]\n"
        "  /ontrialbegin = [values.log = concat(values.log, \"b:t+ \")]\n"
        "  /ontrialend = [values.log = concat(values.log, \"b:t- \")]\n"
        "  /onblockbegin = [values.log = concat(values.log, \"b+ \")]\n"
        "  /onblockend = [values.log = concat(values.log, \"b- \")] </block>\n"
        "<expt e> /blocks = [1 = b]\n"
        "  /ontrialbegin = [values.log = concat(values.log, \"e:t+ \")]\n"
        "  /ontrialend = [values.log = concat(values.log, \"e:t- \")]\n"
        "  /onblockbegin = [values.log = concat(values.log, \"e:b+ \")]\n"
        "  /onblockend = [values.log = concat(values.log, \"e:b- \")]\n"
        "  /onexptbegin = [values.log = concat(values.log, \"e+ \")]\n"
        "  /onexptend = [values.log = concat(values.log, \"e- \")] </expt>\n")))
        << sent();

    Event* e = expt("e");
    Event* b = block("b");
    Trial* t = trial("t");
    ASSERT_NE(e, nullptr);
    // The build sets the parents from /blocks and /trials. The commands climb these links, so a
    // wrong parent ends the test here instead of as a puzzling log.
    ASSERT_EQ(t->parent(), b);
    ASSERT_EQ(b->parent(), e);

    // A whole trial fires the same two through the chain as it runs (TrialRunTest).
    e->fireEvent(attr::onexptbegin);
    // A block event passes two levels, giving "b+ e:b+", and a trial event three, giving "t+ b:t+
    // e:t+". The end events climb in the same direction and are not mirrored: t- still comes
    // before b:t- and e:t-.
    b->fireEvent(attr::onblockbegin);
    t->fireEvent(attr::ontrialbegin);
    t->fireEvent(attr::ontrialend);
    b->fireEvent(attr::onblockend);
    e->fireEvent(attr::onexptend);
    EXPECT_EQ(text(QStringLiteral("values.log")),
              QStringLiteral("e+ b+ e:b+ t+ b:t+ e:t+ t- b:t- e:t- b- e:b- e- "));
}

TEST_F(EventTest, SettingsAreInheritedAlongTrialBlockExptAndDefaults)
{
    // The block and the defaults disagree about the mouse cursor, and the expt sets a message the
    // block does not, so each expected value can come from one level alone.
    ASSERT_TRUE(build(QString(Stimuli) + QStringLiteral(
        "<defaults> /showmousecursor = true </defaults>\n"
        "<trial plain> /timeout = 100 </trial>\n"
        "<trial own> /timeout = 100 /errormessage = false /correctmessage = true(b, 0) /responsemode = free "
        "/showmousecursor = true </trial>\n"
        "<trial loose> /timeout = 100 </trial>\n"
        "<block b> /trials = [1 = plain, own] /errormessage = true(a, 100) /responsemode = correct "
        "/showmousecursor = false </block>\n"
        "<expt e> /blocks = [1 = b] /correctmessage = true(a, 0) </expt>\n")))
        << sent();
    Defaults* defaults = script->defaults();
    Event* b = block("b");
    Event* e = expt("e");

    // The trial without settings of its own takes the block's, then the expt's.
    Trial* plain = trial("plain");
    // Addresses are compared, not contents: the trial answers with the block's own feedback object
    // instead of a copy.
    EXPECT_EQ(plain->errorMessage(), &b->ownErrorFeedback());
    EXPECT_EQ(plain->errorMessage()->kind, ResponseFeedback::ShowStimulus);
    EXPECT_EQ(plain->correctMessage(), &e->ownCorrectFeedback());
    EXPECT_EQ(plain->responseSetting(), b->activeResponse());
    EXPECT_EQ(plain->responseSetting()->responseMode(), ResponseModeCorrect);
    // showMouseCursor has three answers: 0 for false, 1 for true and -1 for undecided. Here the
    // block's false wins over the true of the defaults.
    EXPECT_EQ(plain->showMouseCursor(), 0);

    // "false" is a setting of its own: the block's message is not consulted.
    Trial* own = trial("own");
    EXPECT_EQ(own->errorMessage(), &own->ownErrorFeedback());
    EXPECT_EQ(own->errorMessage()->kind, ResponseFeedback::NoMessage);
    EXPECT_EQ(own->correctMessage()->stimulus, script->findStimulus(QStringLiteral("b")));
    EXPECT_EQ(own->responseSetting()->responseMode(), ResponseModeFree);
    EXPECT_EQ(own->showMouseCursor(), 1);

    // A trial of no block ends at the defaults: no message, the defaults' response; the mouse
    // cursor stays undecided for the trial run to choose by its device.
    Trial* loose = trial("loose");
    EXPECT_EQ(loose->parent(), nullptr);
    EXPECT_EQ(loose->errorMessage(), &defaults->errorFeedback());
    EXPECT_EQ(loose->errorMessage()->kind, ResponseFeedback::NoMessage);
    EXPECT_EQ(loose->correctMessage()->kind, ResponseFeedback::NoMessage);
    EXPECT_EQ(loose->responseSetting(), &defaults->response());
    EXPECT_EQ(loose->showMouseCursor(), -1);
}

TEST_F(EventTest, RemainingTimeIsTheSmallerOfTrialAndBlock)
{
    ASSERT_TRUE(build(QString(Stimuli) + QStringLiteral(
        "<trial short> /timeout = 3000 </trial>\n"
        "<trial long> /timeout = 900000 </trial>\n"
        "<trial none> /trialduration = 0 </trial>\n"
        "<trial loose> /trialduration = 0 </trial>\n"
        "<block b> /trials = [1 = short, long, none] /timeout = 60000 </block>\n")))
        << sent();
    // Remaining time counts down from these stopwatches, which nothing else starts here. With both
    // clocks just started, short keeps its own 3000 ms, while long, with 900000 ms, is cut down to
    // the block's 60000.
    for (Event* event : {static_cast<Event*>(block("b")), static_cast<Event*>(trial("short")),
                         static_cast<Event*>(trial("long")), static_cast<Event*>(trial("none"))})
        event->stopwatch().start();
    // Leaves up to a second for the time that passes between starting the clocks and reading them:
    // for 3000 it accepts 2001 to 3000. More than the limit is an error however slow the machine
    // is.
    const auto near = [](qint64 value, qint64 expected) { return value <= expected && value > expected - 1000; };
    EXPECT_TRUE(near(trial("short")->remainingTime(), 3000)) << trial("short")->remainingTime();
    EXPECT_TRUE(near(trial("long")->remainingTime(), 60000)) << trial("long")->remainingTime();
    EXPECT_TRUE(near(trial("none")->remainingTime(), 60000)) << trial("none")->remainingTime();
    // A duration of 0 sets no limit, and this trial has no block to supply one, so the answer is
    // the special value and not a time. Its stopwatch need not run.
    EXPECT_EQ(trial("loose")->remainingTime(), Event::Unlimited);
    // The block's time-out is measured against the value taken when it begins.
    block("b")->setTimeoutMs(60000);
    // The trial has no limit of its own, so it answers for its block. A limit of 60000 has not
    // been reached yet. A limit of 0 set through setTimeoutMs has run out at once, unlike
    // /trialduration = 0 above, which means no limit.
    EXPECT_FALSE(trial("none")->isTimedOut());
    block("b")->setTimeoutMs(0);
    EXPECT_TRUE(trial("none")->isTimedOut());
}

TEST_F(EventTest, ResponseTimeLimitNeverAnswersTheNoLimitValue)
{
    ASSERT_TRUE(build(QString(Stimuli) + QStringLiteral(
        "<trial free> /validresponse = (\" \") /stimulusframes = [1 = a] </trial>\n"
        "<trial timed> /timeout = 2000 /pretrialpause = 500 /stimulusframes = [1 = a; 7 = b] </trial>\n"
        "<trial lasting> /trialduration = 3000 /posttrialpause = 200 /pretrialpause = 300 "
        "/stimulusframes = [1 = a] </trial>\n"
        "<block b> /trials = [1 = free] /timeout = 60000 </block>\n")))
        << sent();
    Trial* free = trial("free");
    // Both clocks are needed: the corrected limit is what the block has left, close to 60000, and
    // the uncorrected one is time already passed, close to 0.
    free->parent()->stopwatch().start();
    free->stopwatch().start();
    // Without a limit of its own the block bounds the trial; without correction the limit is the
    // time the response has had, never the "no limit" value.
    const qint64 corrected = free->responseTimeLimit(true);
    EXPECT_TRUE(corrected <= 60000 && corrected > 59000) << corrected;
    const qint64 uncorrected = free->responseTimeLimit(false);
    EXPECT_NE(uncorrected, Event::Unlimited);
    EXPECT_GE(uncorrected, 0);
    EXPECT_LT(uncorrected, 1000);

    // Time-out less the pause and the frames before the response starts (6 frames at 60 Hz).
    EXPECT_EQ(trial("timed")->responseTimeLimit(false), 2000 - 500 - 100);
    // The correction is set before both calls to show that the argument decides whether it counts:
    // 3000 - 200 - 300 = 2500 without it, 2460 with it. The stimulus is on frame 1 alone, so no
    // frames are taken off.
    trial("lasting")->setTimingCorrection(40);
    EXPECT_EQ(trial("lasting")->responseTimeLimit(false), 3000 - 200 - 300);
    EXPECT_EQ(trial("lasting")->responseTimeLimit(true), 3000 - 200 - 300 - 40);
}

TEST_F(EventTest, SkipQuitStopAndBranchEvaluateTheirCommands)
{
    // The value of a command list is that of its last expression, so the first /skip adds 1 and
    // still answers false. The second is true and ends the search, which leaves n at 1 instead of
    // 101.
    ASSERT_TRUE(build(QString(Stimuli) + QStringLiteral(
        "<values> /n = 0 </values>\n"
        "<trial t> /timeout = 1 /skip = [values.n += 1; false] /skip = [true] /skip = [values.n += 100; true]\n"
        "  /stop = [false] /branch = [if (false) trial.u] /branch = [trial.u] </trial>\n"
        "<trial u> /timeout = 1 /branch = [notrial] /branch = [trial.t] </trial>\n"
        "<trial w> /timeout = 1 /branch = [block.b] </trial>\n"
        "<block b> /trials = [1 = t, u] /quit = [true] </block>\n")))
        << sent();
    EXPECT_TRUE(trial("t")->shouldSkip());
    ExpressionSetting n(nullptr, QStringLiteral("values.n"));
    EXPECT_EQ(n.evaluateInteger(), 1) << "the /skip after the first true one is not evaluated";
    EXPECT_FALSE(trial("u")->shouldSkip());
    EXPECT_FALSE(trial("t")->shouldStop());
    // Trial t has no /quit and takes the answer from its parent. Trial w is listed in no block, so
    // nothing tells it to quit.
    EXPECT_TRUE(trial("t")->shouldQuit()) << "the block's /quit";
    EXPECT_FALSE(trial("w")->shouldQuit());

    // The first /branch yields nothing because its condition is false, so the search goes on to
    // the second. That differs from notrial below, which counts as an answer.
    EXPECT_EQ(trial("t")->nextEvent(), trial("u"));
    // The placeholder is taken: no next event, and later branches are not consulted.
    EXPECT_EQ(trial("u")->nextEvent(), nullptr);
    EXPECT_EQ(text(QStringLiteral("trial.t.next")), QStringLiteral("trial.u"));

    // A branch to an element of another kind is an execution error and is ignored.
    g_sent.clear();
    EXPECT_EQ(trial("w")->nextEvent(), nullptr);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent.front().kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_EQ(g_sent.front().text(), QStringLiteral("Invalid branch to 'block.b' in 'block.b'."));
}

TEST_F(EventTest, FeedbackNamingAnUnknownStimulusShowsNothing)
{
    // The build fails but still leaves the trial in the script, so its feedback can be examined.
    // The unknown name turns the message off although the attribute says true, and no half-set
    // stimulus pointer remains.
    EXPECT_FALSE(build(QString(Stimuli) + QStringLiteral(
        "<trial t> /timeout = 1 /correctmessage = true(nosuch, 100) /errormessage = (a, 250) </trial>\n")));
    EXPECT_EQ(sent(), "ScriptError trial.t correctmessage: Could not locate stimulus 'nosuch'.");
    Trial* t = trial("t");
    EXPECT_EQ(t->ownCorrectFeedback().kind, ResponseFeedback::NoMessage);
    EXPECT_EQ(t->ownCorrectFeedback().stimulus, nullptr);
    EXPECT_EQ(t->ownErrorFeedback().kind, ResponseFeedback::ShowStimulus);
    // 250 ms are 15 frames at 60 Hz.
    EXPECT_EQ(t->ownErrorFeedback().duration, 250);
}

TEST_F(EventTest, EventPropertiesAreReadAndWritten)
{
    // The block refers to values.limit before the values element appears in the text, and the
    // time-out must still come out as 4000.
    ASSERT_TRUE(build(QString(Stimuli) + QStringLiteral(
        "<trial t> /timeout = 1500 /recorddata = false /screencapture = true </trial>\n"
        "<block b> /trials = [1 = t] /timeout = values.limit </block>\n"
        "<values> /limit = 4000 </values>\n")))
        << sent();
    // Also used for assignments such as "block.b.timeout = 25", where evaluating the expression
    // does the work and the result is dropped.
    const auto number = [this](const char* expression) {
        ExpressionSetting setting(nullptr, QLatin1String(expression));
        return setting.evaluateInteger();
    };
    EXPECT_EQ(number("trial.t.timeout"), 1500);
    EXPECT_EQ(number("block.b.timeout"), 4000);
    EXPECT_EQ(number("trial.t.recorddata"), 0);
    EXPECT_EQ(number("trial.t.screencapture"), 1);
    EXPECT_EQ(number("trial.t.showmousecursor"), 0);
    EXPECT_EQ(number("block.b.trialcount"), 0);
    // The assignment takes the place of the expression the script gave, so the property now reads
    // 25 and no longer the 4000 of values.limit.
    number("block.b.timeout = 25");
    EXPECT_EQ(number("block.b.timeout"), 25);
    number("trial.t.windowcenter = 300");
    EXPECT_EQ(number("trial.t.windowcenter"), 300);
    number("trial.t.windowonset = 40");
    EXPECT_EQ(number("trial.t.windowonset"), 40);
    EXPECT_EQ(text(QStringLiteral("trial.t.typename")), QStringLiteral("trial"));
}

TEST_F(EventTest, BracketedListsMeasureTheirHighestNumber)
{
    struct Case
    {
        const char* text;
        AttributeCode attribute;
        qint64 size;
        const char* message;
    };
    // A range counts by its larger end, so "[3-1 = a]" measures 3. Empty brackets still measure 1,
    // but empty text 0. For stimulustimes the numbers are milliseconds: 500 ms is 30 frames at 60
    // Hz, and time 0 is frame 1, which makes 31. The names are not looked up, so the undefined c
    // brings no message.
    const Case cases[] = {
        {"[1 = a]", attr::trials, 1, ""},
        {"[1 = a; 2-5 = b; 7 = c]", attr::trials, 7, ""},
        {"[3-1 = a]", attr::trials, 3, ""},
        {"[ ]", attr::trials, 1, ""},
        {"", attr::trials, 0, ""},
        {"[1 = a; 4 = b", attr::trials, 4, "Missing ']'"},
        {"[0 = a]", attr::stimulustimes, 1, ""},
        {"[0 = a; 500 = b]", attr::stimulustimes, 31, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or the message about the missing bracket would show up in the
        // cases after it. That case still measures 4, because the entries read before the end of
        // the text count.
        g_sent.clear();
        EXPECT_EQ(Event::measureEventList(QLatin1String(c.text), c.attribute, script->defaults()), c.size) << c.text;
        const QString message = g_sent.empty() ? QString() : g_sent.front().text();
        EXPECT_EQ(message.toStdString(), c.message) << c.text;
    }
}

TEST_F(EventTest, TheHelloExampleBuildsWithoutErrors)
{
    // ARVELLA_SOURCE_DIR has to be defined as a string literal, since the compiler joins it to the
    // rest of the path. The example is read from the source tree and built from its copy in the
    // temporary directory.
    QFile example(QStringLiteral(ARVELLA_SOURCE_DIR "/examples/hello.arx"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    EXPECT_TRUE(build(QString::fromUtf8(example.readAll()), QStringLiteral("hello.arx"))) << sent();
    EXPECT_EQ(script->errorCount(), 0);
    Trial* hello = trial("hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->frameCount(), 1);
    // Frames are numbered from 1, so entry(1) is the first one shown. It is checked for null
    // because a frame without stimuli has no entry.
    ASSERT_NE(hello->frames().entry(1), nullptr);
    EXPECT_EQ(hello->frames().entry(1)->members().first(), script->findStimulus(QStringLiteral("greeting")));
    EXPECT_EQ(hello->parent(), block("main"));
}

} // namespace
