/*
 * Checks the run window together with its message pump: which stage takes a message, how waits
 * move time, when animations tick and the display presents, and how the window is placed, locked,
 * closed, painted and captured. Tests put messages in the process-wide run queue and move them on
 * with the free functions pumpMessage and waitMsPumping, which work once a RunWindow exists on the
 * context. A FakeDisplay attaches itself to the same context and has to be built before the window
 * and outlive it. The fixture supplies the virtual clock, the prompts and the recorded messages.
 * Tests needing a second process or a real X server start a DISABLED_ test as a child and compare
 * the text it reports.
 */
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunClock.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/display/IUpdatable.h"
#include "engine/native/display/RunWindowDisplay.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/Script.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ReportSite.h"
#include "tests/support/TestApplication.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/SimRunTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtEndian>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace arvella;
using namespace std::chrono_literals;
namespace RunMessageId = platform::RunMessageId;
using platform::RunMessage;
using platform::SimClock;

namespace {

// Clock readings are in counts of 100 ns, on the virtual clock and on the real one alike, so a 250
// ms wait is 2,500,000 counts.
constexpr qint64 CountsPerMs = 10'000;

// A payload that counts how many of its kind are alive, so a test sees every one freed.
struct Tracked
{
    // Atomic because payloads are also built and freed on worker threads while the test's thread
    // handles others.
    static inline std::atomic<int> alive{0};
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    // A moved-from object is still destroyed later and counts down then, so a move has to count up
    // as well. Wrapping a temporary, as in makePayload(Tracked(1)), thus ends with one alive.
    Tracked(Tracked&& other) noexcept : value(other.value) { ++alive; }
    ~Tracked() { --alive; }
};

// The gaze sample a tracker posts with 1131: a 200-byte heap copy.
struct GazeCopy
{
    // The bytes only give the payload its size; the tests tell samples apart by tracked.value, and
    // the member's destructor shows when the whole copy is freed.
    std::array<char, 200> bytes{};
    Tracked tracked{0};
};

// Filled by recordMessage, the callback the fixture hands to its message capture. SetUp empties
// it, so a test starts counting from zero; tests that provoke several reports clear it in between.
std::vector<RuntimeMessage> g_messages;
void recordMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// The display as the run window sees it.
class FakeDisplay final : public RunWindowDisplay
{
public:
    // The two arguments of one present call, kept in call order so that tests can tell a present
    // that waits for the vertical blank from a forced one.
    struct Present
    {
        bool vblank;
        bool force;
    };

    FakeDisplay(RunContext& context, QRect window, QRect screen, bool windowSize)
        : m_context(context), m_window(window), m_screen(screen), m_windowSize(windowSize)
    {
        // The context holds a plain pointer to this display, and the destructor takes it back.
        // Declare the display before the RunWindow: locals are destroyed in reverse order, so the
        // window is then gone before its display is.
        m_context.setRunWindowDisplay(this);
    }
    ~FakeDisplay() override { m_context.setRunWindowDisplay(nullptr); }

    void updateLayout() override { ++layouts; }
    QRect windowRect() const override { return m_window; }
    QRect screenRect() const override { return m_screen; }
    bool hasWindowSize() const override { return m_windowSize; }
    bool clearScreen() override
    {
        ++clears;
        return clearResult;
    }
    bool present(bool waitForVerticalBlank, bool force) override
    {
        // The call is recorded before the result is given, so a present made to fail still adds to
        // the list.
        presents.push_back({waitForVerticalBlank, force});
        return presentResult;
    }
    bool primaryRecreated() override
    {
        ++recreations;
        return true;
    }
    bool isActive() const override { return active; }

    int layouts = 0;
    int clears = 0;
    int recreations = 0;
    // Tests flip these between steps to play a display that has failed or lost its place in front;
    // the calls are counted whatever the results say.
    bool clearResult = true;
    bool presentResult = true;
    bool active = true;
    std::vector<Present> presents;

private:
    RunContext& m_context;
    QRect m_window;
    QRect m_screen;
    bool m_windowSize;
};

// An animation whose answer the test supplies: update() returns true when its picture changed and
// a present is due, false when nothing new is to be shown.
class Animation final : public IUpdatable
{
public:
    explicit Animation(std::function<bool()> onUpdate) : m_onUpdate(std::move(onUpdate)) {}
    bool update() override
    {
        // Counted before the callback runs, so an animation that removes itself from inside the
        // callback has still counted that tick.
        ++updates;
        return m_onUpdate();
    }
    int updates = 0;

private:
    std::function<bool()> m_onUpdate;
};

// Everything process-wide a run touches, set up for a test and put back after it, and a run
// context (with the current script holding it) whose messages are recorded.
class RunWindowTest : public testsupport::SimRunTest
{
protected:
    void SetUp() override
    {
        // The environment comes first. The resets after it also drop whatever was reported or
        // counted while the fixture's members were being built, since those are constructed before
        // SetUp runs.
        installRunEnvironment();
        g_messages.clear();
        Tracked::alive = 0;
    }

    void TearDown() override
    {
        restoreRunEnvironment();
    }

    // Posts a message that is not marked as window input, like one from a device or worker thread.
    // Dialog mode lets such messages pass.
    static void post(quint32 id, quint64 wParam = 0, qint64 lParam = 0,
                     std::unique_ptr<platform::MessagePayload> payload = nullptr)
    {
        platform::runQueue().post(id, wParam, lParam, std::move(payload));
    }

    // Posts a message marked as window input, as a key or mouse event on the window would be. The
    // mark matters to the filter: dialog mode takes messages that carry it.
    static void postInput(quint32 id, qint64 lParam = 0)
    {
        RunMessage message;
        message.id = id;
        message.lParam = lParam;
        message.windowInput = true;
        platform::runQueue().post(std::move(message));
    }

    arvella::testing::MessageCapture run{&recordMessage};
    // Refers into run, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    RunContext& context = run.context;

private:
};

// A file that cannot be opened reads as empty, which then fails the caller's size check.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks a capture file of width x height: size, headers, and the bottom-left pixel.
void expectCaptureFile(const QString& path, int width, int height, QRgb bottomLeft)
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header of a BMP. At 32 bits a
    // pixel the rows need no padding, so 640 x 480 gives 54 + 1,228,800 = 1,228,854 bytes. The
    // size is asserted first because the reads below go straight to fixed offsets, and a shorter
    // file must end the check here.
    const QByteArray file = readFile(path);
    ASSERT_EQ(file.size(), 54 + qint64(width) * height * 4);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 2), quint32(file.size()));
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 10), 54u);
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 14), 40u);
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 18), width);
    // A positive height in a BMP header means that the rows run from the bottom up, which is what
    // makes the first stored pixel the bottom-left one.
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 22), height);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 26), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 28), 32);
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 30), 0u); // no compression
    // The first pixel of the file is the bottom-left one: blue, green, red, 0.
    QByteArray expected(4, '\0');
    expected[0] = char(qBlue(bottomLeft));
    expected[1] = char(qGreen(bottomLeft));
    expected[2] = char(qRed(bottomLeft));
    EXPECT_EQ(file.mid(54, 4).toHex(), expected.toHex());
}

} // namespace

