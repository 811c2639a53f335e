#include "engine/devices/JoystickEvents.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/input/QtReaderThreads.h"
#include "platform/input/X11KeySource.h"
#include "platform/core/SimClock.h"
#include "platform/input/KeyMap.h"
#include "platform/input/SimKeySource.h"
#include "platform/input/SimJoystickDevice.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/TestApplication.h"
#include "tests/support/SimRunTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <sched.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace arvella {
namespace {

using platform::JoystickState;
using platform::SimClock;

std::vector<RuntimeMessage> g_messages;
void recordMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// A run window offscreen with the device input of its run on the simulated keyboard.
class DeviceInputTest : public testsupport::SimRunTest
{
protected:
    void SetUp() override
    {
        installRunEnvironment();
        g_messages.clear();
        context.setHotKeyHandler([this](quint64 id, qint64 lParam) { return input->handleHotKey(id, lParam); });
        context.setDebugWindowCallback([this](RunWindow*, Script*) { ++debugWindows; });
        window = std::make_unique<RunWindow>(context);
        ASSERT_TRUE(window->create());
        input = std::make_unique<DeviceInput>(context);
        ASSERT_TRUE(input->initialize(window.get()));
    }

    void TearDown() override
    {
        input.reset();
        window.reset();
        restoreRunEnvironment();
    }

    // A key event as the window system delivers it: to the window first.
    void send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
    void click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::KeyPress, key, modifiers);
        send(QEvent::KeyRelease, key, modifiers);
    }
    // Polls until a key or an abort, at most a few steps; nullopt when none came.
    std::optional<qint32> poll(int steps = 8)
    {
        for (int i = 0; i < steps; ++i) {
            qint32 code = 0;
            if (input->pollKey(code))
                return code;
        }
        return std::nullopt;
    }

    arvella::testing::MessageCapture run{&recordMessage};
    RunContext& context = run.context;
    std::unique_ptr<RunWindow> window;
    std::unique_ptr<DeviceInput> input;
    int debugWindows = 0;

private:
};

TEST_F(DeviceInputTest, ThirtyKeysDownAndUpComeOutInOrderWithTheirStamps)
{
    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_Z, Qt::Key_1, Qt::Key_Space, Qt::Key_Return, Qt::Key_Up, Qt::Key_Left};
    for (int i = 0; i < 30; ++i) {
        const Qt::Key key = keys[i % std::size(keys)];
        const quint32 expected = platform::keyCodeOfQtKey(key);
        clock.advance(1000);
        const qint64 sent = platform::performanceCounter();
        click(key);
        EXPECT_EQ(poll(), std::optional<qint32>(qint32(expected))) << i;
        EXPECT_EQ(input->lastKeyStamp(), sent);
        EXPECT_EQ(poll(), std::optional<qint32>(-qint32(expected))) << i;
    }
    EXPECT_EQ(poll(), std::nullopt);
    EXPECT_FALSE(context.stopFlags().anyRequested());
}

TEST_F(DeviceInputTest, ElevenQuickPressesOverflowTheBufferAndThatReadIsLost)
{
    for (int i = 0; i < 11; ++i)
        send(QEvent::KeyPress, Qt::Key(Qt::Key_A + i));
    EXPECT_EQ(poll(), std::nullopt) << "the overflowed read is discarded entirely";
    // Ten fit.
    for (int i = 0; i < 10; ++i)
        send(QEvent::KeyRelease, Qt::Key(Qt::Key_A + i));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(poll(), std::optional<qint32>(-qint32(platform::keyCodeOfQtKey(Qt::Key(Qt::Key_A + i)))));
}

