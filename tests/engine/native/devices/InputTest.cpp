#include "engine/native/devices/Input.h"

#include "engine/data/AuditTrail.h"
#include "engine/devices/Mouse.h"
#include "engine/devices/ParallelPort.h"
#include "engine/devices/RunningTrial.h"
#include "engine/devices/SerialDevice.h"
#include "engine/devices/SimulatedResponder.h"
#include "engine/devices/SpeechEngineBase.h"
#include "engine/devices/TcpIpListenerInput.h"
#include "engine/devices/VoiceKeyEngineBase.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "engine/flow/Trial.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunClock.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/model/PlainElement.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/window/RunWindow.h"
#include "engine/responses/Response.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/survey/QuestionControls.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/input/KeyMap.h"
#include "platform/input/SimKeySource.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"
#include "platform/speech/SimRecognizer.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SimRunTest.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QWindow>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace arvella {
namespace {

using platform::SimClock;
namespace Id = platform::RunMessageId;

std::vector<RuntimeMessage> g_inputMessages;
void recordInputMessage(const RuntimeMessage& message)
{
    g_inputMessages.push_back(message);
}

QStringList executionErrors()
{
    QStringList texts;
    for (const RuntimeMessage& message : g_inputMessages) {
        if (message.kind() == RuntimeMessageKind::ExecutionError)
            texts << message.text();
    }
    return texts;
}

// A trial whose run the test stands in for: its frame time counts from an origin the test sets,
// it records the response interrupts it is asked for, and as a rating question it has controls
// whose answers read as words.
class TestTrial final : public Trial, public survey::QuestionControls
{
public:
    using Trial::Trial;

    void applyResponseInterrupt(bool present) override { interrupts.push_back(present); }
    qint64 elapsedMs() const override
    {
        return Input::countsToMs(testOrigin, platform::performanceCounter(),
                                 platform::performanceFrequency());
    }
    void createControls() override { ++controlsCreated; }
    void destroyControls() override { ++controlsDestroyed; }
    QString answerText(qint32 answer) override { return QStringLiteral("point%1").arg(answer); }
    QString editText() override { return QString(); }
    qint32 numberOfPoints() const override { return 5; }

    qint64 testOrigin = 0;
    std::vector<bool> interrupts;
    int controlsCreated = 0;
    int controlsDestroyed = 0;
};

// A serial device (a port or a response pad) whose bytes arrive when the test feeds them, with a
// reaction timer of its own.
class FakeSerialDevice final : public SerialDevice
{
public:
    bool open() override { return true; }
    bool read(quint8& byte) override
    {
        if (arrived.empty())
            return false;
        byte = arrived.front();
        arrived.pop_front();
        return true;
    }
    qint64 responseTime() override { return padTime; }
    void resetTimer() override { ++timerResets; }

    std::deque<quint8> arrived;
    qint64 padTime = 0;
    int timerResets = 0;
};

// Parallel ports whose registers read once when the test sets a value.
class FakeParallelPort final : public ParallelPort
{
public:
    int portCount() const override { return 1; }
    bool open() override { return true; }
    void close() override {}
    quint16 portAddress(int, bool) override { return 0x378; }
    void setPortAddress(int, quint16) override {}
    bool readData(int, quint32& value, quint32) override { return take(value); }
    bool readStatus(int, quint32& value, quint32) override { return take(value); }
    bool enableDataInput(int portNumber) override
    {
        calls << QStringLiteral("enable %1").arg(portNumber);
        return true;
    }
    bool disableDataInput(int portNumber) override
    {
        calls << QStringLiteral("disable %1").arg(portNumber);
        return true;
    }

    std::optional<quint8> pending;
    QStringList calls;

private:
    bool take(quint32& value)
    {
        if (!pending)
            return false;
        value = *pending;
        pending.reset();
        return true;
    }
};

// A TCP listener element whose client message arrives when the test sets it.
class FakeListener final : public Element, public TcpIpListenerInput
{
public:
    using Element::Element;
    void resetListener() override { calls << QStringLiteral("reset"); }
    bool listen() override
    {
        calls << QStringLiteral("listen");
        return true;
    }
    void closeListener() override { calls << QStringLiteral("close"); }
    bool pollMessage(QString& text) override
    {
        pumpMessage();
        if (!message)
            return false;
        text = *message;
        message.reset();
        return true;
    }
    bool waitForMessage(QString& text) override { return pollMessage(text); }

    std::optional<QString> message;
    QStringList calls;
};

class FakeSpeechEngine final : public SpeechEngineBase
{
public:
    bool initialize() override { return true; }
    void markStartTime() override { calls << QStringLiteral("mark"); }
    qint64 lastLatency() const override { return latency; }
    bool startRecognition() override
    {
        calls << QStringLiteral("start");
        return true;
    }
    bool stopRecognition() override
    {
        calls << QStringLiteral("stop");
        return true;
    }
    bool activateRule(const QString&) override { return true; }
    bool deactivateRule(const QString&) override { return true; }
    bool flush() override { return true; }

    qint64 latency = 0;
    QStringList calls;
};

class FakeVoiceKey final : public VoiceKeyEngineBase
{
public:
    void handleBuffer(const platform::RunMessage&) override {}
    bool isTriggered() override { return triggered; }
    bool open(bool record) override
    {
        calls << QStringLiteral("open %1").arg(record);
        triggered = false;
        setRecordingPath(QStringLiteral("/data/voicerecord/t_7.wav"));
        return true;
    }
    bool stop() override
    {
        calls << QStringLiteral("stop");
        return true;
    }
    bool close(qint64, qint64 timeoutMs) override
    {
        calls << QStringLiteral("close %1").arg(timeoutMs);
        return true;
    }
    bool reset() override { return true; }
    qint64 onsetLatency() const override { return onset; }

    bool triggered = false;
    qint64 onset = 0;
    QStringList calls;
};

// Answers simulated trials by pressing the next key of its list a fixed time after it was asked.
class TestResponder final : public SimulatedResponder
{
public:
    TestResponder(SimClock& clock, DeviceInput& devices) : m_clock(clock), m_devices(devices) {}

    void scheduleResponse(Trial*, const InputDeviceSetting&, ValidResponseValues*) override
    {
        ++scheduled;
        if (keys.empty())
            return;
        const qint32 key = keys.front();
        keys.pop_front();
        pending = true;
        m_event = m_clock.schedule(m_clock.counts() + latencyMs * m_clock.frequency() / 1000, [this, key] {
            m_devices.simulateKey(key);
            pending = false;
        });
    }
    bool isPending() const override { return pending; }
    void cancelPending() override
    {
        ++cancelled;
        if (pending)
            m_clock.cancel(m_event);
        pending = false;
    }

