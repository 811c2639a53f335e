#pragma once

#include "engine/host/BatchRun.h"
#include "engine/host/RunStopFlags.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/webview/IWebView.h"

#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace arvella::platform {
struct RunMessage;
} // namespace arvella::platform

namespace arvella {

class BeepPlayerBase;
class DeviceInputBase;
class ParallelPort;
class SerialDevice;
class SoundPlayerBase;
class VideoPlayerFactory;
struct PortSetting;
class AnimationList;
class ExtentConverter;
class RunClock;
class RunWindow;
class ResponseCollection;
class RunWindowDisplay;
class RunControls;
class SimulatedResponder;
class Script;
class SerialDevice;
struct PortSetting;

// Everything the engine needs of the run's host, in one place: where messages go, the log, the
// run's stopwatch, the message pump, the display's conversions, the stop flags and the handlers of
// the run window's messages. The run manager fills it and gives it to the script it runs (see
// Script::runContext); the engine reaches it through the current script or through an object that
// was given it (the run window, the display). Nothing of it is process-wide.
//
// The context observes: the host owns every piece and keeps it alive while it is installed, and
// an object that installs itself (the display) takes itself out again when it goes away; the pump
// the run window installs keeps working without the window. The stop flags and the batch run are
// the context's own.
// A message sent while no script exists reaches no context (see dispatchMessage), unless the host
// installed a stand-in context for the length of one of its calls (setStandIn).
//
// Threads: the notify callback and the message log are read atomically, since messages may be
// sent from any thread. Everything else is set and read on the run thread (the GUI thread), and
// the host sets it before the run begins.
class RunContext
{
public:
    // One step of the run thread's message pump, which keeps the program responsive while a large
    // script is built and a run waits; true when a message was handled.
    using MessagePump = std::function<bool()>;
    // Whether the current run is simulated (monkey or fast runs): simulated runs never ask for
    // credentials.
    using SimulatedRunQuery = std::function<bool()>;
    // Handlers the device input installs for a run (null: none).
    // Gets every message of the run queue first; true consumes it. It may take the payload.
    using ThreadMessageHandler = std::function<bool(platform::RunMessage& message)>;
    // Handles a hot-key message (id, lParam); true when handled. It sets the stop flags.
    using HotKeyHandler = std::function<bool(quint64 hotKeyId, qint64 lParam)>;
    // Sees every message that the run window's filter and the hot keys left to be dispatched,
    // before it is dispatched (window input reaches its widgets through Qt, a key held back from
    // the run window's focused control goes to it) and freed. The device input's polls read their
    // messages there. True when the message was consumed (the trial's handleMessage took it): it
    // then goes no further.
    using DispatchObserver = std::function<bool(const platform::RunMessage& message)>;
    // The host's debug window: shown over the run window, returns when it closes.
    using DebugWindowCallback = std::function<void(RunWindow* window, Script* script)>;
    // Sends the report of the system's capabilities that opens every build (the native host
    // installs reportSystemCapabilities).
    using CapabilitiesReporter = std::function<void()>;
    // Sets the run window's mouse mode for a trial: whether the window takes mouse input, whether
    // the cursor shows, and whether it is the cross (the eye tracker's) rather than the arrow.
    using MouseModeHandler = std::function<void(bool mouseInput, bool cursorVisible, bool crossCursor)>;
    // Saves a data file's whole text on the participant's computer (the save dialog, or the
    // desktop in the simulated run modes) under the file's own name, encrypted with the key
    // (empty: the default file password) when asked; true when saved. Failures are reported.
    using BackupSaveHandler =
        std::function<bool(const QString& text, const QString& fileName, bool encrypted, const QString& key)>;
    // Finds or makes the run's serial device (a serial port, or an XID pad) of a com or xid port
    // setting; the run manager keeps the devices and opens them when the run starts.
    using SerialDeviceProvider = std::function<SerialDevice*(const PortSetting& setting)>;

    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // The context of the current script; while no script exists, the stand-in context (see
    // setStandIn), else null. Observing.
    static RunContext* current();
    // The context that messages reach while no script exists: the engine host installs its own
    // for the length of each of its calls, so that what is reported before the run's script is
    // made (a script file that cannot be read) or after it is gone reaches the host as every
    // other message does. Null (the default) restores the rule that such messages reach no
    // context. Observing; GUI thread.
    static void setStandIn(RunContext* context);
    static RunContext* standIn();

