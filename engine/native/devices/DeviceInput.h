#pragma once

#include "engine/devices/InputDevice.h"
#include "engine/devices/JoystickEvents.h"
#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "platform/input/IJoystickDevice.h"
#include "platform/input/IKeySource.h"
#include "platform/input/KeyRing.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace arvella::platform {
struct RunMessage;
}

namespace arvella {

class GazeReceiver;
class ParallelPort;
class RunContext;
class RunStopFlags;
class TrialInput;
class VoiceKeyInput;
struct SimulatedResponse;

// The objects of a run that the device input hands input to or reads from, each made by its own
// subsystem; a null one means that nothing arrives from it (and nothing is handed to it).
struct DeviceInputPeers
{
    // Response collection: the running trial's positions and messages.
    TrialInput* trialInput = nullptr;
    // The eye tracker's engine.
    GazeReceiver* gazeReceiver = nullptr;
    // The voice-key engine.
    VoiceKeyInput* voiceKey = nullptr;
    // The run's parallel ports.
    ParallelPort* parallelPort = nullptr;
    // The run's serial devices, flushed with the rest of the pending input.
    std::vector<SerialDevice*> serialPorts;
};

// The response text of a trial that an abort interrupted: "quitcommand", "Ctrl+'B'", "Ctrl+'Q'",
// or "0" when no stop flag is set.
QString abortResponseText(const RunStopFlags& flags);
// A hot key as the messages name it: "Alt+", "Ctrl+", "Shift+", "Win+" for the modifier flags 1, 2,
// 4, 8 in that order, then the key's character in single quotes ("Ctrl+'Q'").
QString hotKeyText(quint32 modifiers, quint32 virtualKey);

// The device input of a run. Keys come from one key source (the X11 events of the run window by
// default, the kernel's keyboards, or the simulated keyboard; see platform::IKeySource) through a
// buffer of ten transitions that a read takes whole, or not at all after an overflow; the game
// controller is read on demand (platform::IJoystickDevice) and its moves become control events;
// mouse and gaze input and the posted messages come from the run queue. It registers the script's
// quit command beside the built-in hot keys of the run window and sets the run context's stop
// flags. In the simulated run modes keys and joystick states come from simulateKey and
// simulateJoystick.
//
// What other threads post: answers and buttons carry their code in wParam; an open-ended answer
// (1126) and a speech result (1124, wParam the speech event id) carry their text as a QString
// payload; a simulated response (1129) or survey click (1130) a SimulatedResponse payload; a gaze
// sample (1131) a GazeSample payload. The run queue owns each payload until it is taken, so
// nothing leaks when a message is dropped. Devices that other subsystems make (response
// collection, the eye tracker, the voice key, the ports) are reached through DeviceInputPeers.
//
// The context must outlive the object; the run window given to initialize must outlive it too,
// or the object must be destroyed first. Run thread only.
class DeviceInput final : public DeviceInputBase
{
public:
    // Tests may hand in their own key source and controller; null takes the platform's.
    explicit DeviceInput(RunContext& context, std::unique_ptr<platform::IKeySource> keySource = nullptr,
                         std::unique_ptr<platform::IJoystickDevice> joystick = nullptr);
    ~DeviceInput() override;

    // The process's device input (observing), or null outside a run. It is also its context's
    // device input while it exists.
    static DeviceInput* current();

    // The run's peers (observed; each must outlive the device input or be taken out first).
    void setPeers(const DeviceInputPeers& peers) { m_peers = peers; }
    const DeviceInputPeers& peers() const { return m_peers; }

    // Whether the script uses the game controller (set before initialize): a run that does opens
    // it as it starts, and does not start without one.
    void setJoystickRequested(bool requested) { m_joystickRequested = requested; }
    bool joystickRequested() const { return m_joystickRequested; }

    // The keyboard, the game controller when the script uses one, the built-in hot keys and the
    // script's quit command; false (and said) when one of them cannot be had.
    bool initialize(RunWindow* window) override;
    void flush() override;

    bool pollKey(qint32& code) override;
    bool keysWakeRunThread() const override;
    bool pollJoystick(qint32& code) override;
    bool pollMouse(InputEventRecord& event, int device) override;
    bool pollGaze(GazeSample& sample) override;
    bool pollOpenEnded(QString& text) override;
    bool waitOpenEnded(QString& text) override;
    bool pollSpeech(QString& text, qint32 speechEventId) override;
    bool pollVoiceKey(qint32& flag) override;
    bool pollLikert(qint32& code) override;
    bool pollSurvey(qint32& code) override;
    bool pollInstruct(qint32& code) override;
    bool waitLikert(qint32& code) override;
    bool waitSurvey(qint32& code) override;
    bool pollPort(SerialDevice* port, qint32& byte) override;
    bool pollParallelPort(qint32 portNumber, qint32 kind, quint32& value, quint32 mask) override;
    void simulateKey(qint32 code) override;
    void simulateJoystick(qint32 code) override;
    void simulatePortInput(SerialDevice* port, qint32 value) override;
    void simulateParallelPortInput(qint32 value) override;
    void simulateGaze(double x, double y) override;
    void simulateText(Element* target, const QString& text) override;
    void makeMouseEvent(InputEventRecord& event, qint32 x, qint32 y, int code) override;
    bool isPressEvent(quint32 message) override;
    bool updateJoystick() override;
    // Reads the cursor's position (QCursor), in the display's coordinates (mirrored for right-to-
    // left layouts, relative to the canvas when the display has one), into the script's mouse.
    void updateMousePosition() override;
    // The run's parallel ports are among the peers.
    bool hasParallelPort() const override { return m_peers.parallelPort != nullptr; }
    // Builds a simulated gaze sample at (x, y): the message 1131 with the sample as its payload.
    void makeGazeSample(platform::RunMessage& message, double x, double y);

