/*
 * Checks a trial's own logic without running it: the frame schedule, the validation of its
 * settings, the judging of responses, the choice of the next trial and the stimuli it gathers.
 * FlowScript builds a script from text against a display with a chosen refresh rate; tests then
 * call the Trial directly or go through script expressions to reach its functions and properties.
 * Judging takes a callback that says whether a set of values matches, so no input device is
 * needed. Messages go to the global g_sent, which is emptied when a FlowScript is made and again
 * before its build.
 */
#include "engine/flow/Trial.h"

#include "engine/attributes/ResponseFeedback.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/flow/Block.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Item.h"
#include "engine/selection/ARSet.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// A display that draws nothing, at the refresh rate the test gives.
class RateDisplay final : public arvella::testing::StubDisplay
{
public:
    // The members belong to the base class, and the rate decides how milliseconds turn into
    // frames: one frame is 10 ms at 100 Hz and about 16.7 ms at 60 Hz.
    RateDisplay(RunContext& context, quint32 rate) : StubDisplay(context)
    {
        m_refreshRate = rate;
        m_screenRect = QRect(0, 0, 1024, 768);
    }
};

// Builds a whole script through the script's own build, with a display of the given refresh rate,
// recording every message sent.
class FlowScript
{
public:
    // The context and the script already exist here, as their initialisers run before this body.
    // g_sent is shared by all tests, so whatever an earlier script or the built-in elements sent
    // is dropped.
    explicit FlowScript(quint32 rate = 60)
    {
        display = std::make_unique<RateDisplay>(context, rate);
        script->createBuiltInElements();
        g_sent.clear();
    }

    // The file is written before the build and the same text is handed over with its path. A false
    // result still leaves the script to be looked at, which the validation tests rely on for its
    // messages.
    bool build(const QString& text)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("flow.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        g_sent.clear();
        return script->buildScript(path, text);
    }

    // Null when the element found is not a Trial, hence the ASSERT_NE in tests where the lookup
    // itself is in doubt.
    Trial* trial(const char* name) const
    {
        return dynamic_cast<Trial*>(script->findElement(ElementFamily::Trials, QLatin1String(name)));
    }
    Event* block(const char* name) const
    {
        return dynamic_cast<Event*>(script->findElement(ElementFamily::Blocks, QLatin1String(name)));
    }
    Element* stimulus(const char* name) const { return script->findStimulus(QLatin1String(name)); }

    // The messages of a kind, as "attribute: text".
    QStringList messages(RuntimeMessageKind kind) const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == kind)
                list << message.attribute() + QStringLiteral(": ") + message.text();
        }
        return list;
    }
    // Takes messages of every kind, unlike messages(), because it serves as the explanation
    // printed when a check fails.
    QString allMessages() const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent)
            list << message.kindName() + QStringLiteral(" ") + message.attribute() + QStringLiteral(": ")
                        + message.text();
        return list.join(u'\n');
    }

    // Evaluates an expression in the script (owner: context) and returns its value.
    ExpressionValue evaluate(const QString& text, Element* context = nullptr) const
    {
        // Calls and assignments go through here too, such as "trial.t.setstimulustime(text.b,
        // 250)". They take effect while being evaluated, and the tests drop the value.
        ExpressionSetting setting(context, text);
        ExpressionValue value;
        setting.evaluate(value);
        return value.resolved();
    }
    QString text(const QString& expression) const
    {
        ExpressionSetting setting(nullptr, expression);
        return setting.toString();
    }

    QTemporaryDir dir;
    // The context must stay above the script, which is created from its address. Destruction runs
    // backwards, so the display and the script are gone before the context they were given.
    arvella::testing::CapturingContext context;
    std::unique_ptr<Script> script = Script::create(&context);
    std::unique_ptr<RateDisplay> display;
};

const QString Stimuli = QStringLiteral(
    "<text a> /items = (\"A\") </text>\n<text b> /items = (\"B\") </text>\n<text c> /items = (\"C\") </text>\n");

// The valid response is there because a trial with no time limit and no way to answer is reported
// as an error. Tests that need a trial without it write out the whole element themselves.
QString trialScript(const char* body)
{
    return Stimuli + QStringLiteral("<trial t>\n/validresponse = (\" \")\n%1\n</trial>\n").arg(QLatin1String(body));
}