// ---- The pump on the virtual clock

TEST_F(RunWindowTest, EachPumpStepHandlesOneMessageInArrivalOrder)
{
    // Constructing the window is enough to give the context its pump; create() is needed only by
    // tests that look at the window on the screen, its lock or its hot keys.
    RunWindow window(context);
    std::vector<quint32> seen;
    // Answering false says that the message was not taken, so it goes on through the later stages.
    // The handler here just notes the order.
    context.setThreadMessageHandler([&seen](RunMessage& message) {
        seen.push_back(message.id);
        return false;
    });
    const quint32 ids[] = {RunMessageId::GazeSample, RunMessageId::VoiceKeyBuffer, RunMessageId::SurveyButton,
                           RunMessageId::SimulatedResponse, RunMessageId::SpeechResult};
    for (quint32 id : ids)
        post(id);
    // After step k the handler has seen k messages and 5 - k are left, so a step that took two
    // messages or none fails at once.
    for (std::size_t step = 1; step <= std::size(ids); ++step) {
        EXPECT_TRUE(pumpMessage());
        ASSERT_EQ(seen.size(), step);
        EXPECT_EQ(seen.back(), ids[step - 1]);
        EXPECT_EQ(platform::runQueue().size(), int(std::size(ids) - step));
    }
    EXPECT_FALSE(pumpMessage()) << "an empty queue ends the step";

    // A wait of 0 ms is one step: at most one message, and no time passes.
    post(RunMessageId::LikertButton);
    // The second message must outlast the zero wait; the pump reached through the script's context
    // takes it further down.
    post(RunMessageId::OpenEndedAnswer);
    const qint64 before = clock.counts();
    waitMsPumping(0);
    EXPECT_EQ(seen.back(), RunMessageId::LikertButton);
    EXPECT_EQ(platform::runQueue().size(), 1);
    EXPECT_EQ(clock.counts(), before);

    // The script build's pump is this pump.
    EXPECT_TRUE(run.script->runContext().pumpMessage());
    EXPECT_EQ(seen.back(), RunMessageId::OpenEndedAnswer);
    EXPECT_FALSE(run.script->runContext().pumpMessage());
}

TEST_F(RunWindowTest, TheFilterTakesMessagesInItsOrder)
{
    // Who ended up with a message. Nobody means that it passed through the filter untaken.
    enum Taker
    {
        DeviceInput,
        Dialog,
        MouseDropped,
        HotKeyHandler,
        Nobody
    };
    // The two modes, the message and the stage expected to win. Several rows would suit more than
    // one stage, and those are the ones that pin the order.
    struct Case
    {
        const char* what;
        bool dialogMode;
        bool mouseEnabled;
        quint32 id;
        bool windowInput;
        Taker expected;
    };
    // The device input's stand-in takes 1129 and left-button presses; the hot-key handler takes all.
    const Case cases[] = {
        {"device input first, even before dialog handling", true, true, RunMessageId::LeftButtonDown, true,
         DeviceInput},
        {"device input first, mouse disabled", false, false, RunMessageId::LeftButtonDown, true, DeviceInput},
        {"simulated response", true, false, RunMessageId::SimulatedResponse, false, DeviceInput},
        {"dialog mode takes window input", true, true, RunMessageId::KeyDown, true, Dialog},
        {"dialog mode takes mouse moves", true, false, RunMessageId::MouseMove, true, Dialog},
        {"survey buttons pass dialog mode", true, true, RunMessageId::SurveyButton, false, Nobody},
        {"speech results pass dialog mode", true, true, RunMessageId::SpeechResult, false, Nobody},
        {"thread messages pass dialog mode", true, true, RunMessageId::GazeSample, false, Nobody},
        {"mouse dropped while disabled", false, false, RunMessageId::RightButtonDown, true, MouseDropped},
        {"last mouse message dropped", false, false, RunMessageId::ExtraButtonDoubleClick, true,
         MouseDropped},
        {"mouse kept while enabled", false, true, RunMessageId::RightButtonDown, true, Nobody},
        {"keys are not mouse input", false, false, RunMessageId::KeyDown, true, Nobody},
        {"hot key", false, false, RunMessageId::HotKey, false, HotKeyHandler},
    };
    RunWindow window(context);
    Taker taker = Nobody;
    context.setThreadMessageHandler([&taker](RunMessage& message) {
        if (message.id == RunMessageId::SimulatedResponse || message.id == RunMessageId::LeftButtonDown) {
            taker = DeviceInput;
            return true;
        }
        return false;
    });
    context.setHotKeyHandler([&taker](quint64, qint64) {
        taker = HotKeyHandler;
        return true;
    });
    // The filter is called directly so that its answer can be seen. A stage with a handler names
    // itself in taker; the dialog and mouse stages have none here, so they are inferred from a
    // message that was consumed without a handler claiming it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.setDialogMode(c.dialogMode);
        window.setMouseMode(c.mouseEnabled, true);
        // Reset for each case, since a handler that is not called leaves the previous taker in
        // place.
        taker = Nobody;
        RunMessage message;
        message.id = c.id;
        message.windowInput = c.windowInput;
        const bool consumed = window.preTranslateMessage(message);
        Taker actual = taker;
        if (consumed && actual == Nobody)
            actual = c.dialogMode && c.windowInput ? Dialog : MouseDropped;
        // A hot key the filter passed on goes through the real queue, and the pump is then
        // expected to call the hot-key handler. The message can be moved because the case has no
        // further use for it.
        if (!consumed && c.id == RunMessageId::HotKey) {
            // The filter leaves hot keys to the pump's next stage.
            platform::runQueue().post(std::move(message));
            EXPECT_TRUE(pumpMessage());
            actual = taker;
        }
        EXPECT_EQ(actual, c.expected);
    }
}

// Checks the show count first and then that handling a mouse move as dialog input does not bring a
// hidden cursor back.
TEST_F(RunWindowTest, DialogHandlingKeepsAHiddenCursorHidden)
{
    RunWindow window(context);
    struct Step
    {
        bool mouse;
        bool cursor;
        bool expectedPrevious;
        int expectedCount;
    };
    // Like the system's show count: each call steps at least once, and only as far as needed to
    // cross 0.
    const Step steps[] = {
        {true, true, true, 1},  {false, false, true, -1}, {false, false, false, -2},
        {true, true, false, 0}, {true, true, true, 1},
    };
    // From 1, hiding takes two steps to reach -1, and hiding again takes one more to -2. Showing
    // from there takes two steps to 0, where the cursor counts as visible, and showing again gives
    // 1. The returned value tells how things stood before the call: it is true after a step that
    // showed the cursor and false after one that hid it.
    for (const Step& step : steps) {
        EXPECT_EQ(window.setMouseMode(step.mouse, step.cursor), step.expectedPrevious);
        EXPECT_EQ(window.cursorShowCount(), step.expectedCount);
        EXPECT_EQ(window.cursor().shape(), step.cursor ? Qt::ArrowCursor : Qt::BlankCursor);
    }
    // The last step left the count at 1, so this hides the cursor with the mouse still enabled.
    // The move posted next is window input and therefore goes to dialog handling.
    window.setMouseMode(true, false);
    window.setDialogMode(true);
    postInput(RunMessageId::MouseMove, platform::packPoint(5, 5));
    EXPECT_TRUE(pumpMessage());
    EXPECT_LT(window.cursorShowCount(), 0);
    EXPECT_EQ(window.cursor().shape(), Qt::BlankCursor);
    EXPECT_FALSE(window.cursorVisible());
}

