/*
 * Drives the device input through the run queue: the tests post messages or feed fake devices,
 * then check what a poll or wait returns and which peers saw the messages on the way. The fixture
 * sets up a run window with a device input on it, routes the context's thread messages and hot
 * keys to that input, and gives it fake peers that record what they get. A poll deals with at most
 * one queued message and may say no while the answer is still queued, so tests repeat it; a wait
 * returns only with an answer or an abort, so its message is posted first.
 */
#include "engine/devices/GazeReceiver.h"
#include "engine/devices/MonkeySurveyPage.h"
#include "engine/devices/ParallelPort.h"
#include "engine/devices/PendingTextTarget.h"
#include "engine/devices/SerialDevice.h"
#include "engine/devices/SimulatedResponse.h"
#include "engine/devices/TrialInput.h"
#include "engine/devices/VoiceKeyInput.h"
#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"
#include "tests/support/SimRunTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace arvella {
namespace {

namespace Id = platform::RunMessageId;
using platform::RunMessage;

// The sink the message capture needs. The tests here look at polls, peers and stop flags, not at
// what the run reports to its host.
void ignoreMessage(const RuntimeMessage&) {}

// A serial device whose bytes arrive as the test feeds them; the simulated byte is read once.
class FakeSerialDevice final : public SerialDevice
{
public:
    bool open() override { return true; }
    bool read(quint8& byte) override
    {
        // Bytes that arrived go first, in order; the simulated one is read when none of them is
        // left.
        if (!arrived.empty()) {
            byte = arrived.front();
            arrived.pop_front();
            return true;
        }
        // Zero stands for no simulated byte, so a simulated 0 is never read. A 0 fed through
        // arrived is delivered like any other byte.
        if (simulated == 0)
            return false;
        byte = simulated;
        simulated = 0;
        return true;
    }
    void setSimulatedByte(quint8 byte) override { simulated = byte; }
    // Drops the bytes that arrived but not a pending simulated byte, and counts the calls, so a
    // test can tell that the device input flushed this device.
    bool flush() override
    {
        arrived.clear();
        ++flushes;
        return true;
    }

    std::deque<quint8> arrived;
    quint8 simulated = 0;
    int flushes = 0;
};

// Parallel ports whose registers read as the simulated value OR the mask.
class FakeParallelPort final : public ParallelPort
{
public:
    int portCount() const override { return 1; }
    bool open() override { return true; }
    void close() override {}
    quint16 portAddress(int, bool) override { return 0x378; }
    void setPortAddress(int, quint16) override {}
    // Logs the port and a 1, the same number that selects the data register in pollParallelPort;
    // readStatus logs a 2. The log thus shows which register a poll really went to.
    bool readData(int portNumber, quint32& value, quint32 mask) override
    {
        reads.push_back({portNumber, 1});
        value = simulated | mask;
        return true;
    }
    bool readStatus(int portNumber, quint32& value, quint32 mask) override
    {
        reads.push_back({portNumber, 2});
        value = simulated | mask;
        return true;
    }
    bool setSimulatedValue(quint8 value) override
    {
        simulated = value;
        return true;
    }

    // Shared by both registers and kept after a read, unlike the simulated byte of the serial
    // device: it stays until another value replaces it.
    quint8 simulated = 0;
    std::vector<std::pair<int, int>> reads;
};

// Response collection as far as the device input sees it.
class FakeTrialInput final : public TrialInput
{
public:
    void recordMousePosition(const InputEventRecord& event) override { mouse.push_back(event); }
    // Keeps the horizontal position alone, while the gaze receiver below keeps the vertical one,
    // so a test can tell which of the two a sample reached.
    void applyGazeSample(const GazeSample& sample) override { gaze.push_back(sample.focusPixelX); }
    // Records each message offered, then answers with consumes, which lets a test play a trial
    // that uses the message up.
    bool offerMessage(const RunMessage& message) override
    {
        offered.push_back(message.id);
        return consumes;
    }

