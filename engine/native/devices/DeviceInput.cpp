/*
 * Gathers the input of a run (keys, joystick, mouse, gaze, ports, answers and simulated responses)
 * and hands it out through poll and wait methods. These run steps of the message pump;
 * observeDispatch copies each dispatched message into m_dispatched, where the poll looks for what
 * it wants. Keys take another way, from the key source through m_ring into m_keys. handleHotKey
 * sets the stop flags. A true answer from a poll or wait means either that input was found or that
 * a stop is pending, so callers must check for a stop before using the result.
 */
#include "engine/native/devices/DeviceInput.h"

#include "engine/devices/GazeReceiver.h"
#include "engine/devices/Joystick.h"
#include "engine/devices/MonkeySurveyPage.h"
#include "engine/devices/ParallelPort.h"
#include "engine/devices/PendingTextTarget.h"
#include "engine/devices/SerialDevice.h"
#include "engine/devices/SimulatedResponse.h"
#include "engine/devices/TrialInput.h"
#include "engine/devices/VoiceKeyInput.h"
#include "engine/host/OpenEndedWait.h"
#include "engine/devices/Mouse.h"
#include "engine/attributes/QuitCommand.h"
#include "engine/display/GraphicsBase.h"
#include "engine/eyetracking/GazeTracking.h"
#include "engine/host/EngineReports.h"
#include "engine/host/Logger.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/input/KeyMap.h"
#include "platform/input/SimKeySource.h"
#include "platform/input/X11KeySource.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"

#include <QCursor>
#include <QWindow>

#include <algorithm>
#include <iterator>