// A run that is already stopping must not act on a further hot key, whichever of the three flags
// stopped it, yet the key must still leave the queue.
TEST_F(RunWindowTest, HotKeysAreIgnoredWhileAnyStopFlagIsSet)
{
    struct Case
    {
        std::atomic<bool>* flag; // null: none set
        bool handlerAnswer;
        bool expectCalled;
    };
    const Case cases[] = {
        {nullptr, true, true},
        {nullptr, false, true}, // not handled: dropped like any other message
        {&context.stopFlags().quitCommandRequested, true, false},
        {&context.stopFlags().quitRequested, true, false},
        {&context.stopFlags().skipBlockRequested, true, false},
    };
    RunWindow window(context);
    for (const Case& c : cases) {
        // The flags belong to the fixture's context and last from case to case, so they are
        // cleared before the case sets its own.
        context.stopFlags().clear();
        if (c.flag != nullptr)
            *c.flag = true;
        int calls = 0;
        quint64 id = 0;
        qint64 lParam = 0;
        context.setHotKeyHandler([&](quint64 hotKeyId, qint64 keys) {
            ++calls;
            id = hotKeyId;
            lParam = keys;
            return c.handlerAnswer;
        });
        // lParam carries the modifiers in its low 16 bits and the key code above them: 'Q' is
        // 0x51, so the upper part is 0x510000. The handler must receive both values unchanged.
        post(RunMessageId::HotKey, platform::HotKeyId::CtrlQ,
             platform::HotKeyModifier::Control | ('Q' << 16));
        // The step reports a handled message even when the key is ignored, because one message did
        // leave the queue.
        EXPECT_TRUE(pumpMessage());
        EXPECT_EQ(calls, c.expectCalled ? 1 : 0);
        if (c.expectCalled) {
            EXPECT_EQ(id, platform::HotKeyId::CtrlQ);
            EXPECT_EQ(lParam, qint64(platform::HotKeyModifier::Control | ('Q' << 16)));
        }
        EXPECT_TRUE(platform::runQueue().isEmpty()) << "the hot key is gone either way";
    }
}

// Follows the count of living payloads through each way a message can end: taken by the handler,
// wanted by nobody, or unread when the window goes.
TEST_F(RunWindowTest, PayloadsAreFreedWhetherTakenDroppedOrLeftWhenTheRunEnds)
{
    // Posted before there is a window. Constructing the window empties the queue, so the count is
    // back at 0 before the run's own messages arrive.
    post(RunMessageId::GazeSample, 0, 0, platform::makePayload(Tracked(1)));
    std::unique_ptr<Tracked> kept;
    {
        RunWindow window(context);
        EXPECT_EQ(Tracked::alive, 0) << "what arrived before the run is not the run's";
        context.setThreadMessageHandler([&kept](RunMessage& message) {
            if (message.id != RunMessageId::SimulatedResponse)
                return false;
            // The receiver takes the payload over.
            kept = std::make_unique<Tracked>(*message.payloadAs<Tracked>());
            return true;
        });
        post(RunMessageId::SimulatedResponse, 0, 0, platform::makePayload(Tracked(2)));
        post(RunMessageId::GazeSample, 0, 0, platform::makePayload(Tracked(3))); // nobody wants it
        for (int i = 0; i < 5; ++i)
            post(RunMessageId::GazeSample, 0, 0, platform::makePayload(Tracked(10 + i))); // never read
        // One sample for the handler, one that nobody wants and five that stay unread make 7.
        EXPECT_EQ(Tracked::alive, 7);
        pumpMessage();
        pumpMessage();
        // The two steps freed two payloads, and the handler made a copy of the first: 7 - 2 + 1 =
        // 6. The copy lives in kept and does not depend on the message.
        EXPECT_EQ(Tracked::alive, 6) << "the handler's own copy and the five unread";
    }
    // The block's end destroyed the window and with it the five unread messages, which leaves the
    // copy in kept.
    EXPECT_EQ(Tracked::alive, 1) << "the run's end drains the queue";
    kept.reset();
    EXPECT_EQ(Tracked::alive, 0);
}

// Virtual time moves only as far as the next scheduled event or the deadline of the wait, so
// handling times can be compared exactly instead of within a tolerance.
TEST_F(RunWindowTest, WaitsMoveVirtualTimeToTheirDeadlineAndStopAtEachEventOnTheWay)
{
    RunWindow window(context);
    std::vector<std::pair<quint64, qint64>> handled; // wParam, virtual time when handled
    context.setThreadMessageHandler([&](RunMessage& message) {
        handled.push_back({message.wParam, clock.counts()});
        return true;
    });
    // Taken once, so that the inputs and the expected times below are offsets from the same
    // instant. The inputs are scheduled out of order and two share 40 ms, which covers sorting and
    // equal times.
    const qint64 start = clock.counts();
    // Inputs that simulated devices deliver at their instants.
    for (int ms : {100, 40, 40, 260})
        clock.schedule(start + ms * CountsPerMs,
                       [ms] { platform::runQueue().post(RunMessageId::SimulatedResponse, quint64(ms)); });

    // The inputs at 40, 40 and 100 ms fall inside this wait; the one at 260 ms lies beyond its
    // deadline and must not be pulled forward.
    waitMsPumping(250);
    EXPECT_EQ(clock.counts(), start + 250 * CountsPerMs) << "a wait ends exactly at its deadline";
    const std::vector<std::pair<quint64, qint64>> expected{
        {40, start + 40 * CountsPerMs}, {40, start + 40 * CountsPerMs}, {100, start + 100 * CountsPerMs}};
    EXPECT_EQ(handled, expected) << "each input is handled at its own virtual time";

    // A busy wait pumps nothing: the input at 260 ms waits in the queue.
    busyWaitMs(30);
    // 250 + 30 = 280 ms: the busy wait passed the input due at 260 ms, which was queued but not
    // handled.
    EXPECT_EQ(clock.counts(), start + 280 * CountsPerMs);
    EXPECT_EQ(handled.size(), 3u);
    EXPECT_EQ(platform::runQueue().size(), 1);
    waitMsPumping(1);
    ASSERT_EQ(handled.size(), 4u);
    // An input that came during a busy wait is handled late, at 280 ms and not at its own 260 ms.
    // The 1 ms wait still runs its full length and ends at 281 ms.
    EXPECT_EQ(handled.back().second, start + 280 * CountsPerMs) << "taken at the start of the wait";
    EXPECT_EQ(clock.counts(), start + 281 * CountsPerMs);

    // Negative waits wait nothing.
    busyWaitMs(-5);
    waitMsPumping(-5);
    EXPECT_EQ(clock.counts(), start + 281 * CountsPerMs);
}