TEST(TrialSchedule, FrameCountsFollowTheScheduleTheBeginResponseAndNumFrames)
{
    struct Case
    {
        quint32 rate;
        const char* body;
        qint32 frames;
    };
    // A time falls on frame time * rate / 1000 + 1: 500 ms is frame 31 at 60 Hz and 51 at 100 Hz,
    // and 20 ms at 100 Hz is frame 3. The count is the largest of the last scheduled frame, the
    // frame where the response begins and /numframes. So /numframes = 4 extends 3 to 4, while
    // /numframes = 2 cannot cut a schedule of 3.
    const Case cases[] = {
        {60, "/stimulusframes = [1 = a] /beginresponseframe = 5", 5},
        {60, "/stimulustimes = [0 = a]", 1},
        {60, "/stimulustimes = [0 = a; 500 = b]", 31},
        {100, "/stimulustimes = [0 = a; 500 = b]", 51},
        {100, "/stimulustimes = [0 = a] /beginresponsetime = 200", 21},
        {60, "/stimulusframes = [1 = a; 2-5 = b; 7 = c]", 7},
        {60, "/stimulusframes = [1, 3 = a]", 3},
        // /numframes larger than the schedule extends it, given before or after it.
        {60, "/numframes = 10 /stimulusframes = [1 = a; 3 = b]", 10},
        {60, "/stimulusframes = [1 = a; 3 = b] /numframes = 10", 10},
        {100, "/stimulustimes = [0 = a; 20 = b] /numframes = 4", 4},
        {60, "/stimulusframes = [1 = a; 3 = b] /numframes = 2", 3},
    };
    for (const Case& c : cases) {
        // A new script for every case, because the refresh rate is fixed when the display is made.
        FlowScript run(c.rate);
        EXPECT_TRUE(run.build(trialScript(c.body))) << c.body << "\n" << run.allMessages().toStdString();
        Trial* trial = run.trial("t");
        ASSERT_NE(trial, nullptr);
        EXPECT_EQ(trial->frameCount(), c.frames) << c.body << " at " << c.rate << " Hz";
    }
}

TEST(TrialSchedule, StimulusTimesLandOnTheirFrames)
{
    FlowScript run(60);
    ASSERT_TRUE(run.build(trialScript("/stimulustimes = [0 = a; 500 = b, c]")));
    Trial* trial = run.trial("t");
    ASSERT_EQ(trial->frameCount(), 31);
    ASSERT_NE(trial->frames().entry(1), nullptr);
    EXPECT_EQ(trial->frames().entry(1)->members(), QList<Element*>{run.stimulus("a")});
    // The frames in between have no entry at all, so code that walks the frames has to expect
    // null.
    for (int frame = 2; frame <= 30; ++frame)
        EXPECT_EQ(trial->frames().entry(frame), nullptr) << frame;
    ARSet* last = trial->frames().entry(31);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->kind(), 15);
    // Both stimuli share the one entry and keep the order in which the script names them.
    EXPECT_EQ(last->members(), (QList<Element*>{run.stimulus("b"), run.stimulus("c")}));
    // A trial gathers its stimuli as members, not as event stimuli.
    EXPECT_EQ(trial->members().size(), 3);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.selectedcount")).toInteger(), 0);
}

