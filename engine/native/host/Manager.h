#pragma once

#include "engine/model/ScriptObject.h"
#include "engine/native/host/Stopwatch.h"

#include <map>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella {

class BeepPlayer;
class DataServices;
class DeviceInputBase;
class Element;
class Monkey;
class GraphicsBase;
class Input;
class ParallelPort;
class ProgressWindow;
class RunContext;
class RunWindow;
class Script;
class SerialDevice;
class SoundPlayer;
class VideoPlayers;
struct PortSetting;

// The root of one run. It holds the run's participant ids and stopwatches, creates the run's
// engine objects (the display, the script with its built-in elements, the run window, the device
// input), loads and builds the script, runs the experiment in its fixed order, stores the results
// and writes the run's outcome to the log. One exists at a time (the current manager); the engine
// host makes one for every run and deletes it afterwards, which deletes the script, the display,
// the run window and the devices with it. To scripts it is the object "arvella" with the
// read-only properties version, releasedate and applicationmode.
//
// The manager works for one run context, the host's, which must outlive it: the script it makes
// reaches the host through it, and for the length of the run the manager installs its run
// stopwatch, the simulated-run query and the device input's handlers there (taken out again when
// it goes).
//
// Elements take part in the run through the services of their classes: events through
// EventServices and ExptServices (engine/flow), the data and summarydata elements through
// DataServices (engine/data), stimuli through Stimulus::cycleItems. An element without them (a
// plain element of its type) is passed over.
//
// GUI thread only.
class Manager final : public ScriptObject
{
public:
    // Becomes the current manager; the logger forgets a previous run's script information.
    explicit Manager(RunContext& context);
    // Waits for the monkey's responder in simulated runs, then deletes the serial ports, the
    // device input, the display, the run window and the script; the logger forgets the script.
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // The current manager, or null between runs. Observing.
    static Manager* current();

    // Logs the script path and ids, stores the ids (also in the script, where group assignment
    // and the script properties read them), creates the engine objects and builds the script.
    // False for an empty path or text, or when the objects cannot be made or the build counted an
    // error.
    bool load(const QString& path, const QString& text, const QString& groupId, const QString& subjectId);
    // Takes a script that the caller made (a tool or a test that declared elements of its own
    // before the built-in ones) as the run's script, in place of one made by createEngineObjects.
    // It must be the current script and made with this manager's run context.
    void adoptScript(std::unique_ptr<Script> script);
    // Creates the computer object when needed, the display (false when it cannot be made or
    // initialised), the script with its built-in elements and the parallel ports (installed in
    // the run context for the script's parsers) when absent.
    bool createEngineObjects();
    // Clears the stop flags and the flow's run state, makes and opens the run window, opens the
    // display on it, makes the device input, opens the sound player when the script uses sound
    // (a sound output that cannot open stops the start), makes the system beep's player and opens
    // every serial port; then checks that the run context is complete. False at the first failure.
    bool prepareRun();
    // The run: prepares it, runs the experiment, stores the results. True when it ended without
    // errors; false after an engine error, when the script counted an error or when the data
    // could not be stored, and always after the script's quit command. The data files are closed
    // (and stored) on every way out.
    bool run();
    // After the host ran single elements: closes the data files and releases the run window and
    // the devices.
    void finishRun();
    // The serial device for a port setting, found by its kind and name, or made on first use: a
    // SerialPort for com, an XIDComPort for xid; null for other kinds. Kept for the manager's
    // lifetime; the run's start opens them. (Kind and name: a com1 port and an xid1 pad are two
    // devices, though both are named COM1.)
    SerialDevice* serialPort(const PortSetting& setting);

    // The parallel ports of the manager's runs.
    ParallelPort* parallelPort() const { return m_parallelPort.get(); }
    // The run's sound player while it is open, and the system beep's player; null otherwise.
    SoundPlayer* soundPlayer() const { return m_soundPlayer.get(); }
    BeepPlayer* beepPlayer() const { return m_beepPlayer.get(); }