    std::vector<InputEventRecord> mouse;
    std::vector<double> gaze;
    std::vector<quint32> offered;
    bool consumes = false;
};

class FakeGazeReceiver final : public GazeReceiver
{
public:
    void processGazeSample(const GazeSample& sample) override { samples.push_back(sample.focusPixelY); }
    std::vector<double> samples;
};

class FakeVoiceKey final : public VoiceKeyInput
{
public:
    void handleBuffer(const RunMessage&) override { ++buffers; }
    // Once a buffer has been handled this stays true; nothing sets the count back.
    bool isTriggered() override { return buffers > 0; }
    int buffers = 0;
};

// A model element that also takes pending text, because a simulated response names its target by
// pointing at this one object.
class FakeListener final : public Element, public PendingTextTarget
{
public:
    using Element::Element;
    void setPendingText(const QString& text) override { pending = text; }
    // Unset until text arrives, so that an empty text would still differ from none.
    std::optional<QString> pending;
};

class FakeSurveyPage final : public Element, public MonkeySurveyPage
{
public:
    using Element::Element;
    void generateMonkeyResponses() override { ++generated; }
    int generated = 0;
};

// A run window offscreen with its device input, its handlers installed as the run manager
// installs them, and fake peers for the devices that come from elsewhere.
class DeviceInputMessagesTest : public testsupport::SimRunTest
{
protected:
    // The order matters. Both handlers dereference input, which is null until it is made further
    // down, so no message may be dispatched before then. The window has to exist before the device
    // input is initialized with it.
    void SetUp() override
    {
        installRunEnvironment();
        context.setThreadMessageHandler([this](RunMessage& message) { return input->handleThreadMessage(message); });
        context.setHotKeyHandler([this](quint64 id, qint64 lParam) { return input->handleHotKey(id, lParam); });
        window = std::make_unique<RunWindow>(context);
        ASSERT_TRUE(window->create());
        // The first argument lets mouse input in; a later test passes false there to have it
        // dropped.
        window->setMouseMode(true, true);
        input = std::make_unique<DeviceInput>(context);
        ASSERT_TRUE(input->initialize(window.get()));
        // No serial ports are listed: the tests pass their device to the poll itself, and list it
        // only where flush has to reach it.
        DeviceInputPeers peers;
        peers.trialInput = &trial;
        peers.gazeReceiver = &tracker;
        peers.voiceKey = &voiceKey;
        peers.parallelPort = &parallel;
        input->setPeers(peers);
    }

    // Takes things down in reverse: the device input before the window it was initialized with,
    // and both before the run environment they were made in.
    void TearDown() override
    {
        input.reset();
        window.reset();
        restoreRunEnvironment();
    }

    // Without text the message has a null payload, which is not the same as a payload holding an
    // empty string; one of the cases below depends on it.
    static void post(quint32 id, quint64 wParam = 0, qint64 lParam = 0, std::optional<QString> text = std::nullopt)
    {
        platform::runQueue().post(id, wParam, lParam, text ? platform::makePayload(*text) : nullptr);
    }
    static void postResponse(quint32 id, const SimulatedResponse& response)
    {
        platform::runQueue().post(id, 0, 0, platform::makePayload(response));
    }
    // Pumps until the run queue is empty (a moved cursor adds its own mouse message).
    static void pumpAll()
    {
        // Limited to eight rounds, so that a message which keeps causing another one cannot hang
        // the test.
        for (int i = 0; i < 8 && pumpMessage(); ++i) {
        }
    }
    // Runs poll until it answers, at most steps times; whether it did.
    static bool pollUntil(const std::function<bool()>& poll, int steps = 8)
    {
        // Eight steps are more than the messages a test here queues for one poll. Where no answer
        // is expected, all eight are used up before this returns false.
        for (int i = 0; i < steps; ++i) {
            if (poll())
                return true;
        }
        return false;
    }

