/*
 * Checks how the centre of a response window is computed and adapted after a block of trials, and
 * how response elements take their settings from script text. The first tests work on a Response
 * created directly in a script and feed made-up block statistics to adapt() and blockLatency().
 * The later ones build whole scripts, read the reported messages from the shared g_sent and
 * evaluate property expressions. The window's adjustment links the two halves: adapt() adds to it,
 * and center() adds it to the centre setting before applying the limits.
 */
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/Statistics.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/responses/Response.h"
#include "engine/script/Script.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>

#include <memory>

using namespace arvella;

namespace {

class ResponseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        response = script->createElement<Response>(QStringLiteral("r"));
    }
    void TearDown() override { script.reset(); }

    std::unique_ptr<Script> script;
    // The fixture never deletes this pointer; TearDown resets only the script, so treat it as
    // invalid from then on.
    Response* response = nullptr;
};

TEST_F(ResponseTest, StartsWithoutModeAndWithDefaultWindow)
{
    EXPECT_EQ(response->elementType(), element::response);
    EXPECT_EQ(response->responseMode(), -1);
    // Without a time-out the setting is a null pointer while timeout() answers -1, so go through
    // timeout() or check the pointer first.
    EXPECT_EQ(response->timeoutSetting(), nullptr);
    EXPECT_EQ(response->timeout(), -1);
    ResponseWindow& window = response->window();
    EXPECT_EQ(window.incrementUnit->evaluateInteger(), 33);
    EXPECT_EQ(window.decrementUnit->evaluateInteger(), 33);
    EXPECT_EQ(window.width->evaluateInteger(), 0);
    EXPECT_EQ(window.center(), 0);
}

TEST_F(ResponseTest, WindowCenterWithinItsLimits)
{
    struct Case
    {
        double center;
        qint64 adjustment;
        double minimum;
        double maximum;
        qint64 expected;
    };
    // A maximum of 0 means no upper limit: 500 + 66 stays 566. In the fourth row 500 - 200 = 300
    // is raised to the minimum of 400; in the fifth 500 is cut to 550 and then raised to 600. The
    // last row would give -200 and ends at 0.
    const Case cases[] = {
        {500, 0, 0, 0, 500},
        {500, 66, 0, 0, 566},
        {500, 0, 0, 400, 400},
        {500, -200, 400, 0, 400},
        // The maximum applies first; a minimum above it wins.
        {500, 0, 600, 550, 600},
        {100, -300, 0, 0, 0},
    };
    ResponseWindow& window = response->window();
    for (const Case& c : cases) {
        // The same window serves all rows, so each row has to set all four inputs.
        window.centerSetting->setDouble(c.center);
        window.adjustment = c.adjustment;
        window.minimumCenter->setDouble(c.minimum);
        window.maximumCenter->setDouble(c.maximum);
        EXPECT_EQ(window.center(), c.expected) << c.center << " " << c.adjustment;
    }
}

} // namespace