TEST(TrialSchedule, ScheduleFunctionsAddressFramesAndTimes)
{
    FlowScript run(60);
    ASSERT_TRUE(run.build(trialScript("/stimulusframes = [1 = a]")));
    Trial* trial = run.trial("t");

    // 250 ms at 60 Hz is entry 15: frame 16.
    run.evaluate(QStringLiteral("trial.t.setstimulustime(text.b, 250)"));
    // The schedule held a single frame, so placing a stimulus on frame 16 also has to lengthen it.
    ASSERT_EQ(trial->frameCount(), 16);
    ASSERT_NE(trial->frames().entry(16), nullptr);
    EXPECT_EQ(trial->frames().entry(16)->members(), QList<Element*>{run.stimulus("b")});
    // Two ways to the same entry: by time, 250 ms, counted from 0, and by frame, 16, counted from
    // 1.
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.stimulustime(250)")).element(), run.stimulus("b"));
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.stimulusframe(16)")).element(), run.stimulus("b"));

    // Inserting into a frame that holds one stimulus shows both together.
    run.evaluate(QStringLiteral("trial.t.insertstimulusframe(text.c, 1)"));
    EXPECT_EQ(trial->frames().entry(1)->kind(), 15);
    EXPECT_EQ(trial->frames().entry(1)->members(), (QList<Element*>{run.stimulus("a"), run.stimulus("c")}));
    // Setting replaces what the frame held.
    run.evaluate(QStringLiteral("trial.t.setstimulusframe(text.b, 1)"));
    EXPECT_EQ(trial->frames().entry(1)->members(), QList<Element*>{run.stimulus("b")});

    // Removing empties the frame: its entry becomes null, and the script function then answers
    // with no element.
    run.evaluate(QStringLiteral("trial.t.removestimulustime(250)"));
    EXPECT_EQ(trial->frames().entry(16), nullptr);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.stimulusframe(16)")).element(), nullptr);

    run.evaluate(QStringLiteral("trial.t.clearstimulusframes()"));
    EXPECT_EQ(trial->frameCount(), 0);
    // Goes back to the schedule written in the script, a on frame 1. The changes made by the calls
    // above are not kept: b, which had replaced a on that frame, is gone.
    run.evaluate(QStringLiteral("trial.t.resetstimulusframes()"));
    ASSERT_EQ(trial->frameCount(), 1);
    EXPECT_EQ(trial->frames().entry(1)->members(), QList<Element*>{run.stimulus("a")});

    // A stimulus is required and positions are not negative.
    g_sent.clear();
    run.evaluate(QStringLiteral("trial.t.setstimulustime(1, 250)"));
    run.evaluate(QStringLiteral("trial.t.setstimulustime(text.a, -5)"));
    // The two refused calls send four warnings between them. What matters as much is the next
    // check: neither call may touch the schedule, although 250 ms would have lengthened it to 16
    // frames.
    EXPECT_EQ(run.messages(RuntimeMessageKind::ScriptWarning).size(), 4) << run.allMessages().toStdString();
    EXPECT_EQ(trial->frameCount(), 1);
}

TEST(TrialValidation, ReportsConflictingAndMissingSettings)
{
    struct Case
    {
        const char* script;
        const char* errors;
        const char* warnings;
    };
    // An empty string means that no message of that kind may come. Several messages are joined
    // with "|" in the order sent, so the order within a case counts as well.
    const Case cases[] = {
        {"<trial t> /validresponse = (\" \") /stimulustimes = [0 = a] /stimulusframes = [1 = b] </trial>",
         "stimulusframes: Stimulus sequence already defined.", ""},
        {"<trial t> /validresponse = (\" \") /timeout = 100 /trialduration = 200 </trial>",
         "timeout: Timeout and trialduration can not both be specified.", ""},
        {"<trial t> /validresponse = (\" \") /timeout = 100 /responsemode = timeout(500) </trial>",
         "responsemode: Timeout and responsemode=timeout can not both be specified.", ""},
        {"<trial t> /validresponse = (\" \") /trialduration = 100 /responsemode = timeout(500) </trial>",
         "responsemode: Trialduration and responsemode=timeout can not both be specified.", ""},
        {"<trial t> /stimulusframes = [1 = a] </trial>",
         "validresponse: 'No response' can not be specified unless the trial has a timeout.", ""},
        {"<trial t> /validresponse = (noresponse) </trial>",
         "validresponse: 'No response' can not be specified unless the trial has a timeout.", ""},
        // Each of these ends or answers by itself.
        {"<trial t> /timeout = 1000 </trial>", "", ""},
        {"<trial t> /trialduration = 1000 </trial>", "", ""},
        {"<trial t> /responsemode = noresponse </trial>", "", ""},
        {"<trial t> /iscorrectresponse = [true] </trial>", "", ""},
        {"<trial t> /correctresponse = (\"a\") </trial>", "", ""},
        {"<trial t> /validresponse = (anyresponse) </trial>", "", ""},
        // Trial codes are compared without letter case; the trial's name is its default code.
        {"<trial t> /timeout = 1 /trialcode = \"Same\" </trial><trial u> /timeout = 1 /trialcode = \"sAME\" </trial>",
         "", "trialcode: This code is also used by trial 'u'.|trialcode: This code is also used by trial 't'."},
        {"<trial t> /timeout = 1 /trialcode = \"U\" </trial><trial u> /timeout = 1 </trial>",
         "", "trialcode: This code is also used by trial 'u'.|trialcode: This code is also used by trial 't'."},
        {"<trial t> /validresponse = (\" \") /videosync = true </trial>", "", "videosync: /videosync is not a known attribute."},
    };
    for (const Case& c : cases) {
        FlowScript run;
        // The result is not checked, because many of these scripts are meant to fail. The messages
        // below tell the cases apart.
        run.build(Stimuli + QLatin1String(c.script));
        const QString errors = run.messages(RuntimeMessageKind::ScriptError).join(u'|');
        EXPECT_EQ(errors.toStdString(), c.errors) << c.script;
        EXPECT_EQ(run.messages(RuntimeMessageKind::ScriptWarning).join(u'|').toStdString(), c.warnings)
            << c.script;
    }
}

