// The run of a trial: everything around its frame loops (TrialFrames.cpp), from ontrialbegin to
// the end of its duration or posttrial pause.

#include "engine/flow/Trial.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/data/DataServices.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ResponseCollection.h"
#include "engine/devices/SpeechEngineBase.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/Statistics.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordTables.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/Selector.h"
#include "engine/stimuli/Item.h"
#include "engine/stimuli/Stimulus.h"
#include "platform/core/PerformanceCounter.h"

#include <algorithm>

namespace arvella {

namespace {

const QString Source = QStringLiteral("Trial");

// The lines that the engine errors of a trial name.
constexpr qint32 PrepareFailedLine = 233;
constexpr qint32 NotAttachedLine = 236;
constexpr qint32 PreTrialSignalLine = 241;
constexpr qint32 PostTrialSignalLine = 296;
constexpr qint32 StimulusNotPreparedLine = 465;

// The margin before the trial's end at which finish takes its stimuli away.
constexpr qint64 ReleaseMargin = 15;

const QLatin1String NotAStimulus{"The /%1 command selected an element that was not a type of stimulus."};

// The parallel-port registers a signal waits on.
constexpr qint32 DataRegister = 1;
constexpr qint32 StatusRegister = 2;

// ms between two counter readings: the difference first, then x 1000 / frequency, truncated.
qint64 countsToMs(qint64 from, qint64 to)
{
    // The frequency is read on each call, and a value of zero or less gives 0 ms, so the divisions
    // below never divide by zero.
    const qint64 frequency = platform::performanceFrequency();
    if (frequency <= 0)
        return 0;
    const qint64 counts = to - from;
    // Whole seconds and the remainder are converted apart, so that counts * 1000 cannot overflow
    // after a long span. At 10,000,000 counts a second, 25,000,000 counts give 2 * 1000 +
    // 5,000,000 * 1000 / 10,000,000 = 2500 ms.
    return counts / frequency * 1000 + counts % frequency * 1000 / frequency;
}

// The first counter reading at which ms have passed since start.
qint64 readingAfterMs(qint64 start, qint64 ms)
{
    // A wait shortened below zero ends at once: a duration of 10 ms less a margin of 15 gives -5,
    // and the deadline is start itself.
    if (ms <= 0)
        return start;
    const qint64 frequency = platform::performanceFrequency();
    // Adding 999 rounds up, so a deadline is never early by a part of a count. At 3,579,545 counts
    // a second, 1 ms becomes 3580 counts, which countsToMs reads as 1; 3579 counts would still
    // read as 0. The product is formed in 128 bits so that it cannot overflow.
    const __int128 counts = (__int128(ms) * frequency + 999) / 1000;
    return start + qint64(counts);
}

// Handles run-window messages until the counter reaches deadline. Between messages it idles at
// most a millisecond, ending exactly at the deadline: what these waits end matters, not how fast a
// message is seen (the frame waits poll in a busy loop instead).
void waitPumping(RunContext* context, qint64 deadline)
{
    platform::IClock& clock = platform::clock();
    while (clock.counts() < deadline) {
        // A handled message leads straight back to the deadline test, so waiting messages are
        // worked off without idling between them, yet a long queue cannot hold the wait past its
        // end by more than one message.
        if (context != nullptr && context->pumpMessage())
            continue;
        clock.idleUntil(std::min(deadline, clock.counts() + clock.frequency() / 1000), nullptr);
    }
}

bool isStopping(const RunContext* context)
{
    return context != nullptr && context->stopFlags().anyRequested();
}

// Devices whose response text names the stimulus the response pointed at.
bool respondsWithStimulus(int device)
{
    switch (device) {
    case InputDeviceEyeTracker:
    case InputDeviceMouse:
    case InputDeviceMouseKey:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        return true;
    default:
        return false;
    }
}

bool takesMouseInput(int device)
{
    return respondsWithStimulus(device);
}

// Presents at the vertical blank; a failed present lets the renderer restore its surface.
void presentAtBlank(GraphicsBase& display)
{
    // No second present follows here. showFeedback needs its messages on the screen and does its
    // own redraw and retry instead of calling this.
    if (!display.present(true, false))
        display.primaryRecreated();
}

} // namespace

// ---- The host of the run -----------------------------------------------------------------------

RunContext* Trial::runContext() const
{
    Script* script = Script::current();
    return script != nullptr ? &script->runContext() : nullptr;
}

ResponseCollection* Trial::responseCollection() const
{
    RunContext* context = runContext();
    return context != nullptr ? context->responseCollection() : nullptr;
}

SpeechEngineBase* Trial::speechRuleEngine() const
{
    // prepare and finish both get the engine from here, so a trial without speech words neither
    // activates a rule nor deactivates one.
    if (m_speechWords.isEmpty())
        return nullptr;
    ResponseCollection* collection = responseCollection();
    return collection != nullptr ? collection->speechEngine() : nullptr;
}

bool Trial::isSimulatedRun() const
{
    RunContext* context = runContext();
    return context != nullptr && context->isSimulatedRun();
}

int Trial::responseMode()
{
    Response* setting = responseSetting();
    return setting != nullptr ? setting->responseMode() : -1;
}

qint64 Trial::responseElapsedMs()
{
    ResponseCollection* collection = responseCollection();
    return collection != nullptr ? collection->elapsedMs() : 0;
}

qint64 Trial::trialTimeMs() const
{
    return countsToMs(const_cast<Trial*>(this)->stopwatch().startReading(), platform::performanceCounter());
}

qint64 Trial::preTrialCorrection() const
{
    // The correction is one frame interval, or two with the presenter loop, which is also assumed
    // without a run context. With an interval of 16, a pause of 500 ms is waited for 468 or 484
    // ms. A pause of 20 gives 20 - 32 = -12 with the presenter loop, which readingAfterMs turns
    // into no wait.
    const qint64 interval = qint64(m_frameInterval);
    if (m_frames.size() < 1 || m_preTrialPauseMs < interval)
        return 0;
    const RunContext* context = runContext();
    const bool presenterLoop = context == nullptr || context->usesPresenterLoop();
    return interval * (presenterLoop ? 2 : 1);
}

void Trial::setPauses(qint64 preTrialPause, qint64 postTrialPause)
{
    // The new settings take effect at the next prepare that evaluates them. From then on
    // m_postTrialPause exists, even for a pause of 0, which is what waitForTrialEnd tests.
    m_preTrialPause = std::make_unique<ExpressionSetting>(this, double(preTrialPause));
    m_postTrialPause = std::make_unique<ExpressionSetting>(this, double(postTrialPause));
}

// ---- Run ---------------------------------------------------------------------------------------

bool Trial::run(qint32 blockNumber, qint32 trialNumber)
{
    Script* script = Script::current();
    if (script != nullptr) {
        script->setCurrentTrial(this);
        // A block counts its own trials.
        if (parent() == nullptr)
            script->setTrialCount(script->trialCount() + 1);
    }

    stopwatch().start();
    markStarted();
    // applyResponseInterrupt acts once for each run; left set from the run before, this flag would
    // make it do nothing.
    m_interruptApplied = false;
    m_blockNumber = blockNumber;
    m_trialNumber = trialNumber;
    // Started again so that the work above does not count: the pretrial pause and the trial
    // duration are both measured from this reading.
    stopwatch().start();
    // Frame time counts from the trial's start until a frame loop takes its origin at a vertical
    // blank; a trial without frames keeps this one, so that its feedback onsets are its own.
    m_frameOrigin = stopwatch().startReading();

    // Fired before prepare, so that what the script changes here can still affect the pauses, the
    // duration and the selections, unless the trial was prepared beforehand.
    fireEvent(attr::ontrialbegin);

    if (!prepare()) {
        reports::reportEngineError(PrepareFailedLine, Source);
        abandonRun();
        return false;
    }
    // takeResponse below gets the collection by reference, so a run without one has to end here.
    ResponseCollection* collection = responseCollection();
    if (collection == nullptr || !collection->attachTrial(this)) {
        reports::reportEngineError(NotAttachedLine, Source);
        abandonRun();
        return false;
    }
    mouseCursorVisible();

    // The pretrial pause, shortened by the time the frame loop needs to reach its first frame.
    // No message is handled meanwhile: a hot key pressed now is seen once the frames begin. The
    // pause idles (it sleeps, then spins only its last moment to end on time), so that a long
    // pause leaves the processor to the display server and the devices' threads.
    const qint64 pauseEnd = readingAfterMs(stopwatch().startReading(), m_preTrialPauseMs - preTrialCorrection());
    // The deadline counts from the trial's start, so ontrialbegin and prepare use up part of the
    // pause. If it lies 468 ms after the start and 100 ms have gone, 368 ms are idled; if it has
    // passed, the loop is skipped.
    platform::IClock& clock = platform::clock();
    while (clock.counts() < pauseEnd)
        clock.idleUntil(pauseEnd, nullptr);

    if (!waitForSignal(m_preTrialSignal)) {
        reports::reportEngineError(PreTrialSignalLine, Source);
        abandonRun();
        return false;
    }
    if (!presentAndRespond()) {
        abandonRun();
        return false;
    }

    // Read before the feedback and the data work, because a posttrial pause counts from here: the
    // time those steps take is part of the pause and does not lengthen it.
    m_responseEndReading = platform::performanceCounter();
    // Has to come before the steps below: feedback, statistics, item lists and data all use the
    // result stored here.
    takeResponse(*collection);

    captureScreen();
    showFeedback();
    updateStatistics();
    appendToItemRecipients();

    // The order matters: the script's last event comes before the data are written, and finish
    // comes after both because it takes back selections, releases the stimuli and resets the
    // collection.
    fireEvent(attr::ontrialend);
    recordData();
    finish();

    // finish has already released everything, so a failure here needs no abandonRun. The trial's
    // data are recorded by then, although the run reports false.
    if (!waitForSignal(m_postTrialSignal)) {
        reports::reportEngineError(PostTrialSignalLine, Source);
        return false;
    }
    return true;
}

// Replaces finish for a run that ends early: there is no waiting, no feedback to take off the
// screen and no selection to give back. It also serves a prepare that failed halfway, since
// m_preparedStimuli then lists just the stimuli that were prepared.
void Trial::abandonRun()
{
    if (ResponseCollection* collection = responseCollection()) {
        collection->stopListening();
        collection->reset();
    }
    for (Stimulus* stimulus : std::as_const(m_preparedStimuli))
        stimulus->release();
    m_preparedStimuli.clear();
    m_timedFeedback.clear();
    m_untimedFeedback.clear();
    m_drawLastX = -1;
    m_drawLastY = -1;
    // While the trial counts as begun, prepare returns at once; without this the next run would
    // start with no prepared stimuli.
    setBegun(false);
}

void Trial::takeResponse(ResponseCollection& collection)
{
    // Stored first, because the match at the end is made from this event. showFeedback uses that
    // match to choose among the response messages.
    m_lastResponse = collection.event();
    setResult(collection.isCorrect(), collection.latency(), collection.inWindow(), collection.responseText());
    setAltLatency(collection.altLatency());
    setResponseMatch(responseMatch(m_lastResponse));
}

// ---- Prepare -----------------------------------------------------------------------------------

bool Trial::prepare()
{
    // A trial prepared ahead of its run keeps its evaluated pauses, chosen members and prepared
    // stimuli; the call from run then changes nothing.
    if (isBegun())
        return true;
    m_framesShown = 0;
    m_timingCorrection = 0;

    // A lone trial starts on an empty screen; a block prepares the screen for its trials.
    GraphicsBase* display = GraphicsBase::current();
    if (parent() == nullptr && display != nullptr) {
        ColorSetting white(this);
        for (ColorSetting::Channel channel :
             {ColorSetting::Red, ColorSetting::Green, ColorSetting::Blue, ColorSetting::Alpha})
            white.setConstant(channel, 255);
        display->clearScreen(white);
        presentAtBlank(*display);
    }

    // Evaluated once for each presentation, so that an expression whose value changes during the
    // trial cannot move a deadline already in use. A missing setting gives 0.
    m_preTrialPauseMs = m_preTrialPause ? m_preTrialPause->evaluateInteger() : 0;
    m_postTrialPauseMs = m_postTrialPause ? m_postTrialPause->evaluateInteger() : 0;
    m_trialDurationMs = m_trialDuration ? m_trialDuration->evaluateInteger() : 0;

    // Selection entries choose their stimulus for this presentation.
    for (qint32 number = 1; number <= m_frames.size(); ++number) {
        // Entries are numbered from 1, and a frame without an entry is passed over.
        ARSet* set = m_frames.entry(number);
        if (set == nullptr)
            continue;
        Element* member = nullptr;
        // A selection that resolves to no member is accepted. Only a failed resolve, or a member
        // that is not a stimulus, stops the trial.
        if (!set->resolve(member) || (member != nullptr && Stimulus::fromElement(member) == nullptr)) {
            // The current attribute is switched for the length of the report, so that the error is
            // tied to the schedule attribute, and then put back for the caller.
            const QString previous = currentAttribute();
            setCurrentAttribute(attributeKeyword(m_scheduleAttribute));
            reportError(QString(NotAStimulus).arg(attributeKeyword(m_scheduleAttribute)));
            setCurrentAttribute(previous);
            return false;
        }
    }

    // The recogniser listens for this trial's spoken responses while it runs.
    if (SpeechEngineBase* speech = speechRuleEngine())
        speech->activateRule(qualifiedName());

    // Gathered only after the loop above has settled which stimulus each selection entry presents.
    QList<Element*> stimuli;
    gatherStimuli(stimuli, GatherAll);
    m_preparedStimuli.clear();
    for (Element* element : std::as_const(stimuli)) {
        Stimulus* stimulus = Stimulus::fromElement(element);
        // A stimulus gathered more than once is prepared once, and so released once.
        if (stimulus == nullptr || m_preparedStimuli.contains(stimulus))
            continue;
        if (!stimulus->prepare()) {
            // What it made before it failed goes with it.
            stimulus->release();
            reports::reportEngineError(StimulusNotPreparedLine, Source);
            return false;
        }
        // Added only after it was prepared, so that on a later failure abandonRun releases exactly
        // these.
        m_preparedStimuli.append(stimulus);
    }

    // Set after the last step that can fail, so that a failed prepare is done afresh next time.
    setBegun(true);
    clearNextEvent();
    m_drawnPoints.clear();
    if (RunContext* context = runContext(); context != nullptr && context->deviceInput() != nullptr)
        context->deviceInput()->updateMousePosition();
    return true;
}

// ---- Signals -----------------------------------------------------------------------------------

bool Trial::waitForSignal(const PortSignal& signal)
{
    RunContext* context = runContext();
    // Without a signal device, or in a simulated run where nobody would send one, the trial goes
    // on at once. A false result below means that the signal could never arrive.
    if (signal.port.kind == InputDeviceNone || isSimulatedRun())
        return true;
    DeviceInputBase* devices = context != nullptr ? context->deviceInput() : nullptr;
    if (devices == nullptr)
        return false;
    // A device the run cannot read never sends the value.
    switch (signal.port.kind) {
    case InputDeviceCom:
    case InputDeviceXid:
        if (signal.port.serialDevice == nullptr)
            return false;
        break;
    case InputDeviceKeyboard:
        break;
    case InputDeviceLpt:
    case InputDeviceLptData:
        if (!devices->hasParallelPort())
            return false;
        break;
    default:
        return false;
    }
    // Drops input that came in earlier, so that a key pressed before the wait began does not pass
    // for the signal.
    devices->flush();
    for (;;) {
        // A stop request counts as success: run then goes on to its ordinary end instead of
        // reporting an engine error.
        if (isStopping(context))
            return true;
        qint64 value = 0;
        switch (signal.port.kind) {
        case InputDeviceCom:
        case InputDeviceXid: {
            qint32 byte = 0;
            devices->waitPort(signal.port.serialDevice, byte);
            value = byte;
            break;
        }
        case InputDeviceKeyboard: {
            qint32 code = 0;
            devices->waitKey(code);
            value = code;
            break;
        }
        // Only the two parallel-port kinds get this far, as the first switch turned the others
        // away: InputDeviceLpt waits on the status register, InputDeviceLptData on the data
        // register.
        default: {
            quint32 lines = 0;
            devices->waitParallelPort(signal.port.portNumber,
                                      signal.port.kind == InputDeviceLpt ? StatusRegister : DataRegister,
                                      lines, m_inputMask);
            value = lines;
            break;
        }
        }
        if (isStopping(context))
            return true;
        // Any other value is ignored and the wait goes on.
        if (value == signal.value)
            return true;
    }
}

// ---- Mouse cursor ------------------------------------------------------------------------------

void Trial::mouseCursorVisible()
{
    const int device = m_inputDevice.kind;
    const qint32 setting = showMouseCursor();
    // A setting of -1 leaves the choice to the device: the cursor shows for the mouse and
    // mouse-over devices, but not for mouse keys, touch screen or eye tracker, though these take
    // mouse input too. Any other setting decides by itself, 0 hiding the cursor.
    const bool visible =
        setting == -1 ? device == InputDeviceMouse || device == InputDeviceMouseOver : setting != 0;
    RunContext* context = runContext();
    if (context != nullptr && context->mouseModeHandler())
        context->mouseModeHandler()(takesMouseInput(device), visible, device == InputDeviceEyeTracker);
}

// ---- Response interrupt and feedback -----------------------------------------------------------

void Trial::applyResponseInterrupt(bool present)
{
    if (m_interruptApplied)
        return;
    // These two modes let the frames play out. With 4 of 10 frames shown the call returns without
    // setting m_interruptApplied, so that a later call can still do the erasing.
    if ((m_responseInterrupt == ResponseInterruptFrames || m_responseInterrupt == ResponseInterruptTrial) &&
        m_framesShown < m_frames.size())
        return;
    for (qint32 number = 1; number <= m_frames.size(); ++number) {
        if (ARSet* set = m_frames.entry(number))
            set->eraseMembers(m_responseInterrupt);
    }
    // showFeedback passes false, because its own present can bring the erasing to the screen
    // together with the messages.
    if (present) {
        if (GraphicsBase* display = GraphicsBase::current())
            presentAtBlank(*display);
    }
    m_interruptApplied = true;
}

void Trial::undoDrawing()
{
    if (m_drawnPoints.isEmpty())
        return;
    bool undo = false;
    // One true condition is enough; one that cannot be evaluated counts as false.
    for (const std::unique_ptr<ExpressionSetting>& setting : commands().undoDraw) {
        ExpressionValue value;
        if (setting->evaluate(value) && value.resolved().isTrue()) {
            undo = true;
            break;
        }
    }
    if (!undo)
        return;
    // The stroke is retraced point by point: three points make two lines. A single point makes
    // none, which is why it is handled separately below.
    for (qsizetype i = 1; i < m_drawnPoints.size(); ++i) {
        const QPoint& from = m_drawnPoints.at(i - 1);
        const QPoint& to = m_drawnPoints.at(i);
        drawLine(from.x(), from.y(), to.x(), to.y(), true);
    }
    if (m_drawnPoints.size() == 1)
        drawPoint(m_drawnPoints.first().x(), m_drawnPoints.first().y(), true);
}

void Trial::showFeedbackRecord(ResponseFeedback& record, QList<Stimulus*>& shown)
{
    // A message whose stimulus the script does not define has nothing to show.
    Stimulus* stimulus = Stimulus::fromElement(record.stimulus);
    if (stimulus == nullptr)
        return;
    stimulus->draw();
    stimulus->start();
    shown.append(stimulus);
    if (record.duration > 0) {
        // Keeps the list sorted by duration, with equal durations in the order shown: a new 200
        // goes between 200 and 500.
        qsizetype at = 0;
        while (at < m_timedFeedback.size() && m_timedFeedback.at(at)->duration <= record.duration)
            ++at;
        m_timedFeedback.insert(at, &record);
    } else {
        // Without a duration the message stays up until finish takes it away.
        m_untimedFeedback.append(&record);
    }
}

void Trial::showFeedback()
{
    // Done ahead of the early returns, so that trials without a response or without messages get
    // their interrupt and undo as well.
    applyResponseInterrupt(false);
    if (hasDrawing())
        undoDrawing();

    const int mode = responseMode();
    RunContext* context = runContext();
    if (mode == ResponseModeNoResponse || isStopping(context))
        return;
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr)
        return;

