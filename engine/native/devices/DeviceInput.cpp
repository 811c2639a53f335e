#include "engine/native/devices/DeviceInput.h"

#include "engine/devices/Joystick.h"
#include "engine/devices/Mouse.h"
#include "engine/attributes/QuitCommand.h"
#include "engine/display/GraphicsBase.h"
#include "engine/host/EngineReports.h"
#include "engine/host/Logger.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "platform/input/KeyMap.h"
#include "platform/input/SimKeySource.h"
#include "platform/input/X11KeySource.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"

#include <QCursor>
#include <QWindow>

namespace arvella {

namespace RunMessageId = platform::RunMessageId;
using platform::HotKeyFilter;
namespace HotKeyId = platform::HotKeyId;

namespace {

const QString Source = reports::sourceName(__FILE__);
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
constexpr BuiltInHotKey BuiltInHotKeys[] = {
    {HotKeyId::CtrlQ, 'Q'}, {HotKeyId::CtrlB, 'B'}, {HotKeyId::CtrlC, 'C'}, {HotKeyId::CtrlD, 'D'}};

void logLine(const QString& text)
{
    if (Logger* logger = Logger::instance())
        logger->log(text);
}

} // namespace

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

DeviceInput::DeviceInput(RunContext& context, std::unique_ptr<platform::IKeySource> keySource,
                         std::unique_ptr<platform::IJoystickDevice> joystick)
    : m_context(context), m_keySource(std::move(keySource)), m_joystick(std::move(joystick)),
      m_ownsKeySourceChoice(!m_keySource), m_ownsJoystickChoice(!m_joystick)
{
    g_current = this;
}

DeviceInput::~DeviceInput()
{
    if (m_context.dispatchObserver())
        m_context.setDispatchObserver(nullptr);
    if (m_keySource)
        m_keySource->stop();
    if (m_joystick)
        m_joystick->close();
    if (m_window != nullptr && RunWindow::current() == m_window)
        m_window->hotKeys().unregisterHotKey(HotKeyId::QuitCommand);
    if (g_current == this)
        g_current = nullptr;
}

DeviceInput* DeviceInput::current()
{
    return g_current;
}

// ---- Initialization ------------------------------------------------------------------------------

bool DeviceInput::initialize(RunWindow* window)
{
    if (window == nullptr)
        window = RunWindow::current();
    if (window == nullptr)
        return false;
    m_window = window;
    m_context.setDispatchObserver([this](const platform::RunMessage& message) { observeDispatch(message); });

    if (!startKeySource(window))
        return false;

    // The run window registers the built-in hot keys when it is made; one it could not register is
    // registered here again, and a failure only warns.
    for (const BuiltInHotKey& key : BuiltInHotKeys) {
        if (window->hotKeys().isRegistered(key.id))
            continue;
        if (window->hotKeys().registerHotKey(key.id, ControlOnly, quint32(key.key)) != HotKeyFilter::Registration::Registered)
            notifyScriptWarning(QStringLiteral("Failed to register Ctrl+%1 hotkey. Error code %2: '%3'")
                                    .arg(QChar(key.key))
                                    .arg(HotKeyAlreadyRegistered)
                                    .arg(QStringLiteral("Hot key is already registered.")));
    }
    return registerQuitCommand(window);
}

bool DeviceInput::startKeySource(RunWindow* window)
{
    const platform::IKeySource::Kind kind =
        m_keySource ? m_keySource->kind() : platform::selectedKeySourceKind();
    if (!m_keySource)
        m_keySource = platform::createKeySource(kind);
    // Only the run window's own keys count.
    if (auto* x11 = dynamic_cast<platform::X11KeySource*>(m_keySource.get()))
        x11->setWindow(quint32(window->winId()));
    else if (auto* sim = dynamic_cast<platform::SimKeySource*>(m_keySource.get()))
        sim->setWindow(window->windowHandle());
    QString error;
    if (!m_keySource->start(m_ring, error)) {
        notifyExecutionError(QStringLiteral("Unable to read the keyboard (%1 key source): %2")
                                 .arg(platform::keySourceName(kind), error));
        return false;
    }
    logLine(QStringLiteral("Keyboard: %1 key source, %2; characters to keys: %3.")
                .arg(platform::keySourceName(kind), m_keySource->description(), platform::keyMap().description()));
    return true;
}

bool DeviceInput::openJoystick()
{
    if (!m_joystick)
        m_joystick = platform::createJoystickDevice();
    const Script* script = Script::current();
    const qint32 deadZone =
        script != nullptr && script->defaults() != nullptr ? script->defaults()->joystickThreshold() : 5000;
    QString error;
    if (!m_joystick->open(deadZone, error)) {
        notifyExecutionError(QStringLiteral("Unable to detect Joystick device"));
        logLine(QStringLiteral("Joystick: %1").arg(error));
        m_joystick.reset();
        return false;
    }
    logLine(QStringLiteral("Joystick: %1, dead zone %2.").arg(m_joystick->description()).arg(deadZone));
    return true;
}

bool DeviceInput::registerQuitCommand(RunWindow* window)
{
    const Script* script = Script::current();
    const QuitCommand* command =
        script != nullptr && script->defaults() != nullptr ? script->defaults()->quitCommand() : nullptr;
    if (command == nullptr)
        return true;
    quint32 virtualKey = 0;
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
    m_quitModifiers = modifiers;
    m_quitVirtualKey = virtualKey;
    const QString text = hotKeyText(modifiers, virtualKey);
    switch (window->hotKeys().registerHotKey(HotKeyId::QuitCommand, modifiers, virtualKey)) {
    case HotKeyFilter::Registration::Registered:
        return true;
    case HotKeyFilter::Registration::AlreadyRegistered:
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
    m_keys.clear();
    m_keyIndex = 0;
    if (m_keySource)
        m_keySource->poll();
    m_ring.clear();
    m_joystickQueue.clear();
    // A pending hot key is handled (it may stop the run); pending keyboard and mouse input goes.
    platform::RunQueue& queue = platform::runQueue();
    if (std::optional<platform::RunMessage> hotKey = queue.take(RunMessageId::HotKey, RunMessageId::HotKey)) {
        if (isAbortPending() || handleHotKey(quintptr(hotKey->wParam), qintptr(hotKey->lParam)))
            return;
    }
    queue.remove(RunMessageId::KeyFirst, RunMessageId::KeyLast);
    queue.remove(RunMessageId::MouseFirst, RunMessageId::MouseWheel);
    queue.remove(RunMessageId::OpenEndedAnswer, RunMessageId::OpenEndedAnswer);
}

bool DeviceInput::isAbortPending() const
{
    return m_context.stopFlags().anyRequested();
}

bool DeviceInput::isSimulatedRun() const
{
    return m_context.isSimulatedRun();
}

bool DeviceInput::pumpStep()
{
    m_dispatched.reset();
    return pumpMessage();
}

bool DeviceInput::pumpOneMessage()
{
    if (isAbortPending())
        return true;
    if (RunWindow::current() == nullptr)
        return false;
    pumpStep();
    return isAbortPending();
}

void DeviceInput::observeDispatch(const platform::RunMessage& message)
{
    Dispatched dispatched{message.id, message.wParam, message.lParam, std::nullopt};
    if (message.id == RunMessageId::GazeSample) {
        if (const GazeSample* sample = message.payloadAs<GazeSample>())
            dispatched.gaze = *sample;
    }
    m_dispatched = dispatched;
}

// ---- Keyboard ----------------------------------------------------------------------------------

bool DeviceInput::pollKey(qint32& code)
{
    if (pumpOneMessage())
        return true;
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
    if (m_keyIndex >= m_keys.size()) {
        pumpStep();
        return false;
    }
    const platform::KeyRecord& record = m_keys.at(m_keyIndex++);
    code = record.pressed ? qint32(record.keyCode) : -qint32(record.keyCode);
    m_lastKeyStamp = record.stamp;
    return true;
}

void DeviceInput::simulateKey(qint32 code)
{
    m_keys = {platform::KeyRecord{quint32(code < 0 ? -code : code), code > 0, 0}};
    m_keyIndex = 0;
}

// ---- Joystick ----------------------------------------------------------------------------------

bool DeviceInput::readJoystick(JoystickState& state)
{
    if (isSimulatedRun()) {
        const Script* script = Script::current();
        const auto* joystick = script != nullptr ? dynamic_cast<const Joystick*>(script->joystick()) : nullptr;
        state = joystick != nullptr ? joystick->state() : JoystickState();
        return true;
    }
    if (!m_joystick && !openJoystick())
        return false;
    return m_joystick->read(state);
}

bool DeviceInput::updateJoystick()
{
    const Script* script = Script::current();
    auto* joystick = script != nullptr ? dynamic_cast<Joystick*>(script->joystick()) : nullptr;
    if (isSimulatedRun()) {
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
    if (state != m_detector.lastState() && joystick != nullptr)
        joystick->setState(state);
    m_detector.update(state, m_joystickQueue);
    return true;
}

bool DeviceInput::pollJoystick(qint32& code)
{
    if (pumpOneMessage())
        return true;
    if (m_joystickQueue.isEmpty()) {
        JoystickState state;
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
    if (isAbortPending())
        return true;
    const bool taken = pumpStep();
    if (isAbortPending())
        return true;
    if (!taken || !m_dispatched)
        return false;
    const int code = mouseEventCode(m_dispatched->id);
    if (code < 0)
        return false;
    bool accepted = false;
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
    event = arvella::makeMouseEvent(x, y, code);
}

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
    if (!m_dispatched || !m_dispatched->gaze)
        return false;
    sample = *m_dispatched->gaze;
    // The cursor follows the gaze while the run window shows it.
    if (m_window != nullptr && m_window->cursorVisible())
        QCursor::setPos(m_window->mapToGlobal(QPoint(int(sample.focusX), int(sample.focusY))));
    return true;
}

void DeviceInput::makeGazeSample(platform::RunMessage& message, double x, double y)
{
    GazeSample sample;
    sample.leftX = sample.rightX = sample.focusX = x;
    sample.leftY = sample.rightY = sample.focusY = y;
    sample.leftPupilWidth = sample.leftPupilHeight = sample.rightPupilWidth = sample.rightPupilHeight = 1.0f;
    sample.leftValidity = sample.rightValidity = GazeSample::Valid;
    message.id = RunMessageId::GazeSample;
    message.wParam = 0;
    message.lParam = 0;
    message.payload = platform::makePayload(sample);
}

// ---- Messages and hot keys ---------------------------------------------------------------------

bool DeviceInput::handleThreadMessage(quint32, quintptr, qintptr)
{
    // Mouse positions of a trial and gaze samples reach response collection and the eye tracker
    // once they exist; nothing is consumed here, so the polls still receive every message.
    return false;
}

bool DeviceInput::handleHotKey(quintptr wParam, qintptr lParam)
{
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
        flags.quitCommandRequested = true;
    } else {
        return false; // Ctrl+C among them: taken from the program, and nothing more
    }
    m_abortText = abortResponseText(flags);
    return true;
}

} // namespace arvella