TEST_F(DeviceInputTest, AbortKeysSetTheirFlagsAndTexts)
{
    struct Case
    {
        Qt::Key key;
        bool ends;
        bool quit;
        bool skipBlock;
        const char* text;
        int debugWindows;
    };
    const Case cases[] = {
        {Qt::Key_Q, true, true, false, "Ctrl+'Q'", 0},
        {Qt::Key_B, true, false, true, "Ctrl+'B'", 0},
        // Ctrl+D opens the debug window without ending the wait; Ctrl+C does nothing: the keys
        // themselves still count.
        {Qt::Key_D, false, false, false, "0", 1},
        {Qt::Key_C, false, false, false, "0", 0},
    };
    for (const Case& c : cases) {
        context.stopFlags().clear();
        debugWindows = 0;
        input->flush();
        send(QEvent::KeyPress, c.key, Qt::ControlModifier);
        const std::optional<qint32> result = poll();
        ASSERT_TRUE(result.has_value()) << c.text;
        EXPECT_EQ(context.stopFlags().anyRequested(), c.ends) << c.text;
        EXPECT_EQ(bool(context.stopFlags().quitRequested), c.quit) << c.text;
        EXPECT_EQ(bool(context.stopFlags().skipBlockRequested), c.skipBlock) << c.text;
        EXPECT_EQ(abortResponseText(context.stopFlags()), QLatin1String(c.text));
        if (c.ends)
            EXPECT_EQ(input->abortText(), QLatin1String(c.text));
        else
            EXPECT_EQ(*result, qint32(platform::keyCodeOfQtKey(c.key))) << c.text;
        EXPECT_EQ(debugWindows, c.debugWindows) << c.text;
    }
    // Modifiers must match exactly.
    context.stopFlags().clear();
    send(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    poll();
    EXPECT_FALSE(context.stopFlags().anyRequested());
}

TEST_F(DeviceInputTest, SimulatedKeysStayUntilTheFlush)
{
    context.setSimulatedRunQuery([] { return true; });
    input->simulateKey(-30);
    EXPECT_EQ(poll(), std::optional<qint32>(-30));
    EXPECT_EQ(poll(), std::optional<qint32>(-30));
    input->flush();
    EXPECT_EQ(poll(), std::nullopt);
}

// Keys do not come through the run queue, yet a key put into the keyboard's buffer ends the run
// thread's idle wait: a key that came while the run idled is read at once, not at the wait's end.
TEST_F(DeviceInputTest, AKeyPutIntoTheBufferWakesTheRunThreadsIdleWait)
{
    auto* keys = dynamic_cast<platform::SimKeySource*>(input->keySource());
    ASSERT_NE(keys, nullptr);
    platform::RunQueue& queue = platform::runQueue();
    queue.drain();
    ASSERT_FALSE(queue.waitForWake(0)) << "nothing has arrived yet";
    const quint32 a = platform::keyCodeOfQtKey(Qt::Key_A);
    ASSERT_TRUE(keys->inject(a, true));
    EXPECT_TRUE(queue.isEmpty()) << "the key is in the buffer, not on the queue";
    EXPECT_TRUE(queue.waitForWake(0)) << "the key's wake";
    EXPECT_EQ(poll(), std::optional<qint32>(qint32(a)));
}

// A key source that reads the keys by itself, as the X11 and evdev sources do; the test puts the
// keys in.
class OwnReadKeySource final : public platform::IKeySource
{
public:
    Kind kind() const override { return Kind::Evdev; }
    QString description() const override { return QStringLiteral("keys the test puts in"); }
    bool start(platform::KeyRing& ring, QString&) override
    {
        m_ring = &ring;
        return true;
    }
    void stop() override { m_ring = nullptr; }
    void put(quint32 keyCode, bool pressed) { m_ring->push(platform::KeyRecord{keyCode, pressed, 1}); }

private:
    platform::KeyRing* m_ring = nullptr;
};

// A key the source read by itself is handed out before the pump runs: delivering the window's own
// events first would fall between the key and the moment it is taken, and the pump runs at the
// next poll. While a modifier is down the pump goes first: the key may make a hot key, whose
// message comes with the window's copy of the key, and the hot key beats the key that made it.
TEST_F(DeviceInputTest, AKeyReadByTheSourceIsTakenBeforeThePumpUnlessAModifierIsDown)
{
    input.reset();
    auto source = std::make_unique<OwnReadKeySource>();
    OwnReadKeySource* keys = source.get();
    input = std::make_unique<DeviceInput>(context, std::move(source));
    ASSERT_TRUE(input->initialize(window.get()));
    platform::RunQueue& queue = platform::runQueue();
    queue.drain();

    const quint32 a = platform::keyCodeOfQtKey(Qt::Key_A);
    keys->put(a, true);
    ASSERT_TRUE(queue.post(platform::RunMessageId::MouseMove, 0, platform::packPoint(5, 7)));
    qint32 code = 0;
    ASSERT_TRUE(input->pollKey(code));
    EXPECT_EQ(code, qint32(a));
    EXPECT_EQ(queue.size(), 1) << "the pump ran before the key was taken";
    EXPECT_FALSE(input->pollKey(code));
    EXPECT_TRUE(queue.isEmpty()) << "the next poll pumps";

    // Ctrl, then Q with the Ctrl+Q hot key its copy brought: the hot key ends the wait.
    keys->put(platform::KeyCode::LeftControl, true);
    ASSERT_TRUE(input->pollKey(code));
    EXPECT_EQ(code, qint32(platform::KeyCode::LeftControl));
    keys->put(platform::keyCodeOfQtKey(Qt::Key_Q), true);
    ASSERT_TRUE(queue.post(platform::RunMessageId::HotKey, platform::HotKeyId::CtrlQ,
                           qint64(platform::HotKeyModifier::Control) | (qint64('Q') << 16)));
    ASSERT_TRUE(input->pollKey(code));
    EXPECT_TRUE(context.stopFlags().quitRequested) << "the key came before its hot key";
    context.stopFlags().clear();
    input->flush();

    // Once the modifier is up again, keys come first again.
    keys->put(platform::KeyCode::LeftControl, false);
    ASSERT_TRUE(input->pollKey(code));
    EXPECT_EQ(code, -qint32(platform::KeyCode::LeftControl));
    keys->put(a, true);
    ASSERT_TRUE(queue.post(platform::RunMessageId::MouseMove, 0, platform::packPoint(5, 7)));
    ASSERT_TRUE(input->pollKey(code));
    EXPECT_EQ(code, qint32(a));
    EXPECT_EQ(queue.size(), 1);
    queue.drain();
}

TEST_F(DeviceInputTest, MouseMessagesAnswerTheDevicesThatAcceptThem)
{
    window->setMouseMode(true, true);
    struct Case
    {
        quint32 message;
        int device;
        bool accepted;
    };
    namespace Id = platform::RunMessageId;
    const Case cases[] = {
        {Id::LeftButtonDown, InputDeviceMouseOver, true}, {Id::MouseMove, InputDeviceMouseOver, true},
        {Id::MouseWheel, InputDeviceMouse, true},         {Id::MouseWheel, InputDeviceMouseKey, false},
        {Id::LeftButtonUp, InputDeviceMouseKey, true},    {Id::LeftButtonUp, InputDeviceMouseOver, false},
        {Id::RightButtonDoubleClick, InputDeviceMouse, true}, {Id::KeyDown, InputDeviceMouse, false},
    };
    for (const Case& c : cases) {
        platform::RunMessage message;
        message.id = c.message;
        message.lParam = platform::packPoint(12, 34);
        message.windowInput = true;
        platform::runQueue().post(std::move(message));
        InputEventRecord event;
        EXPECT_EQ(input->pollMouse(event, c.device), c.accepted) << c.message << " " << c.device;
        if (c.accepted) {
            EXPECT_EQ(event.message, c.message);
            EXPECT_EQ(platform::pointX(event.lParam), 12);
            EXPECT_EQ(platform::pointY(event.lParam), 34);
        }
    }
    InputEventRecord made;
    input->makeMouseEvent(made, 5, 7, -1);
    EXPECT_EQ(made.message, platform::RunMessageId::LeftButtonDoubleClick);
    EXPECT_TRUE(input->isPressEvent(platform::RunMessageId::MiddleButtonDoubleClick));
    EXPECT_FALSE(input->isPressEvent(platform::RunMessageId::LeftButtonUp));
}

TEST_F(DeviceInputTest, GazeSamplesReachThePollAndAreFreedByTheQueue)
{
    platform::RunMessage message;
    input->makeGazeSample(message, 300, 200);
    platform::runQueue().post(std::move(message));
    GazeSample sample;
    bool got = false;
    for (int i = 0; i < 4 && !got; ++i)
        got = input->pollGaze(sample);
    ASSERT_TRUE(got);
    EXPECT_EQ(sample.size, 200);
    EXPECT_DOUBLE_EQ(sample.focusPixelX, 300);
    EXPECT_EQ(sample.leftValidity, GazeSample::Valid);
    EXPECT_TRUE(platform::runQueue().isEmpty());
}

TEST(JoystickEventsTest, ControlsFireWhenTheyLeaveRestAndChangeComesLast)
{
    JoystickEventDetector detector;
    QList<int> queue;
    JoystickState state;
    state.axes[0] = -400;                 // left
    state.hats[0] = 9000;                 // pov1right
    state.buttons[2] = JoystickState::Pressed; // button3
    ASSERT_TRUE(detector.update(state, queue));
    EXPECT_EQ(queue, (QList<int>{joystickcontrol::Left, joystickcontrol::Pov1Back + 3, joystickcontrol::button(3),
                                 joystickcontrol::Change}));
    // The same state again: nothing.
    queue.clear();
    EXPECT_FALSE(detector.update(state, queue));
    // Still away from rest, moved further: only "change".
    state.axes[0] = -900;
    detector.update(state, queue);
    EXPECT_EQ(queue, QList<int>{joystickcontrol::Change});
    // Back to rest, then out the other way: it fires again.
    queue.clear();
    state.axes[0] = 0;
    detector.update(state, queue);
    state.axes[0] = 300;
    detector.update(state, queue);
    EXPECT_EQ(queue, (QList<int>{joystickcontrol::Change, joystickcontrol::Right, joystickcontrol::Change}));
}

TEST(JoystickEventsTest, AControlHeldWhenTheWindowOpensWaitsForRest)
{
    JoystickEventDetector detector;
    JoystickState held;
    held.axes[1] = 800; // back
    detector.rearmFrom(held);
    QList<int> queue;
    detector.update(held, queue);
    EXPECT_EQ(queue, QList<int>{joystickcontrol::Change});
}

TEST(JoystickEventsTest, HatDirections)
{
    struct Case
    {
        quint32 angle;
        int code;
    };
    const int first = joystickcontrol::Pov1Back; // back, forward, left, right
    const Case cases[] = {{0, first + 1},     {2250, first + 1},  {2251, first + 3}, {11250, first + 3},
                          {11251, first},     {20250, first},     {20251, first + 2}, {29250, first + 2},
                          {29251, first + 1}, {36000, first + 1}, {36001, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(joystickcontrol::hatDirection(1, c.angle), c.code) << c.angle;
    EXPECT_EQ(joystickcontrol::hatDirection(2, 18000), first + 4);
}

TEST(JoystickEventsTest, AxesScaleWithTheDeadZone)
{
    struct Case
    {
        qint32 value, minimum, maximum, deadZone, scaled;
    };
    const Case cases[] = {
        {0, -32768, 32767, 5000, 0},      {-32768, -32768, 32767, 5000, -1000}, {32767, -32768, 32767, 5000, 1000},
        {16000, -32768, 32767, 5000, 0},  {24576, -32768, 32767, 5000, 500},    {128, 0, 255, 0, 4},
        {255, 0, 255, 0, 1000},           {0, 0, 255, 0, -1000},                {10, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::scaleAxis(c.value, c.minimum, c.maximum, c.deadZone), c.scaled) << c.value;
    EXPECT_EQ(platform::hatAngle(0, 0), JoystickState::Centred);
    EXPECT_EQ(platform::hatAngle(0, -1), 0u);
    EXPECT_EQ(platform::hatAngle(1, 0), 9000u);
    EXPECT_EQ(platform::hatAngle(-1, 1), 22500u);
}

// Counts the key presses Qt delivers to a window.
class KeyPressCounter : public QObject
{
public:
    explicit KeyPressCounter(QWindow* window) : m_window(window) { m_window->installEventFilter(this); }
    ~KeyPressCounter() override { m_window->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++count;
        return false;
    }
    int count = 0;

private:
    QWindow* m_window;
};

TEST(DeviceInputOnX11Child, DISABLED_X11KeysAndTheirStamps)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP() << "runs under Xvfb as the child of DeviceInputOnX11.X11KeysAndTheirStamps";
    platform::RealTimeWatchdog watchdog(120s, QStringLiteral("X11 keys under Xvfb"));
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::MonotonicClock counter;
    platform::setClockForTesting(&counter);
    platform::SimPrompts prompts;
    platform::setPromptsForTesting(&prompts);
    RunContext context;
    QList<pid_t> readers;
    {
        RunWindow window(context);
        ASSERT_TRUE(window.create());
        DeviceInput input(context, std::make_unique<platform::X11KeySource>());
        ASSERT_TRUE(input.initialize(&window));
        while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(1ms);
        }
        const QString id = QString::number(window.winId());
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}), 0);
        struct Case
        {
            const char* keysym;
            qint32 code;
        };
        const Case cases[] = {{"a", 30},      {"z", 44},     {"1", 2},     {"0", 11},   {"space", 57},
                              {"Return", 28}, {"Up", 200},   {"Down", 208}, {"Left", 203}, {"Right", 205}};
        for (const Case& c : cases) {
            input.flush();
            const qint64 sent = platform::performanceCounter();
            ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(c.keysym)}), 0);
            qint32 code = 0;
            std::vector<qint32> codes;
            while (codes.size() < 2) {
                if (input.pollKey(code)) {
                    codes.push_back(code);
                    if (code > 0) {
                        const qint64 read = platform::performanceCounter();
                        EXPECT_GE(input.lastKeyStamp(), sent) << c.keysym;
                        EXPECT_LE(input.lastKeyStamp(), read) << c.keysym;
                    }
                } else {
                    std::this_thread::sleep_for(1ms);
                }
            }
            EXPECT_EQ(codes, (std::vector<qint32>{c.code, -c.code})) << c.keysym;
        }

        // While the keyboard answers, the key ends the idle wait by itself and Qt's own copy of it
        // waits for the pump, after the key was taken: Qt delivering its copy first would fall
        // between the key and the response. The copy is not lost: the next poll delivers it.
        EXPECT_TRUE(input.keysWakeRunThread());
        // (This test has no message pump: Qt's copies of the keys above are still queued.)
        QCoreApplication::processEvents();
        KeyPressCounter copies(window.windowHandle());
        platform::RunQueue& queue = platform::runQueue();
        input.flush();
        queue.drain();
        QProcess sender;
        sender.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
        ASSERT_TRUE(sender.waitForStarted());
        qint32 code = 0;
        {
            const platform::RunQueue::UserInputHold hold(queue, true);
            const qint64 deadline = counter.counts() + 20 * platform::CountsPerSecond;
            while (!input.pollKey(code)) {
                counter.idleBetweenPolls(deadline, &queue);
                ASSERT_LT(counter.counts(), deadline) << "no key ended the wait";
            }
            EXPECT_EQ(code, 57);
            EXPECT_EQ(copies.count, 0) << "Qt delivered its copy of the key before the key was taken";
        }
        for (int i = 0; i < 5000 && copies.count == 0; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(copies.count, 1) << "Qt's copy of the key was lost";
        sender.waitForFinished();

        // A copy Qt has queued already stays queued through a held wait, which only the deadline
        // ends, and the next pump delivers it.
        copies.count = 0;
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")}), 0);
        std::this_thread::sleep_for(200ms);
        // The source's own copy is read and dropped, as are the messages of the keys above.
        input.flush();
        queue.drain();
        queue.waitForWake(0);
        {
            const platform::RunQueue::UserInputHold hold(queue, true);
            const qint64 deadline = counter.counts() + 50 * platform::CountsPerSecond / 1000;
            counter.idleBetweenPolls(deadline, &queue);
            EXPECT_GE(counter.counts(), deadline);
            EXPECT_EQ(copies.count, 0) << "a held wait delivered Qt's copy of a key";
        }
        for (int i = 0; i < 5000 && copies.count == 0; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(copies.count, 1) << "Qt's copy of a held key was lost";

        // While the source runs, Qt's reader of its X connection waits its turn behind the server.
        readers = platform::QtReaderThreads::find();
        EXPECT_FALSE(readers.isEmpty()) << "Qt's xcb reader thread was not found by its name";
        for (pid_t reader : std::as_const(readers))
            EXPECT_EQ(sched_getscheduler(reader), SCHED_BATCH) << reader;
    }
    // The source stopped with its device input: the reader is a normal thread again.
    for (pid_t reader : std::as_const(readers))
        EXPECT_EQ(sched_getscheduler(reader), SCHED_OTHER) << reader;
    platform::runQueue().drain();
    platform::setPromptsForTesting(nullptr);
    platform::setClockForTesting(nullptr);
    testsupport::reportFromChild(::testing::Test::HasFailure() ? QStringLiteral("failed") : QStringLiteral("ok"));
}

TEST(DeviceInputOnX11, X11KeysAndTheirStamps)
{
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        ARVELLA_ENVIRONMENT_SKIP("xdotool is not installed");
    testsupport::XvfbServer server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir runtime;
    const QByteArray lsanOptions = testsupport::lsanOptionsForX11Child(runtime.path());
    ASSERT_FALSE(lsanOptions.isEmpty());
    const auto child = testsupport::runTestInChild(QStringLiteral("DeviceInputOnX11Child.DISABLED_X11KeysAndTheirStamps"),
                                                   {{"QT_QPA_PLATFORM", "xcb"},
                                                    {"DISPLAY", server.display()},
                                                    {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
                                                    {"LSAN_OPTIONS", lsanOptions}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.report.trimmed(), QStringLiteral("ok"));
}

} // namespace
} // namespace arvella