// A trial that shares its code with other trials (letter case aside; a trial without /trialcode
// goes by its name) warns once about each of them, in the order of their names, whether they are
// built before or after it; a trial whose code is its own, or only a stimulus's name, says nothing.
// A code given later through the trialcode property counts when the trial is checked again.
TEST(TrialValidation, EveryTrialSharingItsCodeWarnsAboutEachOther)
{
    FlowScript run;
    // The trials are not written in the order of their names, so the expected lists show that the
    // warnings are sorted. The umlaut pair needs a comparison that ignores case beyond ASCII.
    // Trial x has the name of a text stimulus as its code, which must not count as a clash.
    run.build(Stimuli + QStringLiteral(
        "<trial b2> /timeout = 1 /trialcode = \"Shared\" </trial>\n"
        "<trial a1> /timeout = 1 /trialcode = \"sHARED\" </trial>\n"
        "<trial c3> /timeout = 1 /trialcode = \"shared\" </trial>\n"
        "<trial alone> /timeout = 1 /trialcode = \"unique\" </trial>\n"
        "<trial Named> /timeout = 1 </trial>\n"
        "<trial n2> /timeout = 1 /trialcode = \"NAMED\" </trial>\n"
        "<trial umlaut> /timeout = 1 /trialcode = \"ÄRGER\" </trial>\n"
        "<trial umlaut2> /timeout = 1 /trialcode = \"ärger\" </trial>\n"
        "<trial x> /timeout = 1 /trialcode = \"a\" </trial>\n"));
    // Groups the warnings by trial and keeps their order within each one; the order between trials
    // does not matter. A trial without warnings has no key, so comparing the whole map also proves
    // that alone and x stay silent.
    const auto warnings = [&run] {
        QMap<QString, QStringList> byTrial;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptWarning)
                byTrial[message.elementName()] << message.attribute() + QStringLiteral(": ") + message.text();
        }
        return byTrial;
    };
    const auto usedBy = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names)
            list << QStringLiteral("trialcode: This code is also used by trial '%1'.").arg(QLatin1String(name));
        return list;
    };
    QMap<QString, QStringList> expected;
    expected[QStringLiteral("a1")] = usedBy({"b2", "c3"});
    expected[QStringLiteral("b2")] = usedBy({"a1", "c3"});
    expected[QStringLiteral("c3")] = usedBy({"a1", "b2"});
    expected[QStringLiteral("Named")] = usedBy({"n2"});
    expected[QStringLiteral("n2")] = usedBy({"Named"});
    expected[QStringLiteral("umlaut")] = usedBy({"umlaut2"});
    expected[QStringLiteral("umlaut2")] = usedBy({"umlaut"});
    EXPECT_EQ(warnings(), expected) << run.allMessages().toStdString();

    // Checked again after the build, a trial sees the codes as they are now.
    run.evaluate(QStringLiteral("trial.alone.trialcode = \"SHARED\""));
    g_sent.clear();
    // Only this trial is checked again, so the warnings that the other three would now give about
    // it do not appear.
    run.trial("alone")->validate();
    QMap<QString, QStringList> now;
    now[QStringLiteral("alone")] = usedBy({"a1", "b2", "c3"});
    EXPECT_EQ(warnings(), now) << run.allMessages().toStdString();
}