    bool handleThreadMessage(platform::RunMessage& message) override;
    // Delivers a simulated response as its device would have: a key, joystick control or port
    // byte is simulated, a gaze sample or text is handed on, anything else is posted to the run
    // thread as the message the device posts.
    void postInput(const SimulatedResponse& response);
    bool handleHotKey(quintptr wParam, qintptr lParam) override;

    // An abort is pending: one of the context's stop flags is set.
    bool isAbortPending() const;
    // One pump step: true at once while an abort is pending, false without a run window; else the
    // step's hot keys decide (true when one stopped the run).
    bool pumpOneMessage();
    // One step that waits for message n: true with out = its wParam, or when an abort is pending
    // or a hot key stopped the run; other messages are offered to the running trial (except while
    // waiting for an instruction button) and dispatched.
    bool pumpUntilMessage(quint64& out, quint32 n);
    // Blocks, pumping, until message n arrives (out = its wParam) or an abort is pending.
    bool waitForMessage(quint64& out, quint32 n);

    // The counter's stamp of the key pollKey handed out last (0 for a simulated key).
    qint64 lastKeyStamp() const { return m_lastKeyStamp; }
    // The response text of the last abort a hot key caused ("0" before any).
    QString abortText() const { return m_abortText; }
    // What the run reads keys from, and the controller (null unless the script uses one or a test
    // handed one in).
    platform::IKeySource* keySource() const { return m_keySource.get(); }
    platform::IJoystickDevice* joystickDevice() const { return m_joystick.get(); }
    const JoystickEventDetector& joystickDetector() const { return m_detector; }
    // The quit command as registered (modifiers, virtual key); 0 when the script has none.
    quint32 quitCommandModifiers() const { return m_quitModifiers; }
    quint32 quitCommandVirtualKey() const { return m_quitVirtualKey; }

private:
    bool startKeySource(RunWindow* window);
    // Opens the controller once: "Unable to detect Joystick device" and false without one.
    bool openJoystick();
    bool registerQuitCommand(RunWindow* window);
    bool readJoystick(platform::JoystickState& state);
    // One pump step that leaves the message it dispatched (if any) in m_dispatched.
    bool pumpStep();
    // A pump step awaiting message id: other messages go to the running trial first when
    // offerToTrial is set.
    bool pumpStepAwaiting(quint32 id, bool offerToTrial);
    // Idles until a message is posted (or a millisecond on the counter has passed).
    void idleForMessage();
    // A pump step that takes the text of message id (1126, or 1124 of speechEventId).
    bool pollText(QString& text, quint32 id, qint32 speechEventId, bool offerToTrial);
    // True when the running trial consumed the message.
    bool observeDispatch(const platform::RunMessage& message);
    // Hands a mouse message's position to response collection.
    void recordMousePosition(const platform::RunMessage& message);
    bool isSimulatedRun() const;
    // The next key of the keyboard buffer, read from the source when the buffer is used up.
    bool takeKey(qint32& code);

    RunContext& m_context;
    DeviceInputPeers m_peers;
    // While set, the messages a pump step dispatches are first offered to the running trial.
    bool m_offerToTrial = false;
    // The message the current wait takes: never offered to the trial.
    quint32 m_awaited = 0;
    RunWindow* m_window = nullptr;
    std::unique_ptr<platform::IKeySource> m_keySource;
    std::unique_ptr<platform::IJoystickDevice> m_joystick;
    bool m_ownsKeySourceChoice;
    bool m_ownsJoystickChoice;
    bool m_joystickRequested = false;
    bool m_joystickOpen = false;
    platform::KeyRing m_ring;

    // The keyboard buffer a read filled, and the next record to hand out.
    QList<platform::KeyRecord> m_keys;
    int m_keyIndex = 0;
    qint64 m_lastKeyStamp = 0;
    // The modifier keys down, as the keys handed out tell (one bit per key).
    quint32 m_modifierKeysDown = 0;

    JoystickEventDetector m_detector;
    QList<int> m_joystickQueue;

    quint32 m_quitModifiers = 0;
    quint32 m_quitVirtualKey = 0;
    QString m_abortText = QStringLiteral("0");

    // What the last pump step dispatched: id, parameters and, for a gaze sample, its copy.
    struct Dispatched
    {
        quint32 id = 0;
        quint64 wParam = 0;
        qint64 lParam = 0;
        std::optional<GazeSample> gaze;
        // The text of an open-ended answer or a speech result.
        std::optional<QString> text;
        // The running trial consumed it.
        bool consumed = false;
    };
    std::optional<Dispatched> m_dispatched;
    // The mouse message the run-thread handler recorded last, until the dispatch that follows it.
    struct RecordedMouse
    {
        quint32 id = 0;
        qint64 lParam = 0;
        qint64 stamp = 0;
    };
    std::optional<RecordedMouse> m_recordedMouse;
};

} // namespace arvella