TEST_F(RunWindowTest, AWorkerPostingAThousandGazeSamplesDuringWaitsIsHandledSampleBySample)
{
    // Limits real time. If the two threads ever stopped advancing the virtual clock, the waits
    // would hang and no virtual deadline could end them.
    platform::RealTimeWatchdog watchdog(120s, QStringLiteral("a thousand gaze samples"));
    RunWindow window(context);
    constexpr int Samples = 1000;
    std::vector<qint64> stamps;
    std::vector<qint64> handledAt;
    context.setThreadMessageHandler([&](RunMessage& message) {
        if (message.id != RunMessageId::GazeSample)
            return false;
        const GazeCopy* sample = message.payloadAs<GazeCopy>();
        EXPECT_NE(sample, nullptr);
        if (sample != nullptr) {
            // The sample's number must equal the count handled so far, which proves that none was
            // lost, doubled or overtaken.
            EXPECT_EQ(sample->tracked.value, int(stamps.size()));
        }
        stamps.push_back(message.stamp);
        handledAt.push_back(clock.counts());
        return true;
    });
    const qint64 start = clock.counts();
    // A tracker thread on virtual time: a sample every millisecond.
    std::thread tracker([&, reservation = clock.reserveParticipant()]() mutable {
        // The reservation is made in the lambda's capture, which runs on the test's thread before
        // the tracker starts. The clock therefore knows of the tracker before the first wait below
        // can move time past its first sample.
        SimClock::Participant participant(std::move(reservation));
        for (int i = 0; i < Samples; ++i) {
            // Sleeps to an absolute instant counted from start, so delays between samples cannot
            // add up: sample 0 is due at 1 ms and sample 999 at 1000 ms.
            platform::clock().sleepUntil(start + (i + 1) * CountsPerMs);
            GazeCopy copy;
            copy.tracked.value = i;
            platform::runQueue().post(RunMessageId::GazeSample, 0, 0, platform::makePayload(std::move(copy)));
        }
    });
    // A wait of 7 ms spans several samples, so they arrive in the middle of waits; the 143rd wait
    // ends at 1001 ms, just past the last sample. The limit of 2000 virtual ms ends the loop if a
    // sample is lost, and the count below then fails.
    while (int(stamps.size()) < Samples && clock.counts() < start + 2 * Samples * CountsPerMs)
        waitMsPumping(7);
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    tracker.join();

    ASSERT_EQ(int(stamps.size()), Samples);
    for (int i = 0; i < Samples; ++i) {
        ASSERT_EQ(stamps[i], start + (i + 1) * CountsPerMs) << i;
        ASSERT_EQ(handledAt[i], stamps[i]) << "sample " << i << " was handled at its own instant";
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// Unlike the tracker above, this thread takes no part in virtual time and posts as fast as it can,
// so messages arrive at moments the clock does not control.
TEST_F(RunWindowTest, AFreeRunningThreadPostingDuringWaitsLosesNothing)
{
    platform::RealTimeWatchdog watchdog(120s, QStringLiteral("a free-running poster"));
    constexpr int Samples = 1000;
    std::atomic<int> received{0};
    {
        // Built before the poster starts, because constructing the window discards what is already
        // in the queue.
        RunWindow window(context);
        context.setThreadMessageHandler([&received](RunMessage& message) {
            if (message.id == RunMessageId::GazeSample && message.payloadAs<GazeCopy>() != nullptr)
                ++received;
            return true;
        });
        std::thread poster([] {
            for (int i = 0; i < Samples; ++i) {
                GazeCopy copy;
                copy.tracked.value = i;
                // A post that answers false is tried again after a yield. The payload is made anew
                // from copy on each try, since the previous one was handed over to the queue.
                while (
                    !platform::runQueue().post(RunMessageId::GazeSample, 0, 0, platform::makePayload(copy)))
                    std::this_thread::yield();
            }
        });
        // Has no limit in virtual time: a lost sample would keep it waiting until the watchdog
        // ends the process.
        while (received < Samples)
            waitMsPumping(1);
        // By now the poster's samples have been received, so the late one below is the only
        // message left for the window's end to free.
        poster.join();
        // Posts racing the end of the run are drained with it.
        std::thread late([] {
            platform::runQueue().post(RunMessageId::GazeSample, 0, 0, platform::makePayload(GazeCopy()));
        });
        late.join();
    }
    EXPECT_EQ(received, Samples);
    EXPECT_EQ(Tracked::alive, 0);
}

// Each pump step updates the registered animations, whether or not there is a message, and
// presents at most once however many of them report a change.
TEST_F(RunWindowTest, AnimationsAreTickedEveryStepAndPresentedOnceWhenChanged)
{
    FakeDisplay display(context, QRect(0, 0, 640, 480), QRect(0, 0, 640, 480), false);
    RunWindow window(context);
    bool clockChanged = false;
    Animation clockElement([&clockChanged] { return clockChanged; });
    Animation video([] { return true; });
    Animation oneShot([] { return false; });
    window.addAnimation(&clockElement);
    window.addAnimation(&oneShot);
    window.addAnimation(&oneShot); // once only
    // Two, not three: adding an animation that is already registered changes nothing.
    EXPECT_EQ(window.animationCount(), 2);

    // The queue is empty here, yet both animations are updated. Neither reports a change, so the
    // display is left alone.
    pumpMessage();
    EXPECT_EQ(clockElement.updates, 1);
    EXPECT_EQ(oneShot.updates, 1);
    EXPECT_TRUE(display.presents.empty()) << "nothing changed, nothing presented";

    clockChanged = true;
    window.addAnimation(&video);
    // An animation that ends removes itself while the list is being ticked.
    Animation ending([&] {
        // Removing an entry from inside its own update must not upset the walk over the list: the
        // other animations still get their tick in this step.
        window.removeAnimation(&ending);
        return false;
    });
    window.addAnimation(&ending);
    waitMsPumping(0);
    EXPECT_EQ(video.updates, 1);
    EXPECT_EQ(ending.updates, 1);
    // Four were registered when the step began (clock, one-shot, video and the ending one), and
    // the last took itself out.
    EXPECT_EQ(window.animationCount(), 3);
    ASSERT_EQ(display.presents.size(), 1u) << "one present for all that changed";
    // An animation's present is forced and does not wait for the vertical blank, in contrast to
    // the one made by clearing the window.
    EXPECT_FALSE(display.presents[0].vblank);
    EXPECT_TRUE(display.presents[0].force);

    // The video still reports a change, so the next step presents, fails, and must then ask the
    // display through primaryRecreated.
    display.presentResult = false;
    pumpMessage();
    EXPECT_EQ(display.recreations, 1) << "a failed present asks whether the display was remade";

    // The window holds plain pointers, and these animations are destroyed before it because they
    // were declared after it, so they are taken out first. The video's count stays at 2, one tick
    // from each of the two steps before, which shows that removal stops the ticks.
    window.removeAnimation(&video);
    window.removeAnimation(&clockElement);
    window.removeAnimation(&oneShot);
    pumpMessage();
    EXPECT_EQ(video.updates, 2);
}

// showDebugWindow keeps a flag while the host's callback runs. The flag must block a nested call,
// and it must be cleared again even when the callback throws.
TEST_F(RunWindowTest, TheDebugWindowShowsOnceAtATimeAndItsFailureIsReported)
{
    RunWindow window(context);
    int shown = 0;
    RunWindow* shownOver = nullptr;
    context.setDebugWindowCallback([&](RunWindow* over, Script*) {
        ++shown;
        shownOver = over;
        showDebugWindow(); // Ctrl+D pressed again while it shows
    });
    showDebugWindow();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownOver, &window);
    EXPECT_TRUE(g_messages.empty());

    // The exception must not leave showDebugWindow; it becomes one ExecutionError message for the
    // host.
    context.setDebugWindowCallback([](RunWindow*, Script*) { throw std::runtime_error("host failed"); });
    showDebugWindow();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_EQ(g_messages[0].text(), QStringLiteral("Attempt to show debug window failed."));
    // The flag was cleared: the next one shows.
    context.setDebugWindowCallback([&shown](RunWindow*, Script*) { ++shown; });
    showDebugWindow();
    EXPECT_EQ(shown, 2);
}

// ---- The run's context

TEST_F(RunWindowTest, HotKeysSetTheStopFlagsOfTheWindowsOwnContext)
{
    // The device input's stand-in, installed in a run's context as the device input does: Ctrl+Q
    // sets that context's quit flag, Ctrl+B its skip-block flag.
    const auto installHotKeys = [](RunContext& run) {
        // The handler holds on to the context it was installed in, so it sets that run's flags
        // whichever context is pumping. The parameter hides the fixture's member of the same name.
        run.setHotKeyHandler([&run](quint64 id, qint64) {
            if (id == platform::HotKeyId::CtrlQ)
                run.stopFlags().quitRequested = true;
            else if (id == platform::HotKeyId::CtrlB)
                run.stopFlags().skipBlockRequested = true;
            else
                return false;
            return true;
        });
    };
    // A second context with the same handler but no window. Its flags must stay clear, which would
    // fail if a hot key reached flags shared by the process.
    RunContext other;
    installHotKeys(other);
    installHotKeys(context);
    RunWindow window(context);
    // The hot keys are registered with a created window, so the key press below needs create() to
    // have succeeded.
    ASSERT_TRUE(window.create());
    // A key pressed in the window: the run's hot keys post it, the pump hands it on.
    const auto press = [&window](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(&window, &event);
        // sendEvent returns once the window has posted its hot key; pumping until the queue is
        // empty makes sure the handler has run before the flags are read.
        while (pumpMessage()) {
        }
    };

    press(Qt::Key_B);
    EXPECT_TRUE(context.stopFlags().skipBlockRequested);
    EXPECT_FALSE(context.stopFlags().quitRequested);
    // While the run stops, a further hot key is not acted on.
    press(Qt::Key_Q);
    EXPECT_FALSE(context.stopFlags().quitRequested);
    // Skip-block is still set from the first key and would hold back the second Ctrl+Q too.
    context.stopFlags().clear();
    press(Qt::Key_Q);
    EXPECT_TRUE(context.stopFlags().quitRequested);
    EXPECT_FALSE(other.stopFlags().anyRequested()) << "another run's flags are not this window's";
    EXPECT_TRUE(platform::runQueue().isEmpty());
}

// checkComplete names in one message whatever the context still lacks. Here the host's pieces are
// given first, so exactly the pump and the display are missing, and they are named in that order.
TEST_F(RunWindowTest, TheWindowAndTheDisplayCompleteTheHostsContext)
{
    class Log final : public MessageLog
    {
    public:
        void logMessage(const RuntimeMessage&) override {}
    } log;
    class Stopwatch final : public RunClock
    {
    public:
        qint64 elapsedMs() override { return 0; }
    } stopwatch;
    class Pixels final : public ExtentConverter
    {
    public:
        qint32 extentToPixels(const ExpressionValue& value, bool, qint32) override
        {
            return extentToPixelsByPxRule(value);
        }
    } converter;
    // What the host and the device input give (the notify callback is the fixture's).
    context.setMessageLog(&log);
    context.setRunClock(&stopwatch);
    context.setSimulatedRunQuery([] { return false; });
    context.setExtentConverter(&converter);
    context.setThreadMessageHandler([](RunMessage&) { return false; });
    context.setHotKeyHandler([](quint64, qint64) { return false; });
    EXPECT_FALSE(context.checkComplete());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_EQ(g_messages[0].text(),
              QStringLiteral("The run cannot start: its host provided no message pump, run window display."));

    // The run's window brings the pump, its display the rest.
    g_messages.clear();
    // The display registers itself on construction and the window brings the pump, so both have to
    // exist before the context counts as complete.
    FakeDisplay display(context, QRect(0, 0, 640, 480), QRect(0, 0, 640, 480), false);
    {
        RunWindow window(context);
        EXPECT_TRUE(context.checkComplete());
        EXPECT_TRUE(g_messages.empty());
        EXPECT_TRUE(context.missingPieces().isEmpty()) << "the debug window is optional";
    }
    // These objects are locals of the test while the context belongs to the fixture and lives on,
    // so the pointers are taken back before the objects go.
    context.setMessageLog(nullptr);
    context.setRunClock(nullptr);
    context.setExtentConverter(nullptr);
}

// ---- The pump on the real clock

TEST_F(RunWindowTest, OnTheRealCounterAWaitIdlesButHandlesPostsAndTicksAnimationsOnTheWay)
{
    // This test waits in real time, so its limits are chosen loosely: it checks order and lower
    // bounds, not exact instants.
    platform::RealTimeWatchdog watchdog(60s, QStringLiteral("pumping waits on the real counter"));
    platform::MonotonicClock real;
    // Takes the place of the fixture's virtual clock; from here on waits pass in real time.
    platform::setClockForTesting(&real);
    RunWindow window(context);
    // Written by the poster and read by the test's thread, hence atomic. handledAt needs no such
    // care, as the handler runs inside this thread's own wait.
    std::atomic<qint64> postedAt{0};
    qint64 handledAt = 0;
    context.setThreadMessageHandler([&](RunMessage& message) {
        if (message.id == RunMessageId::SimulatedResponse)
            handledAt = real.counts();
        return true;
    });

    // A post from another thread is handled when it arrives, not when the wait ends.
    qint64 deadline = real.counts() + 300 * CountsPerMs;
    // Posts about 10 ms into a wait of 300 ms, which leaves ample room to tell handling on arrival
    // from handling at the end.
    std::thread poster([&] {
        real.sleepFor(10 * CountsPerMs);
        postedAt = real.counts();
        platform::runQueue().post(RunMessageId::SimulatedResponse);
    });
    waitMsPumping(300);
    poster.join();
    EXPECT_GE(real.counts(), deadline) << "a wait ends no earlier than its deadline";
    EXPECT_GE(handledAt, postedAt.load());
    EXPECT_LT(handledAt, deadline) << "the post waited for the end of the wait";

    // Animations keep moving while the run idles; a busy wait leaves them alone.
    Animation ticking([] { return false; });
    window.addAnimation(&ticking);
    waitMsPumping(100);
    // One tick at the start and one at the end would make two, so a third proves that the wait
    // also wakes in between.
    EXPECT_GE(ticking.updates, 3) << "ticked only at the wait's ends";
    const int ticks = ticking.updates;
    deadline = real.counts() + 5 * CountsPerMs;
    busyWaitMs(5);
    EXPECT_GE(real.counts(), deadline);
    EXPECT_EQ(ticking.updates, ticks);
    window.removeAnimation(&ticking);
}

// ---- The window

TEST_F(RunWindowTest, TheWindowCoversTheScreenOrIsCaptionedAndCentred)
{
    // Read from the platform and not fixed, so the expected positions follow whatever screen the
    // tests run on.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        const char* what;
        QRect windowRect;
        bool windowSize;
        QRect expected;
    };
    // A windowed run takes the size from the display's rectangle and ignores its position, as the
    // (10, 10) in the last row shows. Odd remainders are rounded down: on a 1024 x 768 screen the
    // 301 x 199 window would go to (361, 284).
    const Case cases[] = {
        {"full screen", screen, false, screen},
        {"640 x 480 window", QRect(0, 0, 640, 480), true,
         QRect((screen.width() - 640) / 2, (screen.height() - 480) / 2, 640, 480)},
        {"odd-sized window", QRect(10, 10, 301, 199), true,
         QRect((screen.width() - 301) / 2, (screen.height() - 199) / 2, 301, 199)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new display and window for each case; the previous window has given up the run lock by
        // then, so create() can succeed again.
        FakeDisplay display(context, c.windowRect, screen, c.windowSize);
        RunWindow window(context);
        ASSERT_TRUE(window.create());
        EXPECT_EQ(display.layouts, 1);
        EXPECT_TRUE(window.ownsRunLock());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.geometry(), c.expected);
        // Asks the underlying platform window as well, which could differ from what the widget
        // itself says.
        EXPECT_EQ(window.windowHandle()->geometry(), c.expected);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Arvella Runtime Window"));
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), !c.windowSize);
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.windowSize);
        EXPECT_EQ(platform::promptOwner(), &window) << "boxes of the run open over it";
        EXPECT_TRUE(window.hotKeys().isRegistered(platform::HotKeyId::CtrlQ));
        // Showing the window again must leave it where create() put it.
        showRunWindow();
        EXPECT_EQ(window.geometry(), c.expected);
    }
    // The last window has gone out of scope and must have withdrawn itself as the owner of message
    // boxes.
    EXPECT_EQ(platform::promptOwner(), nullptr);
    EXPECT_TRUE(prompts.askedBoxes().isEmpty());
}