// An item element fed by trials registers with each trial it names once, however often it names
// it, whether the item list is written before or after the trial.
TEST(TrialDefinition, ItemListsFedByTheTrialRegisterOnce)
{
    // The order decides whether the trial already exists when the item list is read. With the item
    // first, the name t1 refers to an element further on in the text.
    for (const bool itemFirst : {true, false}) {
        SCOPED_TRACE(itemFirst ? "item first" : "trial first");
        FlowScript run;
        const QString item = QStringLiteral("<item answers>\n/items = (t1, t1)\n</item>\n");
        const QString trial = QStringLiteral("<trial t1>\n/validresponse = (\" \")\n</trial>\n");
        ASSERT_TRUE(run.build(itemFirst ? item + trial : trial + item)) << run.messages(RuntimeMessageKind::ScriptError).join(u'\n').toStdString();
        Trial* t1 = run.trial("t1");
        ASSERT_NE(t1, nullptr);
        // The list names t1 twice. A second registration would make the trial hand its response to
        // the same item element twice.
        ASSERT_EQ(t1->itemRecipients().size(), 1);
        EXPECT_EQ(t1->itemRecipients().front()->name(), QStringLiteral("answers"));
    }
}

TEST(TrialDefinition, ResponseInterruptKeywordsMapToTheThreeModes)
{
    // Three modes with two spellings each, except trial, which stands alone. The empty keyword is
    // the case without the attribute, and it gives the same mode as immediate and true.
    const std::pair<const char*, qint32> cases[] = {
        {"", 2}, {"false", 1}, {"frames", 1}, {"immediate", 2}, {"trial", 3}, {"true", 2},
    };
    for (const auto& [keyword, mode] : cases) {
        FlowScript run;
        // An empty keyword leaves the attribute out altogether, since "/responseinterrupt =" with
        // nothing after it would be a different script.
        const QString body = *keyword ? QStringLiteral("/responseinterrupt = %1").arg(QLatin1String(keyword)) : QString();
        // The pointer into the temporary bytes stays good until the whole expression is done, and
        // trialScript has copied the text by then.
        ASSERT_TRUE(run.build(trialScript(body.toLatin1().constData()))) << run.allMessages().toStdString();
        EXPECT_EQ(run.trial("t")->responseInterrupt(), mode) << keyword;
    }
}

TEST(TrialDefinition, InputDeviceAfterValuesDiscardsThem)
{
    FlowScript run;
    // The build applies /inputdevice before the values whatever the order in the script.
    ASSERT_TRUE(run.build(Stimuli + QStringLiteral(
        "<trial t> /validresponse = (\"a\") /correctresponse = (\"a\") /inputdevice = keyboard </trial>")))
        << run.allMessages().toStdString();
    Trial* trial = run.trial("t");
    // Both sets have to be filled at this point, or finding them empty after the change of device
    // would prove nothing.
    ASSERT_TRUE(trial->correctValues()->hasValues());
    ASSERT_TRUE(trial->validValues()->hasValues());
    // Another device given later (the defaults' device is the keyboard): values read for the
    // keyboard mean nothing for the mouse.
    AttributeCommand command;
    // Set directly on the trial and not through a script, because the build would apply the device
    // before the values and there would be nothing to discard.
    command.code = attr::inputdevice;
    command.value = QStringLiteral("mouse");
    ASSERT_TRUE(trial->setAttribute(command));
    EXPECT_EQ(trial->inputDevice().kind, InputDeviceMouse);
    EXPECT_FALSE(trial->correctValues()->hasValues());
    EXPECT_FALSE(trial->validValues()->hasValues());
    // Discarding the values must not break the link between the sets: the valid set still falls
    // back on this trial's correct set, which is compared by address.
    EXPECT_EQ(trial->validValues()->fallback(), trial->correctValues());
}