    // ---- Messages
    // The host's receiver of every message, called synchronously on the sending thread.
    NotifyCallback notifyCallback() const { return m_notifyCallback.load(); }
    void setNotifyCallback(NotifyCallback callback) { m_notifyCallback.store(callback); }
    // Whatever keeps the engine's log (the logger); it receives every execution error before the
    // host does.
    MessageLog* messageLog() const { return m_messageLog.load(); }
    void setMessageLog(MessageLog* log) { m_messageLog.store(log); }
    // Logs an execution error, then hands the message to the notify callback. Without a callback
    // the message is only logged (an execution error) and otherwise dropped. Every execution error
    // is counted (see executionErrorCount).
    void dispatch(const RuntimeMessage& message) const;
    // Execution errors dispatched since the last reset: whatever reported them (an element, a data
    // file, a device), each one means the run did not go as the script asked. The run manager
    // resets the count when a run starts and fails the run when it is not 0 at the end.
    int executionErrorCount() const { return m_executionErrors.load(); }
    void resetExecutionErrorCount() { m_executionErrors = 0; }

    // ---- The run thread
    // Installed by the run window (installMessagePump); the host may install one at start-up.
    void setMessagePump(MessagePump pump) { m_messagePump = std::move(pump); }
    bool hasMessagePump() const { return bool(m_messagePump); }
    // One step of the installed pump; false, doing nothing, without one.
    bool pumpMessage() const;
    // Whether a message waits for the run thread's pump; installed with the pump (null: false).
    void setPendingMessageQuery(std::function<bool()> query) { m_pendingMessageQuery = std::move(query); }
    bool hasPendingMessages() const { return m_pendingMessageQuery && m_pendingMessageQuery(); }

    // The run's stopwatch as elements read it; null outside a run (elements then start at 0).
    RunClock* runClock() const { return m_runClock; }
    // Installs clock (null removes it) and returns the one installed before.
    RunClock* setRunClock(RunClock* clock);

    void setSimulatedRunQuery(SimulatedRunQuery query) { m_simulatedRunQuery = std::move(query); }
    bool hasSimulatedRunQuery() const { return bool(m_simulatedRunQuery); }
    // The query's answer; false without a query.
    bool isSimulatedRun() const;

    // The display, which converts extents to pixels; it installs itself in the context it was
    // given. Without one every extent counts by the px rule (see ExpressionSetting.h).
    ExtentConverter* extentConverter() const { return m_extentConverter; }
    void setExtentConverter(ExtentConverter* converter) { m_extentConverter = converter; }
    // What the run window needs of the display; the renderer installs it in the context it was
    // given.
    RunWindowDisplay* runWindowDisplay() const { return m_runWindowDisplay; }
    void setRunWindowDisplay(RunWindowDisplay* display) { m_runWindowDisplay = display; }
    // The run window's controls (survey and instruction buttons, edit boxes); null without one.
    RunControls* runControls() const { return m_runControls; }
    void setRunControls(RunControls* controls) { m_runControls = controls; }
    // Makes web views on the run window (browser stimuli and pages); null without a run window.
    const platform::WebViewFactory& webViewFactory() const { return m_webViewFactory; }
    void setWebViewFactory(platform::WebViewFactory factory) { m_webViewFactory = std::move(factory); }
    // The run's update list (the objects refreshed on each step of the pump while they show, such
    // as a clock); the run window installs itself for its lifetime. Null without a run window:
    // nothing is refreshed between frames then.
    AnimationList* animationList() const { return m_animationList; }
    void setAnimationList(AnimationList* list) { m_animationList = list; }