// The second process of the test below, and of the X11 test: a run while another holds the lock.
TEST(RunWindowChild, DISABLED_ASecondRunIsRefused)
{
    // The DISABLED_ prefix keeps GoogleTest from running this in an ordinary pass. The check also
    // covers a pass that includes disabled tests, where no other process would hold the lock.
    if (!testsupport::isChildRun())
        GTEST_SKIP() << "runs as the second process of the run-lock tests";
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    // There is no fixture in the child, so it installs its own recorder of message boxes; a real
    // box would wait for someone to close it.
    platform::SimPrompts prompts;
    platform::setPromptsForTesting(&prompts);
    {
        RunContext context;
        RunWindow window(context);
        EXPECT_FALSE(window.create());
        EXPECT_FALSE(window.isVisible()) << "no window is made";
        EXPECT_FALSE(window.ownsRunLock());
    }
    platform::setPromptsForTesting(nullptr);
    const QList<platform::AskedMessageBox> boxes = prompts.askedBoxes();
    // The parent judges by the reported text, so the wording of the box, its button and icon and
    // the earlier expectations are all folded into one answer here.
    if (boxes.size() == 1 && boxes[0].text == QStringLiteral("An Arvella Experiment is already running") &&
        boxes[0].caption == QStringLiteral("Arvella Experiment") &&
        boxes[0].buttons == platform::MessageButtons::Ok && boxes[0].icon == platform::MessageIcon::Warning &&
        !HasFailure())
        testsupport::reportFromChild(QStringLiteral("refused with the box"));
    else
        testsupport::reportFromChild(QStringLiteral("unexpected"));
}