    // The durations of timed messages count from here, before anything is drawn, not from the
    // onset measured after the present.
    const qint64 start = platform::performanceCounter();
    QList<Stimulus*> shown;
    const qsizetype timedBefore = m_timedFeedback.size();
    ResponseFeedback* correctFeedback = correctMessage();
    ResponseFeedback* errorFeedback = errorMessage();
    // At most one of these two messages shows. In ResponseModeCorrect the correct message shows
    // whatever the result was; the error message then needs a response text of "0" besides a wrong
    // result.
    if (correctFeedback != nullptr && correctFeedback->kind == ResponseFeedback::ShowStimulus &&
        (m_correct || mode == ResponseModeCorrect)) {
        showFeedbackRecord(*correctFeedback, shown);
    } else if (errorFeedback != nullptr && errorFeedback->kind == ResponseFeedback::ShowStimulus &&
               !m_correct && (mode != ResponseModeCorrect || m_responseText == QLatin1String("0"))) {
        showFeedbackRecord(*errorFeedback, shown);
    }
    // Independent of the choice above: every message whose values match the response is shown in
    // addition.
    for (const std::unique_ptr<ResponseFeedback>& record : m_responseMessages) {
        if (m_lastMatch && m_lastMatch(*record->matchValues))
            showFeedbackRecord(*record, shown);
    }
    if (shown.isEmpty())
        return;