    RunStopFlags& stopFlags() { return m_stopFlags; }
    const RunStopFlags& stopFlags() const { return m_stopFlags; }

    // The batch a batch script leaves for the host to run (its elements and script files); the
    // context's own, kept across the batch's entries.
    BatchRun& batchRun() { return m_batchRun; }
    const BatchRun& batchRun() const { return m_batchRun; }

    const ThreadMessageHandler& threadMessageHandler() const { return m_threadMessageHandler; }
    void setThreadMessageHandler(ThreadMessageHandler handler)
    {
        m_threadMessageHandler = std::move(handler);
    }
    const HotKeyHandler& hotKeyHandler() const { return m_hotKeyHandler; }
    void setHotKeyHandler(HotKeyHandler handler) { m_hotKeyHandler = std::move(handler); }
    const DispatchObserver& dispatchObserver() const { return m_dispatchObserver; }
    void setDispatchObserver(DispatchObserver observer) { m_dispatchObserver = std::move(observer); }
    const DebugWindowCallback& debugWindowCallback() const { return m_debugWindowCallback; }
    void setDebugWindowCallback(DebugWindowCallback callback) { m_debugWindowCallback = std::move(callback); }
    void setCapabilitiesReporter(CapabilitiesReporter reporter) { m_capabilitiesReporter = std::move(reporter); }
    bool hasCapabilitiesReporter() const { return bool(m_capabilitiesReporter); }
    // Runs the installed reporter; nothing without one.
    void reportCapabilities() const;
    // The run's response collection; it registers itself while it exists (null outside a run).
    ResponseCollection* responseCollection() const { return m_responseCollection; }
    void setResponseCollection(ResponseCollection* collection) { m_responseCollection = collection; }
    // Who answers trials in the simulated run modes (the run's monkey); it registers itself while
    // it exists (null: nobody, and simulated runs wait for their time-outs).
    SimulatedResponder* simulatedResponder() const { return m_simulatedResponder; }
    void setSimulatedResponder(SimulatedResponder* responder) { m_simulatedResponder = responder; }
    // The run's device input, which trials wait on for their signals; it registers itself while it
    // exists (null outside a run).
    DeviceInputBase* deviceInput() const { return m_deviceInput; }
    void setDeviceInput(DeviceInputBase* input) { m_deviceInput = input; }
    // Installed by the run window while it holds the run (null: no window, nothing to set).
    const MouseModeHandler& mouseModeHandler() const { return m_mouseModeHandler; }
    void setMouseModeHandler(MouseModeHandler handler) { m_mouseModeHandler = std::move(handler); }
    // Which frame loop trials run: the presenter loop (the default) or the fallback loop that a
    // renderer without its presentation library uses. The run manager sets it from the
    // ARVELLA_FRAME_LOOP setting ("fallback" picks the fallback loop).
    bool usesPresenterLoop() const { return m_presenterLoop; }
    void setUsesPresenterLoop(bool presenterLoop) { m_presenterLoop = presenterLoop; }
    // True while the host's debug window shows; counters and lists make no new selection then.
    bool debugWindowShowing() const { return m_debugWindowShowing; }
    void setDebugWindowShowing(bool showing) { m_debugWindowShowing = showing; }
    // The backup save of the run's data files: the last resort for a data text that could not be
    // stored where it belonged (null: none; the text then cannot be saved, which is reported).
    const BackupSaveHandler& backupSaveHandler() const { return m_backupSaveHandler; }
    void setBackupSaveHandler(BackupSaveHandler handler) { m_backupSaveHandler = std::move(handler); }
    // The parallel ports of the run manager (null: none): the script's parsers register the ports
    // it names while it is built, and the run's devices read and write them.
    ParallelPort* parallelPort() const { return m_parallelPort; }
    void setParallelPort(ParallelPort* port) { m_parallelPort = port; }