TEST_F(RunWindowTest, ASecondProcessIsRefusedWhileTheRunHoldsTheLock)
{
    // The child must look in the same runtime folder, as that is where the lock file lies; with
    // another folder it would find no lock and start.
    const QMap<QByteArray, QByteArray> environment{{"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR")}};
    {
        RunWindow window(context);
        // Takes the lock and keeps it until the block ends, so the child runs entirely within that
        // time.
        ASSERT_TRUE(window.create());
        const auto child = testsupport::runTestInChild(
            QStringLiteral("RunWindowChild.DISABLED_ASecondRunIsRefused"), environment);
        ASSERT_TRUE(child.started);
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.report.trimmed(), QStringLiteral("refused with the box"));
    }
    // The run is over: the next one starts.
    RunWindow next(context);
    EXPECT_TRUE(next.create());
}

TEST_F(RunWindowTest, ALockThatCannotBeMadeIsReportedNotMistakenForAnotherRun)
{
    // A runtime folder nobody can use: its lock file is a directory.
    QTemporaryDir runtime;
    // A directory under the lock file's own name makes opening it fail with error 21 (is a
    // directory), which is not the same as finding it locked by another run.
    ASSERT_TRUE(QDir(runtime.path()).mkdir(QStringLiteral("Arvella-Runwindow-Lock")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    RunWindow window(context);
    EXPECT_FALSE(window.create());
    // The box saying that a run is already going would be a false statement here, so the failure
    // must come as an ExecutionError instead.
    EXPECT_TRUE(prompts.askedBoxes().isEmpty());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind(), RuntimeMessageKind::ExecutionError);
    EXPECT_TRUE(g_messages[0].text().startsWith(QStringLiteral("System error 21: ")))
        << g_messages[0].text().toStdString();
    EXPECT_TRUE(testsupport::namesRealReportSite(g_messages[0].text(), QStringLiteral("native\\window\\RunWindow")))
        << g_messages[0].text().toStdString();
}

TEST_F(RunWindowTest, TheCloseBoxSetsTheQuitFlagOnlyForAWindowedRun)
{
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        context.stopFlags().clear();
        FakeDisplay display(context, QRect(0, 0, 640, 480), QRect(0, 0, 800, 600), windowed);
        RunWindow window(context);
        ASSERT_TRUE(window.create());
        // Sends the window a close request, which it must turn down in both modes. In a windowed
        // run the request becomes quitCommandRequested; the hot key's quitRequested stays clear.
        window.close();
        EXPECT_EQ(context.stopFlags().quitCommandRequested.load(), windowed);
        EXPECT_FALSE(context.stopFlags().quitRequested.load());
        EXPECT_TRUE(window.isVisible()) << "the run, not the close box, ends the window";
    }
}

