#include "engine/native/devices/Input.h"

#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"
#include "tests/support/SimRunTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <limits>
#include <memory>

namespace arvella {
namespace {

using platform::SimClock;

std::vector<RuntimeMessage> g_inputMessages;
void recordInputMessage(const RuntimeMessage& message)
{
    g_inputMessages.push_back(message);
}

// A run window offscreen with its device input and response collection, and a script whose trials
// the collection answers; keys and mouse messages arrive at set instants of the simulated counter.
class InputTest : public testsupport::SimRunTest
{
protected:
    void SetUp() override
    {
        installRunEnvironment();
        g_inputMessages.clear();
        context.setHotKeyHandler([this](quint64 id, qint64 lParam) { return devices->handleHotKey(id, lParam); });
        display = std::make_unique<arvella::testing::StubDisplay>(context);
        window = std::make_unique<RunWindow>(context);
        ASSERT_TRUE(window->create());
        window->setMouseMode(true, true);
        devices = std::make_unique<DeviceInput>(context);
        ASSERT_TRUE(devices->initialize(window.get()));
        input = std::make_unique<Input>(context, *devices);
        DeviceInputPeers peers;
        peers.trialInput = input.get();
        devices->setPeers(peers);
    }

    void TearDown() override
    {
        devices->setPeers(DeviceInputPeers());
        input.reset();
        devices.reset();
        window.reset();
        restoreRunEnvironment();
    }

