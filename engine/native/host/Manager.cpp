#include "engine/native/host/Manager.h"

#include "engine/attributes/PortSetting.h"
#include "engine/data/DataServices.h"
#include "engine/data/DiagnosticsFile.h"
#include "engine/devices/GazeReceiver.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ParallelPort.h"
#include "engine/devices/SerialDevice.h"
#include "engine/devices/SerialPort.h"
#include "engine/devices/VoiceKeyEngineBase.h"
#include "engine/devices/XIDComPort.h"
#include "engine/expressions/EmbeddedExpressions.h"
#include "engine/eyetracking/EyeTrackerServices.h"
#include "engine/files/Path.h"
#include "engine/flow/EventServices.h"
#include "engine/host/EngineReports.h"
#include "engine/host/Logger.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/model/SubjectGroups.h"
#include "engine/native/data/BackupSave.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/devices/BeepPlayer.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/native/devices/Input.h"
#include "engine/native/devices/Monkey.h"
#include "engine/native/devices/ParallelPortDriver.h"
#include "engine/native/devices/SoundPlayer.h"
#include "engine/native/host/Computer.h"
#include "engine/native/host/EngineHost.h"
#include "engine/native/host/ProgressWindow.h"
#include "engine/native/media/VideoPlayers.h"
#include "engine/native/window/RunWindow.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/GroupAssignment.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/survey/SurveyServices.h"

#include <QGuiApplication>

