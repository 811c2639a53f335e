// The monkey: trials answered on the simulated clock by the run's monkey, its latencies by
// distribution, its choices where the values leave little to choose from, and the delivery of its
// responses (stale ones dropped, survey clicks with a payload of their own).

#include "tests/support/SimTrialRun.h"

#include "engine/devices/MonkeySurveyPage.h"
#include "engine/devices/SimulatedResponse.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/native/devices/Monkey.h"
#include "engine/responses/ResponseValues.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace arvella {
namespace {

using testsupport::SimTrialRun;

constexpr bool Presenter = true;
constexpr bool Fallback = false;

const char* const Stimuli = "<text a> /items = (\"A\") /position = (20%, 50%) </text>\n";

class MonkeyTest : public SimTrialRun
{
protected:
    // Builds the script with the run's monkey as its built-in one, answering from now on.
    bool buildWithMonkey(const QString& text)
    {
        monkey = nullptr;
        const bool built = build(text, [this](Script& s) { monkey = s.createElement<Monkey>(context); });
        if (monkey != nullptr)
            monkey->attachToRun();
        simulated = true;
        return built;
    }

    void TearDown() override
    {
        // The script owns the monkey: gone with a closed run.
        if (monkey != nullptr && script)
            monkey->detachFromRun();
        monkey = nullptr;
        SimTrialRun::TearDown();
    }