namespace {

using arvella::testing::g_sent;

// Each pair is whether the trial was correct and its latency. Unlike in uniformBlock() the
// latencies may differ, which the metric test needs.
Statistics blockOf(std::initializer_list<std::pair<bool, qint64>> trials)
{
    Statistics statistics;
    for (const auto& [correct, latency] : trials)
        statistics.addTrial(correct, latency, false);
    return statistics;
}

// A block of n trials, the first correctCount of them correct, every latency the same.
Statistics uniformBlock(int n, int correctCount, qint64 latency)
{
    // With equal latencies the mean, median, minimum and maximum coincide, so the adaptation tests
    // do not depend on the latency metric.
    Statistics statistics;
    for (int i = 0; i < n; ++i)
        statistics.addTrial(i < correctCount, latency, false);
    return statistics;
}

TEST_F(ResponseTest, BuiltInAdaptationWidensOrNarrowsTheWindow)
{
    struct Case
    {
        int correctCount; // of 20 trials
        qint64 latency;
        qint64 adjustment;
    };
    // Centre 500: latencies up to 600 are not late.
    const Case cases[] = {
        {10, 400, 33},  // 50 %: wider whatever the latency
        {11, 400, 33},  // 55 %
        {12, 601, 33},  // 60 % and late
        {13, 601, 33},  // 65 % and late
        {13, 600, 0},   // 65 % in time
        {14, 601, 0},   // 70 % late: nothing
        {17, 600, -33}, // 85 % with the latency at centre + 100
        {16, 400, -33}, // 80 %
        {17, 601, 0},   // 85 % but late
    };
    for (const Case& c : cases) {
        ResponseWindow& window = response->window();
        // adapt() adds to the adjustment, so without this reset the 33 of the first row would
        // carry over into the second.
        window.adjustment = 0;
        window.centerSetting->setDouble(500);
        window.adapt(uniformBlock(20, c.correctCount, c.latency));
        EXPECT_EQ(window.adjustment, c.adjustment) << c.correctCount << " " << c.latency;
    }
    // The units are read when used.
    ResponseWindow& window = response->window();
    // Two blocks at 50 % each add the new unit of 10, although earlier calls used 33: the
    // adjustment becomes 20, and with the centre setting still at 500 from the loop the centre is
    // 520.
    window.adjustment = 0;
    window.incrementUnit->setDouble(10);
    window.adapt(uniformBlock(2, 1, 400));
    window.adapt(uniformBlock(2, 1, 400));
    EXPECT_EQ(window.adjustment, 20);
    EXPECT_EQ(window.center(), 520);
}

TEST_F(ResponseTest, TheLatencyMetricChoosesTheBlockLatency)
{
    // Sorted, the latencies are 300, 401, 500 and 1000. The median is (401 + 500) / 2 = 450.5,
    // given as 451; the mean is 2201 / 4 = 550.25, given as 550. With no metric chosen the mean is
    // used.
    const Statistics block = blockOf({{true, 300}, {true, 401}, {true, 1000}, {true, 500}});
    struct Case
    {
        qint32 metric;
        qint64 latency;
    };
    const Case cases[] = {
        {LatencyMetricMax, 1000}, {LatencyMetricMin, 300}, {LatencyMetricMedian, 451},
        {LatencyMetricMean, 550}, {LatencyMetricNone, 550},
    };
    for (const Case& c : cases) {
        response->window().latencyMetric = c.metric;
        EXPECT_EQ(response->window().blockLatency(block), c.latency) << c.metric;
    }
    // A mean of .5 rounds up either way.
    const Statistics half = blockOf({{true, 300}, {true, 301}});
    response->window().latencyMetric = LatencyMetricMean;
    // The mean here is 300.5.
    EXPECT_EQ(response->window().blockLatency(half), 301);
}

TEST_F(ResponseTest, ConditionsCompareWithTheCentreSettingAndMayBothApply)
{
    ResponseWindow& window = response->window();
    window.centerSetting->setDouble(500);
    // Wider at most 70 % correct with the latency at least centre + 50; narrower from 60 % with the
    // latency at most centre + 200.
    window.incrementConditions = std::make_unique<ResponseWindowCondition>();
    window.incrementConditions->percentage = 70;
    window.incrementConditions->offset = 50;
    window.decrementConditions = std::make_unique<ResponseWindowCondition>();
    window.decrementConditions->percentage = 60;
    window.decrementConditions->offset = 200;
    // Different units show which rule fired: a result of 25 can only come from both, 40 - 15.
    window.incrementUnit->setDouble(40);
    window.decrementUnit->setDouble(15);

    struct Case
    {
        int correctCount; // of 10
        qint64 latency;
        qint64 adjustment;
    };
    // With the centre at 500 the latency bounds are 550 for wider and 700 for narrower. At 70 %
    // and 550 both rules hold; at 549 the wider one drops out. 50 % is below the 60 % needed to
    // narrow, and 80 % at 701 fails both.
    const Case cases[] = {
        {7, 550, 25},  // both
        {7, 549, -15}, // narrower only
        {5, 550, 40},  // wider only
        {8, 701, 0},   // neither
    };
    for (const Case& c : cases) {
        window.adjustment = 0;
        window.adapt(uniformBlock(10, c.correctCount, c.latency));
        EXPECT_EQ(window.adjustment, c.adjustment) << c.correctCount << " " << c.latency;
    }
    // The rules compare with the setting, not with the moved centre.
    window.adjustment = 1000;
    // An adjustment of 1000 moves the current centre to 1500. Measured from there the bound would
    // be 1550 and a latency of 550 would not widen; measured from the setting it is 550, so 40 is
    // added.
    window.adapt(uniformBlock(10, 5, 550));
    EXPECT_EQ(window.adjustment, 1040);
}

// Response elements built from script text: attributes, validation and properties.
class ResponseScript
{
public:
    // The display and the built-in elements come before the build, which gets both the saved
    // file's path and the text itself. The result is that of buildScript(); the reasons for a
    // failure are read through messages().
    bool build(const QString& text)
    {
        display = std::make_unique<arvella::testing::StubDisplay>(context);
        script->createBuiltInElements();
        const QString path = QDir(dir.path()).filePath(QStringLiteral("response.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        // Drops what the set-up reported, so that messages() starts with this build. Whatever is
        // evaluated later adds to the same list.
        g_sent.clear();
        return script->buildScript(path, text);
    }
    Response* response(const char* name) const
    {
        // The cast gives null when the element found is not a Response, so check the result before
        // use.
        return dynamic_cast<Response*>(script->findElement(ElementFamily::Responses, QLatin1String(name)));
    }
    // Keeps the order of reporting and puts the attribute in front, as in "srsignal: 'loud' is not
    // a valid setting.".
    QStringList messages(RuntimeMessageKind kind) const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == kind)
                list << message.attribute() + QStringLiteral(": ") + message.text();
        }
        return list;
    }
    // Also carries out assignments, so "response.r.windowcenter = 300" changes the element; the
    // returned value can then be ignored.
    ExpressionValue evaluate(const QString& text) const
    {
        ExpressionSetting setting(nullptr, text);
        ExpressionValue value;
        setting.evaluate(value);
        return value.resolved();
    }