namespace arvella {

namespace {

Manager* g_currentManager = nullptr;

const QString ObjectName = QStringLiteral("arvella");
const QString VersionText = QStringLiteral("4.0.10.0");
const QString ReleaseDate = QStringLiteral("Dec  1 2016");

const char* const ApplicationModeNames[] = {"desktop", "activex", "mozilla", ".net", "java", "player"};

const QString Source = reports::sourceName(__FILE__);

void log(const QString& text)
{
    if (Logger* logger = Logger::instance())
        logger->log(text);
}

// The arrow cursor over the program again after the run (the host shows the wait cursor while
// a script loads).
void restoreArrowCursor(RunWindow* window)
{
    if (window != nullptr) {
        window->setCrossCursor(false);
        window->setCursor(Qt::ArrowCursor);
        window->setMouseMode(window->mouseInputEnabled(), true);
    }
}

} // namespace

Manager::Manager(RunContext& context) : ScriptObject(ObjectName), m_context(context)
{
    g_currentManager = this;
    registerProperties();
    if (Logger* logger = Logger::instance())
        logger->resetScriptInfo();
    m_context.setSimulatedRunQuery([] { return isMonkeyRun(); });
    // The port settings of the script being built get their devices here.
    m_context.setSerialDeviceProvider([this](const PortSetting& setting) { return serialPort(setting); });
    // Data that could not be stored where it belonged is saved on the participant's computer; it
    // stays installed until the script, whose data element may still close, is gone.
    m_context.setBackupSaveHandler([](const QString& text, const QString& fileName, bool encrypted, const QString& key) {
        BackupSaveSettings settings;
        settings.fileName = fileName;
        settings.encrypted = encrypted;
        settings.key = key;
        settings.simulatedRun = isMonkeyRun();
        return BackupSave::save(text, settings);
    });
}

Manager::~Manager()
{
    if (g_currentManager == this)
        g_currentManager = nullptr;
    // No simulated response outlives the run's devices.
    releaseEyeTracker();
    if (Monkey* monkey = runMonkey())
        monkey->detachFromRun();
    // No tone outlives the run, and no sound plays on into the next one.
    releaseOutputs();
    m_context.setSerialDeviceProvider(nullptr);
    m_serialPorts.clear();
    if (m_context.parallelPort() == m_parallelPort.get())
        m_context.setParallelPort(nullptr);
    m_parallelPort.reset();
    releaseInput();
    m_deviceInput.reset();
    removeFromContext();
    m_display.reset();
    m_runWindow.reset();
    m_script.reset();
    m_context.setBackupSaveHandler(nullptr);
    if (Logger* logger = Logger::instance())
        logger->resetScriptInfo();
}

Manager* Manager::current()
{
    return g_currentManager;
}

// ---- Loading -------------------------------------------------------------------------------------

bool Manager::load(const QString& path, const QString& text, const QString& groupId, const QString& subjectId)
{
    if (Logger* logger = Logger::instance())
        logger->logScriptStart(path, groupId, subjectId);
    if (path.isEmpty() || text.isEmpty())
        return false;
    m_groupId = groupId;
    m_subjectId = subjectId;
    if (!createEngineObjects())
        return false;
    // Group assignment (of batches while the script builds, of expts when it runs) and the
    // script's groupid and subjectid properties read the participant's ids from the script.
    m_script->setGroupId(groupId);
    m_script->setSubjectId(subjectId);
    return m_script->buildScript(path, text);
}

void Manager::adoptScript(std::unique_ptr<Script> script)
{
    m_script = std::move(script);
    if (m_script)
        registerProperties();
}

bool Manager::createEngineObjects()
{
    Computer::instance();
    if (!m_display) {
        auto display = std::make_unique<Direct2DGraphics>(m_context);
        m_display = std::move(display);
    }
    if (!m_display->initialize())
        return false;
    if (!m_script) {
        m_script = Script::create(&m_context);
        if (!m_script)
            return false;
        // The run's monkey is the script's built-in monkey element.
        m_script->createElement<Monkey>(m_context);
        m_script->createBuiltInElements();
        // The run manager outlives nothing of the script, but its properties were registered
        // before the script existed: they enter the new script's registry now.
        registerProperties();
    }
    // The parallel ports, with empty tables, before the script's parsers register the ports it
    // names; they stay for the manager's runs.
    if (!m_parallelPort)
        m_parallelPort = std::make_unique<ParallelPortDriver>(m_context);
    m_context.setParallelPort(m_parallelPort.get());
    return true;
}

// ---- The run -------------------------------------------------------------------------------------

bool Manager::prepareRun()
{
    // Nothing of an earlier run carries into this one.
    m_context.stopFlags().clear();
    m_context.resetExecutionErrorCount();
    if (m_script) {
        m_script->setRecordingInProgress(false);
        m_script->setPendingStepCount(0);
    }
    m_runWindow.reset();

    // The eye tracker connects and calibrates before the run window opens; a tracker that
    // cannot stops the run.
    if (auto* tracker = m_script ? dynamic_cast<EyeTrackerServices*>(m_script->eyeTracker()) : nullptr) {
        if (!tracker->connect())
            return false;
        if (tracker->calibrationEnabled() && !tracker->calibrate())
            return false;
    }

    m_runWindow = std::make_unique<RunWindow>(m_context);
    if (!m_runWindow->create())
        return false;
    if (!m_display || !m_display->open())
        return false;

    if (!m_deviceInput)
        m_deviceInput = std::make_unique<DeviceInput>(m_context);
    // The game controller, when the script takes joystick responses, opens with the keyboard.
    const bool joystick = m_joystick || (m_script && m_script->joystickRequested());
    if (auto* input = dynamic_cast<DeviceInput*>(m_deviceInput.get()))
        input->setJoystickRequested(joystick);
    if (!m_deviceInput->initialize(m_runWindow.get()))
        return false;
    installInContext();

    // The frame loop trials run: the presenter loop unless the setting asks for the fallback.
    const QString frameLoop = qEnvironmentVariable("ARVELLA_FRAME_LOOP").trimmed().toLower();
    if (!frameLoop.isEmpty() && frameLoop != QLatin1String("presenter") && frameLoop != QLatin1String("fallback")) {
        reports::reportEngineError(QStringLiteral("ARVELLA_FRAME_LOOP is \"%1\"; use \"presenter\" or \"fallback\".")
                              .arg(frameLoop),
                          __LINE__, QStringLiteral("Manager"));
        return false;
    }
    m_context.setUsesPresenterLoop(frameLoop != QLatin1String("fallback"));

    // The response collection of the run: one per run, reading through the device input.
    releaseInput();
    m_input = std::make_unique<Input>(m_context, *m_deviceInput);
    // The speech recogniser and the voice key the script uses.
    const bool speech = m_speech || (m_script && m_script->speechRequested());
    const bool voiceKey = m_voiceKey || (m_script && m_script->voiceKeyRequested());
    if (!m_input->createSpeechDevices(speech, voiceKey))
        return false;
    // A script that names a parallel port needs the port driver (a failure that stops the start
    // was reported).
    if (m_parallelPort && m_parallelPort->portCount() > 0 && !m_parallelPort->open())
        return false;
    // The sound player when the script has sound stimuli: a run whose sounds cannot play does not
    // start. The system beep's player opens its output on the first beep.
    releaseOutputs();
    if (m_sound || (m_script && m_script->soundRequested())) {
        m_soundPlayer = std::make_unique<SoundPlayer>();
        if (!m_soundPlayer->initialize()) {
            m_soundPlayer.reset();
            return false;
        }
        m_context.setSoundPlayer(m_soundPlayer.get());
    }
    m_beepPlayer = std::make_unique<BeepPlayer>();
    m_context.setBeepPlayer(m_beepPlayer.get());
    m_videoPlayers = std::make_unique<VideoPlayers>(m_display.get(), m_runWindow.get());
    m_context.setVideoPlayers(m_videoPlayers.get());
    for (auto it = m_serialPorts.begin(); it != m_serialPorts.end(); ++it) {
        if (!it->second->open())
            return false;
    }
    InputPeers inputPeers;
    inputPeers.parallelPort = m_parallelPort.get();
    inputPeers.serialPort = [this](const InputDeviceSetting& setting) -> SerialDevice* {
        const auto found = m_serialPorts.find({setting.kind, setting.name});
        return found != m_serialPorts.end() ? found->second.get() : nullptr;
    };
    m_input->setPeers(std::move(inputPeers));
    // In the simulated run modes the monkey answers the trials.
    if (Monkey* monkey = runMonkey()) {
        if (isMonkeyRun())
            monkey->attachToRun();
        else
            monkey->detachFromRun();
    }
    // The device input reads the run's ports (response collection, the eye tracker and the voice
    // key join it when they exist).
    if (auto* input = dynamic_cast<DeviceInput*>(m_deviceInput.get())) {
        DeviceInputPeers peers = input->peers();
        peers.trialInput = m_input.get();
        peers.voiceKey = m_input->voiceKeyEngine();
        peers.gazeReceiver = m_script ? dynamic_cast<GazeReceiver*>(m_script->eyeTracker()) : nullptr;
        peers.parallelPort = m_parallelPort.get();
        peers.serialPorts.clear();
        for (const auto& [name, port] : m_serialPorts)
            peers.serialPorts.push_back(port.get());
        input->setPeers(peers);
    }

    // The script's screen colour: the defaults' setting.
    if (auto* renderer = dynamic_cast<Direct2DGraphics*>(m_display.get())) {
        if (m_script && m_script->defaults())
            renderer->setScreenColor(&m_script->defaults()->screenColor());
    }
    return m_context.checkComplete();
}

bool Manager::run()
{
    ProgressWindow progress(QStringLiteral("Arvella"), QStringLiteral("Storing results. Please wait..."));
    log(QStringLiteral("Script starting..."));

    bool result = true;
    bool stored = false;
    if (m_script == nullptr || !prepareRun()) {
        reports::reportEngineError(__LINE__, Source);
        result = false;
    } else {
        m_runStopwatch.start();
        showRunWindow();
        if (runExperiment() == Outcome::Failed) {
            result = false;
        } else {
            if (m_runWindow) {
                restoreArrowCursor(m_runWindow.get());
                m_runWindow->hide();
            }
            result = storeResults(progress);
            stored = result;
        }
    }
    // Data is never left unstored: a run that failed before storing (or while storing) still
    // closes every file that is open, and stays failed.
    if (!stored)
        closeOpenDataFiles();

    // The system beep's tones end with the run; what its workers reported is sent now.
    if (m_beepPlayer)
        m_beepPlayer->finish();

    // The property dump, when ARDIAGNOSTICS asks for it; its failures never fail the run.
    if (m_script)
        writeDiagnosticsFile(*m_script);
    if (m_deviceInput)
        m_deviceInput->flush();
    restoreArrowCursor(m_runWindow.get());

    if (m_context.stopFlags().quitCommandRequested.load()) {
        log(QStringLiteral("Script aborted!"));
        return false;
    }
    log(result ? QStringLiteral("Script completed successfully.") : QStringLiteral("Script failed!"));
    return result;
}

bool Manager::quitRequested() const
{
    const RunStopFlags& flags = m_context.stopFlags();
    return flags.quitCommandRequested.load() || flags.quitRequested.load();
}

Manager::Outcome Manager::runExperiment()
{
    // The placeholders count in the sizes (so one declared expt makes two entries) and never run:
    // they have no event class.
    if (m_script->family(ElementFamily::Expts).size() >= 2)
        return runExpts();
    if (m_script->family(ElementFamily::Blocks).size() >= 2)
        return runBlocks();
    if (m_script->family(ElementFamily::Trials).size() > 1)
        return runTrials();
    if (!m_script->family(ElementFamily::Stimuli).isEmpty())
        return showStimuli();
    return Outcome::Completed;
}

Manager::Outcome Manager::runExpts()
{
    const ElementMap expts = m_script->family(ElementFamily::Expts);
    // Every expt that will not be skipped learns the participant's group first.
    for (Element* element : expts) {
        ExptServices* expt = ExptServices::of(element);
        if (expt == nullptr || expt->shouldSkip())
            continue;
        if (SubjectGroups* groups = element->subjectGroups()) {
            groups->assignedGroup = assignGroup(m_groupId, m_subjectId, m_script->groupAssignmentNumber(),
                                                groups->groupCount, groups->method);
        }
    }
    if (!openData(__LINE__))
        return Outcome::Failed;

    for (Element* element : expts) {
        // An expt's branch chooses the next expt to run, which is taken before the map goes on.
        Element* current = element;
        while (ExptServices* expt = ExptServices::of(current)) {
            const SubjectGroups* groups = current->subjectGroups();
            const bool forThisGroup = groups == nullptr || groups->includesAssignedGroup();
            if (!expt->shouldSkip() && forThisGroup && !quitRequested()) {
                if (!expt->run(1, 0)) {
                    reports::reportEngineError(__LINE__, Source);
                    return Outcome::Failed;
                }
            }
            current = expt->takeBranchTarget();
        }
    }
    return Outcome::Completed;
}

Manager::Outcome Manager::runBlocks()
{
    const ElementMap blocks = m_script->family(ElementFamily::Blocks);
    qint32 counter = 0;
    for (Element* element : blocks) {
        EventServices* block = EventServices::of(element);
        if (block == nullptr || block->shouldSkip())
            continue;
        // A survey keeps its own data file.
        if (element->elementType() != element::survey && !openData(__LINE__))
            return Outcome::Failed;
        // The run's block count, as an expt keeps it: reset intervals count these blocks.
        m_script->setBlockCount(m_script->blockCount() + 1);
        if (!block->run(++counter, 0)) {
            reports::reportEngineError(__LINE__, Source);
            return Outcome::Failed;
        }
        if (quitRequested())
            break;
    }
    return Outcome::Completed;
}

Manager::Outcome Manager::runTrials()
{
    if (!openData(__LINE__))
        return Outcome::Failed;
    const ElementMap trials = m_script->family(ElementFamily::Trials);
    qint32 counter = 0;
    for (Element* element : trials) {
        EventServices* trial = EventServices::of(element);
        if (trial == nullptr || trial->shouldSkip())
            continue;
        if (!trial->run(1, ++counter)) {
            reports::reportEngineError(__LINE__, Source);
            return Outcome::Failed;
        }
        if (quitRequested() || m_context.stopFlags().skipBlockRequested.load())
            break;
    }
    return Outcome::Completed;
}

Manager::Outcome Manager::showStimuli()
{
    const ElementMap stimuli = m_script->family(ElementFamily::Stimuli);
    for (Element* element : stimuli) {
        // Only what the script defined: the system's own stimuli (the system beep) are implicit.
        Stimulus* stimulus = Stimulus::fromElement(element);
        if (stimulus == nullptr || stimulus->isImplicit())
            continue;
        if (!stimulus->cycleItems(1)) {
            reports::reportEngineError(__LINE__, Source);
            return Outcome::Failed;
        }
    }
    return Outcome::Completed;
}

DataServices* Manager::dataServices() const
{
    return m_script ? DataServices::of(m_script->dataElement()) : nullptr;
}

bool Manager::openData(qint32 line)
{
    DataServices* data = dataServices();
    if (data == nullptr || data->open())
        return true;
    reports::reportEngineError(line, Source);
    return false;
}

bool Manager::storeResults(ProgressWindow& progress)
{
    DataServices* data = dataServices();

    bool written = data != nullptr && data->wasWritten();
    if (!written) {
        for (Element* element : m_script->surveys()) {
            const auto* survey = dynamic_cast<const survey::SurveyServices*>(element);
            if (survey != nullptr && survey->dataFileWasWritten()) {
                written = true;
                break;
            }
        }
    }

    const ElementMap summaries = m_script->family(ElementFamily::SummaryData);
    const qint32 steps = written ? 2 + qint32(summaries.size()) : 2;
    if (progress.exists()) {
        progress.start();
        progress.setProgress(1, steps);
    }

    // Each survey's file is finished with the main file: kept files go out once, whole.
    bool surveysStored = true;
    for (Element* element : m_script->surveys()) {
        if (auto* survey = dynamic_cast<survey::SurveyServices*>(element))
            surveysStored = survey->closeDataFile() && surveysStored;
    }
    if (data != nullptr && data->isOpen() && !data->close())
        return false;
    if (!surveysStored)
        return false;

    // Every summary is written, whatever became of the ones before it; a file that could not be
    // opened or stored still fails the run.
    bool summariesStored = true;
    if (written) {
        qint32 step = 1;
        for (Element* element : summaries) {
            progress.setProgress(++step, steps);
            DataServices* summary = DataServices::of(element);
            if (summary == nullptr)
                continue;
            if (!summary->open()) {
                summariesStored = false;
                continue;
            }
            summary->writeSummary();
            if (summary->isOpen() && !summary->close())
                summariesStored = false;
        }
    }
    progress.setProgress(steps, steps);
    progress.stop();
    // The page shown at the end may show values of the run.
    const QString page = finishPage();
    if (!page.isEmpty() && hasEmbeddedExpressions(page)) {
        QString expanded;
        EmbeddedExpressionCache cache;
        expandEmbeddedExpressions(m_script->defaults(), page, expanded, cache);
        setFinishPage(expanded);
    }

    // An execution error counts whoever reported it: rows that went to the backup save instead of
    // the data file are a run with errors too.
    return summariesStored && m_script->errorCount() < 1 && m_context.executionErrorCount() == 0;
}

void Manager::closeOpenDataFiles()
{
    if (!m_script)
        return;
    if (DataServices* data = dataServices(); data != nullptr && data->isOpen())
        data->close();
    for (Element* element : m_script->family(ElementFamily::SummaryData)) {
        DataServices* summary = DataServices::of(element);
        if (summary != nullptr && summary->isOpen())
            summary->close();
    }
}

void Manager::finishRun()
{
    if (m_script) {
        // A response still on its way is cancelled before the devices go; the eye tracker stops.
        releaseEyeTracker();
        if (Monkey* monkey = runMonkey())
            monkey->detachFromRun();
        if (DataServices* data = dataServices(); data != nullptr && data->isOpen())
            data->close();
    }
    if (m_deviceInput)
        m_deviceInput->flush();
    m_runWindow.reset();
    if (m_display)
        m_display->releasePrimary();
    if (m_parallelPort)
        m_parallelPort->close();
    releaseOutputs();
    removeFromContext();
    releaseInput();
    m_deviceInput.reset();
}

void Manager::releaseOutputs()
{
    if (m_beepPlayer) {
        if (m_context.beepPlayer() == m_beepPlayer.get())
            m_context.setBeepPlayer(nullptr);
        m_beepPlayer->finish();
        m_beepPlayer.reset();
    }
    if (m_videoPlayers) {
        if (m_context.videoPlayers() == m_videoPlayers.get())
            m_context.setVideoPlayers(nullptr);
        m_videoPlayers.reset();
    }
    if (m_soundPlayer) {
        if (m_context.soundPlayer() == m_soundPlayer.get())
            m_context.setSoundPlayer(nullptr);
        m_soundPlayer.reset();
    }
}

void Manager::releaseEyeTracker()
{
    Element* tracker = m_script ? m_script->eyeTracker() : nullptr;
    if (tracker == nullptr)
        return;
    if (auto* devices = dynamic_cast<DeviceInput*>(m_deviceInput.get())) {
        DeviceInputPeers peers = devices->peers();
        peers.gazeReceiver = nullptr;
        devices->setPeers(peers);
    }
    // The script owns the tracker; its plug-in goes once, whoever asks first.
    if (auto* services = dynamic_cast<EyeTrackerServices*>(tracker))
        services->releasePlugin();
}

void Manager::releaseInput()
{
    if (!m_input)
        return;
    if (auto* devices = dynamic_cast<DeviceInput*>(m_deviceInput.get())) {
        DeviceInputPeers peers = devices->peers();
        if (peers.trialInput == m_input.get())
            peers.trialInput = nullptr;
        if (peers.voiceKey == m_input->voiceKeyEngine())
            peers.voiceKey = nullptr;
        devices->setPeers(peers);
    }
    m_input.reset();
}

SerialDevice* Manager::serialPort(const PortSetting& setting)
{
    if (setting.kind != InputDeviceCom && setting.kind != InputDeviceXid)
        return nullptr;
    const std::pair<qint32, QString> key{setting.kind, setting.name};
    auto found = m_serialPorts.find(key);
    if (found == m_serialPorts.end()) {
        std::unique_ptr<SerialDevice> device;
        if (setting.kind == InputDeviceXid)
            device = std::make_unique<XIDComPort>(setting.name);
        else
            device = std::make_unique<SerialPort>(setting.name);
        found = m_serialPorts.emplace(key, std::move(device)).first;
    }
    return found->second.get();
}

void Manager::installInContext()
{
    m_context.setRunClock(&m_runStopwatch);
    m_context.setParallelPort(m_parallelPort.get());
    DeviceInputBase* input = m_deviceInput.get();
    m_context.setThreadMessageHandler(
        [input](platform::RunMessage& message) { return input->handleThreadMessage(message); });
    m_context.setHotKeyHandler(
        [input](quint64 id, qint64 lParam) { return input->handleHotKey(quintptr(id), qintptr(lParam)); });
}

void Manager::removeFromContext()
{
    if (m_context.runClock() == &m_runStopwatch)
        m_context.setRunClock(nullptr);
    if (m_context.parallelPort() == m_parallelPort.get())
        m_context.setParallelPort(nullptr);
    m_context.setThreadMessageHandler(nullptr);
    m_context.setHotKeyHandler(nullptr);
    if (g_currentManager == nullptr || g_currentManager == this)
        m_context.setSimulatedRunQuery(nullptr);
}

Monkey* Manager::runMonkey() const
{
    return m_script ? dynamic_cast<Monkey*>(m_script->monkey()) : nullptr;
}

bool Manager::isMonkeyRun()
{
    const int mode = currentRunMode();
    return mode == RunModeMonkey || mode == RunModeFast;
}

QString Manager::applicationModeName(qint32 applicationMode)
{
    if (applicationMode < 0 || applicationMode >= qint32(std::size(ApplicationModeNames)))
        return QString();
    return QString::fromLatin1(ApplicationModeNames[applicationMode]);
}

// ---- PropertyBag ---------------------------------------------------------------------------------

bool Manager::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::version:
        value.setQuotedString(VersionText);
        return true;
    case prop::releasedate:
        value.setQuotedString(ReleaseDate);
        return true;
    case prop::applicationmode:
        value.setQuotedString(applicationModeName(webIdentity().applicationMode));
        return true;
    default:
        return false;
    }
}

bool Manager::setProperty(Property&, const ExpressionValue&)
{
    return false;
}

void Manager::registerProperties()
{
    for (PropertyCode code : {prop::version, prop::releasedate, prop::applicationmode})
        addProperty(code, true, -1, -1);
}

} // namespace arvella