namespace arvella {

namespace RunMessageId = platform::RunMessageId;
using platform::HotKeyFilter;
namespace HotKeyId = platform::HotKeyId;

namespace {

// The modifier keys hot keys are made with, one bit each; 0 for any other key.
quint32 modifierBit(quint32 keyCode)
{
    using namespace platform::KeyCode;
    // Left and right keys have bits of their own: with both Ctrl keys down the mask holds 1 and 2,
    // and releasing the left one leaves 2, so a modifier still counts as held.
    static constexpr quint32 Modifiers[] = {LeftControl, RightControl, LeftShift, RightShift,
                                            LeftAlt,     RightAlt,     LeftWindows, RightWindows};
    for (quint32 i = 0; i < std::size(Modifiers); ++i) {
        if (Modifiers[i] == keyCode)
            return 1u << i;
    }
    return 0;
}

const QString Source = reports::sourceName(__FILE__);
// The instance made last. The destructor clears it only while it still points to the object being
// destroyed, so a newer instance keeps its place.
DeviceInput* g_current = nullptr;

constexpr quint32 ControlOnly = platform::HotKeyModifier::Control;
// The system's texts for the hot-key failures the engine names.
constexpr quint32 HotKeyAlreadyRegistered = 1409;
constexpr quint32 InvalidParameter = 87;

struct BuiltInHotKey
{
    quint32 id;
    char key;
};
// The capital letter's character code serves as the virtual key when the hot key is registered.
constexpr BuiltInHotKey BuiltInHotKeys[] = {
    {HotKeyId::CtrlQ, 'Q'}, {HotKeyId::CtrlB, 'B'}, {HotKeyId::CtrlC, 'C'}, {HotKeyId::CtrlD, 'D'}};

void logLine(const QString& text)
{
    if (Logger* logger = Logger::instance())
        logger->log(text);
}

} // namespace

// The order of the tests decides when several flags are set: the quit command wins over the
// skipped block, and that over the plain quit. With both skipBlockRequested and quitRequested set
// the text is Ctrl+'B'; with none it is 0.
QString abortResponseText(const RunStopFlags& flags)
{
    if (flags.quitCommandRequested)
        return QStringLiteral("quitcommand");
    if (flags.skipBlockRequested)
        return QStringLiteral("Ctrl+'B'");
    if (flags.quitRequested)
        return QStringLiteral("Ctrl+'Q'");
    return QStringLiteral("0");
}

// The modifiers appear in the order of the table, whatever their bit values: Shift and Control
// with Q give Ctrl+Shift+'Q'.
QString hotKeyText(quint32 modifiers, quint32 virtualKey)
{
    QString prefix;
    static constexpr std::pair<quint32, const char*> Names[] = {
        {platform::HotKeyModifier::Alt, "Alt+"}, {platform::HotKeyModifier::Control, "Ctrl+"},
        {platform::HotKeyModifier::Shift, "Shift+"}, {platform::HotKeyModifier::Win, "Win+"}};
    for (const auto& [flag, name] : Names) {
        if (modifiers & flag)
            prefix += QLatin1String(name);
    }
    return QStringLiteral("%1'%2'").arg(prefix, QChar(char16_t(virtualKey)));
}

// The two choice flags test the members, because the parameters have already been moved from. This
// holds only while the class declares both pointers ahead of the flags, as members are initialized
// in declaration order.
DeviceInput::DeviceInput(RunContext& context, std::unique_ptr<platform::IKeySource> keySource,
                         std::unique_ptr<platform::IJoystickDevice> joystick)
    : m_context(context), m_keySource(std::move(keySource)), m_joystick(std::move(joystick)),
      m_ownsKeySourceChoice(!m_keySource), m_ownsJoystickChoice(!m_joystick)
{
    g_current = this;
    m_context.setDeviceInput(this);
    // A key stamped while the run thread idles ends the idle wait, so it is read at once.
    m_ring.setWake([] { platform::runQueue().wake(); });
}

DeviceInput::~DeviceInput()
{
    // The observer captures this object, so it is taken away before anything else is torn down.
    if (m_context.dispatchObserver())
        m_context.setDispatchObserver(nullptr);
    // The source writes into m_ring, a member, and has to stop while the ring still exists.
    if (m_keySource)
        m_keySource->stop();
    if (m_joystick && m_joystickOpen)
        m_joystick->close();
    // The window may have gone before this object. Comparing the pointer with the current window
    // avoids calling into one that no longer exists.
    if (m_window != nullptr && RunWindow::current() == m_window)
        m_window->hotKeys().unregisterHotKey(HotKeyId::QuitCommand);
    if (g_current == this)
        g_current = nullptr;
    if (m_context.deviceInput() == this)
        m_context.setDeviceInput(nullptr);
}

DeviceInput* DeviceInput::current()
{
    return g_current;
}

// ---- Initialization ------------------------------------------------------------------------------

bool DeviceInput::initialize(RunWindow* window)
{
    // A null window stands for the current run window; with neither, initialization fails before
    // anything is installed.
    if (window == nullptr)
        window = RunWindow::current();
    if (window == nullptr)
        return false;
    m_window = window;
    m_context.setDispatchObserver([this](const platform::RunMessage& message) { return observeDispatch(message); });

    if (!startKeySource(window))
        return false;
    // A script that takes joystick responses needs the controller from the start.
    if (m_joystickRequested && (!openJoystick() || !updateJoystick()))
        return false;

    // The run window registers the built-in hot keys when it is made; one it could not register is
    // registered here again, and a failure only warns.
    for (const BuiltInHotKey& key : BuiltInHotKeys) {
        // A key the window already holds is left alone, since registering it again would produce a
        // needless warning.
        if (window->hotKeys().isRegistered(key.id))
            continue;
        if (window->hotKeys().registerHotKey(key.id, ControlOnly, quint32(key.key)) != HotKeyFilter::Registration::Registered)
            notifyScriptWarning(QStringLiteral("Failed to register Ctrl+%1 hotkey. Error code %2: '%3'")
                                    .arg(QChar(key.key))
                                    .arg(HotKeyAlreadyRegistered)
                                    .arg(QStringLiteral("Hot key is already registered.")));
    }
    // Comes after the built-in keys, so that a quit command equal to one of them meets a key
    // already taken and is refused.
    return registerQuitCommand(window);
}

bool DeviceInput::startKeySource(RunWindow* window)
{
    // A key source handed to the constructor keeps its own kind; the platform's selection counts
    // only when there is none.
    const platform::IKeySource::Kind kind =
        m_keySource ? m_keySource->kind() : platform::selectedKeySourceKind();
    if (!m_keySource)
        m_keySource = platform::createKeySource(kind);
    // The keys of the run window and of the windows inside it (web pages) count.
    if (auto* x11 = dynamic_cast<platform::X11KeySource*>(m_keySource.get()))
        x11->setWindow(quint32(window->winId()));
    else if (auto* sim = dynamic_cast<platform::SimKeySource*>(m_keySource.get()))
        sim->setWindow(window->windowHandle());
    QString error;
    // The window has to be set before the start. From here on the source delivers its key records
    // into m_ring, from which takeKey fetches them.
    if (!m_keySource->start(m_ring, error)) {
        notifyExecutionError(QStringLiteral("Unable to read the keyboard (%1 key source): %2")
                                 .arg(platform::keySourceName(kind), error));
        return false;
    }
    logLine(QStringLiteral("Keyboard: %1 key source, %2; characters to keys: %3.")
                .arg(platform::keySourceName(kind), m_keySource->description(), platform::keyMap().description()));
    return true;
}

// Opens the controller once; later calls return at once. A failed try leaves m_joystickOpen false,
// so the next read tries again and the destructor closes nothing.
bool DeviceInput::openJoystick()
{
    if (m_joystickOpen)
        return true;
    if (!m_joystick)
        m_joystick = platform::createJoystickDevice();
    const Script* script = Script::current();
    // The threshold comes from the script's defaults; 5000 applies when there is no script or it
    // has no defaults.
    const qint32 deadZone =
        script != nullptr && script->defaults() != nullptr ? script->defaults()->joystickThreshold() : 5000;
    QString error;
    if (!m_joystick->open(deadZone, error)) {
        notifyExecutionError(QStringLiteral("Unable to detect Joystick device"));
        logLine(QStringLiteral("Joystick: %1").arg(error));
        // The next try looks for a controller anew (one a test handed in is kept).
        if (m_ownsJoystickChoice)
            m_joystick.reset();
        return false;
    }
    m_joystickOpen = true;
    logLine(QStringLiteral("Joystick: %1, dead zone %2.").arg(m_joystick->description()).arg(deadZone));
    return true;
}

// A false answer makes initialize fail. No quit command counts as success, and so does a key
// somebody else holds, which costs only a warning; a clash with a built-in key or an invalid key
// is an error.
bool DeviceInput::registerQuitCommand(RunWindow* window)
{
    const Script* script = Script::current();
    const QuitCommand* command =
        script != nullptr && script->defaults() != nullptr ? script->defaults()->quitCommand() : nullptr;
    if (command == nullptr)
        return true;
    quint32 virtualKey = 0;
    // An ASCII letter or digit is its own virtual key once in upper case: q becomes Q, 0x51. Other
    // characters, accented letters among them, go through the key map to a key code and from there
    // to a virtual key; one without a key leaves 0.
    if (command->keyCharacter != 0) {
        const QChar character(char16_t(command->keyCharacter));
        if (character.isLetterOrNumber() && character.unicode() < 0x80)
            virtualKey = character.toUpper().unicode();
        else if (const int keyCode = platform::keyMap().keyCodeOfCharacter(character); keyCode > 0)
            virtualKey = platform::virtualKeyOfKeyCode(quint32(keyCode));
    } else {
        virtualKey = platform::virtualKeyOfKeyCode(quint32(command->keyCode));
    }
    if (virtualKey == 0)
        return false;
    const quint32 modifiers = quint32(command->modifiers);
    // handleHotKey compares an arriving hot key with these two values, so they must match what is
    // registered below.
    m_quitModifiers = modifiers;
    m_quitVirtualKey = virtualKey;
    const QString text = hotKeyText(modifiers, virtualKey);
    switch (window->hotKeys().registerHotKey(HotKeyId::QuitCommand, modifiers, virtualKey)) {
    case HotKeyFilter::Registration::Registered:
        return true;
    case HotKeyFilter::Registration::AlreadyRegistered:
        // Only Control alone with B, C, D or Q is a clash with a built-in key. Control with Shift
        // and Q, when taken, goes to the warning below and the run continues without that hot key.
        if (modifiers == ControlOnly && QByteArrayView("BCDQ").contains(char(virtualKey))) {
            notifyExecutionError(QStringLiteral("Can't register quitcommand that matches built-in hotkey %1!").arg(text));
            return false;
        }
        notifyScriptWarning(QStringLiteral("Can't register virtual key %1: %2.")
                                .arg(text, QStringLiteral("Hot key is already registered")));
        return true;
    case HotKeyFilter::Registration::InvalidKey:
    default:
        notifyExecutionError(QStringLiteral("Can't register virtual key %1. System error: %2: %3\nLine %4, File %5.")
                                 .arg(text)
                                 .arg(InvalidParameter)
                                 .arg(QStringLiteral("The parameter is incorrect."))
                                 .arg(__LINE__)
                                 .arg(Source));
        return false;
    }
}

// ---- Flush and the pump ------------------------------------------------------------------------

void DeviceInput::flush()
{
    // The order matters: the keys already fetched go first, then the poll brings in what the
    // source still holds, and clearing the ring drops that too. Clearing before the poll would let
    // old keys answer the new window.
    m_keys.clear();
    m_keyIndex = 0;
    if (m_keySource)
        m_keySource->poll();
    m_ring.clear();
    m_joystickQueue.clear();
    // A pending hot key is handled (it may stop the run); pending keyboard and mouse input goes.
    platform::RunQueue& queue = platform::runQueue();
    // A hot key that stops the run ends the flush here; the remaining messages and the serial
    // ports are left as they are, since nobody will read an answer from them.
    if (std::optional<platform::RunMessage> hotKey = queue.take(RunMessageId::HotKey, RunMessageId::HotKey)) {
        if (isAbortPending() || handleHotKey(quintptr(hotKey->wParam), qintptr(hotKey->lParam)))
            return;
    }
    queue.remove(RunMessageId::KeyFirst, RunMessageId::KeyLast);
    queue.remove(RunMessageId::MouseFirst, RunMessageId::MouseWheel);
    // Answers of controls from before the window (a second click of a double click on Next, a
    // rating button clicked as a stop ended the last question) would answer this one.
    queue.remove(RunMessageId::LikertButton, RunMessageId::OpenEndedAnswer);
    queue.remove(RunMessageId::SurveyButton, RunMessageId::SurveyButton);
    // Bytes that arrived on a port before this moment must not answer the new window either.
    for (SerialDevice* port : m_peers.serialPorts) {
        if (port != nullptr)
            port->flush();
    }
}

bool DeviceInput::isAbortPending() const
{
    return m_context.stopFlags().anyRequested();
}

bool DeviceInput::isSimulatedRun() const
{
    return m_context.isSimulatedRun();
}

// Tells observeDispatch, for this one step, which message the caller waits for and whether others
// may go to the trial. The offer is withdrawn afterwards so that a plain pumpStep offers nothing;
// m_awaited may keep its value, as it is read only together with the offer.
bool DeviceInput::pumpStepAwaiting(quint32 id, bool offerToTrial)
{
    m_offerToTrial = offerToTrial;
    m_awaited = id;
    const bool taken = pumpStep();
    m_offerToTrial = false;
    return taken;
}

// Forgets the last message first. Otherwise a step that dispatches nothing would leave the earlier
// message to be taken as a new answer.
bool DeviceInput::pumpStep()
{
    m_dispatched.reset();
    return pumpMessage();
}

void DeviceInput::idleForMessage()
{
    platform::IClock& counter = platform::clock();
    // Sleeps for about a millisecond at most: at 1000000000 counts a second the deadline lies
    // 1000000 counts ahead. The lower bound of 1 keeps it in the future for a clock of fewer than
    // 1000 counts a second. The queue is passed along so that waking it ends the sleep early.
    counter.idleUntil(counter.counts() + std::max<qint64>(1, counter.frequency() / 1000), &platform::runQueue());
}

// Runs a single step and does not block. It answers true with the wParam in out when the message
// was n, and true with out unchanged when a stop is pending. While the instruct button is awaited,
// other messages are not offered to the trial.
bool DeviceInput::pumpUntilMessage(quint64& out, quint32 n)
{
    const bool taken = pumpStepAwaiting(n, n != RunMessageId::InstructButton);
    // Looked at again after the step, because the step itself may have handled a hot key, and the
    // stop takes precedence over the message.
    if (isAbortPending())
        return true;
    if (!taken || !m_dispatched)
        return false;
    if (m_dispatched->id == n) {
        out = m_dispatched->wParam;
        return true;
    }
    return false;
}

// Blocks until message n or a stop arrives; on a stop, out is left unchanged. Other messages are
// dispatched along the way and the loop goes on.
bool DeviceInput::waitForMessage(quint64& out, quint32 n)
{
    OpenEndedWait wait(&m_context);
    for (;;) {
        if (isAbortPending())
            return true;
        // The run window's filter, dialog handling and the hot keys see every message first.
        const bool taken = pumpStepAwaiting(n, true);
        if (isAbortPending())
            return true;
        // An empty queue leads to a short sleep rather than a busy loop. When nothingCanEnd
        // answers true the sleep is skipped and the stop is seen on the next round.
        if (!taken) {
            // Nothing that can end the wait is left: the run stops, and the loop sees it next.
            if (!wait.nothingCanEnd())
                idleForMessage();
            continue;
        }
        if (m_dispatched && m_dispatched->id == n) {
            out = m_dispatched->wParam;
            return true;
        }
    }
}

// True means only that a stop is pending, never that a message was found. The flags are tested on
// both sides of the step: before it, to dispatch nothing after a stop, and after it, to notice a
// hot key just handled.
bool DeviceInput::pumpOneMessage()
{
    if (isAbortPending())
        return true;
    if (RunWindow::current() == nullptr)
        return false;
    pumpStep();
    return isAbortPending();
}

void DeviceInput::recordMousePosition(const platform::RunMessage& message)
{
    if (m_peers.trialInput != nullptr)
        m_peers.trialInput->recordMousePosition(arvella::makeMouseEvent(
            platform::pointX(message.lParam), platform::pointY(message.lParam), mouseEventCode(message.id)));
}

// Runs within the pump for each message about to be dispatched, and answers true when the trial
// has consumed it. The gaze sample or text is copied out of the payload, so that a poll can read
// it once the message is gone.
bool DeviceInput::observeDispatch(const platform::RunMessage& message)
{
    // A mouse message that reached the polls without passing the run-thread handler (no handler
    // installed, or no run window to filter it) still moves the trial's record of the mouse; one
    // the handler saw is recorded once.
    if (message.isMouseInput()) {
        // Id, position and stamp must all agree: two moves to the same point with different stamps
        // are two events and both are recorded.
        const bool recorded = m_recordedMouse && m_recordedMouse->id == message.id
                              && m_recordedMouse->lParam == message.lParam && m_recordedMouse->stamp == message.stamp;
        if (!recorded)
            recordMousePosition(message);
    }
    // The mark covers one message only; left in place, it could suppress the record of a later
    // one.
    m_recordedMouse.reset();
    Dispatched dispatched{message.id, message.wParam, message.lParam, std::nullopt, std::nullopt, false};
    if (message.id == RunMessageId::GazeSample) {
        if (const GazeSample* sample = message.payloadAs<GazeSample>())
            dispatched.gaze = *sample;
    } else if (message.id == RunMessageId::OpenEndedAnswer || message.id == RunMessageId::SpeechResult) {
        const QString* text = message.payloadAs<QString>();
        // A missing payload becomes an empty text, so the poll still finds an answer.
        dispatched.text = text != nullptr ? *text : QString();
    }
    // A message nobody waits for goes to the running trial before it is dispatched.
    if (m_offerToTrial && message.id != m_awaited && m_peers.trialInput != nullptr)
        dispatched.consumed = m_peers.trialInput->offerMessage(message);
    // Read before the record is moved into m_dispatched.
    const bool consumed = dispatched.consumed;
    m_dispatched = std::move(dispatched);
    return consumed;
}

// ---- Keyboard ----------------------------------------------------------------------------------

bool DeviceInput::pollKey(qint32& code)
{
    // A key the source has read by itself is taken before the message pump runs: the pump
    // delivers Qt's own copy of the same key to the run window, which takes a tenth of a
    // millisecond or more, and that time would fall between the key and the moment it is taken.
    // While a modifier is down the pump goes first, as it does for keys that come through Qt (and
    // simulated keys, which stay the buffer's content): the key may make a hot key, and the hot
    // key's message comes with Qt's copy and must beat the key that made it.
    const bool keyFirst = m_keySource && m_keySource->kind() != platform::IKeySource::Kind::Sim &&
                          !isSimulatedRun() && m_modifierKeysDown == 0;
    // A pending stop skips the shortcut; the call below then answers it.
    if (keyFirst && !isAbortPending() && takeKey(code))
        return true;
    // True here means a stop, and code keeps the caller's value.
    if (pumpOneMessage())
        return true;
    if (takeKey(code))
        return true;
    // No key was there, so another message gets its turn. A stop raised by this step is reported
    // by the next poll.
    pumpStep();
    return false;
}

bool DeviceInput::keysWakeRunThread() const
{
    return m_keySource && m_keySource->wakesRunThread();
}

// Hands out one key per call from the batch in m_keys, with m_keyIndex marking the next. After a
// batch of three keys the fourth call finds the index at 3 and fetches a new batch, or in a
// simulated run goes back to the first.
bool DeviceInput::takeKey(qint32& code)
{
    if (m_keyIndex >= m_keys.size()) {
        if (isSimulatedRun()) {
            // A simulated key stays the buffer's content until the next flush.
            m_keyIndex = 0;
        } else {
            m_keys.clear();
            m_keyIndex = 0;
            if (m_keySource)
                m_keySource->poll();
            // After an overflow the whole read is lost.
            m_ring.takeAll(m_keys);
        }
    }
    if (m_keyIndex >= m_keys.size())
        return false;
    const platform::KeyRecord& record = m_keys.at(m_keyIndex++);
    // The sign carries the direction: key code 38 gives 38 when pressed and -38 when released.
    code = record.pressed ? qint32(record.keyCode) : -qint32(record.keyCode);
    m_lastKeyStamp = record.stamp;
    // Keeps the mask by which pollKey decides whether the pump has to run before the next key is
    // taken.
    if (const quint32 bit = modifierBit(record.keyCode)) {
        if (record.pressed)
            m_modifierKeysDown |= bit;
        else
            m_modifierKeysDown &= ~bit;
    }
    return true;
}

// Replaces the whole buffer, unread keys included, with a single record: 38 becomes a press of key
// 38, -38 its release. The stamp is 0, as no device read the key.
void DeviceInput::simulateKey(qint32 code)
{
    m_keys = {platform::KeyRecord{quint32(code < 0 ? -code : code), code > 0, 0}};
    m_keyIndex = 0;
}

// ---- Joystick ----------------------------------------------------------------------------------

bool DeviceInput::readJoystick(JoystickState& state)
{
    // A simulated run does not touch the device: the script's joystick holds the state, and
    // without one the default state is answered. The read then succeeds in either case.
    if (isSimulatedRun()) {
        const Script* script = Script::current();
        const auto* joystick = script != nullptr ? dynamic_cast<const Joystick*>(script->joystick()) : nullptr;
        state = joystick != nullptr ? joystick->state() : JoystickState();
        return true;
    }
    if (!openJoystick())
        return false;
    return m_joystick->read(state);
}

// Takes the controls' present state as the starting point for detecting changes. False means that
// a real controller could not be opened or read, which fails initialize when the script takes
// joystick responses.
bool DeviceInput::updateJoystick()
{
    const Script* script = Script::current();
    auto* joystick = script != nullptr ? dynamic_cast<Joystick*>(script->joystick()) : nullptr;
    if (isSimulatedRun()) {
        // In a simulated run both the detector and the script's joystick go back to the default
        // state, so nothing carries over from an earlier response.
        m_detector.reset();
        if (joystick != nullptr)
            joystick->setState(JoystickState());
        return true;
    }
    JoystickState state;
    if (!readJoystick(state))
        return false;
    // Controls held as the window opens cannot fire until they have been back at rest.
    m_detector.rearmFrom(state);
    // Compared before the detector receives the new state through update below.
    if (state != m_detector.lastState() && joystick != nullptr)
        joystick->setState(state);
    m_detector.update(state, m_joystickQueue);
    return true;
}

bool DeviceInput::pollJoystick(qint32& code)
{
    if (pumpOneMessage())
        return true;
    // One change of state can queue several codes, and each poll hands out one. The device is read
    // again only when the queue is empty, so codes are not overtaken by newer ones.
    if (m_joystickQueue.isEmpty()) {
        JoystickState state;
        // An unchanged state is not passed on, so a control held steadily adds no new codes.
        if (readJoystick(state) && state != m_detector.lastState()) {
            const Script* script = Script::current();
            if (auto* joystick = script != nullptr ? dynamic_cast<Joystick*>(script->joystick()) : nullptr)
                joystick->setState(state);
            m_detector.update(state, m_joystickQueue);
        }
    }
    if (m_joystickQueue.isEmpty())
        return false;
    code = m_joystickQueue.takeFirst();
    return true;
}

void DeviceInput::simulateJoystick(qint32 code)
{
    const Script* script = Script::current();
    if (auto* joystick = script != nullptr ? dynamic_cast<Joystick*>(script->joystick()) : nullptr)
        joystick->simulateControl(code);
}

// ---- Mouse and gaze ----------------------------------------------------------------------------

bool DeviceInput::pollMouse(InputEventRecord& event, int device)
{
    // Handles one message per call. A message that is no mouse event, or one the device does not
    // take, yields false although the step has already dispatched it.
    if (isAbortPending())
        return true;
    const bool taken = pumpStep();
    if (isAbortPending())
        return true;
    if (!taken || !m_dispatched)
        return false;
    // A negative code marks a message that is not a mouse event.
    const int code = mouseEventCode(m_dispatched->id);
    if (code < 0)
        return false;
    bool accepted = false;
    // Button presses and moves count for any device asked about. The wheel counts only for
    // InputDeviceMouse, double clicks and releases also for InputDeviceMouseKey, so a poll for
    // InputDeviceMouseOver or InputDeviceTouchScreen sees neither.
    switch (code) {
    case MouseLeftDown:
    case MouseMiddleDown:
    case MouseMoved:
    case MouseRightDown:
        accepted = true;
        break;
    case MouseWheelTurned:
        accepted = device == InputDeviceMouse;
        break;
    default: // double clicks and releases
        accepted = device == InputDeviceMouse || device == InputDeviceMouseKey;
        break;
    }
    if (!accepted)
        return false;
    makeMouseEvent(event, platform::pointX(m_dispatched->lParam), platform::pointY(m_dispatched->lParam), code);
    return true;
}

void DeviceInput::makeMouseEvent(InputEventRecord& event, qint32 x, qint32 y, int code)
{
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    event = arvella::makeMouseEvent(x, y, code);
}

// A double click counts as a press because it arrives in place of the second button-down message.
// A gaze sample counts as well; releases, moves and the wheel do not.
bool DeviceInput::isPressEvent(quint32 message)
{
    switch (message) {
    case RunMessageId::LeftButtonDown:
    case RunMessageId::LeftButtonDoubleClick:
    case RunMessageId::RightButtonDown:
    case RunMessageId::RightButtonDoubleClick:
    case RunMessageId::MiddleButtonDown:
    case RunMessageId::MiddleButtonDoubleClick:
    case RunMessageId::GazeSample:
        return true;
    default:
        return false;
    }
}

void DeviceInput::updateMousePosition()
{
    // The position goes from screen to window coordinates, is mirrored for a right-to-left script
    // and is then made relative to the canvas. In a window 1920 wide, x of 300 becomes 1620, and
    // with the canvas starting at 100 it ends as 1520. Mirroring has to precede the offset because
    // it uses the window's width.
    QPoint position = QCursor::pos();
    if (m_window != nullptr)
        position = m_window->mapFromGlobal(position);
    const GraphicsBase* display = GraphicsBase::current();
    const Script* script = Script::current();
    const bool rightToLeft = script != nullptr && script->defaults() != nullptr && script->defaults()->isBidirectional();
    if (display != nullptr) {
        if (rightToLeft)
            position.setX(display->windowRect().width() - position.x());
        if (display->hasCanvasSize())
            position -= display->canvasRect().topLeft();
    }
    if (auto* mouse = script != nullptr ? dynamic_cast<Mouse*>(script->mouse()) : nullptr)
        mouse->setPosition(position.x(), position.y());
}

bool DeviceInput::pollGaze(GazeSample& sample)
{
    if (isAbortPending())
        return true;
    pumpStep();
    if (isAbortPending())
        return true;
    // The copy made by observeDispatch decides, not the result of the step: without a gaze sample
    // in this step there is nothing to answer.
    if (!m_dispatched || !m_dispatched->gaze)
        return false;
    sample = *m_dispatched->gaze;
    // The cursor follows the gaze while the run window shows it.
    if (m_window != nullptr && m_window->cursorVisible())
        QCursor::setPos(m_window->mapToGlobal(QPoint(int(sample.focusPixelX), int(sample.focusPixelY))));
    return true;
}

// The coordinates travel in the payload, the place where observeDispatch and handleThreadMessage
// look for them, so both number fields stay 0.
void DeviceInput::makeGazeSample(platform::RunMessage& message, double x, double y)
{
    message.id = RunMessageId::GazeSample;
    message.wParam = 0;
    message.lParam = 0;
    message.payload = platform::makePayload(simulatedGazeSample(x, y, 0));
}

void DeviceInput::simulateGaze(double x, double y)
{
    // The script's eye tracker stamps the sample with its current marker.
    const Script* script = Script::current();
    if (auto* tracking = script != nullptr ? dynamic_cast<GazeTracking*>(script->eyeTracker()) : nullptr;
        tracking != nullptr && tracking->postSimulatedGaze(x, y))
        return;
    // Reached without an eye tracker in the script, or when it did not post the sample: the queue
    // then receives it directly, and a gaze poll finds it like a real one.
    platform::RunMessage message;
    makeGazeSample(message, x, y);
    platform::runQueue().post(std::move(message));
}

// ---- Answers, texts and the voice key ------------------------------------------------------------

bool DeviceInput::pollText(QString& text, quint32 id, qint32 speechEventId, bool offerToTrial)
{
    // The shared part of pollOpenEnded and pollSpeech: one step, then a check that the message is
    // the awaited one. On a stop the answer is true and text is unchanged.
    if (isAbortPending())
        return true;
    const bool taken = pumpStepAwaiting(id, offerToTrial);
    if (isAbortPending())
        return true;
    if (!taken || !m_dispatched || m_dispatched->id != id)
        return false;
    // A result that belongs to another speech event is passed over; it has been dispatched and
    // does not come back.
    if (id == RunMessageId::SpeechResult && m_dispatched->wParam != quint64(speechEventId))
        return false;
    text = m_dispatched->text.value_or(QString());
    return true;
}

bool DeviceInput::pollOpenEnded(QString& text)
{
    return pollText(text, RunMessageId::OpenEndedAnswer, 0, true);
}

// The blocking form of pollOpenEnded, with the same loop as waitForMessage; it returns the text
// copied from the payload instead of a number.
bool DeviceInput::waitOpenEnded(QString& text)
{
    OpenEndedWait wait(&m_context);
    for (;;) {
        if (isAbortPending())
            return true;
        const bool taken = pumpStepAwaiting(RunMessageId::OpenEndedAnswer, true);
        if (isAbortPending())
            return true;
        if (!taken) {
            // Nothing that can end the wait is left: the run stops, and the loop sees it next.
            if (!wait.nothingCanEnd())
                idleForMessage();
            continue;
        }
        if (m_dispatched && m_dispatched->id == RunMessageId::OpenEndedAnswer) {
            text = m_dispatched->text.value_or(QString());
            return true;
        }
    }
}

// Unlike an open-ended poll, this one does not offer other messages to the trial.
bool DeviceInput::pollSpeech(QString& text, qint32 speechEventId)
{
    return pollText(text, RunMessageId::SpeechResult, speechEventId, false);
}

bool DeviceInput::pollVoiceKey(qint32& flag)
{
    // The sound input posts a buffer every few ms: each look takes all that wait, so that the
    // voice (or the monkey's answer queued behind a buffer) is found in the look it came for.
    do {
        if (isAbortPending())
            return true;
        pumpStep();
        if (isAbortPending())
            return true;
        // The voice key is asked after each step because handleThreadMessage passes it the sound
        // buffers during the step; the loop ends with the first trigger.
        if (m_peers.voiceKey != nullptr && m_peers.voiceKey->isTriggered()) {
            flag = 1;
            return true;
        }
    } while (m_context.hasPendingMessages());
    return false;
}

namespace {

// A message's wParam as the code of an answer, once the pump step found it.
template <typename Step> bool takeCode(qint32& code, Step step)
{
    // The step also succeeds when a stop is pending, without writing a value; the code handed out
    // is then 0.
    quint64 wParam = 0;
    if (!step(wParam))
        return false;
    code = qint32(wParam);
    return true;
}

} // namespace

// Looks once and returns, whereas waitLikert blocks until a rating or a stop arrives. The survey
// pair differs in the same way.
bool DeviceInput::pollLikert(qint32& code)
{
    return takeCode(code, [this](quint64& wParam) { return pumpUntilMessage(wParam, RunMessageId::LikertButton); });
}

bool DeviceInput::pollSurvey(qint32& code)
{
    return takeCode(code, [this](quint64& wParam) { return pumpUntilMessage(wParam, RunMessageId::SurveyButton); });
}

bool DeviceInput::pollInstruct(qint32& code)
{
    return takeCode(code, [this](quint64& wParam) { return pumpUntilMessage(wParam, RunMessageId::InstructButton); });
}

bool DeviceInput::waitLikert(qint32& code)
{
    return takeCode(code, [this](quint64& wParam) { return waitForMessage(wParam, RunMessageId::LikertButton); });
}

bool DeviceInput::waitSurvey(qint32& code)
{
    return takeCode(code, [this](quint64& wParam) { return waitForMessage(wParam, RunMessageId::SurveyButton); });
}

// ---- Ports -------------------------------------------------------------------------------------

bool DeviceInput::pollPort(SerialDevice* port, qint32& byte)
{
    // The pump goes first, so a pending stop wins over a byte waiting at the port.
    if (pumpOneMessage())
        return true;
    quint8 value = 0;
    if (port == nullptr || !port->read(value))
        return false;
    byte = value;
    return true;
}

bool DeviceInput::pollParallelPort(qint32 portNumber, qint32 kind, quint32& value, quint32 mask)
{
    if (pumpOneMessage())
        return true;
    ParallelPort* port = m_peers.parallelPort;
    if (port == nullptr)
        return false;
    // Kind 1 reads the data lines and kind 2 the status lines; any other kind finds no input.
    switch (kind) {
    case 1:
        return port->readData(portNumber, value, mask);
    case 2:
        return port->readStatus(portNumber, value, mask);
    default:
        return false;
    }
}

// Only the low byte reaches the port: 0x141 arrives as 0x41.
void DeviceInput::simulatePortInput(SerialDevice* port, qint32 value)
{
    if (port != nullptr)
        port->setSimulatedByte(quint8(value & 0xFF));
}

void DeviceInput::simulateParallelPortInput(qint32 value)
{
    if (m_peers.parallelPort != nullptr)
        m_peers.parallelPort->setSimulatedValue(quint8(value & 0xFF));
}

// A null target, or one that cannot hold pending text, makes the cast null and the text is
// dropped.
void DeviceInput::simulateText(Element* target, const QString& text)
{
    if (auto* pending = dynamic_cast<PendingTextTarget*>(target))
        pending->setPendingText(text);
}

// ---- Messages and hot keys ---------------------------------------------------------------------

bool DeviceInput::handleThreadMessage(platform::RunMessage& message)
{
    // In this method true means the message is finished here, while false lets it go on to the
    // dispatch and the polls.
    if (message.isMouseInput()) {
        // The trial's record of where the mouse went; the message goes on to the polls.
        recordMousePosition(message);
        // The mark by which observeDispatch recognizes this message and does not record its
        // position again.
        m_recordedMouse = RecordedMouse{message.id, message.lParam, message.stamp};
        return false;
    }
    switch (message.id) {
    case RunMessageId::VoiceKeyBuffer:
        if (m_peers.voiceKey != nullptr)
            m_peers.voiceKey->handleBuffer(message);
        // Without a voice key the buffer is dropped all the same, as no poll looks for this
        // message.
        return true;
    case RunMessageId::SimulatedResponse:
        // The response is freed with the message. One meant for a response window that has closed
        // since (a late answer of the trial before) is dropped: it would answer the next trial.
        if (const SimulatedResponse* response = message.payloadAs<SimulatedResponse>()) {
            // A serial of 0 ties the response to no window. Otherwise it must match the open one:
            // a response for window 7 is dropped once the trial is at window 8, or when there is
            // no trial input.
            if (response->windowSerial == 0
                || (m_peers.trialInput != nullptr
                    && m_peers.trialInput->responseWindowSerial() == response->windowSerial))
                postInput(*response);
        }
        return true;
    case RunMessageId::SimulatedSurveyAnswer:
        // The page creates its own answers; a target that is no MonkeySurveyPage gets none.
        if (const SimulatedResponse* response = message.payloadAs<SimulatedResponse>()) {
            if (auto* page = dynamic_cast<MonkeySurveyPage*>(response->target))
                page->generateMonkeyResponses();
        }
        return true;
    case RunMessageId::EngineReport:
        // A worker thread's report, sent here on the run thread.
        if (const RuntimeMessage* report = message.payloadAs<RuntimeMessage>())
            dispatchMessage(*report);
        return true;
    case RunMessageId::GazeSample:
        // Left in the queue's hands, so that a waiting gaze poll still receives the sample.
        if (const GazeSample* sample = message.payloadAs<GazeSample>()) {
            if (m_peers.trialInput != nullptr)
                m_peers.trialInput->applyGazeSample(*sample);
            if (m_peers.gazeReceiver != nullptr)
                m_peers.gazeReceiver->processGazeSample(*sample);
        }
        return false;
    default:
        return false;
    }
}

// Feeds a simulated response in where the real device would deliver it. Keys, joystick, ports and
// listener text are set as state that the next poll reads; buttons, mouse events, gaze, answers
// and speech go through the queue and meet the same handling as real messages.
void DeviceInput::postInput(const SimulatedResponse& response)
{
    const InputEventRecord& event = response.event;
    platform::RunQueue& queue = platform::runQueue();
    // Carries the event's wParam and lParam unchanged, so a button's code or a mouse position
    // reaches the poll that waits for it.
    auto post = [&](quint32 id, std::unique_ptr<platform::MessagePayload> payload = nullptr) {
        queue.post(id, quint64(event.wParam), event.lParam, std::move(payload));
    };
    switch (response.device) {
    case InputDeviceCom:
    case InputDeviceXid:
        simulatePortInput(response.port, qint32(event.wParam & 0xFF));
        break;
    case InputDeviceEyeTracker:
        simulateGaze(event.x(), event.y());
        break;
    case InputDeviceInstruct:
        post(RunMessageId::InstructButton);
        break;
    case InputDeviceJoystick:
        simulateJoystick(qint32(event.wParam));
        break;
    case InputDeviceKeyboard:
        simulateKey(qint32(event.wParam));
        break;
    case InputDeviceLikert:
        post(RunMessageId::LikertButton);
        break;
    case InputDeviceLpt:
    case InputDeviceLptData:
        simulateParallelPortInput(qint32(event.wParam & 0xFF));
        break;
    case InputDeviceMouse:
    case InputDeviceMouseKey:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        // An event without a message has nothing a mouse poll could recognize, so nothing is
        // posted.
        if (event.message != inputMessage::None)
            post(event.message);
        break;
    case InputDeviceOpenEnded:
        post(RunMessageId::OpenEndedAnswer, platform::makePayload(response.text));
        break;
    // The event's wParam goes along with the text and must equal the speech event id that
    // pollSpeech asks for.
    case InputDeviceSpeech:
    case InputDeviceVoice:
        post(RunMessageId::SpeechResult, platform::makePayload(response.text));
        break;
    case InputDeviceSurveyItem:
        post(RunMessageId::SurveyButton);
        break;
    case InputDeviceTcpIpListener:
        simulateText(response.target, response.text);
        break;
    // Goes through the queue to handleThreadMessage, which gives it to the voice key like a sound
    // buffer.
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        post(RunMessageId::VoiceKeyBuffer);
        break;
    default:
        break;
    }
}

// Answers true when the hot key set a stop flag, which isAbortPending reports from then on. Id,
// modifiers and key must all match; Ctrl+D opens the debug window and, like an unmatched key, lets
// the run continue.
bool DeviceInput::handleHotKey(quintptr wParam, qintptr lParam)
{
    // The modifiers lie in the low 16 bits and the virtual key in the next 16: for Ctrl+Q the
    // upper half is 0x51, the code of Q.
    const quint32 modifiers = quint32(lParam) & 0xFFFFu;
    const quint32 key = (quint32(lParam) >> 16) & 0xFFFFu;
    RunStopFlags& flags = m_context.stopFlags();
    if (wParam == HotKeyId::CtrlB && modifiers == ControlOnly && key == 'B') {
        flags.skipBlockRequested = true;
    } else if (wParam == HotKeyId::CtrlQ && modifiers == ControlOnly && key == 'Q') {
        flags.quitRequested = true;
    } else if (wParam == HotKeyId::CtrlD && modifiers == ControlOnly && key == 'D') {
        showDebugWindow();
        return false;
    } else if (wParam == HotKeyId::QuitCommand && m_quitVirtualKey != 0 && modifiers == m_quitModifiers
               && key == m_quitVirtualKey) {
        // registerQuitCommand never stores a virtual key of 0, so 0 in m_quitVirtualKey means that
        // there is no quit command to match.
        flags.quitCommandRequested = true;
    } else {
        return false; // Ctrl+C among them: taken from the program, and nothing more
    }
    // Built from the flags as a whole and not from this key alone: if an earlier stop is still
    // set, the order in abortResponseText picks the text.
    m_abortText = abortResponseText(flags);
    return true;
}

} // namespace arvella