    QTemporaryDir dir;
    arvella::testing::CapturingContext context;
    // The context must be declared above this member, whose initialiser takes its address. Members
    // are destroyed in reverse order, so display and script go before the context they were given.
    std::unique_ptr<Script> script = Script::create(&context);
    std::unique_ptr<arvella::testing::StubDisplay> display;
};

const QString WindowStimuli = QStringLiteral(
    "<text cue> /items = (\"+\") </text>\n<text hit> /items = (\"hit\") </text>\n"
    "<text miss> /items = (\"miss\") </text>\n");

TEST(ResponseElement, AttributesFromScriptText)
{
    struct Case
    {
        const char* body;
        QStringList errors;
        QStringList warnings;
    };
    // Lists are compared in order, so rwstimulus has to be reported before rwhitstimulus. A
    // missing rwmissstimulus causes no error even in mode window, as the second row shows.
    const Case cases[] = {
        {"/mode = window /rwstimulus = cue /rwhitstimulus = hit /rwmissstimulus = miss", {}, {}},
        {"/mode = window /rwstimulus = cue", {"rwhitstimulus: Mandatory attribute is not defined."}, {}},
        {"/mode = window",
         {"rwstimulus: Mandatory attribute is not defined.", "rwhitstimulus: Mandatory attribute is not defined."},
         {}},
        // Outside mode window the stimuli are optional.
        {"/mode = free", {}, {}},
        {"/mode = free /rwlatencymetric = median", {}, {}},
        {"/mode = free /rwlatencymetric = average", {"rwlatencymetric: 'average' is not a valid setting."}, {}},
        {"/mode = free /srtimeout = 100",
         {},
         {"srtimeout: This command is obsolete and will be ignored."}},
        {"/mode = free /srsignal = phrase", {}, {}},
        {"/mode = free /srsignal = loud", {"srsignal: 'loud' is not a valid setting."}, {}},
    };
    for (const Case& c : cases) {
        ResponseScript run;
        SCOPED_TRACE(c.body);
        // A fresh script for each row keeps the element r from being defined twice. The return
        // value is left aside because several rows are meant to report errors.
        run.build(WindowStimuli + QStringLiteral("<response r> %1 </response>\n").arg(QLatin1String(c.body)));
        EXPECT_EQ(run.messages(RuntimeMessageKind::ScriptError), c.errors);
        EXPECT_EQ(run.messages(RuntimeMessageKind::ScriptWarning), c.warnings);
    }

    ResponseScript run;
    ASSERT_TRUE(run.build(WindowStimuli + QStringLiteral(
        "<response r> /mode = window /rwstimulus = cue /rwhitstimulus = hit /rwmissstimulus = miss "
        "/rwlatencymetric = min /srsignal = hypothesis </response>\n")))
        << run.messages(RuntimeMessageKind::ScriptError).join(u'\n').toStdString();
    Response* response = run.response("r");
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->window().latencyMetric, LatencyMetricMin);
    EXPECT_EQ(response->speechMode(), Response::SpeechHypothesisEvent);
    QList<Element*> stimuli;
    response->collectStimuli(stimuli);
    // The second call on the same list must add nothing: each stimulus appears once, in the order
    // cue, hit, miss.
    response->collectStimuli(stimuli);
    QStringList names;
    for (Element* stimulus : stimuli)
        names << stimulus->name();
    EXPECT_EQ(names, QStringList({"cue", "hit", "miss"}));
}