    // If the present fails and the surface was recreated, what was drawn may be gone, so the
    // messages are drawn again before one more try.
    if (!display->present(true, false) && display->primaryRecreated()) {
        for (Stimulus* stimulus : std::as_const(shown))
            stimulus->draw();
        display->present(true, false);
    }
    // One reading serves all the messages, since a single present brought them up together.
    const qint64 onset = elapsedMs();
    for (Stimulus* stimulus : std::as_const(shown))
        stimulus->addOnset(onset);

    // Timed messages go in the order of their durations; the screen changes once, after the last
    // one, so that they leave it together.
    if (m_timedFeedback.size() == timedBefore)
        return;
    QList<Stimulus*> erased;
    for (qsizetype i = timedBefore; i < m_timedFeedback.size(); ++i) {
        ResponseFeedback* record = m_timedFeedback.at(i);
        // Each deadline is taken from the common start, not from the previous message: with
        // durations of 200 and 500 the second wait lasts only the remaining 300 ms.
        waitPumping(context, readingAfterMs(start, record->duration));
        // Needs no null test, as showFeedbackRecord lists no record without a stimulus.
        Stimulus* stimulus = Stimulus::fromElement(record->stimulus);
        stimulus->erase();
        erased.append(stimulus);
    }
    if (!display->present(true, false) && display->primaryRecreated()) {
        for (Stimulus* stimulus : std::as_const(erased)) {
            if (stimulus->isVisual())
                stimulus->erase();
        }
        display->present(true, false);
    }
}