    std::deque<qint32> keys;
    qint64 latencyMs = 25;
    bool pending = false;
    int scheduled = 0;
    int cancelled = 0;

private:
    SimClock& m_clock;
    DeviceInput& m_devices;
    SimClock::EventId m_event = 0;
};

class FixedRunClock final : public RunClock
{
public:
    qint64 elapsedMs() override { return ms; }
    qint64 ms = 0;
};

class AuditRecorder final : public AuditTrail
{
public:
    bool isAuditing() const override { return auditing; }
    void appendAuditEntry(const QString& entry) override { entries << entry; }
    bool auditing = true;
    QStringList entries;
};

// A run window offscreen with its renderer on the simulated display (100 Hz: 10 ms frames), its
// device input and response collection, and a script whose trial t the collection answers; keys,
// mouse messages and device input arrive at set instants of the simulated counter.
class InputTest : public testsupport::SimRunTest
{
protected:
    void SetUp() override
    {
        installRunEnvironment();
        g_inputMessages.clear();
        context.setHotKeyHandler(
            [this](quint64 id, qint64 lParam) { return devices->handleHotKey(id, lParam); });
        auto presenter = std::make_unique<platform::SimPresenter>(clock, 100.0);
        sim = presenter.get();
        display = std::make_unique<Direct2DGraphics>(context, std::move(presenter));
        window = std::make_unique<RunWindow>(context);
        ASSERT_TRUE(window->create());
        window->setMouseMode(true, true);
        ASSERT_TRUE(display->open());
        devices = std::make_unique<DeviceInput>(context);
        ASSERT_TRUE(devices->initialize(window.get()));
        input = std::make_unique<Input>(context, *devices);
        DeviceInputPeers peers;
        peers.trialInput = input.get();
        devices->setPeers(peers);
    }

    void TearDown() override
    {
        context.setSimulatedResponder(nullptr);
        context.setRunClock(nullptr);
        devices->setPeers(DeviceInputPeers());
        input.reset();
        devices.reset();
        run.script.reset();
        window.reset();
        display.reset();
        restoreRunEnvironment();
    }