    // True when the run mode is monkey or fast.
    static bool isMonkeyRun();
    // The script's monkey when it is the run's own (a script made elsewhere may have a plain one).
    Monkey* runMonkey() const;
    // The keyword of a host kind: 0 "desktop", 1 "activex", 2 "mozilla", 3 ".net", 4 "java",
    // 5 "player", any other the empty text.
    static QString applicationModeName(qint32 applicationMode);

    // ---- The run's state
    const QString& groupId() const { return m_groupId; }
    const QString& subjectId() const { return m_subjectId; }
    Stopwatch& runStopwatch() { return m_runStopwatch; }
    Stopwatch& traceStopwatch() { return m_traceStopwatch; }
    RunContext& runContext() const { return m_context; }
    // Observing; null until made.
    Script* script() const { return m_script.get(); }
    GraphicsBase* display() const { return m_display.get(); }
    RunWindow* runWindow() const { return m_runWindow.get(); }
    DeviceInputBase* deviceInput() const { return m_deviceInput.get(); }
    // The run's response collection; null outside a run.
    Input* input() const { return m_input.get(); }

    // What the devices of the run must open, set while the script is built.
    bool soundRequested() const { return m_sound; }
    void setSoundRequested(bool requested) { m_sound = requested; }
    bool speechRequested() const { return m_speech; }
    void setSpeechRequested(bool requested) { m_speech = requested; }
    bool voiceKeyRequested() const { return m_voiceKey; }
    void setVoiceKeyRequested(bool requested) { m_voiceKey = requested; }
    bool joystickRequested() const { return m_joystick; }
    void setJoystickRequested(bool requested) { m_joystick = requested; }

    // ---- PropertyBag: the object "arvella"
    bool getProperty(Property& property, ExpressionValue& value) override;
    // Every property is read-only: false.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // version, releasedate and applicationmode, read-only.
    void registerProperties() override;

private:
    // Takes the response collection out of the device input's peers and destroys it.
    void releaseInput();
    // Stops the script's eye tracker: samples no longer reach it and its plug-in is disconnected
    // and destroyed (once; the script keeps the element).
    void releaseEyeTracker();
    enum class Outcome
    {
        Completed, // the experiment ran (or was stopped by a stop flag)
        Failed     // an engine error ended it
    };

    // Runs every expt, or the blocks, or the trials, or shows the stimuli.
    Outcome runExperiment();
    Outcome runExpts();
    Outcome runBlocks();
    Outcome runTrials();
    Outcome showStimuli();
    // Opens the data element's files; false after the engine error of line.
    bool openData(qint32 line);
    // Closes the data files, saves the summaries and expands the finish page; false when the data
    // could not be stored.
    bool storeResults(ProgressWindow& progress);
    // Closes every data file still open (after a failure that skipped storing); the result of the
    // run stays false.
    void closeOpenDataFiles();
    // Installs and removes what the manager gives its run context.
    void installInContext();
    void removeFromContext();
    // Ends the system beep's tones (joining its workers) and closes the sound player.
    void releaseOutputs();
    DataServices* dataServices() const;
    // Whether the run should stop: the script's quit command or Ctrl+Q (and, for trials, Ctrl+B).
    bool quitRequested() const;

    RunContext& m_context;
    Stopwatch m_runStopwatch;
    Stopwatch m_traceStopwatch;
    bool m_sound = false;
    bool m_speech = false;
    bool m_voiceKey = false;
    bool m_joystick = false;
    QString m_groupId;
    QString m_subjectId;
    // By kind (com or xid) and name.
    std::map<std::pair<qint32, QString>, std::unique_ptr<SerialDevice>> m_serialPorts;
    // Made on demand, deleted with the manager (in reverse order).
    std::unique_ptr<Script> m_script;
    std::unique_ptr<RunWindow> m_runWindow;
    std::unique_ptr<GraphicsBase> m_display;
    std::unique_ptr<DeviceInputBase> m_deviceInput;
    // Made after the device input and destroyed before it: it reads through the device input.
    std::unique_ptr<Input> m_input;
    std::unique_ptr<ParallelPort> m_parallelPort;
    std::unique_ptr<SoundPlayer> m_soundPlayer;
    std::unique_ptr<VideoPlayers> m_videoPlayers;
    std::unique_ptr<BeepPlayer> m_beepPlayer;
};

} // namespace arvella