// Truth tables of judging: "valid" and "correct" say whether the value sets match the response.
TEST(TrialJudging, ValidAndCorrectFollowTheValueSetsAndTheCommands)
{
    // validMatches and correctMatches are what the callback answers for the two value sets; valid
    // and correct are the judgements expected from the trial.
    struct Case
    {
        const char* body;
        bool validMatches;
        bool correctMatches;
        bool valid;
        bool correct;
    };
    // The two judgements are separate: with [false] for valid and [true] for correct, a response
    // is invalid and still correct. A list counts by its last value, so [false; true] is true.
    // Where a set and a command are both given, one false is enough: a matching "a" with
    // /iscorrectresponse = [false] is not correct.
    const Case cases[] = {
        // Nothing given: the (empty) valid set alone judges.
        {"/timeout = 100", true, false, true, false},
        {"/timeout = 100", false, false, false, false},
        // Values only.
        {"/validresponse = (\"a\", \"b\") /correctresponse = (\"a\")", true, true, true, true},
        {"/validresponse = (\"a\", \"b\") /correctresponse = (\"a\")", true, false, true, false},
        {"/validresponse = (\"a\", \"b\") /correctresponse = (\"a\")", false, false, false, false},
        // Commands only.
        {"/timeout = 100 /isvalidresponse = [false] /iscorrectresponse = [true]", true, true, false, true},
        {"/timeout = 100 /isvalidresponse = [false; true] /iscorrectresponse = [false]", false, false, true,
         false},
        // Values and commands: both must agree.
        {"/validresponse = (\"a\") /isvalidresponse = [true]", false, false, false, false},
        {"/validresponse = (\"a\") /isvalidresponse = [false]", true, false, false, false},
        {"/correctresponse = (\"a\") /iscorrectresponse = [true]", true, true, true, true},
        {"/correctresponse = (\"a\") /iscorrectresponse = [false]", true, true, true, false},
        {"/correctresponse = (\"a\") /iscorrectresponse = [true]", true, false, true, false},
    };
    for (const Case& c : cases) {
        FlowScript run;
        ASSERT_TRUE(run.build(Stimuli + QStringLiteral("<trial t> %1 </trial>").arg(QLatin1String(c.body))))
            << c.body << run.allMessages().toStdString();
        Trial* trial = run.trial("t");
        // Stands in for the comparison with a real response. The trial passes the set it is asking
        // about, and its address tells which one that is; any other set does not match. The
        // captures by reference are good for this round of the loop, where trial and c live on.
        const ResponseMatch matches = [&](const ResponseValues& values) {
            if (&values == trial->validValues())
                return c.validMatches;
            if (&values == trial->correctValues())
                return c.correctMatches;
            return false;
        };
        EXPECT_EQ(trial->isValidResponse(matches), c.valid) << c.body;
        EXPECT_EQ(trial->isCorrectResponse(matches), c.correct) << c.body;
    }
}

TEST(TrialJudging, JudgingRunsEveryCommandAndResponseTrialsChooseTheNext)
{
    FlowScript run;
    ASSERT_TRUE(run.build(Stimuli + QStringLiteral(
        "<values> /runs = 0 </values>"
        "<trial t> /timeout = 100 /isvalidresponse = [values.runs += 1; true] "
        "/iscorrectresponse = [values.runs += 10; false] /responsetrial = (\"a\", u) </trial>"
        "<trial u> /timeout = 100 </trial>")))
        << run.allMessages().toStdString();
    Trial* trial = run.trial("t");
    trial->isValidResponse([](const ResponseValues&) { return true; });
    // The one call for validity ran both commands: 1 from /isvalidresponse and 10 from
    // /iscorrectresponse. A result of 1 would mean that the command for correctness had been left
    // out.
    EXPECT_EQ(run.evaluate(QStringLiteral("values.runs")).toInteger(), 11);

    // /responsetrial needs a response to compare with. Until a match function is set there is no
    // next trial; once one is set that accepts every value set, the entry for "a" leads to u.
    EXPECT_EQ(trial->nextEvent(), nullptr);
    trial->setResponseMatch([](const ResponseValues&) { return true; });
    EXPECT_EQ(trial->nextEvent(), run.trial("u"));
}