    // A fresh script of the text; its trial t. With ownTrial, t is a TestTrial declared by that
    // text (its own "<trial t> ... </trial>") and the rest comes from text.
    Trial* build(const QString& text, const QString& ownTrial = QString(),
                 const std::function<void(Script&)>& declare = {})
    {
        input->reset();
        run.script.reset();
        run.script = Script::create(&context);
        run.script->createBuiltInElements();
        if (declare)
            declare(*run.script);
        if (!ownTrial.isEmpty()) {
            auto* trial = run.script->createElement<TestTrial>(QStringLiteral("t"), QString());
            trial->parseDefinition(ownTrial, int(ownTrial.indexOf(u'>')) + 1);
        }
        const QString path = QDir(runtimePath()).filePath(QStringLiteral("input.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        g_inputMessages.clear();
        if (!run.script->buildScript(path, text)) {
            for (const RuntimeMessage& message : g_inputMessages)
                ADD_FAILURE() << message.attribute().toStdString() << ": " << message.text().toStdString();
            return nullptr;
        }
        g_inputMessages.clear();
        return dynamic_cast<Trial*>(run.script->findElement(ElementFamily::Trials, QStringLiteral("t")));
    }
    Stimulus* stimulus(const char* name) const
    {
        return Stimulus::fromElement(run.script->findStimulus(QLatin1String(name)));
    }
    // Prepares the stimuli as the trial run does before presenting.
    void prepare(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            Stimulus* prepared = stimulus(name);
            ASSERT_NE(prepared, nullptr) << name;
            ASSERT_TRUE(prepared->prepare()) << name;
        }
    }

    qint64 countsAfter(qint64 ms) const { return clock.counts() + ms * clock.frequency() / 1000; }
    qint64 msSince(qint64 counts) const
    {
        return Input::countsToMs(counts, clock.counts(), clock.frequency());
    }
    // Runs action ms after now.
    void at(qint64 ms, std::function<void()> action) { clock.schedule(countsAfter(ms), std::move(action)); }

    // A key pressed and released ms after now, as the window system delivers it.
    void keyAt(qint64 ms, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        at(ms, [this, key, modifiers] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(window->windowHandle(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QCoreApplication::sendEvent(window->windowHandle(), &release);
        });
    }
    // A mouse message of the run window ms after now, posted to the run queue.
    void mouseAt(qint64 ms, quint32 id, int x, int y)
    {
        at(ms, [id, x, y] {
            platform::RunMessage message;
            message.id = id;
            message.lParam = platform::packPoint(x, y);
            message.windowInput = true;
            platform::runQueue().post(std::move(message));
        });
    }

    // The trial's response, collected by the blocking wait or by polling once per 10 ms frame.
    void collect(bool polled)
    {
        if (!polled) {
            input->waitForResponse();
            return;
        }
        const qint64 frame = clock.frequency() / 100;
        for (int frames = 0; frames < 10'000 && !input->pollForResponse(); ++frames)
            clock.sleepUntil(clock.counts() + frame);
    }
    // Ends the trial's collection and lets whatever the case left behind go before the next one.
    void finish()
    {
        input->stopListening();
        input->reset();
        clock.sleepUntil(countsAfter(3000));
        devices->flush();
        platform::runQueue().drain();
    }

    // Pixels of the renderer's screen in the rectangle that are mostly red.
    int redPixels(const PixelRect& rect) const
    {
        const QImage image = display->primaryImage();
        int count = 0;
        for (int y = rect.top; y < rect.top + rect.height && y < image.height(); ++y) {
            for (int x = rect.left; x < rect.left + rect.width && x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.red() > 200 && colour.green() < 80 && colour.blue() < 80)
                    ++count;
            }
        }
        return count;
    }

    arvella::testing::MessageCapture run{&recordInputMessage};
    RunContext& context = run.context;
    platform::SimPresenter* sim = nullptr; // owned by the display
    std::unique_ptr<Direct2DGraphics> display;
    std::unique_ptr<RunWindow> window;
    std::unique_ptr<DeviceInput> devices;
    std::unique_ptr<Input> input;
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
        {1'000'000, 1'999'999, 1'000'000'000, 0}, // 0.999999 ms truncates to 0
        {1'000'000, 2'999'999, 1'000'000'000, 1}, // 1.999999 ms
        {1'000'000, 1'999'999, 1'000'000, 999},   // 999.999 ms
        {5, 5 + 3'579'545 * 2, 3'579'545, 2000},  // an odd frequency, whole seconds
        {0, 3'579'544, 3'579'545, 999},           // one count short of a second
        // Counters far from 0: the difference must be taken before scaling, or x 1000 overflows.
        {Max - 2'000'000'000, Max, 1'000'000'000, 2000},
        {Max / 2, Max / 2 + 123'456'789, 1'000'000'000, 123},
        // Hours on a nanosecond counter.
        {0, 36'000'000'000'000, 1'000'000'000, 36'000'000},
        {10, 20, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input::countsToMs(c.from, c.to, c.frequency), c.ms)
            << c.from << " " << c.to << " " << c.frequency;
}

TEST(InputLatencyTest, WindowTimesRoundToWholeFrames)
{
    struct Case
    {
        qint64 ms;
        double frame;
        qint64 rounded;
    };
    const Case cases[] = {
        {405, 10.0, 410},                                                   // half a frame rounds up
        {404, 10.0, 400},          {0, 10.0, 0}, {300, 1000.0 / 60.0, 300}, // 18 frames of 16.67 ms = 300.0
        {310, 1000.0 / 60.0, 316}, // 18.6 frames: 19 x 16.67 = 316.67, truncated
        {305, 0.0, 305},           // no refresh rate known: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input::roundToFrames(c.ms, c.frame), c.rounded) << c.ms << " at " << c.frame;
}

TEST_F(InputTest, ResponsesAreJudgedAndTimedFromTheArmedDeviceInEveryMode)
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
        {"/validresponse = (\" \", \"a\") /correctresponse = (\" \")",
         {{237, Qt::Key_Space}},
         "57",
         true,
         237},
        {"/validresponse = (\" \", \"a\") /correctresponse = (\" \")", {{412, Qt::Key_A}}, "30", false, 412},
        // An invalid key is passed over; the latency is that of the valid one.
        {"/validresponse = (\" \") /correctresponse = (\" \")",
         {{100, Qt::Key_B}, {350, Qt::Key_Space}},
         "57",
         true,
         350},
        // With a time-out the same keys are polled.
        {"/validresponse = (\" \") /correctresponse = (\" \") /timeout = 2000",
         {{100, Qt::Key_B}, {1950, Qt::Key_Space}},
         "57",
         true,
         1950},
        // Nothing before the time-out: the time-out's latency and no response.
        {"/validresponse = (\" \") /correctresponse = (\" \") /timeout = 500",
         {{501, Qt::Key_Space}},
         "0",
         false,
         500},
        {"/validresponse = (\" \") /responsemode = timeout(300)", {{301, Qt::Key_Space}}, "0", false, 300},
        // Any key ends mode anyresponse, valid or not.
        {"/validresponse = (\" \") /responsemode = anyresponse", {{80, Qt::Key_B}}, "48", false, 80},
        // Mode correct: a wrong answer does not end the wait; the trial keeps the first answer's
        // judgement and the last answer's latency.
        {"/validresponse = (\"a\", \" \") /correctresponse = (\" \") /responsemode = correct",
         {{100, Qt::Key_A}, {300, Qt::Key_Space}},
         "57",
         false,
         300},
        {"/validresponse = (\"a\", \" \") /correctresponse = (\" \") /responsemode = correct",
         {{120, Qt::Key_Space}},
         "57",
         true,
         120},
        {"/validresponse = (\"a\", \" \") /correctresponse = (\" \") /responsemode = correct /timeout = 600",
         {{100, Qt::Key_A}},
         "0",
         false,
         600},
    };
    for (const Case& c : cases) {
        for (const bool polled : {false, true}) {
            SCOPED_TRACE(std::string(c.attributes) + (polled ? " (polled)" : " (blocking)"));
            Trial* trial = build(QStringLiteral("<trial t> %1 </trial>\n").arg(QLatin1String(c.attributes)));
            ASSERT_NE(trial, nullptr);
            ASSERT_TRUE(input->attachTrial(trial));
            ASSERT_TRUE(input->startListening());
            const qint64 start = clock.counts();
            const quint64 inputsBefore = sim->frameLog().totalInputs();
            for (const auto& [ms, key] : c.keys)
                keyAt(ms, key);
            collect(polled);
            // The frame log keeps the stamp of the input that settled the response; a time-out
            // has none.
            const bool timedOut = QLatin1String(c.text) == QLatin1String("0");
            ASSERT_EQ(sim->frameLog().totalInputs() - inputsBefore, timedOut ? 0u : 1u);
            if (!timedOut)
                EXPECT_EQ(sim->frameLog().inputRecords().last().stamp, input->acceptedCount());
            EXPECT_EQ(trial->response(), QLatin1String(c.text));
            EXPECT_EQ(trial->correct(), c.correct);
            // Polled once per frame, a key is seen at the first frame after it.
            EXPECT_GE(trial->latency(), c.latency);
            EXPECT_LE(trial->latency(), polled ? c.latency + 10 : c.latency);
            if (QLatin1String(c.text) != QLatin1String("0")) {
                EXPECT_EQ(trial->altLatency(), trial->latency());
                EXPECT_EQ(Input::countsToMs(start, input->acceptedCount(), clock.frequency()),
                          trial->latency());
            }
            finish();
        }
    }
}

// Between two looks at the devices the blocking wait idles for about a millisecond. A key that
// arrives meanwhile ends that idle wait, so it is taken at its own instant, not at the next whole
// millisecond of the wait.
TEST_F(InputTest, AKeyArrivingWhileTheWaitIdlesIsTakenAtItsOwnInstant)
{
    auto* keys = dynamic_cast<platform::SimKeySource*>(devices->keySource());
    ASSERT_NE(keys, nullptr);
    struct Case
    {
        qint64 after;   // counts after the window opened
        bool throughQt; // a key event delivered to the window, else a key put into the buffer
        qint64 latency;
    };
    const Case cases[] = {
        {2'374'321, true, 237},   {2'379'999, false, 237}, {15, false, 0},
        {10'009'000, true, 1000}, {4'999, true, 0},
    };
    Trial* trial = build(QStringLiteral("<trial t> /validresponse = (\" \") </trial>\n"));
    ASSERT_NE(trial, nullptr);
    const quint32 space = platform::keyCodeOfQtKey(Qt::Key_Space);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.after << " counts" << (c.throughQt ? " through Qt" : " into the buffer"));
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        const qint64 opened = clock.counts();
        clock.schedule(opened + c.after, [this, keys, space, c] {
            if (!c.throughQt) {
                keys->inject(space, true);
                return;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QCoreApplication::sendEvent(window->windowHandle(), &press);
        });
        input->waitForResponse();
        EXPECT_EQ(input->acceptedCount() - opened, c.after);
        EXPECT_EQ(trial->latency(), c.latency);
        EXPECT_EQ(trial->response(), QStringLiteral("57"));
        finish();
    }
}

TEST_F(InputTest, MouseResponsesAnswerByEventNameOrByTheStimulusClicked)
{
    struct Case
    {
        const char* attributes;
        const char* text;
        bool correct;
    };
    // Stimulus a lies left of the centre, b right of it; the click lands on b after a move and a
    // release that these trials do not take.
    const Case cases[] = {
        {"/validresponse = (lbuttondown, rbuttondown) /correctresponse = (rbuttondown)", "rbuttondown", true},
        {"/validresponse = (a, b) /correctresponse = (b)", "b", true},
        // Values that name neither events nor stimuli: the clicked stimulus of the trial names
        // the response.
        {"/isvalidresponse = [trial.t.response == \"b\"] /stimulusframes = [1 = a, b]", "b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Trial* trial = build(QStringLiteral("<text a> /items = (\"AAAA\") /position = (25%, 50%) </text>\n"
                                            "<text b> /items = (\"BBBB\") /position = (75%, 50%) </text>\n"
                                            "<trial t> /inputdevice = mouse %1 </trial>\n")
                                 .arg(QLatin1String(c.attributes)));
        ASSERT_NE(trial, nullptr);
        prepare({"a", "b"});
        const PixelRect b = stimulus("b")->rect();
        const int x = b.left + b.width / 2;
        const int y = b.top + b.height / 2;
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        mouseAt(40, Id::MouseMove, 10, 20);
        mouseAt(120, Id::LeftButtonUp, 11, 21);
        mouseAt(260, Id::RightButtonDown, x, y);
        input->waitForResponse();
        EXPECT_EQ(trial->response(), QLatin1String(c.text));
        EXPECT_EQ(trial->correct(), c.correct);
        EXPECT_EQ(trial->latency(), 260);
        EXPECT_EQ(input->event().x, x);
        EXPECT_EQ(input->event().y, y);
        finish();
    }
}

// Mouse messages posted to the run queue reach the trial's record of the mouse through the device
// input's polls even when no run-thread handler is installed (as here), and the position is the
// canvas's: mirrored for a right-to-left layout, then relative to the canvas.
TEST_F(InputTest, MousePositionsAreRecordedInCanvasCoordinates)
{
    Trial* trial =
        build(QStringLiteral("<defaults> /canvassize = (800px, 600px) /bidirectional = true </defaults>\n"
                             "<trial t> /inputdevice = mouse /validresponse = (lbuttondown) </trial>\n"));
    ASSERT_NE(trial, nullptr);
    display->updateLayout();
    const QRect canvas = display->canvasRect();
    ASSERT_EQ(canvas.size(), QSize(800, 600));
    const int windowWidth = display->windowRect().width();

    ASSERT_TRUE(input->attachTrial(trial));
    ASSERT_TRUE(input->startListening());
    mouseAt(30, Id::MouseMove, 1000, 500);
    mouseAt(90, Id::LeftButtonDown, 1010, 520);
    input->waitForResponse();
    // The response itself is matched in window pixels, where the stimuli are.
    EXPECT_EQ(input->event().x, 1010);
    EXPECT_EQ(input->event().y, 520);
    EXPECT_EQ(trial->responseX(), windowWidth - 1010 - canvas.x());
    EXPECT_EQ(trial->responseY(), 520 - canvas.y());
    const auto* mouse = dynamic_cast<Mouse*>(run.script->mouse());
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->x(), trial->responseX());
    EXPECT_EQ(mouse->y(), trial->responseY());
    finish();

    // A gaze sample of an eye-tracker trial is stored the same way, unless neither eye is valid.
    trial = build(QStringLiteral("<defaults> /canvassize = (800px, 600px) /bidirectional = true </defaults>\n"
                                 "<trial t> /inputdevice = eyetracker /timeout = 100 </trial>\n"));
    ASSERT_NE(trial, nullptr);
    display->updateLayout();
    ASSERT_TRUE(input->attachTrial(trial));
    GazeSample sample;
    sample.focusPixelX = 700.0;
    sample.focusPixelY = 400.0;
    sample.leftValidity = 0;
    sample.rightValidity = 2;
    input->applyGazeSample(sample);
    EXPECT_EQ(trial->responseX(), windowWidth - 700 - canvas.x());
    EXPECT_EQ(trial->responseY(), 400 - canvas.y());
    sample.focusPixelX = 10.0;
    sample.leftValidity = 2;
    input->applyGazeSample(sample);
    EXPECT_EQ(trial->responseX(), windowWidth - 700 - canvas.x());
    input->reset();
}

// With the run-thread handler installed (as the run manager does) each mouse message is recorded
// once, by the handler, and the polls pass it over.
TEST_F(InputTest, AMouseMessageSeenByTheHandlerIsNotRecordedTwice)
{
    struct CountingInput final : TrialInput
    {
        void recordMousePosition(const InputEventRecord& event) override { xs.push_back(event.x()); }
        void applyGazeSample(const GazeSample&) override {}
        bool offerMessage(const platform::RunMessage&) override { return false; }
        std::vector<int> xs;
    } counting;
    DeviceInputPeers peers;
    peers.trialInput = &counting;
    devices->setPeers(peers);
    for (const bool handler : {true, false}) {
        SCOPED_TRACE(handler ? "handler installed" : "no handler");
        counting.xs.clear();
        context.setThreadMessageHandler(
            handler ? RunContext::ThreadMessageHandler(
                          [this](platform::RunMessage& m) { return devices->handleThreadMessage(m); })
                    : nullptr);
        mouseAt(5, Id::MouseMove, 10, 10);
        mouseAt(6, Id::MouseMove, 11, 10);
        InputEventRecord event;
        int moves = 0;
        for (int step = 0; step < 50 && moves < 2; ++step) {
            if (devices->pollMouse(event, InputDeviceMouse))
                ++moves;
            else
                clock.sleepUntil(countsAfter(1));
        }
        EXPECT_EQ(counting.xs, (std::vector<int>{10, 11}));
    }
    context.setThreadMessageHandler(nullptr);
}

TEST_F(InputTest, DeviceResponsesAreTimedByTheirDevice)
{
    FakeSerialDevice port;
    FakeParallelPort parallel;
    FakeListener* listener = nullptr;
    auto speechEngine = std::make_unique<FakeSpeechEngine>();
    auto voiceKeyEngine = std::make_unique<FakeVoiceKey>();
    FakeSpeechEngine* speech = speechEngine.get();
    FakeVoiceKey* voiceKey = voiceKeyEngine.get();
    input->setSpeechDevices(std::move(speechEngine), std::move(voiceKeyEngine));
    InputPeers peers;
    peers.parallelPort = &parallel;
    peers.serialPort = [&port](const InputDeviceSetting& setting) {
        return setting.name.compare(QLatin1String("COM1"), Qt::CaseInsensitive) == 0 ? &port : nullptr;
    };
    input->setPeers(peers);
    DeviceInputPeers devicePeers;
    devicePeers.trialInput = input.get();
    devicePeers.voiceKey = voiceKey;
    devicePeers.parallelPort = &parallel;
    devices->setPeers(devicePeers);
    port.padTime = 123;
    speech->latency = 150;
    voiceKey->onset = 180;

    struct Case
    {
        const char* trial;
        // What the device delivers 200 ms into the window.
        std::function<void()> respond;
        const char* text;
        qint64 latency;
        // What the device was asked to do, in order.
        std::function<QStringList()> calls;
        QStringList expectedCalls;
    };
    const auto none = [] { return QStringList(); };
    const Case cases[] = {
        {"/inputdevice = com1 /validresponse = (7)", [&] { port.arrived.push_back(7); }, "7", 200, none, {}},
        // A response pad times the press itself.
        {"/inputdevice = xid1 /validresponse = (7)",
         [&] { port.arrived.push_back(7); },
         "7",
         123,
         [&] { return QStringList{QString::number(port.timerResets)}; },
         {"1"}},
        {"/inputdevice = lpt1 /validresponse = (9)", [&] { parallel.pending = 9; }, "9", 200, none, {}},
        {"/inputdevice = lptdata1 /validresponse = (9)",
         [&] { parallel.pending = 9; },
         "9",
         200,
         [&] { return parallel.calls; },
         {"enable 1", "disable 1"}},
        {"/inputdevice = tcpiplistener.server /validresponse = (\"42\")",
         [&] { listener->message = QStringLiteral("42"); },
         "42",
         200,
         [&] { return listener->calls; },
         {"reset", "listen", "close"}},
        // Speech takes the recogniser's latency of the phrase start.
        {"/inputdevice = speech /validresponse = (\"yes\", \"no\")",
         [] {
             platform::runQueue().post(Id::SpeechResult, 38, 0, platform::makePayload(QStringLiteral("yes")));
         },
         "yes",
         150,
         [&] { return speech->calls; },
         {"start", "mark", "stop"}},
        // The voice key takes its onset; a recording names its file.
        {"/inputdevice = voicekey /timeout = 5000",
         [&] { voiceKey->triggered = true; },
         "1",
         180,
         [&] { return voiceKey->calls; },
         {"open 0", "stop", "close 5000"}},
        // The script's data element records the trial: the voice key keeps the recording.
        {"/inputdevice = voicerecord /timeout = 5000",
         [&] { voiceKey->triggered = true; },
         "t_7.wav",
         180,
         [&] { return voiceKey->calls; },
         {"open 1", "stop", "close 5000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trial);
        port.timerResets = 0;
        parallel.calls.clear();
        speech->calls.clear();
        voiceKey->calls.clear();
        Trial* trial = build(QStringLiteral("<trial t> %1 </trial>\n").arg(QLatin1String(c.trial)), QString(),
                             [&listener](Script& script) {
                                 listener = script.createElement<FakeListener>(
                                     QStringLiteral("server"), QString(), element::tcpiplistener);
                             });
        ASSERT_NE(trial, nullptr);
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening()) << executionErrors().join(u'\n').toStdString();
        at(200, c.respond);
        input->waitForResponse();
        input->stopListening();
        EXPECT_EQ(trial->response(), QLatin1String(c.text));
        EXPECT_EQ(trial->latency(), c.latency);
        // The alternative latency is always the window's own.
        EXPECT_EQ(trial->altLatency(), 200);
        input->reset();
        EXPECT_EQ(c.calls(), c.expectedCalls);
        EXPECT_EQ(executionErrors(), QStringList());
        finish();
    }
}

TEST_F(InputTest, ARatingQuestionShowsItsControlsWhileTheWindowIsOpen)
{
    Trial* trial = build(
        QString(), QStringLiteral("<trial t> /inputdevice = likert /validresponse = (1, 2, 3) </trial>"));
    auto* question = dynamic_cast<TestTrial*>(trial);
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(input->attachTrial(trial));
    ASSERT_TRUE(input->startListening());
    EXPECT_EQ(question->controlsCreated, 1);
    at(150, [] { platform::runQueue().post(Id::LikertButton, 3, 0); });
    input->waitForResponse();
    input->stopListening();
    EXPECT_EQ(question->controlsDestroyed, 1);
    EXPECT_EQ(trial->response(), QStringLiteral("point3"));
    EXPECT_EQ(trial->latency(), 150);
    finish();
}

// A device that this run cannot read makes the window fail to open with a message that says so,
// rather than wait for input that never comes.
TEST_F(InputTest, DevicesThatAreNotAvailableSaySoWhenTheWindowOpens)
{
    struct Case
    {
        const char* script;
        const char* message;
        // Elements of the test's own made before the script's.
        std::function<void(Script&)> declare = {};
    };
    const Case cases[] = {
        {"<trial t> /inputdevice = speech /validresponse = (\"yes\") </trial>",
         "Speech recognition is not available."},
        {"<trial t> /inputdevice = voicekey /timeout = 5000 </trial>", "The voice key is not available."},
        // A listener element without the listener's class (a plain element of a tool).
        {"<trial t> /inputdevice = tcpiplistener.server /validresponse = (\"a\") </trial>",
         "The TCP listener is not available.",
         [](Script& script) {
             script.createElement<PlainElement>(QStringLiteral("server"), QString(), element::tcpiplistener);
         }},
        {"<trial t> /inputdevice = lptdata1 /validresponse = (1) </trial>",
         "The parallel port LPT1 is not available."},
        {"<trial t> /inputdevice = com1 /validresponse = (1) </trial>",
         "The serial device COM1 is not available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Trial* trial = build(QLatin1String(c.script), QString(), c.declare);
        ASSERT_NE(trial, nullptr);
        ASSERT_TRUE(input->attachTrial(trial));
        EXPECT_FALSE(input->startListening());
        EXPECT_FALSE(input->isListening());
        EXPECT_EQ(executionErrors(), QStringList{QLatin1String(c.message)});
        input->stopListening();
        input->reset();
    }

    // The voice key a run makes listens on the platform's sound input (the simulated one here).
    g_inputMessages.clear();
    EXPECT_TRUE(input->createSpeechDevices(false, true));
    ASSERT_NE(input->voiceKeyEngine(), nullptr);
    EXPECT_EQ(input->speechEngine(), nullptr);
    Trial* trial = build(QStringLiteral("<trial t> /inputdevice = voicekey /timeout = 5000 </trial>"));
    ASSERT_TRUE(input->attachTrial(trial));
    EXPECT_TRUE(input->startListening());
    EXPECT_EQ(executionErrors(), QStringList());
    input->stopListening();
    input->reset();
    // A recogniser that cannot load names itself and what failed.
    g_inputMessages.clear();
    platform::simSpeechScript().setLoadFailure(QStringLiteral("model folder '/nowhere'"));
    EXPECT_FALSE(input->createSpeechDevices(true, true));
    platform::simSpeechScript().clear();
    ASSERT_EQ(executionErrors().size(), 1);
    EXPECT_EQ(executionErrors().constFirst().simplified(),
              QStringLiteral("Failed to load the PocketSphinx Speech Recognition Engine. Make sure the engine is "
                             "installed. Internal error message: model folder '/nowhere'"));
}

TEST_F(InputTest, NoResponseModeRecordsNothingInBothForms)
{
    Trial* trial =
        build(QStringLiteral("<trial t> /validresponse = (\" \") /responsemode = noresponse </trial>\n"));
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
        finish();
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

// ---- The adaptive response window ----------------------------------------------------------------

const QLatin1String WindowStimuli{"<text w> /items = (\"WINDOW\") /txcolor = black </text>\n"
                                  "<text hit> /items = (\"HIT\") /position = (50%, 20%) </text>\n"
                                  "<text miss> /items = (\"MISS\") /position = (50%, 80%) </text>\n"};

TEST_F(InputTest, TheResponseWindowIsRoundedToDisplayFrames)
{
    struct Case
    {
        const char* settings;
        qint64 start;
        qint64 end;
        qint64 hit;
    };
    // 10 ms frames.
    const Case cases[] = {
        {"/rwcenter = 505 /rwwidth = 200", 410, 610, 300},  // 405 and 605 hold half a frame
        {"/rwcenter = 600 /rwwidth = 1100", 50, 1150, 300}, // 50 to 1150
        {"/rwcenter = 500 /rwwidth = 1000 /rwhitduration = 24", 0, 1000, 20},
        {"/rwcenter = 500 /rwwidth = 978 /rwhitduration = 25", 10, 990, 30}, // 11 and 989
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Trial* trial =
            build(WindowStimuli +
                  QStringLiteral("<response r> /mode = window %1 /rwstimulus = w /rwhitstimulus = hit "
                                 "</response>\n<trial t> /response = r /validresponse = (\" \") </trial>\n")
                      .arg(QLatin1String(c.settings)));
        ASSERT_NE(trial, nullptr);
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        EXPECT_EQ(input->windowStart(), c.start);
        EXPECT_EQ(input->windowEnd(), c.end);
        EXPECT_EQ(input->hitDuration(), c.hit);
        input->stopListening();
        input->reset();
    }
}

TEST_F(InputTest, TheResponseWindowShowsItsStimuliAndJudgesHits)
{
    struct Case
    {
        const char* name;
        qint64 key; // ms, or -1 for none
        bool inWindow;
        std::vector<bool> interrupts;
        bool windowShown;
        bool missShown;
    };
    // Window from 400 to 600 ms, hit duration 100 ms, time-out 1000 ms.
    const Case cases[] = {
        {"before the window", 200, false, {true}, false, false},
        {"inside the window", 450, true, {}, true, false},
        {"after the window", 700, false, {true}, true, true},
        {"no response", -1, false, {}, true, true},
    };
    for (const Case& c : cases) {
        for (const bool polled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (polled ? " (polled)" : " (blocking)"));
            Trial* trial = build(
                WindowStimuli +
                    QLatin1String(
                        "<response r> /mode = window /rwcenter = 500 /rwwidth = 200 /rwhitduration = 100 "
                        "/rwstimulus = w /rwhitstimulus = hit /rwmissstimulus = miss </response>\n"),
                QStringLiteral("<trial t> /response = r /validresponse = (\" \") /correctresponse = (\" \") "
                               "/timeout = 1000 </trial>"));
            auto* testTrial = dynamic_cast<TestTrial*>(trial);
            ASSERT_NE(testTrial, nullptr);
            prepare({"w", "hit", "miss"});
            ASSERT_TRUE(input->attachTrial(trial));
            ASSERT_TRUE(input->startListening());
            const qint64 start = clock.counts();
            testTrial->testOrigin = start;
            if (c.key >= 0)
                keyAt(c.key, Qt::Key_Space);
            collect(polled);
            const qint64 ended = msSince(start);

            EXPECT_EQ(trial->inWindow(), c.inWindow);
            EXPECT_EQ(testTrial->interrupts, c.interrupts);
            // The window stimulus showed from the first frame after the window's start.
            ASSERT_EQ(stimulus("w")->onsets().size(), c.windowShown ? 1 : 0);
            if (c.windowShown) {
                EXPECT_GE(stimulus("w")->onsets().first(), 400);
                EXPECT_LE(stimulus("w")->onsets().first(), 420);
            }
            EXPECT_EQ(stimulus("hit")->onsets().size(), c.inWindow ? 1 : 0);
            EXPECT_EQ(stimulus("miss")->onsets().size(), c.missShown ? 1 : 0);
            if (c.missShown) {
                EXPECT_GE(stimulus("miss")->onsets().first(), 600);
                EXPECT_LE(stimulus("miss")->onsets().first(), 620);
            }
            if (c.key >= 0) {
                EXPECT_EQ(trial->response(), QStringLiteral("57"));
                EXPECT_TRUE(trial->correct());
                EXPECT_GE(trial->latency(), c.key);
                EXPECT_LE(trial->latency(), c.key + (polled ? 10 : 0));
                // The hit or miss stays for the hit duration, without pumping, before the wait ends.
                EXPECT_GE(ended, trial->latency() + 100);
                EXPECT_LE(ended, trial->latency() + 100 + 30);
            } else {
                EXPECT_EQ(trial->response(), QStringLiteral("0"));
                EXPECT_EQ(trial->latency(), 1000);
                EXPECT_FALSE(trial->correct());
            }
            finish();
        }
    }
}

// Without a hit stimulus, a text window stimulus turns red for the hit duration.
TEST_F(InputTest, AHitWithoutAHitStimulusShowsTheWindowTextInTheHitColour)
{
    Trial* trial =
        build(WindowStimuli +
              QLatin1String("<response r> /mode = window /rwcenter = 500 /rwwidth = 400 /rwhitduration = 200 "
                            "/rwstimulus = w /rwhitstimulus = hit </response>\n"
                            "<trial t> /response = r /validresponse = (\" \") </trial>\n"));
    ASSERT_NE(trial, nullptr);
    // The hit stimulus is mandatory in a script, but a window may lose it at run time.
    auto* response =
        dynamic_cast<Response*>(run.script->findElement(ElementFamily::Responses, QStringLiteral("r")));
    ASSERT_NE(response, nullptr);
    response->window().hitStimulus = nullptr;
    prepare({"w"});
    const PixelRect area = stimulus("w")->rect();
    ASSERT_TRUE(input->attachTrial(trial));
    ASSERT_TRUE(input->startListening());
    int redBefore = -1;
    int redDuring = -1;
    at(450, [&] { redBefore = redPixels(area); });
    keyAt(500, Qt::Key_Space);
    at(600, [&] { redDuring = redPixels(area); });
    input->waitForResponse();
    EXPECT_TRUE(trial->inWindow());
    EXPECT_EQ(redBefore, 0);
    EXPECT_GT(redDuring, 20);
    // Erased after the hit duration, and back in its own colour for the next showing.
    EXPECT_EQ(redPixels(area), 0);
    EXPECT_EQ(stimulus("w")->onsets().size(), 2);
    finish();
}

// ---- Error feedback in mode correct ---------------------------------------------------------------

TEST_F(InputTest, WrongAnswersShowTheErrorFeedbackUntilTheRightOne)
{
    const QLatin1String stimuli{"<text err> /items = (\"WRONG\") /position = (50%, 30%) </text>\n"
                                "<text aa> /items = (\"NOT A\") /position = (50%, 70%) </text>\n"};
    const QLatin1String trialText{
        "<trial t> /responsemode = correct /validresponse = (\"a\", \"b\", \" \") /correctresponse = (\" \") "
        "/errormessage = true(err, 0) /responsemessage = (\"a\", aa, 0) %1 </trial>"};
    for (const bool timesOut : {false, true}) {
        SCOPED_TRACE(timesOut ? "the time-out ends it" : "the right answer ends it");
        Trial* trial =
            build(stimuli, QString(trialText).arg(timesOut ? QStringLiteral("/timeout = 800") : QString()));
        ASSERT_NE(trial, nullptr);
        prepare({"err", "aa"});
        const PixelRect errorArea = stimulus("err")->rect();
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        dynamic_cast<TestTrial*>(trial)->testOrigin = clock.counts();
        const int framesBefore = sim->frameLog().size();
        bool showingAfterA = false;
        bool showingAfterB = false;
        QImage afterA;
        keyAt(100, Qt::Key_A);
        at(200, [&] {
            showingAfterA = input->isFeedbackShowing();
            afterA = display->primaryImage();
        });
        keyAt(300, Qt::Key_B);
        at(400, [&] { showingAfterB = input->isFeedbackShowing(); });
        if (!timesOut)
            keyAt(500, Qt::Key_Space);
        input->waitForResponse();

        EXPECT_TRUE(showingAfterA);
        EXPECT_TRUE(showingAfterB);
        // The first wrong answer showed the error message and the message for "a"; "b" showed
        // nothing more.
        ASSERT_EQ(stimulus("err")->onsets().size(), 1);
        EXPECT_GE(stimulus("err")->onsets().first(), 100);
        EXPECT_LE(stimulus("err")->onsets().first(), 110);
        EXPECT_EQ(stimulus("aa")->onsets().size(), 1);
        EXPECT_FALSE(trial->correct());
        // The error message was on the screen, and is gone at the end.
        const QImage now = display->primaryImage();
        const QRect area(errorArea.left, errorArea.top, errorArea.width, errorArea.height);
        EXPECT_NE(afterA.copy(area), now.copy(area));
        const QColor background = now.pixelColor(area.topLeft());
        bool blank = true;
        for (int y = area.top(); y <= area.bottom() && blank; ++y) {
            for (int x = area.left(); x <= area.right() && blank; ++x)
                blank = now.pixelColor(x, y) == background;
        }
        EXPECT_TRUE(blank);
        if (timesOut) {
            EXPECT_EQ(trial->response(), QStringLiteral("0"));
            EXPECT_EQ(trial->latency(), 800);
            // Only the error message goes at the time-out; the trial's finish takes the rest.
            EXPECT_TRUE(input->isFeedbackShowing());
        } else {
            EXPECT_EQ(trial->response(), QStringLiteral("57"));
            EXPECT_EQ(trial->latency(), 500);
            EXPECT_FALSE(input->isFeedbackShowing());
        }
        // One present to show the feedback, one to take it away.
        EXPECT_EQ(sim->frameLog().size() - framesBefore, 2);
        finish();
    }
}

// ---- Simulated responses ---------------------------------------------------------------------------

TEST_F(InputTest, SimulatedResponsesAreAskedForOncePerWindow)
{
    bool simulated = true;
    context.setSimulatedRunQuery([&simulated] { return simulated; });
    TestResponder responder(clock, *devices);
    context.setSimulatedResponder(&responder);
    const QLatin1String trialText{"<trial t> /correctresponse = (\" \") %1 </trial>\n"};
    struct Case
    {
        const char* name;
        const char* attributes;
        std::deque<qint32> keys;
        // How the frame loop asks: in every frame wait, once before the blocking wait, or not.
        enum
        {
            EveryFrame,
            Once,
            Never
        } asking;
        bool polled;
        int scheduled;
        const char* text;
    };
    const Case cases[] = {
        // Asked in every frame wait, the responder is asked once; its response ends the polling.
        {"every frame", "/validresponse = (\" \")", {57}, Case::EveryFrame, true, 1, "57"},
        // The blocking wait after the frames asks no second time.
        {"frames, then the blocking wait", "/validresponse = (\" \")", {57}, Case::Once, false, 1, "57"},
        {"the blocking wait alone", "/validresponse = (\" \")", {57}, Case::Never, false, 1, "57"},
        // A rejected response makes room for the next one.
        {"invalid, then valid", "/validresponse = (\" \")", {48, 57}, Case::Never, false, 2, "57"},
        {"invalid, then valid, polled",
         "/validresponse = (\" \") /timeout = 5000",
         {48, 57},
         Case::EveryFrame,
         true,
         2,
         "57"},
        {"wrong, then right",
         "/validresponse = (\"b\", \" \") /responsemode = correct",
         {48, 57},
         Case::Never,
         false,
         2,
         "57"},
        // Nobody is asked for a trial that takes no response.
        {"noresponse",
         "/validresponse = (\" \") /responsemode = noresponse",
         {57},
         Case::Never,
         false,
         0,
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trial* trial = build(QString(trialText).arg(QLatin1String(c.attributes)));
        ASSERT_NE(trial, nullptr);
        responder.keys = c.keys;
        responder.scheduled = 0;
        responder.cancelled = 0;
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        // The window's start drops whatever the responder still had on its way.
        EXPECT_EQ(responder.cancelled, 1);
        const qint64 frame = clock.frequency() / 100;
        if (c.polled) {
            for (int frames = 0; frames < 1000; ++frames) {
                if (c.asking == Case::EveryFrame)
                    input->scheduleSimulatedResponse();
                if (input->pollForResponse())
                    break;
                clock.sleepUntil(clock.counts() + frame);
            }
        } else {
            if (c.asking == Case::Once)
                input->scheduleSimulatedResponse();
            input->waitForResponse();
        }
        EXPECT_EQ(responder.scheduled, c.scheduled);
        EXPECT_EQ(trial->response(), QLatin1String(c.text));
        finish();
    }

    // Only simulated runs ask, and not while the window's response is still on its way.
    Trial* trial = build(QString(trialText).arg(QStringLiteral("/validresponse = (\" \") /timeout = 100")));
    ASSERT_NE(trial, nullptr);
    for (const bool simulatedRun : {false, true}) {
        simulated = simulatedRun;
        responder.keys = {57};
        responder.scheduled = 0;
        ASSERT_TRUE(input->attachTrial(trial));
        ASSERT_TRUE(input->startListening());
        responder.pending = simulatedRun;
        input->scheduleSimulatedResponse();
        input->waitForResponse();
        EXPECT_EQ(responder.scheduled, 0);
        responder.pending = false;
        finish();
    }
    context.setSimulatedRunQuery(nullptr);
}

TEST_F(InputTest, SimulatedLatenciesDrawFromTheRunsSeedGeneratorByMode)
{
    struct Case
    {
        const char* attributes;
        qint64 mean;
        qint64 deviation;
    };
    const Case cases[] = {
        {"/validresponse = (\" \")", 40, 10},
        {"/validresponse = (\" \") /responsemode = correct", 40, 10},
        {"/validresponse = (\" \") /responsemode = timeout(150)", 50, 100},
        // Mode timeout without a time-out answers as mode free.
        {"/validresponse = (\" \") /response = untimed", 40, 10},
        {"/validresponse = (\" \") /response = r", 500, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Trial* trial =
            build(QStringLiteral("<text w> /items = (\"+\") </text>\n"
                                 "<response r> /mode = window /rwcenter = 500 /rwwidth = 300 /rwstimulus = w "
                                 "/rwhitstimulus = w </response>\n<response untimed> /mode = timeout "
                                 "</response>\n<trial t> %1 </trial>\n")
                      .arg(QLatin1String(c.attributes)));
        ASSERT_NE(trial, nullptr);
        ASSERT_TRUE(input->attachTrial(trial));
        // Seeded as every generator of a run is: two draws of the seed generator.
        setSeedGeneratorStatesForTesting(12345, 678);
        input->seed();
        setSeedGeneratorStatesForTesting(12345, 678);
        RandomGenerator expected;
        for (int i = 0; i < 50; ++i) {
            const qint64 drawn = roundHalfUp(expected.normal(c.mean, c.deviation));
            EXPECT_EQ(input->simulatedLatency(), drawn < 0 ? 1 : drawn);
        }
        input->reset();
    }

    // Mean 50, deviation 100: many draws fall below 0 and become 1; none is negative.
    Trial* trial =
        build(QStringLiteral("<trial t> /validresponse = (\" \") /responsemode = timeout(150) </trial>\n"));
    ASSERT_TRUE(input->attachTrial(trial));
    input->seed(7, 11);
    bool sawOne = false;
    for (int i = 0; i < 200; ++i) {
        const qint64 latency = input->simulatedLatency();
        EXPECT_GE(latency, 0);
        sawOne = sawOne || latency == 1;
    }
    EXPECT_TRUE(sawOne);
    // A trial that takes no response gets none.
    trial = build(QStringLiteral("<trial t> /validresponse = (\" \") /responsemode = noresponse </trial>\n"));
    ASSERT_TRUE(input->attachTrial(trial));
    EXPECT_EQ(input->simulatedLatency(), 0);
    input->reset();
}

// ---- The trace ------------------------------------------------------------------------------------

TEST_F(InputTest, EveryResponseIsTracedInTheAuditTrail)
{
    FixedRunClock runClock;
    context.setRunClock(&runClock);
    AuditRecorder audit;
    for (const bool auditing : {true, false}) {
        SCOPED_TRACE(auditing ? "auditing" : "not auditing");
        Trial* trial = build(QStringLiteral("<trial t> /validresponse = (\" \") /timeout = 300 </trial>\n"));
        ASSERT_NE(trial, nullptr);
        run.script->setAuditTrail(&audit);
        audit.auditing = auditing;
        audit.entries.clear();
        // A response and a time-out both settle a response.
        for (const bool answered : {true, false}) {
            runClock.ms = answered ? 15230 : 16000;
            ASSERT_TRUE(input->attachTrial(trial));
            ASSERT_TRUE(input->startListening());
            if (answered)
                keyAt(50, Qt::Key_Space);
            input->waitForResponse();
            EXPECT_EQ(input->responseStamp(), runClock.ms);
            finish();
        }
        EXPECT_EQ(audit.entries,
                  auditing ? QStringList({"input response 15230", "input response 16000"}) : QStringList());
        run.script->setAuditTrail(nullptr);
    }
}

} // namespace
} // namespace arvella