    // A fresh script of the text; its trial t.
    Trial* build(const QString& text)
    {
        input->reset();
        run.script.reset();
        run.script = Script::create(&context);
        run.script->createBuiltInElements();
        const QString path = QDir(runtimePath()).filePath(QStringLiteral("input.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        if (!run.script->buildScript(path, text)) {
            for (const RuntimeMessage& message : g_inputMessages)
                ADD_FAILURE() << message.attribute().toStdString() << ": " << message.text().toStdString();
            return nullptr;
        }
        return dynamic_cast<Trial*>(run.script->findElement(ElementFamily::Trials, QStringLiteral("t")));
    }

    qint64 countsAfter(qint64 ms) const { return clock.counts() + ms * clock.frequency() / 1000; }

    // A key pressed and released ms after now, as the window system delivers it.
    void keyAt(qint64 ms, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        clock.schedule(countsAfter(ms), [this, key, modifiers] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(window->windowHandle(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QCoreApplication::sendEvent(window->windowHandle(), &release);
        });
    }
    // A mouse message of the run window ms after now.
    void mouseAt(qint64 ms, quint32 id, int x, int y)
    {
        clock.schedule(countsAfter(ms), [id, x, y] {
            platform::RunMessage message;
            message.id = id;
            message.lParam = platform::packPoint(x, y);
            message.windowInput = true;
            platform::runQueue().post(std::move(message));
        });
    }

    arvella::testing::MessageCapture run{&recordInputMessage};
    RunContext& context = run.context;
    std::unique_ptr<arvella::testing::StubDisplay> display;
    std::unique_ptr<RunWindow> window;
    std::unique_ptr<DeviceInput> devices;
    std::unique_ptr<Input> input;

private:
};

TEST(InputLatencyTest, MillisecondsTakeTheDifferenceFirstAndTruncate)
{
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    struct Case
    {
        qint64 from;
        qint64 to;
        qint64 frequency;
        qint64 ms;
    };
    const Case cases[] = {
        {0, 0, 1'000'000'000, 0},
        {1'000'000, 1'999'999, 1'000'000'000, 0},       // 0.999999 ms truncates to 0
        {1'000'000, 2'999'999, 1'000'000'000, 1},       // 1.999999 ms
        {1'000'000, 1'999'999, 1'000'000, 999},         // 999.999 ms
        {5, 5 + 3'579'545 * 2, 3'579'545, 2000},        // an odd frequency, whole seconds
        {0, 3'579'544, 3'579'545, 999},                 // one count short of a second
        // Counters far from 0: the difference must be taken before scaling, or x 1000 overflows.
        {Max - 2'000'000'000, Max, 1'000'000'000, 2000},
        {Max / 2, Max / 2 + 123'456'789, 1'000'000'000, 123},
        // Hours on a nanosecond counter.
        {0, 36'000'000'000'000, 1'000'000'000, 36'000'000},
        {10, 20, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input::countsToMs(c.from, c.to, c.frequency), c.ms) << c.from << " " << c.to << " " << c.frequency;
}

TEST_F(InputTest, KeyboardResponsesAreJudgedAndTimedFromTheArmedDevice)
{
    struct Case
    {
        const char* attributes;
        std::vector<std::pair<qint64, Qt::Key>> keys;
        const char* text;
        bool correct;
        qint64 latency;
    };
    const Case cases[] = {
        // The first valid key ends the wait; its latency counts from the opened window.
        {"/validresponse = (\" \", \"a\") /correctresponse = (\" \")", {{237, Qt::Key_Space}}, "57", true, 237},
        {"/validresponse = (\" \", \"a\") /correctresponse = (\" \")", {{412, Qt::Key_A}}, "30", false, 412},
        // An invalid key is passed over; the latency is that of the valid one.
        {"/validresponse = (\" \") /correctresponse = (\" \")", {{100, Qt::Key_B}, {350, Qt::Key_Space}}, "57", true, 350},
        // With a time-out the same keys are polled.
        {"/validresponse = (\" \") /correctresponse = (\" \") /timeout = 2000", {{100, Qt::Key_B}, {1999, Qt::Key_Space}}, "57", true, 1999},
        // Nothing before the time-out: the time-out's latency and no response.
        {"/validresponse = (\" \") /correctresponse = (\" \") /timeout = 500", {{501, Qt::Key_Space}}, "0", false, 500},
        {"/validresponse = (\" \") /responsemode = anyresponse", {{80, Qt::Key_B}}, "48", false, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Trial* trial = build(QStringLiteral("<trial t> %1 </trial>\n").arg(QLatin1String(c.attributes)));
        ASSERT_NE(trial, nullptr);
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        const qint64 start = clock.counts();
        for (const auto& [ms, key] : c.keys)
            keyAt(ms, key);
        input->waitForResponse();
        input->stopListening();
        EXPECT_EQ(trial->response(), QLatin1String(c.text));
        EXPECT_EQ(trial->correct(), c.correct);
        EXPECT_EQ(trial->latency(), c.latency);
        if (QLatin1String(c.text) != QLatin1String("0")) {
            EXPECT_EQ(trial->altLatency(), c.latency);
            EXPECT_EQ(Input::countsToMs(start, input->acceptedCount(), clock.frequency()), c.latency);
        }
        input->reset();
        // Whatever the case left behind (a key after the time-out) goes before the next one.
        clock.sleepUntil(countsAfter(3000));
        devices->flush();
    }
}

TEST_F(InputTest, MouseResponsesAnswerByEventName)
{
    Trial* trial = build(QStringLiteral(
        "<trial t> /inputdevice = mouse /validresponse = (lbuttondown, rbuttondown) /correctresponse = (rbuttondown) "
        "</trial>\n"));
    ASSERT_NE(trial, nullptr);
    ASSERT_TRUE(input->attachTrial(trial));
    ASSERT_TRUE(input->startListening());
    namespace Id = platform::RunMessageId;
    mouseAt(40, Id::MouseMove, 10, 20);
    mouseAt(120, Id::LeftButtonUp, 11, 21);
    mouseAt(260, Id::RightButtonDown, 12, 22);
    input->waitForResponse();
    EXPECT_EQ(trial->response(), QStringLiteral("rbuttondown"));
    EXPECT_TRUE(trial->correct());
    EXPECT_EQ(trial->latency(), 260);
    EXPECT_EQ(input->event().x, 12);
    EXPECT_EQ(input->event().y, 22);
    input->stopListening();
    input->reset();
}

TEST_F(InputTest, PollingOncePerFrameSettlesLikeTheBlockingWait)
{
    Trial* trial = build(QStringLiteral("<trial t> /validresponse = (\" \") /correctresponse = (\" \") /timeout = 300 </trial>\n"));
    ASSERT_NE(trial, nullptr);

    // A key in the window.
    ASSERT_TRUE(input->attachTrial(trial));
    ASSERT_TRUE(input->startListening());
    keyAt(95, Qt::Key_Space);
    int frames = 0;
    const qint64 frame = clock.frequency() / 100;
    while (!input->pollForResponse() && frames < 1000) {
        ++frames;
        clock.sleepUntil(clock.counts() + frame);
    }
    EXPECT_EQ(trial->response(), QStringLiteral("57"));
    EXPECT_TRUE(trial->correct());
    EXPECT_GE(trial->latency(), 95);
    EXPECT_LT(trial->latency(), 105);
    input->stopListening();
    input->reset();

    // None: the time-out ends the polling with its latency.
    ASSERT_TRUE(input->attachTrial(trial));
    ASSERT_TRUE(input->startListening());
    frames = 0;
    while (!input->pollForResponse() && frames < 1000) {
        ++frames;
        clock.sleepUntil(clock.counts() + frame);
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(trial->response(), QStringLiteral("0"));
    EXPECT_EQ(trial->latency(), 300);
    EXPECT_FALSE(trial->correct());
    input->stopListening();
    input->reset();
}

TEST_F(InputTest, NoResponseModeRecordsNothingInBothForms)
{
    Trial* trial = build(QStringLiteral("<trial t> /validresponse = (\" \") /responsemode = noresponse </trial>\n"));
    ASSERT_NE(trial, nullptr);
    for (const bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "poll" : "wait");
        trial->setResult(true, 77, true, QStringLiteral("57"));
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        keyAt(10, Qt::Key_Space);
        const qint64 before = clock.counts();
        if (polled)
            EXPECT_TRUE(input->pollForResponse());
        else
            input->waitForResponse();
        EXPECT_EQ(clock.counts(), before);
        EXPECT_EQ(trial->latency(), 0);
        EXPECT_FALSE(trial->correct());
        EXPECT_EQ(trial->response(), QStringLiteral("0"));
        input->stopListening();
        input->reset();
        clock.sleepUntil(countsAfter(50));
        devices->flush();
    }
}

TEST_F(InputTest, AttachingATrialForgetsItsLastResponse)
{
    Trial* trial = build(QStringLiteral("<trial t> /validresponse = (\" \") </trial>\n"));
    ASSERT_NE(trial, nullptr);
    trial->setResult(true, 412, false, QStringLiteral("57"));
    ASSERT_TRUE(input->attachTrial(trial));
    EXPECT_EQ(trial->response(), QString());
    EXPECT_EQ(trial->latency(), 0);
    EXPECT_FALSE(trial->correct());
    input->reset();
}

TEST_F(InputTest, AHotKeyPressedBeforeTheWindowOpensEndsTheWait)
{
    Trial* trial = build(QStringLiteral("<trial t> /validresponse = (\" \") </trial>\n"));
    ASSERT_NE(trial, nullptr);
    ASSERT_TRUE(input->attachTrial(trial));
    // Ctrl+Q during the pause before the trial: seen when the window opens, never dropped with
    // the rest of the pending input.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    ASSERT_TRUE(input->startListening());
    input->waitForResponse();
    EXPECT_TRUE(context.stopFlags().quitRequested);
    EXPECT_EQ(trial->response(), QStringLiteral("Ctrl+'Q'"));
    EXPECT_TRUE(trial->correct());
    input->stopListening();
    input->reset();
}

TEST_F(InputTest, SimulatedLatenciesOfTheTimeoutModeStayPositive)
{
    Trial* trial =
        build(QStringLiteral("<trial t> /validresponse = (\" \") /responsemode = timeout(150) </trial>\n"));
    ASSERT_NE(trial, nullptr);
    ASSERT_TRUE(input->attachTrial(trial));
    ASSERT_EQ(input->timeout(), 150);
    input->seed(7, 11);
    // Mean 50, deviation 100: many draws fall below 0 and become 1; none is negative.
    bool sawOne = false;
    for (int i = 0; i < 200; ++i) {
        const qint64 latency = input->simulatedLatency();
        EXPECT_GE(latency, 0);
        sawOne = sawOne || latency == 1;
    }
    EXPECT_TRUE(sawOne);
    input->reset();
}

} // namespace
} // namespace arvella