// Two paths lead to a present: activation forces one if the display is active, and clearing makes
// an unforced one if the clear succeeded.
TEST_F(RunWindowTest, ActivationAndClearingPresentThroughTheDisplay)
{
    FakeDisplay display(context, QRect(0, 0, 640, 480), QRect(0, 0, 800, 600), true);
    RunWindow window(context);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    ASSERT_EQ(display.presents.size(), 1u);
    EXPECT_TRUE(display.presents[0].vblank);
    EXPECT_TRUE(display.presents[0].force);
    display.active = false;
    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_EQ(display.presents.size(), 1u);

    // The counts run on from the one present made above. A good clear and present gives 2; a
    // failing present is still made, giving 3, and asks once whether the display was remade; a
    // failing clear does neither, so both numbers stay. The display is still marked inactive,
    // which does not hold back clearing.
    struct Case
    {
        bool clears;
        bool presents;
        std::size_t presentCount;
        int recreations;
    };
    for (const Case& c : {Case{true, true, 2, 0}, Case{true, false, 3, 1}, Case{false, true, 3, 1}}) {
        display.clearResult = c.clears;
        display.presentResult = c.presents;
        clearRunWindow();
        ASSERT_EQ(display.presents.size(), c.presentCount);
        EXPECT_TRUE(display.presents.back().vblank);
        EXPECT_FALSE(display.presents.back().force);
        EXPECT_EQ(display.recreations, c.recreations);
    }
}