// ---- Statistics and items ----------------------------------------------------------------------

void Trial::updateStatistics()
{
    statistics().addTrial(m_correct, m_latency, m_inWindow);
    statistics().addRun();
    totalStatistics().addTrial(m_correct, m_latency, m_inWindow);
    totalStatistics().addRun();
    Event* owner = parent();
    // Goes up two levels at most, to the parent and its parent. They get the trial but no addRun,
    // because this is one trial of theirs and not a run of their own.
    for (int level = 0; level < 2 && owner != nullptr; ++level, owner = owner->parent()) {
        owner->statistics().addTrial(m_correct, m_latency, m_inWindow);
        owner->totalStatistics().addTrial(m_correct, m_latency, m_inWindow);
    }
}

void Trial::appendToItemRecipients()
{
    if (m_itemRecipients.isEmpty())
        return;
    const int device = m_inputDevice.kind;
    if (device == InputDeviceInstruct || device == InputDeviceSurveyPage)
        return;
    QString text = m_responseText;
    // For pointing devices the response text is a stimulus name, so the text of the item that
    // stimulus shows is appended instead. If no such stimulus or item text is found, nothing is
    // appended.
    if (respondsWithStimulus(device)) {
        const Script* script = Script::current();
        Stimulus* stimulus =
            script != nullptr ? Stimulus::fromElement(script->findStimulus(m_responseText)) : nullptr;
        if (stimulus == nullptr || !stimulus->currentItemText(text))
            return;
    }
    for (Item* items : std::as_const(m_itemRecipients))
        items->appendItem(text);
}