TEST(ResponseElement, PropertiesReadAndWriteTheSettings)
{
    ResponseScript run;
    ASSERT_TRUE(run.build(WindowStimuli + QStringLiteral(
        "<response r> /mode = window /rwstimulus = cue /rwhitstimulus = hit /rwcenter = 400 /rwwidth = 200 "
        "/rwmaxcenter = 450 </response>\n"
        "<response plain> /mode = free </response>\n"
        "<trial t> /timeout = 1000 </trial>\n")))
        << run.messages(RuntimeMessageKind::ScriptError).join(u'\n').toStdString();
    Response* response = run.response("r");
    ASSERT_NE(response, nullptr);
    // The script gives no /srsignal, so this is the default.
    EXPECT_EQ(response->speechMode(), Response::SpeechRecognitionEvent);
    // From here on g_sent holds only what the property expressions report, which the last check
    // expects to be nothing.
    g_sent.clear();

    const auto number = [&](const char* expression) { return run.evaluate(QLatin1String(expression)).toInteger(); };
    EXPECT_EQ(number("response.r.windowcenter"), 400);
    EXPECT_EQ(number("response.r.windowwidth"), 200);
    EXPECT_EQ(number("response.r.windowincunit"), 33);
    EXPECT_EQ(number("response.r.timeout"), -1);
    // A trial's own response, whose window nothing has used yet, answers the window's defaults.
    EXPECT_EQ(number("response.trial_t_response.windowincunit"), 33);
    EXPECT_EQ(number("response.trial_t_response.windowcenter"), 0);
    // windowcenter reads the current centre: the adjustment within the limits.
    response->window().adjustment = 100;
    // 400 + 100 = 500 is cut to the /rwmaxcenter of 450.
    EXPECT_EQ(number("response.r.windowcenter"), 450);

    run.evaluate(QStringLiteral("response.r.windowcenter = 300"));
    run.evaluate(QStringLiteral("response.r.windowoffset = 25"));
    run.evaluate(QStringLiteral("response.r.windowdecthreshold = 70"));
    run.evaluate(QStringLiteral("response.plain.timeout = 1500"));
    // Writing windowcenter changes the setting and leaves the adjustment alone, so reading it back
    // gives 300 + 100 = 400 and not the 300 just written. The new windowoffset has no part in it.
    EXPECT_EQ(number("response.r.windowcenter"), 400);
    EXPECT_EQ(number("response.r.windowoffset"), 25);
    EXPECT_EQ(response->window().decrementThreshold->evaluateInteger(), 70);
    EXPECT_EQ(number("response.plain.timeout"), 1500);
    EXPECT_EQ(run.response("plain")->timeout(), 1500);
    QStringList all;
    for (const RuntimeMessage& message : g_sent)
        all << message.text();
    EXPECT_TRUE(all.isEmpty()) << all.join(u'\n').toStdString();
}

} // namespace