// The window paints the renderer's picture, and its background colour where no opaque picture
// covers it: beyond a smaller picture, and under the transparent pixels of one with alpha.
TEST_F(RunWindowTest, TheWindowPaintsItsPictureOverItsBackgroundColour)
{
    FakeDisplay display(context, QRect(0, 0, 640, 480), QGuiApplication::primaryScreen()->geometry(), true);
    RunWindow window(context);
    ASSERT_TRUE(window.create());
    const QRgb background = qRgb(9, 8, 7);
    window.setBackgroundColor(background);
    // A quarter of the window's area, so that there is background to the right of the picture and
    // below it.
    QImage opaque(320, 240, QImage::Format_RGB32);
    opaque.fill(qRgb(0, 0, 255));
    QImage clear(320, 240, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    struct Case
    {
        const char* what;
        QImage frame;
        QRgb inside;
    };
    const Case cases[] = {
        {"an opaque picture", opaque, qRgb(0, 0, 255)},
        {"a transparent picture", clear, background},
        {"no picture", QImage(), background},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.setFrameSource([frame = c.frame] { return frame; });
        const QImage shown = window.grab().toImage();
        ASSERT_EQ(shown.size(), QSize(640, 480));
        // (319, 239) is the picture's last pixel, while (320, 10) and (10, 240) are the first ones
        // beyond its right and lower edges. Together they show that it is drawn unscaled from the
        // top-left corner.
        EXPECT_EQ(shown.pixel(10, 10), c.inside);
        EXPECT_EQ(shown.pixel(319, 239), c.inside);
        EXPECT_EQ(shown.pixel(320, 10), background);
        EXPECT_EQ(shown.pixel(10, 240), background);
        EXPECT_EQ(shown.pixel(600, 400), background);
    }
}

TEST_F(RunWindowTest, ACaptureOf640x480Is1228854BytesOfBottomUpPixels)
{
    FakeDisplay display(context, QRect(0, 0, 640, 480), QGuiApplication::primaryScreen()->geometry(), true);
    RunWindow window(context);
    ASSERT_TRUE(window.create());
    // The renderer's picture: the bottom row green, the rest blue; a control on top.
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(qRgb(0, 0, 255));
    // Only row 479 is green, so a file written from the top down would begin with another colour
    // and fail the check.
    for (int x = 0; x < 640; ++x)
        frame.setPixel(x, 479, qRgb(0, 255, 0));
    window.setFrameSource([frame] { return frame; });
    // The window owns the label as its Qt parent and deletes it. Filling its background from the
    // palette makes it a solid red patch whose colour can be read back.
    auto* label = new QLabel(&window);
    label->setAutoFillBackground(true);
    QPalette red = label->palette();
    red.setColor(QPalette::Window, qRgb(255, 0, 0));
    label->setPalette(red);
    label->setGeometry(0, 0, 10, 10);
    label->show();

    QTemporaryDir temp;
    // Neither folder exists yet; the capture has to create the whole path.
    const QString path = QDir(temp.path()).filePath(QStringLiteral("screens/new folder/run.bmp"));
    ASSERT_TRUE(captureWindowToBitmap(path));
    expectCaptureFile(path, 640, 480, qRgb(0, 255, 0));
    // Reading the file with Qt's own BMP reader confirms that the headers and the pixels agree,
    // beyond the fields checked by hand.
    const QImage read(path);
    EXPECT_EQ(read.pixel(5, 5), qRgb(255, 0, 0)) << "the window's controls are in the capture";
    EXPECT_EQ(read.pixel(320, 240), qRgb(0, 0, 255));
    EXPECT_TRUE(g_messages.empty());

    // Without a frame picture the window's own painting is captured.
    window.setFrameSource(nullptr);
    // With no frame source the window paints its background, and with the label hidden that colour
    // must fill the whole capture. The second capture replaces the first at the same path.
    window.setBackgroundColor(qRgb(9, 8, 7));
    label->hide();
    ASSERT_TRUE(captureWindowToBitmap(path));
    expectCaptureFile(path, 640, 480, qRgb(9, 8, 7));
}

TEST_F(RunWindowTest, ACaptureThatFailsIsReportedWithItsLine)
{
    QTemporaryDir temp;
    // An ordinary file that a path below treats as a folder.
    const QString plainFile = QDir(temp.path()).filePath(QStringLiteral("plain"));
    {
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // No run window: nothing to capture.
    EXPECT_FALSE(captureWindowToBitmap(QDir(temp.path()).filePath(QStringLiteral("a.bmp"))));
    ASSERT_EQ(g_messages.size(), 1u);
    // No system call has failed in this case, so the text says that the error is unknown and still
    // gives the reporting line.
    EXPECT_TRUE(g_messages[0].text().startsWith(QStringLiteral("Unknown system error.  Line ")))
        << g_messages[0].text().toStdString();
    EXPECT_TRUE(testsupport::namesRealReportSite(g_messages[0].text(), QStringLiteral("native\\window\\RunWindow")));

    FakeDisplay display(context, QRect(0, 0, 64, 48), QRect(0, 0, 800, 600), true);
    RunWindow window(context);
    ASSERT_TRUE(window.create());
    // The system error says which step failed; the report names the line that reported it.
    struct Case
    {
        QString path;
        QString expectedStart;
    };
    // Each path fails at a later step. A folder cannot be made beneath a plain file (20, not a
    // directory), a directory cannot be opened for writing (21), and /dev/full opens but refuses
    // the data (28, no space left).
    const Case cases[] = {
        {plainFile + QStringLiteral("/sub/a.bmp"), QStringLiteral("System error 20: ")}, // the folder
        {temp.path(), QStringLiteral("System error 21: ")},                             // the file
        {QStringLiteral("/dev/full"), QStringLiteral("System error 28: ")},             // the writes
    };
    for (const Case& c : cases) {
        g_messages.clear();
        EXPECT_FALSE(captureWindowToBitmap(c.path)) << c.path.toStdString();
        ASSERT_EQ(g_messages.size(), 1u) << c.path.toStdString();
        EXPECT_TRUE(g_messages[0].text().startsWith(c.expectedStart)) << g_messages[0].text().toStdString();
        EXPECT_TRUE(testsupport::namesRealReportSite(g_messages[0].text(), QStringLiteral("native\\window\\RunWindow")))
            << g_messages[0].text().toStdString();
    }
}

// ---- Under a real X server

namespace {

// The geometry the X server itself gives a window (not what Qt believes it asked for).
QRect serverGeometry(WId window)
{
    // Answers an empty rectangle if xwininfo cannot be run or does not finish within 30 seconds. A
    // label missing from its output reads as 0, so either way the comparison with the expected
    // geometry fails.
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!info.waitForFinished(30000))
        return QRect();
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    auto field = [&text](const char* name) {
        const QRegularExpression pattern(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return pattern.match(text).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

bool runXdotool(const QStringList& arguments)
{
    // Waits for the tool to end. A tool that cannot start or that crashes gives a negative code
    // and so counts as a failure too.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Pumps until done() or the watchdog ends the process.
void pumpUntil(const std::function<bool()>& done)
{
    while (!done()) {
        pumpMessage();
        std::this_thread::sleep_for(1ms); // real input arrives in real time
    }
}

void waitUntilExposed(QWidget& window)
{
    // A window shown under X is on the screen only once the server has exposed it, and that news
    // arrives as an event. Events are therefore processed here before anyone asks the server for
    // the geometry; the caller's watchdog is the time limit.
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
}

} // namespace

// Runs in a process of its own because the Qt platform is fixed when the application starts: the
// parent's tests use another one, while this needs xcb and the X server named in the environment.
TEST(RunWindowOnX11Child, DISABLED_GeometryLockCloseCaptureAndInput)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP() << "runs under Xvfb as the child of RunWindowOnX11.GeometryLockCloseCaptureAndInput";
    platform::RealTimeWatchdog watchdog(120s, QStringLiteral("the run window under Xvfb"));
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::SimPrompts prompts;
    platform::setPromptsForTesting(&prompts);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The positions and pointer coordinates below are worked out for this screen size, so another
    // size stops the test here.
    ASSERT_EQ(screen, QRect(0, 0, 1024, 768));
    RunContext context;

    {
        // Full screen: no window manager grants full-screen requests here, the geometry does it.
        FakeDisplay display(context, screen, screen, false);
        RunWindow window(context);
        ASSERT_TRUE(window.create());
        showRunWindow();
        waitUntilExposed(window);
        EXPECT_EQ(serverGeometry(window.winId()), screen);

        // Another process meanwhile is refused.
        const auto child =
            testsupport::runTestInChild(QStringLiteral("RunWindowChild.DISABLED_ASecondRunIsRefused"), {});
        EXPECT_EQ(child.report.trimmed(), QStringLiteral("refused with the box"));

        // A full-screen run ignores the close box, under a real server as well.
        window.close();
        EXPECT_FALSE(context.stopFlags().quitCommandRequested.load());
    }
    {
        // The full-screen window's block has ended and released the lock, so this second run in
        // the same process may start.
        FakeDisplay display(context, QRect(0, 0, 640, 480), screen, true);
        RunWindow window(context);
        ASSERT_TRUE(window.create());
        showRunWindow();
        waitUntilExposed(window);
        // Centred: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144.
        EXPECT_EQ(serverGeometry(window.winId()), QRect(192, 144, 640, 480));

        QImage frame(640, 480, QImage::Format_RGB32);
        frame.fill(qRgb(200, 100, 50));
        window.setFrameSource([frame] { return frame; });
        QTemporaryDir temp;
        const QString path = QDir(temp.path()).filePath(QStringLiteral("x11/run.bmp"));
        EXPECT_TRUE(captureWindowToBitmap(path));
        expectCaptureFile(path, 640, 480, qRgb(200, 100, 50));

        // Real key and mouse input through the X server.
        std::vector<RunMessage> input;
        std::vector<quint64> hotKeys;
        // Keeps button messages alone. Moving the pointer into place also produces moves, whose
        // number is not fixed and would upset the count awaited below.
        context.setThreadMessageHandler([&input](RunMessage& message) {
            if (message.windowInput && (message.isMouseInput() && message.id != RunMessageId::MouseMove))
                input.push_back(std::move(message));
            return false;
        });
        context.setHotKeyHandler([&hotKeys](quint64 id, qint64) {
            hotKeys.push_back(id);
            return true;
        });
        window.setMouseMode(true, true);
        // With --sync xdotool returns after the pointer has moved, so the clicks that follow land
        // on this point.
        ASSERT_TRUE(runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("300"),
                                QStringLiteral("250")}));
        // Two clicks 30 ms apart are close enough to pair, so the second press arrives as a double
        // click: down, up, double click, up.
        ASSERT_TRUE(runXdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("1")}));
        pumpUntil([&input] { return input.size() >= 4; });
        const quint32 expected[] = {RunMessageId::LeftButtonDown, RunMessageId::LeftButtonUp,
                                    RunMessageId::LeftButtonDoubleClick, RunMessageId::LeftButtonUp};
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(input[i].id, expected[i]) << i;
            // The server was given screen coordinates, but messages carry positions within the
            // window: 300 - 192 = 108 across and 250 - 144 = 106 down.
            EXPECT_EQ(platform::pointX(input[i].lParam), 300 - 192) << i;
            EXPECT_EQ(platform::pointY(input[i].lParam), 250 - 144) << i;
        }

        ASSERT_TRUE(runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        pumpUntil([&hotKeys] { return !hotKeys.empty(); });
        EXPECT_EQ(hotKeys[0], platform::HotKeyId::CtrlQ);

        window.close();
        EXPECT_TRUE(context.stopFlags().quitCommandRequested.load());
        context.stopFlags().clear();
        // The handlers refer to vectors of this block while the context outlives it, so they are
        // removed first.
        context.setThreadMessageHandler(nullptr);
        context.setHotKeyHandler(nullptr);
    }
    platform::setPromptsForTesting(nullptr);
    // Expectations that failed earlier in the child reach the parent through this word.
    testsupport::reportFromChild(HasFailure() ? QStringLiteral("failed") : QStringLiteral("ok"));
}

TEST(RunWindowOnX11, GeometryLockCloseCaptureAndInput)
{
    // A machine without Xvfb or the two tools skips the test, since that says nothing about the
    // window.
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    for (const char* tool : {"xdotool", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            ARVELLA_ENVIRONMENT_SKIP(tool + std::string(" is not installed"));
    }
    testsupport::XvfbServer server;
    ASSERT_TRUE(server.isRunning());
    // A runtime folder of its own keeps the child's run lock apart from that of other tests or
    // runs on the same machine.
    QTemporaryDir runtime;
    const QByteArray lsanOptions = testsupport::lsanOptionsForX11Child(runtime.path());
    ASSERT_FALSE(lsanOptions.isEmpty());
    const auto child = testsupport::runTestInChild(
        QStringLiteral("RunWindowOnX11Child.DISABLED_GeometryLockCloseCaptureAndInput"),
        {{"QT_QPA_PLATFORM", "xcb"},
         {"DISPLAY", server.display()},
         {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
         {"LSAN_OPTIONS", lsanOptions}});
    // Checked one by one, so the output shows whether the child did not start, failed, was killed
    // by a signal or finished with a bad report.
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.report.trimmed(), QStringLiteral("ok"));
}