    // ---- The run's output devices, installed by the run manager while they exist (null: none)
    // The sound player, when the script uses sound and the player opened.
    SoundPlayerBase* soundPlayer() const { return m_soundPlayer; }
    void setSoundPlayer(SoundPlayerBase* player) { m_soundPlayer = player; }
    // What makes the players of the video stimuli.
    VideoPlayerFactory* videoPlayers() const { return m_videoPlayers; }
    void setVideoPlayers(VideoPlayerFactory* players) { m_videoPlayers = players; }
    // What sounds the system beep.
    BeepPlayerBase* beepPlayer() const { return m_beepPlayer; }
    void setBeepPlayer(BeepPlayerBase* player) { m_beepPlayer = player; }
    // The run manager installs the provider for its lifetime, so that the port settings a script
    // names while it is built get their devices (null: none; settings then have no device).
    void setSerialDeviceProvider(SerialDeviceProvider provider) { m_serialDeviceProvider = std::move(provider); }
    // The serial device of a com or xid setting; null for other kinds or without a provider.
    SerialDevice* serialDevice(const PortSetting& setting) const;

    // ---- The check when a run starts
    // The run manager calls it once, after the run's window, display and device input are made
    // and before the first element runs, so that a missing piece is an error and never a silent
    // empty. Required: the notify callback, the message log, the run clock, the message pump, the
    // simulated-run query, the extent converter, the run window's display, the thread-message
    // handler and the hot-key handler. Optional: the debug window callback (hosts without a debug
    // window leave it out; Ctrl+D then does nothing). The stop flags are the context's own.
    //
    // False when a required piece is missing, after one execution error naming every missing
    // piece: "The run cannot start: its host provided no message log, run clock." It goes through
    // this context (log, then callback); without a notify callback it is also written to stderr.
    bool checkComplete() const;
    // The names of the missing required pieces, in the order above.
    QStringList missingPieces() const;

private:
    std::atomic<NotifyCallback> m_notifyCallback{nullptr};
    std::atomic<MessageLog*> m_messageLog{nullptr};
    mutable std::atomic<int> m_executionErrors{0};
    MessagePump m_messagePump;
    std::function<bool()> m_pendingMessageQuery;
    RunClock* m_runClock = nullptr;
    SimulatedRunQuery m_simulatedRunQuery;
    ExtentConverter* m_extentConverter = nullptr;
    RunWindowDisplay* m_runWindowDisplay = nullptr;
    RunControls* m_runControls = nullptr;
    platform::WebViewFactory m_webViewFactory;
    AnimationList* m_animationList = nullptr;
    RunStopFlags m_stopFlags;
    BatchRun m_batchRun;
    ThreadMessageHandler m_threadMessageHandler;
    HotKeyHandler m_hotKeyHandler;
    DispatchObserver m_dispatchObserver;
    DebugWindowCallback m_debugWindowCallback;
    CapabilitiesReporter m_capabilitiesReporter;
    bool m_debugWindowShowing = false;
    ResponseCollection* m_responseCollection = nullptr;
    SimulatedResponder* m_simulatedResponder = nullptr;
    DeviceInputBase* m_deviceInput = nullptr;
    MouseModeHandler m_mouseModeHandler;
    bool m_presenterLoop = true;
    BackupSaveHandler m_backupSaveHandler;
    SoundPlayerBase* m_soundPlayer = nullptr;
    VideoPlayerFactory* m_videoPlayers = nullptr;
    BeepPlayerBase* m_beepPlayer = nullptr;
    ParallelPort* m_parallelPort = nullptr;
    SerialDeviceProvider m_serialDeviceProvider;
};

} // namespace arvella