TEST(TrialGathering, ModesGatherFramesFeedbackAndWhatWasShown)
{
    FlowScript run;
    // Each stimulus has its own name and role, so the lists of names below show where each one
    // came from and in what order: frames first, then the correct and error messages, the response
    // messages and the brush.
    ASSERT_TRUE(run.build(QStringLiteral(
        "<text a> /items = (\"A\") </text><text b> /items = (\"B\") </text><text c> /items = (\"C\") </text>"
        "<text ok> /items = (\"ok\") </text><text no> /items = (\"no\") </text>"
        "<text msg1> /items = (\"1\") </text><text msg2> /items = (\"2\") </text>"
        "<shape brush> /size = (10, 10) </shape>"
        "<trial t> /validresponse = (\"a\", \"b\") /stimulusframes = [1 = a, b; 3 = noreplace(c)] "
        "/correctmessage = true(ok, 100) /errormessage = true(no, 100) "
        "/responsemessage = (\"a\", msg1, 0) /responsemessage = (\"b\", msg2, 0) /draw = brush </trial>")))
        << run.allMessages().toStdString();
    Trial* trial = run.trial("t");
    const auto names = [](const QList<Element*>& elements) {
        QStringList list;
        for (Element* element : elements)
            list << element->name();
        return list.join(u' ').toStdString();
    };
    // The selection entry has chosen nothing yet.
    QList<Element*> frames;
    trial->gatherStimuli(frames, Trial::GatherFrames);
    // Frame 3 holds a selection, noreplace(c), and c is missing from the list until that selection
    // has been resolved.
    EXPECT_EQ(names(frames), "a b");
    Element* chosen = nullptr;
    // Makes the choice that a run would make. The pool holds just c, so the result does not depend
    // on chance, and c appears in the lists gathered after this.
    trial->frames().entry(3)->resolve(chosen);

    QList<Element*> all;
    trial->gatherStimuli(all, Trial::GatherAll);
    EXPECT_EQ(names(all), "a b c ok no msg1 msg2 brush");

    // Shown: the message for the judged response and the one response message that matches.
    trial->setResult(true, 500, false, QStringLiteral("a"));
    // Matches the second response message alone, and msg2 is what gets gathered although the
    // response text is "a". The callback decides, not the text.
    const ResponseMatch second = [trial](const ResponseValues& values) {
        return &values == trial->responseMessages().at(1)->matchValues.get();
    };
    QList<Element*> shown;
    trial->gatherStimuli(shown, Trial::GatherShown, second);
    EXPECT_EQ(names(shown), "a b c ok msg2 brush");
    trial->setResult(false, 500, false, QStringLiteral("b"));
    shown.clear();
    // Without a match function no response message counts as shown. The result is now wrong, so
    // the error message no takes the place of ok.
    trial->gatherStimuli(shown, Trial::GatherShown);
    EXPECT_EQ(names(shown), "a b c no brush");
}

TEST(TrialProperties, AnswerTheirSettingsAndResults)
{
    // At 100 Hz a frame lasts 10 ms, so the times below fall exactly on frames: a response start
    // of 50 ms is frame 50 / 10 + 1 = 6.
    FlowScript run(100);
    ASSERT_TRUE(run.build(trialScript(
        "/stimulusframes = [1 = a; 10 = b] /pretrialpause = 250 /trialcode = \"code\" /beginresponsetime = 50")))
        << run.allMessages().toStdString();
    Trial* trial = run.trial("t");
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.pretrialpause")).toInteger(), 250);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.posttrialpause")).toInteger(), 0);
    EXPECT_EQ(run.text(QStringLiteral("trial.t.trialcode")), QStringLiteral("code"));
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.beginresponsetime")).toInteger(), 50);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.beginresponseframe")).toInteger(), 6);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.timeout")).toDouble(), 0.0);

    // The time set as a property is the frame it falls on, as the attribute gives it.
    run.evaluate(QStringLiteral("trial.t.beginresponsetime = 70"));
    // The same moment counted in two ways: responseStartFrame counts from 0, so 70 ms is 7, while
    // the script property counts from 1 and gives 8.
    EXPECT_EQ(trial->responseStartFrame(-1), 7);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.beginresponseframe")).toInteger(), 8);

    // Puts in a result by hand, as no run has made one: correct, after 432 ms, with the response
    // "a". The property error is the opposite of correct and so reads 0.
    trial->setResult(true, 432, true, QStringLiteral("a"));
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.latency")).toInteger(), 432);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.correct")).toInteger(), 1);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.error")).toInteger(), 0);
    EXPECT_EQ(run.text(QStringLiteral("trial.t.response")), QStringLiteral("a"));
    // The statistics stay the records' until the run adds the trial.
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.meanlatency")).toDouble(), 0.0);
    EXPECT_EQ(run.evaluate(QStringLiteral("trial.t.totaltrialcount")).toInteger(), 0);
}

} // namespace