// ---- Data --------------------------------------------------------------------------------------

void Trial::recordData()
{
    const Script* script = Script::current();
    if (DataServices* data = script != nullptr ? DataServices::of(script->dataElement()) : nullptr)
        data->recordTrial(*this);
}

// ---- Finish ------------------------------------------------------------------------------------

void Trial::waitForTrialEnd(qint64 margin)
{
    RunContext* context = runContext();
    // A trial duration takes precedence and counts from the trial's start; a posttrial pause
    // counts from the end of the response. With a duration of 2000 the margin of 15 ends the first
    // wait at 1985 and the second call ends at 2000. A response at 2300 makes both return at once.
    if (m_trialDuration)
        waitPumping(context, readingAfterMs(stopwatch().startReading(), m_trialDurationMs - margin));
    else if (m_postTrialPause)
        waitPumping(context, readingAfterMs(m_responseEndReading, m_postTrialPauseMs - margin));
}

void Trial::finish()
{
    setBegun(false);
    if (SpeechEngineBase* speech = speechRuleEngine())
        speech->deactivateRule(qualifiedName());

    // Counters and lists of the correct and error modes take back the item of a response that
    // did not count.
    QList<Selector*> used;
    // The two sources can name the same selector; the contains test keeps it from being unselected
    // twice.
    collectSelectors(used);
    for (Selector* selector : selectors()) {
        if (!used.contains(selector))
            used.append(selector);
    }
    for (Selector* selector : std::as_const(used)) {
        // After a wrong response, a selector in SelectionModeNoReplaceCorrect gives its current
        // item back, so that it can be drawn again; after a correct one the item stays used.
        const int mode = selector->selectionMode();
        if ((mode == SelectionModeNoReplaceCorrect && !m_correct) ||
            (mode == SelectionModeNoReplaceError && m_correct))
            selector->unselect(selector->currentIndex());
    }

    RunContext* context = runContext();
    if (context != nullptr && !context->stopFlags().quitCommandRequested.load() && shouldQuit())
        context->stopFlags().quitCommandRequested = true;
    // The quit condition and the next event are worked out before the wait, so that their cost
    // falls within the trial's time instead of adding to it.
    nextEvent();

    waitForTrialEnd(ReleaseMargin);

    GraphicsBase* display = GraphicsBase::current();
    bool erased = false;
    for (ResponseFeedback* record : std::as_const(m_untimedFeedback)) {
        Stimulus* stimulus = Stimulus::fromElement(record->stimulus);
        if (stimulus == nullptr || stimulus->eraseMode() == Stimulus::EraseNone)
            continue;
        // Still playing in this mode, the message is left alone rather than cut off.
        if (m_responseInterrupt == ResponseInterruptTrial && stimulus->isPlaying())
            continue;
        stimulus->erase();
        erased = true;
    }
    if (erased && display != nullptr)
        presentAtBlank(*display);
    m_timedFeedback.clear();
    m_untimedFeedback.clear();

    if (m_responseInterrupt == ResponseInterruptTrial) {
        for (Stimulus* stimulus : std::as_const(m_preparedStimuli)) {
            // Waits in steps of a millisecond so that messages are still handled. The mode is
            // tested again at each step, so changing it meanwhile ends the wait.
            while (stimulus->isPlaying() && m_responseInterrupt == ResponseInterruptTrial)
                waitPumping(context, platform::clock().counts() + platform::clock().frequency() / 1000);
        }
    }
    for (Stimulus* stimulus : std::as_const(m_preparedStimuli))
        stimulus->release();
    if (!m_preparedStimuli.isEmpty() && display != nullptr)
        display->present(true, false);
    m_preparedStimuli.clear();

    if (ResponseCollection* collection = responseCollection())
        collection->reset();
    m_drawLastX = -1;
    m_drawLastY = -1;
    // Uses up what is left of the margin, so that the trial ends at its full time and not when the
    // clean-up is done.
    waitForTrialEnd(0);
}

} // namespace arvella