    // Has to stand before context, which is bound to a part of it; members are initialized in the
    // order of their declaration.
    arvella::testing::MessageCapture run{&ignoreMessage};
    RunContext& context = run.context;
    std::unique_ptr<RunWindow> window;
    std::unique_ptr<DeviceInput> input;
    FakeTrialInput trial;
    FakeGazeReceiver tracker;
    FakeVoiceKey voiceKey;
    FakeParallelPort parallel;

private:
};

// Each case posts one message and repeats one poll. The cases that expect no answer matter as much
// as the others: the message is taken off the queue, yet the out value stays as it was.
TEST_F(DeviceInputMessagesTest, PostedAnswersReachTheirPolls)
{
    struct Case
    {
        const char* name;
        quint32 id;
        quint64 wParam;
        std::optional<QString> text;
        // The poll; its out value as text.
        std::function<bool(DeviceInput&, QString&)> poll;
        bool answers;
        const char* expected;
    };
    // Turns a poll with a number as its out value into the common form of the table. The number
    // starts at -1, so "-1" as the expected text means that the poll wrote nothing.
    auto code = [](bool (DeviceInput::*poll)(qint32&)) {
        return [poll](DeviceInput& input, QString& out) {
            qint32 value = -1;
            const bool result = (input.*poll)(value);
            out = QString::number(value);
            return result;
        };
    };
    auto openEnded = [](DeviceInput& input, QString& out) { return input.pollOpenEnded(out); };
    // The 38 here has to equal the first parameter of the message: the result posted with 38 is
    // taken, the one posted with 39 is not.
    auto recognition = [](DeviceInput& input, QString& out) { return input.pollSpeech(out, 38); };
    const Case cases[] = {
        {"likert", Id::LikertButton, 4, std::nullopt, code(&DeviceInput::pollLikert), true, "4"},
        {"instruct", Id::InstructButton, 2, std::nullopt, code(&DeviceInput::pollInstruct), true, "2"},
        {"survey", Id::SurveyButton, 7, std::nullopt, code(&DeviceInput::pollSurvey), true, "7"},
        {"likert waits for its own", Id::SurveyButton, 7, std::nullopt, code(&DeviceInput::pollLikert), false, "-1"},
        {"open-ended", Id::OpenEndedAnswer, 0, QStringLiteral("blue sky"), openEnded, true, "blue sky"},
        {"open-ended without text", Id::OpenEndedAnswer, 0, std::nullopt, openEnded, true, ""},
        {"speech recognition", Id::SpeechResult, 38, QStringLiteral("left"), recognition, true, "left"},
        {"speech hypothesis not awaited", Id::SpeechResult, 39, QStringLiteral("left"), recognition, false, ""},
    };
    for (const Case& c : cases) {
        post(c.id, c.wParam, 0, c.text);
        QString out;
        EXPECT_EQ(pollUntil([&] { return c.poll(*input, out); }), c.answers) << c.name;
        EXPECT_EQ(out, QLatin1String(c.expected)) << c.name;
        // Also holds for the cases without an answer: a message nobody waits for is removed, not
        // left to block the ones behind it.
        EXPECT_TRUE(platform::runQueue().isEmpty()) << c.name;
        EXPECT_FALSE(context.stopFlags().anyRequested()) << c.name;
    }
}

TEST_F(DeviceInputMessagesTest, WaitingForOneMessagePassesTheOthersToTheTrial)
{
    post(Id::SurveyButton, 3);
    post(Id::OpenEndedAnswer, 0, 0, QStringLiteral("text"));
    post(Id::LikertButton, 5);
    qint32 code = 0;
    // One message per poll: the first takes the survey button, the second the open-ended answer,
    // and the third finds the button it waits for.
    EXPECT_FALSE(input->pollLikert(code));
    EXPECT_FALSE(input->pollLikert(code));
    EXPECT_TRUE(input->pollLikert(code));
    EXPECT_EQ(code, 5);
    // The awaited button is missing from the list: a message that answers the poll is not offered
    // to the trial.
    EXPECT_EQ(trial.offered, (std::vector<quint32>{Id::SurveyButton, Id::OpenEndedAnswer}));

    // Instruction pages take their own buttons only: nothing goes to the trial.
    trial.offered.clear();
    // The survey button ahead of the awaited one is dropped here, where pollLikert above would
    // have passed it on.
    post(Id::SurveyButton, 3);
    post(Id::InstructButton, 1);
    EXPECT_TRUE(pollUntil([&] { return input->pollInstruct(code); }));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(trial.offered.empty());

    // The blocking wait does the same, and a message the trial consumed is still not the answer.
    trial.consumes = true;
    // The trial now claims whatever it is offered. The wait must neither take that for its answer
    // nor stop there, but go on to the survey button and return 9.
    post(Id::LikertButton, 2);
    post(Id::SurveyButton, 9);
    EXPECT_TRUE(input->waitSurvey(code));
    EXPECT_EQ(code, 9);
    EXPECT_EQ(trial.offered, std::vector<quint32>{Id::LikertButton});
    // In dialog mode the window's input goes to its controls and the answers still arrive; with
    // mouse input refused, mouse messages are dropped before anything sees them but the position
    // record.
    trial.offered.clear();
    window->setDialogMode(true);
    // Built by hand, because post has no way to mark a message as window input. The key must not
    // show up among the offered messages checked at the end.
    RunMessage key;
    key.id = Id::KeyDown;
    key.windowInput = true;
    platform::runQueue().post(std::move(key));
    post(Id::LikertButton, 6);
    EXPECT_TRUE(input->waitLikert(code));
    EXPECT_EQ(code, 6);
    window->setDialogMode(false);
    window->setMouseMode(false, true);
    // Refused as input, so it is not offered to the trial, but its position is recorded first;
    // that is the one entry trial.mouse holds at the end.
    post(Id::LeftButtonDown);
    post(Id::SurveyButton, 1);
    EXPECT_TRUE(input->waitSurvey(code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(trial.offered.empty());
    EXPECT_EQ(trial.mouse.size(), 1u);
}

// Each wait is ended in three ways. It returns true in all of them although no answer came, so a
// caller has to look at the stop flags before it uses the out value.
TEST_F(DeviceInputMessagesTest, AnAbortEndsEveryWait)
{
    FakeSerialDevice serial;
    const std::pair<const char*, std::function<bool()>> waits[] = {
        {"key", [&] { qint32 c; return input->waitKey(c); }},
        {"joystick", [&] { qint32 c; return input->waitJoystick(c); }},
        {"mouse", [&] { InputEventRecord e; return input->waitMouse(e, InputDeviceMouse); }},
        {"gaze", [&] { GazeSample s; return input->waitGaze(s); }},
        {"open-ended", [&] { QString t; return input->waitOpenEnded(t); }},
        {"speech", [&] { QString t; return input->waitSpeech(t, 38); }},
        {"voice key", [&] { qint32 f = 0; return input->waitVoiceKey(f); }},
        {"likert", [&] { qint32 c; return input->waitLikert(c); }},
        {"survey", [&] { qint32 c; return input->waitSurvey(c); }},
        {"port", [&] { qint32 b; return input->waitPort(&serial, b); }},
        {"parallel port", [&] { quint32 v; return input->waitParallelPort(1, 3, v, 0); }},
    };
    namespace HotKeyId = platform::HotKeyId;
    // Packed as the hot key message carries it: the modifier in the low 16 bits and the key code
    // above them.
    const qint64 ctrlQ = qint64(platform::HotKeyModifier::Control | (quint32('Q') << 16));
    const qint64 ctrlB = qint64(platform::HotKeyModifier::Control | (quint32('B') << 16));
    for (const auto& [name, wait] : waits) {
        // A flag already set, and Ctrl+Q or Ctrl+B arriving behind other input.
        context.stopFlags().clear();
        // The flag alone, with nothing posted: a wait has to look at the flags themselves, or it
        // would sit on an empty queue.
        context.stopFlags().quitCommandRequested = true;
        EXPECT_TRUE(wait()) << name;

        context.stopFlags().clear();
        // A message that answers none of the waits. It stands ahead of the hot key, so the wait
        // has to get past it first.
        post(Id::SurveyButton + 100);
        post(Id::HotKey, HotKeyId::CtrlQ, ctrlQ);
        EXPECT_TRUE(wait()) << name;
        // Ctrl+Q sets quitRequested, a different flag from the quitCommandRequested set by hand
        // above; either one ends a wait.
        EXPECT_TRUE(context.stopFlags().quitRequested) << name;

        context.stopFlags().clear();
        post(Id::HotKey, HotKeyId::CtrlB, ctrlB);
        EXPECT_TRUE(wait()) << name;
        EXPECT_TRUE(context.stopFlags().skipBlockRequested) << name;
        // Whatever the wait left in the queue must not reach the next wait of the table.
        platform::runQueue().drain();
    }
}

// Each case posts one simulated response and expects the poll of that device to answer as if the
// device itself had. The table covers how values are cut down or combined on the way.
TEST_F(DeviceInputMessagesTest, SimulatedResponsesReachThePollOfTheirDevice)
{
    context.setSimulatedRunQuery([] { return true; });
    FakeSerialDevice serial;
    auto listener = makeElement<FakeListener>(QStringLiteral("server"), QString(), element::tcpiplistener);

    // An event that carries only a code, and a message number where one is given.
    auto code = [](qint64 wParam, quint32 message = inputMessage::None) {
        return InputEventRecord{0, wParam, message};
    };
    // Fits a poll with a number as its out value to the table. It starts at -1, so a value that
    // was never written cannot pass for a real one.
    auto byteOf = [&](std::function<bool(qint32&)> poll) {
        return [poll](QString& out) {
            qint32 value = -1;
            const bool result = poll(value);
            out = QString::number(value);
            return result;
        };
    };
    struct Case
    {
        qint32 device;
        InputEventRecord event;
        QString text;
        std::function<bool(QString&)> poll;
        const char* expected;
    };
    // The serial case keeps the low byte only: 0x1FE is 510, and 510 - 256 = 254. In the mouse
    // case the expected 516 is the message number of MouseRightDown, followed by the position.
    const Case cases[] = {
        {InputDeviceKeyboard, code(30), {}, byteOf([&](qint32& c) { return input->pollKey(c); }), "30"},
        {InputDeviceCom, code(0x1FE), {}, byteOf([&](qint32& c) { return input->pollPort(&serial, c); }), "254"},
        {InputDeviceXid, code(3), {}, byteOf([&](qint32& c) { return input->pollPort(&serial, c); }), "3"},
        {InputDeviceLpt, code(0x40), {},
         [&](QString& out) {
             // The fake port returns the simulated value with the mask bits set: 0x40 | 0x07 =
             // 0x47, which is 71.
             quint32 value = 0;
             const bool result = input->pollParallelPort(1, 2, value, 0x07);
             out = QString::number(value);
             return result;
         },
         "71"},
        {InputDeviceLikert, makeLikertEvent(3), {}, byteOf([&](qint32& c) { return input->pollLikert(c); }), "3"},
        {InputDeviceInstruct, makeInstructEvent(2), {}, byteOf([&](qint32& c) { return input->pollInstruct(c); }), "2"},
        {InputDeviceSurveyItem, makeSurveyEvent(6), {}, byteOf([&](qint32& c) { return input->pollSurvey(c); }), "6"},
        {InputDeviceOpenEnded, code(0), QStringLiteral("an answer"),
         [&](QString& out) { return input->pollOpenEnded(out); }, "an answer"},
        {InputDeviceSpeech, code(38), QStringLiteral("yes"), [&](QString& out) { return input->pollSpeech(out, 38); },
         "yes"},
        {InputDeviceVoiceKey, makeVoiceEvent(), {}, byteOf([&](qint32& f) { return input->pollVoiceKey(f); }), "1"},
        {InputDeviceMouseKey, makeMouseEvent(12, 34, MouseRightDown), {},
         [&](QString& out) {
             InputEventRecord event;
             const bool result = input->pollMouse(event, InputDeviceMouseKey);
             out = QStringLiteral("%1 %2,%3").arg(event.message).arg(event.x()).arg(event.y());
             return result;
         },
         "516 12,34"},
        {InputDeviceEyeTracker, makeGazeSample(640, 480), {},
         [&](QString& out) {
             GazeSample sample;
             const bool result = input->pollGaze(sample);
             out = QStringLiteral("%1,%2").arg(sample.focusPixelX).arg(sample.focusPixelY);
             return result;
         },
         "640,480"},
    };
    for (const Case& c : cases) {
        // Clears what an earlier case may have left in the devices, so that each poll can be
        // answered only by its own response.
        input->flush();
        SimulatedResponse response;
        response.event = c.event;
        response.device = c.device;
        response.port = &serial;
        response.text = c.text;
        postResponse(Id::SimulatedResponse, response);
        QString out;
        EXPECT_TRUE(pollUntil([&] { return c.poll(out); })) << inputDeviceKeyword(c.device).toStdString();
        EXPECT_EQ(out, QLatin1String(c.expected)) << inputDeviceKeyword(c.device).toStdString();
        // A case can leave messages behind its answer, such as the one a moved cursor adds.
        platform::runQueue().drain();
    }
    // A single read over the whole table, made by the parallel port case: port 1, register 2 for
    // the status.
    EXPECT_EQ(parallel.reads, (std::vector<std::pair<int, int>>{{1, 2}}));

    // Text for the TCP listener becomes its pending text.
    SimulatedResponse text;
    text.device = InputDeviceTcpIpListener;
    text.target = listener.get();
    text.text = QStringLiteral("GO");
    postResponse(Id::SimulatedResponse, text);
    // Pumped and not polled, since no poll waits for this text; handling the message is what hands
    // it to the target.
    pumpAll();
    EXPECT_EQ(listener->pending, std::optional<QString>(QStringLiteral("GO")));

    // A survey click lets the page answer its items.
    auto page = makeElement<FakeSurveyPage>(QStringLiteral("page"), QString(), element::surveypage);
    // Needs no event and no device: the message has an id of its own, and the target alone says
    // which page is to answer.
    SimulatedResponse click;
    click.target = page.get();
    postResponse(Id::SimulatedSurveyAnswer, click);
    pumpAll();
    EXPECT_EQ(page->generated, 1);
    EXPECT_TRUE(platform::runQueue().isEmpty());
    EXPECT_FALSE(context.stopFlags().anyRequested());
}

TEST_F(DeviceInputMessagesTest, GazeSamplesGoToTheTrialAndTheTrackerAndStillReachThePoll)
{
    input->simulateGaze(150, 250);
    GazeSample sample;
    // Repeated because the sample travels through the queue and a single poll need not reach it.
    ASSERT_TRUE(pollUntil([&] { return input->pollGaze(sample); }));
    EXPECT_DOUBLE_EQ(sample.focusPixelX, 150);
    EXPECT_DOUBLE_EQ(sample.focusPixelY, 250);
    // The trial has the horizontal and the tracker the vertical position of the same sample, each
    // exactly once, though the poll returned it as well.
    EXPECT_EQ(trial.gaze, std::vector<double>{150});
    EXPECT_EQ(tracker.samples, std::vector<double>{250});
    EXPECT_TRUE(platform::runQueue().isEmpty());

    // Without peers the sample only reaches the poll.
    input->setPeers({});
    input->simulateGaze(1, 2);
    ASSERT_TRUE(pollUntil([&] { return input->pollGaze(sample); }));
    // Still the one sample from before, so the second never reached the tracker that was removed.
    EXPECT_EQ(tracker.samples.size(), 1u);
}

TEST_F(DeviceInputMessagesTest, MouseMessagesReachTheTrialAndStillReachThePoll)
{
    RunMessage message;
    message.id = Id::LeftButtonDown;
    // A negative coordinate, as on a screen left of the main one; it has to come back as -5 and
    // not as a large positive number.
    message.lParam = platform::packPoint(-5, 40);
    message.windowInput = true;
    platform::runQueue().post(std::move(message));
    post(Id::ExtraButtonDown, 0, platform::packPoint(1, 2));
    InputEventRecord event;
    // The left button answers the first poll. The second poll takes the extra button and says no,
    // but the position is recorded all the same, so the trial ends up with two entries.
    EXPECT_TRUE(input->pollMouse(event, InputDeviceMouse));
    EXPECT_EQ(event.x(), -5);
    EXPECT_FALSE(input->pollMouse(event, InputDeviceMouse));
    ASSERT_EQ(trial.mouse.size(), 2u);
    EXPECT_EQ(trial.mouse[0].message, Id::LeftButtonDown);
    EXPECT_EQ(trial.mouse[0].y(), 40);
    // Not one of the eleven events: recorded as a left double-click position.
    EXPECT_EQ(trial.mouse[1].message, Id::LeftButtonDoubleClick);
    EXPECT_EQ(trial.mouse[1].x(), 1);
}

TEST_F(DeviceInputMessagesTest, PortPollsReadTheirDevice)
{
    FakeSerialDevice serial;
    qint32 byte = -1;
    EXPECT_FALSE(input->pollPort(&serial, byte));
    // Without a device the poll says no and does not fail.
    EXPECT_FALSE(input->pollPort(nullptr, byte));
    // The 0 is there on purpose: only the return value tells whether a byte came, so a zero byte
    // counts as an answer.
    serial.arrived = {7, 0};
    EXPECT_TRUE(input->pollPort(&serial, byte));
    EXPECT_EQ(byte, 7);
    EXPECT_TRUE(input->pollPort(&serial, byte));
    EXPECT_EQ(byte, 0);
    // A simulated byte is read once.
    input->simulatePortInput(&serial, 0x305);
    EXPECT_TRUE(input->waitPort(&serial, byte));
    EXPECT_EQ(byte, 5);
    EXPECT_FALSE(input->pollPort(&serial, byte));

    // Parallel ports: kind 1 the data and 2 the status register; other kinds read nothing.
    input->simulateParallelPortInput(0x1F0);
    quint32 value = 0;
    EXPECT_TRUE(input->pollParallelPort(2, 1, value, 0));
    EXPECT_EQ(value, 0xF0u);
    EXPECT_TRUE(input->waitParallelPort(3, 2, value, 0x01));
    EXPECT_EQ(value, 0xF1u);
    EXPECT_FALSE(input->pollParallelPort(1, 0, value, 0));
    // Two entries for three calls: kind 0 was turned down before the port was touched.
    EXPECT_EQ(parallel.reads, (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}}));

    // The run's serial devices lose their pending input with the rest; without peers nothing is
    // read.
    DeviceInputPeers peers;
    // Replaces the whole set of peers. The parallel port is therefore gone too, which is why the
    // last poll of this test says no.
    peers.serialPorts = {&serial};
    input->setPeers(peers);
    serial.arrived = {1, 2};
    // The device is listed among the peers now, so flush reaches it and the two waiting bytes are
    // lost.
    input->flush();
    EXPECT_EQ(serial.flushes, 1);
    EXPECT_FALSE(input->pollPort(&serial, byte));
    EXPECT_FALSE(input->pollParallelPort(1, 1, value, 0));
}

TEST_F(DeviceInputMessagesTest, VoiceKeyBuffersAreTakenAndTheTriggerAnswers)
{
    qint32 flag = 0;
    // Nothing has been recorded yet, so the trigger has not fired and the poll says no.
    EXPECT_FALSE(input->pollVoiceKey(flag));
    post(Id::VoiceKeyBuffer);
    EXPECT_TRUE(pollUntil([&] { return input->pollVoiceKey(flag); }));
    EXPECT_EQ(flag, 1);
    // The buffer was handed over once, however many polls it took to get the answer.
    EXPECT_EQ(voiceKey.buffers, 1);
    // Without the engine the buffer is still taken, and nothing triggers.
    input->setPeers({});
    post(Id::VoiceKeyBuffer);
    flag = 0;
    // Uses up all its steps: the buffer leaves the queue at one of them, but with no voice key to
    // ask, none of them can answer.
    EXPECT_FALSE(pollUntil([&] { return input->pollVoiceKey(flag); }));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(platform::runQueue().isEmpty());
}

} // namespace
} // namespace arvella