    Monkey* monkey = nullptr;
};

// A page that answers its own items; counts how often it was asked.
class FakeSurveyPage final : public Element, public MonkeySurveyPage
{
public:
    FakeSurveyPage() : Element(QStringLiteral("page"), QString(), element::surveypage) {}
    void generateMonkeyResponses() override { ++generated; }
    int generated = 0;
};

// A key trial answered by the monkey: the response is one of the valid keys, the latency is the
// monkey's constant latency to the count, the trial ends on it, on both frame loops.
TEST_F(MonkeyTest, TheMonkeyAnswersAKeyTrialAtItsLatency)
{
    const struct
    {
        double rate;
        bool presenterLoop;
    } cases[] = {{100, Presenter}, {100, Fallback}, {60, Presenter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz " << (c.presenterLoop ? "presenter" : "fallback"));
        open(c.rate, c.presenterLoop);
        ASSERT_TRUE(buildWithMonkey(QLatin1String(Stimuli) +
                                    QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\"d\", \"k\")\n"
                                                   "/correctresponse = (\"d\") </trial>\n"
                                                   "<monkey> /latencydistribution = constant(250) /percentcorrect = 100 </monkey>\n")))
            << sent();
        ASSERT_NE(monkey, nullptr);
        Trial* t = trial();
        startTrialTime();
        ASSERT_TRUE(runTrial(*t)) << sent();
        EXPECT_EQ(t->latency(), 250);
        EXPECT_TRUE(t->correct());
        EXPECT_EQ(monkey->lastLatency(), 250);
        EXPECT_FALSE(monkey->isPending());
        close();
    }
}

// Percent correct 0: the monkey still answers, from the valid values; over many trials both
// valid keys come, and every answer is valid.
TEST_F(MonkeyTest, PercentCorrectZeroAnswersFromTheValidValues)
{
    setSeedGeneratorStatesForTesting(12345, 67890);
    open(100, Presenter);
    ASSERT_TRUE(buildWithMonkey(QLatin1String(Stimuli) +
                                QStringLiteral("<trial t> /stimulusframes = [1 = a] /validresponse = (\"d\", \"k\")\n"
                                               "/correctresponse = (\"d\") </trial>\n"
                                               "<monkey> /latencydistribution = uniform(100, 200) /percentcorrect = 0 </monkey>\n")))
        << sent();
    Trial* t = trial();
    QSet<bool> correctness;
    for (int i = 1; i <= 30; ++i) {
        startTrialTime();
        ASSERT_TRUE(runTrial(*t, i)) << sent();
        EXPECT_GE(t->latency(), 100);
        EXPECT_LE(t->latency(), 200);
        correctness.insert(t->correct());
    }
    EXPECT_EQ(correctness, (QSet<bool>{true, false}));
}

// The latency distributions, each from a seeded run: constant, uniform within its bounds, normal
// around its mean, and what the script cannot make a latency of (0, exponential) as 1 ms.
TEST_F(MonkeyTest, LatenciesFollowTheDistribution)
{
    const struct
    {
        const char* setting;
        bool wholeRange;
        qint64 minimum;
        qint64 maximum;
        double mean;
        double meanTolerance;
    } cases[] = {
        {"constant(250)", false, 250, 250, 250, 0},
        {"constant(0)", false, 1, 1, 1, 0},
        {"uniform(300, 400)", true, 300, 400, 350, 5},
        // Each draw comes from a fresh generator on two seed draws, whose first deviates lean a little.
        {"normal(500, 50)", false, 250, 750, 500, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_TRUE(buildWithMonkey(QStringLiteral("<monkey> /latencydistribution = %1 </monkey>\n"
                                                   "<trial t> /validresponse = (\" \") </trial>\n")
                                        .arg(QLatin1String(c.setting))))
            << sent();
        setSeedGeneratorStatesForTesting(4711, 815);
        std::vector<qint64> drawn;
        for (int i = 0; i < 2000; ++i)
            drawn.push_back(monkey->simulatedLatency());
        const auto [low, high] = std::minmax_element(drawn.begin(), drawn.end());
        EXPECT_GE(*low, c.minimum);
        EXPECT_LE(*high, c.maximum);
        double sum = 0;
        for (qint64 value : drawn)
            sum += double(value);
        EXPECT_NEAR(sum / double(drawn.size()), c.mean, c.meanTolerance);
        if (c.wholeRange) {
            // The whole range is used.
            EXPECT_LT(*low, c.minimum + (c.maximum - c.minimum) / 10);
            EXPECT_GT(*high, c.maximum - (c.maximum - c.minimum) / 10);
        }
        // The same seed gives the same draws.
        setSeedGeneratorStatesForTesting(4711, 815);
        std::vector<qint64> again;
        for (int i = 0; i < 2000; ++i)
            again.push_back(monkey->simulatedLatency());
        EXPECT_EQ(again, drawn);
        monkey->detachFromRun();
        monkey = nullptr;
    }
}

TEST_F(MonkeyTest, AnExponentialDistributionIsRefused)
{
    ASSERT_FALSE(buildWithMonkey(QStringLiteral("<monkey> /latencydistribution = exponential(3) </monkey>\n"
                                                "<trial t> /validresponse = (\" \") </trial>\n")));
    EXPECT_TRUE(messages().join(u'\n').contains(QStringLiteral("is not a valid setting")));
}

// Where the values give nothing to count: a trial judged only by /isvalidresponse draws once among
// all keys (no division by zero), and a text device taking any answer without /isvalidresponse
// chooses nothing.
TEST_F(MonkeyTest, NothingToCountDrawsOverEveryValueOnlyWithIsValidResponse)
{
    const struct
    {
        const char* trial;
        bool chosen;
    } cases[] = {
        {"<trial t> /isvalidresponse = [true] /timeout = 1000 </trial>", true},
        {"<trial t> /inputdevice = openended /validresponse = (anyresponse) /timeout = 1000 </trial>", false},
        {"<trial t> /inputdevice = openended /validresponse = (anyresponse) /isvalidresponse = [true] "
         "/timeout = 1000 </trial>",
         true},
        {"<trial t> /validresponse = (noresponse) /timeout = 1000 </trial>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        setSeedGeneratorStatesForTesting(1, 2);
        ASSERT_TRUE(buildWithMonkey(QLatin1String(c.trial))) << sent();
        Trial* t = trial();
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 20; ++i) {
            SimulatedResponse response;
            EXPECT_EQ(monkey->chooseResponse(t, t->inputDevice(), t->validValues(), response), c.chosen);
        }
        monkey->detachFromRun();
        monkey = nullptr;
    }
}

// A response meant for a window that has closed is dropped; one for the open window, or for none
// (an instruction page), is delivered.
TEST_F(MonkeyTest, AStaleSimulatedResponseIsDropped)
{
    open(100, Presenter);
    simulated = true;
    ASSERT_TRUE(build(QStringLiteral("<trial t> /validresponse = (\" \") </trial>\n"))) << sent();
    Trial* t = trial();
    ASSERT_TRUE(input->attachTrial(t));
    ASSERT_TRUE(input->startListening());
    const quint64 closed = input->responseWindowSerial();
    input->stopListening();
    ASSERT_TRUE(input->startListening());
    const quint64 open = input->responseWindowSerial();
    ASSERT_NE(closed, 0u);
    ASSERT_NE(open, closed);
    const struct
    {
        quint64 serial;
        bool delivered;
    } cases[] = {{closed, false}, {open + 1, false}, {open, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        devices->flush();
        SimulatedResponse response;
        response.device = InputDeviceKeyboard;
        response.event = makeCodeEvent(57);
        response.windowSerial = c.serial;
        platform::RunMessage message;
        message.id = platform::RunMessageId::SimulatedResponse;
        message.payload = platform::makePayload(response);
        EXPECT_TRUE(devices->handleThreadMessage(message));
        qint32 code = 0;
        EXPECT_EQ(devices->pollKey(code), c.delivered);
        if (c.delivered)
            EXPECT_EQ(code, 57);
    }
    input->stopListening();
    EXPECT_EQ(input->responseWindowSerial(), 0u);
    input->reset();
}

// A survey page's response goes out as the survey click (1130) and the simulated response (1129),
// each with its own payload: taking and freeing one leaves the other whole.
TEST_F(MonkeyTest, ASurveyClickCarriesItsOwnCopy)
{
    ASSERT_TRUE(buildWithMonkey(QStringLiteral("<trial t> /validresponse = (\" \") </trial>\n"))) << sent();
    FakeSurveyPage page;
    SimulatedResponse response;
    response.device = InputDeviceSurveyPage;
    response.event = makeSurveyEvent(5005);
    response.target = &page;
    platform::runQueue().drain();
    monkey->startResponder(response, 30);
    EXPECT_TRUE(monkey->isPending());
    clock.advance(29 * 10'000);
    EXPECT_TRUE(monkey->isPending());
    clock.advance(1 * 10'000);
    monkey->pumpUntilResponded();
    EXPECT_FALSE(monkey->isPending());
    std::optional<platform::RunMessage> click =
        platform::runQueue().take(platform::RunMessageId::SimulatedSurveyAnswer, platform::RunMessageId::SimulatedSurveyAnswer);
    std::optional<platform::RunMessage> answer =
        platform::runQueue().take(platform::RunMessageId::SimulatedResponse, platform::RunMessageId::SimulatedResponse);
    ASSERT_TRUE(click.has_value());
    ASSERT_TRUE(answer.has_value());
    ASSERT_NE(click->payloadAs<SimulatedResponse>(), answer->payloadAs<SimulatedResponse>());
    click.reset();
    ASSERT_NE(answer->payloadAs<SimulatedResponse>(), nullptr);
    EXPECT_EQ(answer->payloadAs<SimulatedResponse>()->event.wParam, 5005);
    EXPECT_EQ(answer->payloadAs<SimulatedResponse>()->target, &page);
}

// A response cancelled before its latency has passed is never posted, and the monkey can answer
// again at once.
TEST_F(MonkeyTest, ACancelledResponseIsNeverPosted)
{
    ASSERT_TRUE(buildWithMonkey(QStringLiteral("<trial t> /validresponse = (\" \") </trial>\n"))) << sent();
    platform::runQueue().drain();
    SimulatedResponse response;
    response.device = InputDeviceKeyboard;
    response.event = makeCodeEvent(57);
    monkey->startResponder(response, 100);
    clock.advance(50 * 10'000);
    monkey->cancelPending();
    EXPECT_FALSE(monkey->isPending());
    clock.advance(100 * 10'000);
    EXPECT_FALSE(platform::runQueue()
                     .take(platform::RunMessageId::SimulatedResponse, platform::RunMessageId::SimulatedResponse)
                     .has_value());
    monkey->startResponder(response, 10);
    clock.advance(10 * 10'000);
    monkey->pumpUntilResponded();
    EXPECT_TRUE(platform::runQueue()
                    .take(platform::RunMessageId::SimulatedResponse, platform::RunMessageId::SimulatedResponse)
                    .has_value());
}

} // namespace
} // namespace arvella
