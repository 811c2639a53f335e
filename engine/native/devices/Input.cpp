/*
 * Collects one trial's response from the input device the trial uses, then times, judges and
 * records it. attachTrial() takes over the trial's settings, startListening() arms the device and
 * starts the latency clock, waitForResponse() or repeated pollForResponse() calls bring the
 * answer, and stopListening() and reset() close the window. Each look at the device fills the
 * shared m_event, which is stamped with a latency, turned into text, judged by the trial and
 * written back to it. The response mode chooses the loop and the feedback. A stop request travels
 * the same path as an answer, so it ends the loops too.
 */
#include "engine/native/devices/Input.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/data/AuditTrail.h"
#include "engine/data/RecordingPolicy.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/Mouse.h"
#include "engine/devices/ParallelPort.h"
#include "engine/devices/RunningTrial.h"
#include "engine/devices/SerialDevice.h"
#include "engine/devices/SimulatedResponder.h"
#include "engine/devices/SpeechEngineBase.h"
#include "engine/devices/TcpIpListenerInput.h"
#include "engine/devices/VoiceKeyEngineBase.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "engine/eyetracking/GazeTracking.h"
#include "engine/flow/Trial.h"
#include "engine/host/EngineReports.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunClock.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/stimuli/Text.h"
#include "engine/survey/QuestionControls.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/window/RunQueue.h"

#include <QFileInfo>
#include <QPoint>

#include <algorithm>
#include <cmath>

namespace arvella {

namespace {

// Not owned: the Input constructed last, or null once that one is destroyed.
Input* g_current = nullptr;

const QString SourceName = QStringLiteral("Input");

// Both devices run on the one voice key engine; they differ in whether armDevice() may ask it to
// record.
bool usesVoiceKey(int device)
{
    return device == InputDeviceVoiceKey || device == InputDeviceVoiceRecord;
}

// Null when there is no current script, when the script has no mouse, or when its element is not a
// Mouse, so callers must check.
Mouse* scriptMouse()
{
    const Script* script = Script::current();
    return script != nullptr ? dynamic_cast<Mouse*>(script->mouse()) : nullptr;
}

// Null in the same cases for the eye tracker. A result that is not null may still have no plugin
// loaded, which is why callers ask isPluginLoaded() before they activate or deactivate it.
GazeTracking* gazeTracking()
{
    const Script* script = Script::current();
    return script != nullptr ? dynamic_cast<GazeTracking*>(script->eyeTracker()) : nullptr;
}

} // namespace

// Registers the new object as the current one and as the context's response collection; a later
// Input on the same context takes over both places.
Input::Input(RunContext& context, DeviceInputBase& devices)
    : m_context(context), m_devices(devices), m_openWait(&context)
{
    m_inputSetting.kind = InputDeviceNone;
    m_hitColor.setConstant(ColorSetting::Red, 255);
    m_hitColor.setConstant(ColorSetting::Green, 0);
    m_hitColor.setConstant(ColorSetting::Blue, 0);
    m_hitColor.setConstant(ColorSetting::Alpha, 255);
    g_current = this;
    m_context.setResponseCollection(this);
}

Input::~Input()
{
    // Only a registration that is still this object's is cleared: if A is built, then B, and A is
    // destroyed first, B stays current.
    if (g_current == this)
        g_current = nullptr;
    if (m_context.responseCollection() == this)
        m_context.setResponseCollection(nullptr);
}

Input* Input::current()
{
    return g_current;
}

// Gives whole milliseconds with the fraction cut off, and 0 for a frequency that is not positive.
// For 25,000,000 counts at 10,000,000 per second, whole is 2 and rest is 5,000,000, which gives
// 2000 + 500 = 2500.
qint64 Input::countsToMs(qint64 from, qint64 to, qint64 frequency)
{
    if (frequency <= 0)
        return 0;
    const qint64 counts = to - from;
    // Split so that counts x 1000 never overflows, with the same truncation as the plain product.
    const qint64 whole = counts / frequency;
    const qint64 rest = counts % frequency;
    return whole * 1000 + rest * 1000 / frequency;
}

// Moves a time to the nearest frame boundary, then cuts the boundary to whole milliseconds. With
// frames of 16.67 ms, 40 ms is 2.4 frames and becomes 33, while 45 ms is 2.7 frames and becomes
// 50. Exactly half a frame goes up.
qint64 Input::roundToFrames(qint64 ms, double frameMs)
{
    // Written as a negation so that a NaN interval also returns the time unchanged, as the 0 used
    // without a display does.
    if (!(frameMs > 0.0))
        return ms;
    const double frames = double(ms) / frameMs;
    const double whole = std::trunc(frames);
    if (frames - whole < 0.5)
        return qint64(whole * frameMs);
    return qint64((whole + 1.0) * frameMs);
}

// Replaces the generator that simulatedLatency() draws from, so earlier draws have no bearing on
// later ones.
void Input::seed()
{
    m_generator = RandomGenerator();
}

void Input::seed(qint64 state1, qint64 state2)
{
    m_generator = RandomGenerator(state1, state2);
}

// ---- The speech devices --------------------------------------------------------------------------

bool Input::createSpeechDevices(bool speech, bool voiceKey)
{
    // An engine that already exists is kept, so one handed in through setSpeechDevices() is not
    // replaced here.
    if (voiceKey && !m_voiceKey)
        m_voiceKey = createVoiceKeyEngine(m_context);
    if (speech && !m_speech) {
        m_speech = createSpeechEngine(m_context);
        if (!m_speech->initialize())
            return false;
    }
    return true;
}

// Takes ownership of both engines and destroys those held before. A null pointer removes the
// engine, which the other methods allow for.
void Input::setSpeechDevices(std::unique_ptr<SpeechEngineBase> speech,
                             std::unique_ptr<VoiceKeyEngineBase> voiceKey)
{
    m_speech = std::move(speech);
    m_voiceKey = std::move(voiceKey);
}

// Does more than quiet the two engines: it also discards waiting device input and cancels a
// simulated response on its way. startListening() therefore has to call it before the device is
// armed and before a new simulated response is scheduled.
void Input::stopSpeechDevices()
{
    if (m_voiceKey)
        m_voiceKey->reset();
    if (m_speech)
        m_speech->flush();
    // Discards what arrived before the window; a pending hot key is acted on, never dropped.
    m_devices.flush();
    if (isSimulatedRun()) {
        if (SimulatedResponder* responder = m_context.simulatedResponder())
            responder->cancelPending();
    }
}

// ---- The trial's collection ----------------------------------------------------------------------

bool Input::attachTrial(Trial* trial)
{
    // A null trial is refused before anything changes, so the previous trial's collection stays as
    // it was.
    if (trial == nullptr)
        return false;
    m_trial = trial;
    // Null for a trial that is not a RunningTrial; trialElapsedMs() and applyResponseInterrupt()
    // both allow for that.
    m_runningTrial = dynamic_cast<RunningTrial*>(trial);
    m_parent = trial->parent();
    m_responseSetting = trial->responseSetting();
    m_inputSetting = trial->inputDevice();
    // Read now so that expectsResponse() can already take the limit into account; startListening()
    // reads it again for the window itself.
    m_timeout = trial->responseTimeLimit(true);
    m_correct = false;
    m_latency = 0;
    m_altLatency = 0;
    m_inWindow = false;
    m_firstResponse = true;
    m_event.clear();
    m_acceptedCount = 0;
    m_shownFeedback.clear();
    m_errorShown = false;
    // A repeated trial must not show the response of its last run.
    m_responseText.clear();
    trial->setResult(false, 0, false, QString());
    switch (device()) {
    // These two kinds are not collected here: peekDeviceResponse() gets no answer from them. The
    // trial is let go again, so later calls find none attached.
    case InputDeviceInstruct:
    case InputDeviceSurveyPage:
        reports::reportEngineError(__LINE__, SourceName);
        m_trial = nullptr;
        m_runningTrial = nullptr;
        m_parent = nullptr;
        m_responseSetting = nullptr;
        return false;
    case InputDeviceSpeech:
    case InputDeviceVoice:
        if (m_speech)
            m_event.text = m_speech->responseText();
        return true;
    case InputDeviceTcpIpListener:
        // The attach succeeds whatever the bind says: listening at the window's start fails then.
        if (TcpIpListenerInput* tcp = listener())
            tcp->resetListener();
        return true;
    default:
        return true;
    }
}

// Opens the window in a fixed order: old input is discarded, the device is armed, and the start
// count is taken last, so neither stale input nor the time spent arming enters the latency. A call
// while already listening changes nothing and returns true. False means the device could not be
// armed, and the window is not open.
bool Input::startListening()
{
    if (m_listening)
        return true;
    if (m_trial != nullptr)
        m_timeout = m_trial->responseTimeLimit(true);
    m_openWait.reset();
    m_windowStart = 0;
    m_windowEnd = 0;
    m_hitDuration = 0;
    // The window's expressions are evaluated before the clock starts, so the work does not count
    // as response time.
    if (mode() == ResponseModeWindow)
        computeResponseWindow();
    stopSpeechDevices();
    if (GazeTracking* tracking = gazeTracking()) {
        tracking->resetGazeStatistics();
        if (tracking->isPluginLoaded())
            tracking->activate();
    }
    if (!armDevice())
        return false;
    m_armed = true;
    if (m_speech)
        m_speech->setResponseText(QStringLiteral("0"));
    m_responseText.clear();
    // The pad times responses by itself and stampDeviceLatency() takes its value, so its timer has
    // to start from zero for this window.
    if (device() == InputDeviceXid) {
        if (SerialDevice* pad = serialDevice())
            pad->resetTimer();
    }
    if (m_speech && m_trial != nullptr && !m_trial->speechWords().isEmpty())
        m_speech->markStartTime();
    m_simulatedScheduled = false;
    // 0 is before the response window, 1 inside it and 2 after it. pollResponseWindow() moves it
    // forward and showWindowResponse() chooses its feedback by it.
    m_windowState = 0;
    ++m_windowSerial;
    // The latency clock starts once the device is armed.
    m_startCount = platform::performanceCounter();
    m_listening = true;
    return true;
}

void Input::stopListening()
{
    // The tracker is deactivated even if no device was armed, since startListening() activates it
    // before armDevice() can fail.
    if (GazeTracking* tracking = gazeTracking(); tracking != nullptr && tracking->isPluginLoaded())
        tracking->deactivate();
    // m_armed keeps the release paired with a successful armDevice(), so a second call here does
    // not disarm twice.
    if (m_armed)
        disarmDevice();
    m_armed = false;
    m_listening = false;
    clearSimulatedPortValues();
}

void Input::reset()
{
    // A window that was never closed is closed now, so that the next trial's device is not the one
    // disarmed later.
    if (m_armed)
        disarmDevice();
    m_armed = false;
    m_listening = false;
    // Closed while the start count and the time limit still belong to the old window; -1 tells the
    // engine that there was no limit.
    if (usesVoiceKey(device()) && m_voiceKey)
        m_voiceKey->close(m_startCount, m_timeout == NoTimeout ? -1 : m_timeout);
    stopSpeechDevices();
    m_timeout = NoTimeout;
    // The trial and the device setting are dropped only after the device is released, because
    // disarmDevice() reads both.
    m_trial = nullptr;
    m_runningTrial = nullptr;
    m_parent = nullptr;
    m_responseSetting = nullptr;
    m_inputSetting = InputDeviceSetting();
    m_inputSetting.kind = InputDeviceNone;
    m_inputSetting.portNumber = 0;
    m_correct = false;
    m_latency = 0;
    m_altLatency = 0;
    m_inWindow = false;
    m_responseText.clear();
    m_event.clear();
    m_shownFeedback.clear();
    m_errorShown = false;
    m_simulatedScheduled = false;
}

// -1 means that there is no response setting. The switches in waitForResponse() and
// pollForResponse() send it to their default branch, which takes the first valid answer.
int Input::mode() const
{
    return m_responseSetting != nullptr ? m_responseSetting->responseMode() : -1;
}

// Any of the three stop flags counts. The collecting code treats a stop as an answer that settles
// the trial, so it has to ask this before it judges the event.
bool Input::isAborting() const
{
    return m_context.stopFlags().quitCommandRequested || m_context.stopFlags().skipBlockRequested ||
           m_context.stopFlags().quitRequested;
}

bool Input::isSimulatedRun() const
{
    return m_context.isSimulatedRun();
}

qint64 Input::elapsedMs() const
{
    return countsToMs(m_startCount, platform::performanceCounter(), platform::performanceFrequency());
}

// Tells whether waiting makes sense at all: something must be able to end the wait or to accept an
// answer. Without this test a trial with no limit and no defined responses would wait for an
// answer that nothing asks for.
bool Input::expectsResponse() const
{
    if (m_trial == nullptr)
        return false;
    if (m_trial->elementType() == element::openended)
        return true;
    const int responseMode = mode();
    // The no-response mode is included although it waits for nothing, because the caller must
    // still reach settleNoResponse() to write the trial's result.
    if (responseMode == ResponseModeAnyResponse || responseMode == ResponseModeNoResponse)
        return true;
    if (m_timeout != NoTimeout)
        return true;
    if ((m_trial->validValues() != nullptr && m_trial->validValues()->isDefined()) ||
        (m_trial->correctValues() != nullptr && m_trial->correctValues()->isDefined()))
        return true;
    if (m_trial->hasIsValidResponse() || m_trial->hasIsCorrectResponse())
        return true;
    // A voice key needs no defined values, since the onset of the voice is itself the answer.
    return usesVoiceKey(device());
}

// The limit itself is already too late: with a limit of 1000, an elapsed time of 999 is still open
// and 1000 is not.
bool Input::timeoutElapsed() const
{
    return m_timeout != NoTimeout && elapsedMs() >= m_timeout;
}

// Writes the result of a window that ended without an answer. The latency becomes the trial's own
// time limit rather than the time measured, so a late look at the clock does not lengthen it.
void Input::settleTimeout()
{
    // The time-out's result has no input behind it.
    m_acceptedCount = 0;
    m_latency = m_trial != nullptr ? m_trial->responseTimeLimit(false) : 0;
    // A message from an earlier wrong answer may still be on the screen; it has to go here because
    // no correct answer will come to remove it.
    if (mode() == ResponseModeCorrect && m_errorShown) {
        if (Stimulus* error = errorMessageStimulus()) {
            error->erase();
            present([error] { error->erase(); });
        }
        m_errorShown = false;
    }
    if (mode() == ResponseModeWindow)
        m_inWindow = false;
    m_event.clear();
    buildResponseText();
    // Judged on the cleared event, so the trial itself decides whether giving no answer was
    // correct. A stop request counts as correct without asking it.
    m_correct = isAborting() || judgeCorrect();
    writeResult();
}

// Settles the trial when the limit has passed, and otherwise leaves everything as it is and
// returns false.
bool Input::handleTimeout()
{
    if (!timeoutElapsed())
        return false;
    settleTimeout();
    return true;
}

QString Input::abortResponseText()
{
    // The qualified name is needed: without it the lookup would find this method instead of the
    // free function.
    m_responseText = arvella::abortResponseText(m_context.stopFlags());
    if (m_trial != nullptr)
        m_trial->setResult(m_correct, m_latency, m_inWindow, m_responseText);
    return m_responseText;
}

// ---- Arming the devices --------------------------------------------------------------------------

SerialDevice* Input::serialDevice() const
{
    // Null when no lookup function has been set; otherwise whatever it returns for this device
    // setting, which may also be null.
    return m_peers.serialPort ? m_peers.serialPort(m_inputSetting) : nullptr;
}

TcpIpListenerInput* Input::listener() const
{
    return dynamic_cast<TcpIpListenerInput*>(m_inputSetting.listener);
}

// Null when the trial does not carry question controls, or when there is no trial.
survey::QuestionControls* Input::questionControls() const
{
    return dynamic_cast<survey::QuestionControls*>(m_trial);
}

bool Input::reportUnavailable(const QString& what) const
{
    notifyExecutionError(QStringLiteral("%1 is not available.").arg(what));
    return false;
}

// Prepares the device for one window; disarmDevice() is its counterpart. False stops
// startListening(), and where the port or engine itself is missing, reportUnavailable() has then
// named it. Devices that need no preparation return true.
bool Input::armDevice()
{
    switch (device()) {
    case InputDeviceJoystick:
        return m_devices.updateJoystick();
    case InputDeviceLikert:
    case InputDeviceOpenEnded:
        if (survey::QuestionControls* controls = questionControls())
            controls->createControls();
        return true;
    case InputDeviceLptData:
        if (m_peers.parallelPort == nullptr)
            return reportUnavailable(
                QStringLiteral("The parallel port LPT%1").arg(m_inputSetting.portNumber));
        return m_peers.parallelPort->enableDataInput(m_inputSetting.portNumber);
    case InputDeviceSpeech:
    case InputDeviceVoice:
        // With no words to listen for there is nothing to start, so a missing speech engine is no
        // failure here. disarmDevice() tests the same words, which keeps start and stop paired.
        if (m_trial == nullptr || m_trial->speechWords().isEmpty())
            return true;
        if (!m_speech)
            return reportUnavailable(QStringLiteral("Speech recognition"));
        return m_speech->startRecognition();
    case InputDeviceTcpIpListener: {
        TcpIpListenerInput* tcp = listener();
        if (tcp == nullptr)
            return reportUnavailable(QStringLiteral("The TCP listener"));
        return tcp->listen();
    }
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord: {
        if (!m_voiceKey)
            return reportUnavailable(QStringLiteral("The voice key"));
        // A recording is made only for the recording device, and only when the script's data
        // element has a policy that agrees for this trial. Without a script or such a policy the
        // key still opens, but does not record.
        bool record = false;
        if (device() == InputDeviceVoiceRecord) {
            const Script* script = Script::current();
            const auto* policy =
                script != nullptr ? dynamic_cast<RecordingPolicy*>(script->dataElement()) : nullptr;
            record = policy != nullptr && policy->shouldRecord(m_trial);
        }
        return m_voiceKey->open(record);
    }
    case InputDeviceCom:
    case InputDeviceXid:
        // A port the run has no device for would never answer: say so rather than wait.
        if (serialDevice() == nullptr)
            return reportUnavailable(QStringLiteral("The serial device %1").arg(m_inputSetting.name));
        return true;
    default:
        return true;
    }
}

// Undoes what armDevice() did for the same device. It relies on m_inputSetting and m_trial still
// being those of the window, so it has to run before either is replaced. A peer that is missing is
// passed over.
void Input::disarmDevice()
{
    switch (device()) {
    case InputDeviceLikert:
    case InputDeviceOpenEnded:
        if (survey::QuestionControls* controls = questionControls())
            controls->destroyControls();
        break;
    case InputDeviceLptData:
        if (m_peers.parallelPort != nullptr)
            m_peers.parallelPort->disableDataInput(m_inputSetting.portNumber);
        break;
    case InputDeviceSpeech:
    case InputDeviceVoice:
        if (m_speech && m_trial != nullptr && !m_trial->speechWords().isEmpty())
            m_speech->stopRecognition();
        break;
    case InputDeviceTcpIpListener:
        if (TcpIpListenerInput* tcp = listener())
            tcp->closeListener();
        break;
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        if (m_voiceKey)
            m_voiceKey->stop();
        break;
    default:
        break;
    }
}

// ---- One response --------------------------------------------------------------------------------

void Input::stampDeviceLatency()
{
    // One reading serves both the latency and the stamp that traceResponse() hands to the frame
    // log, so the two can be compared.
    const qint64 now = platform::performanceCounter();
    m_acceptedCount = now;
    if (device() == InputDeviceInstruct || device() == InputDeviceSurveyPage)
        return;
    m_altLatency = countsToMs(m_startCount, now, platform::performanceFrequency());
    m_latency = m_altLatency;
    // Devices that time the response themselves give the latency; the alternative one is always
    // the window's own.
    switch (device()) {
    case InputDeviceSpeech:
    case InputDeviceVoice:
        // A simulated answer has no phrase of its own: it is timed from the window's start.
        if (m_speech && !isSimulatedRun())
            m_latency = m_speech->lastLatency();
        break;
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        if (m_voiceKey)
            m_latency = m_voiceKey->onsetLatency();
        break;
    case InputDeviceXid:
        if (SerialDevice* pad = serialDevice())
            m_latency = pad->responseTime();
        break;
    default:
        break;
    }
    // The trial has the new latency from here on, but still beside the previous response text
    // until buildResponseText() replaces it.
    writeResult();
}

// Copies the current result into the trial. Changes to m_correct, m_latency and m_inWindow stay
// unseen by the trial until they are written here or by buildResponseText(), so a method that
// changes them has to end with one of the two.
void Input::writeResult()
{
    if (m_trial == nullptr)
        return;
    m_trial->setResult(m_correct, m_latency, m_inWindow, m_responseText);
    m_trial->setAltLatency(m_altLatency);
}

// Names what the mouse answered with. A press inside a visual stimulus of the trial gives that
// stimulus's name; other events, and presses beside them all, give the event's keyword. The text
// is "0" when the result is false.
bool Input::resolveMouseResponse(QString& text) const
{
    text = QStringLiteral("0");
    const qint32 code = m_event.eventIndex;
    // No event code together with the position 0,0 is taken as no event at all.
    if (code == -1 && m_event.x == 0 && m_event.y == 0)
        return false;
    switch (code) {
    case MouseLeftDoubleClick:
    case MouseLeftDown:
    case MouseMiddleDoubleClick:
    case MouseMiddleDown:
    case MouseRightDown:
        if (m_trial != nullptr) {
            // Where stimuli overlap, the first in the trial's member order gives the name.
            for (Element* member : m_trial->members()) {
                const Stimulus* stimulus = Stimulus::fromElement(member);
                if (stimulus != nullptr && stimulus->isVisual() && stimulus->contains(m_event.x, m_event.y)) {
                    text = member->name();
                    return true;
                }
            }
        }
        break;
    default:
        break;
    }
    // Keeps the index inside the keyword table.
    if (code < 0 || code >= MouseEventCount)
        return false;
    text = QString::fromLatin1(MouseEventKeywords[code]);
    return true;
}

// Turns m_event into the text recorded for the response, in the form that suits the device, and
// writes it to the trial with the current latency and judgement. A stop request gets its own text
// instead. Judging works on m_event, not on this text.
void Input::buildResponseText()
{
    if (isAborting()) {
        abortResponseText();
        return;
    }
    QString text;
    ValidResponseValues* valid = m_trial != nullptr ? m_trial->validValues() : nullptr;
    // Leaves the name alone when no valid stimulus lies at the point, so the "0" set beforehand
    // remains as the answer.
    const auto stimulusAtResponse = [this, valid](QString& name) {
        QString found;
        if (valid != nullptr && valid->stimulusAt(m_trial, m_event.x, m_event.y, found))
            name = found;
    };
    switch (device()) {
    case InputDeviceEyeTracker: {
        text = QStringLiteral("0");
        QString found;
        if (valid != nullptr &&
            valid->stimulusAt(m_trial, qint32(m_event.gazeX), qint32(m_event.gazeY), found))
            text = found;
        break;
    }
    case InputDeviceJoystick:
        text = m_event.code >= 0 && m_event.code < JoystickControlCount
                   ? QString::fromLatin1(JoystickControlKeywords[m_event.code])
                   : QStringLiteral("0");
        break;
    case InputDeviceLikert:
        // 0 is no choice made. Other codes become the answer's text where the trial has question
        // controls, and the plain number where it has none.
        if (m_event.code == 0)
            text = QStringLiteral("0");
        else if (survey::QuestionControls* controls = questionControls())
            text = controls->answerText(m_event.code);
        else
            text = QString::number(m_event.code);
        break;
    case InputDeviceMouse: {
        text = QStringLiteral("0");
        // The way the trial defines its valid values decides the form of the text: event keywords
        // for codes, stimulus names for stimuli. With neither, resolveMouseResponse() tries a
        // stimulus first and then the keyword.
        const int kind = valid != nullptr ? valid->valueKind() : ResponseValueNone;
        if (kind == ResponseValueCodes) {
            if (m_event.eventIndex >= 0 && m_event.eventIndex < MouseEventCount)
                text = QString::fromLatin1(MouseEventKeywords[m_event.eventIndex]);
        } else if (kind == ResponseValueStimuli) {
            stimulusAtResponse(text);
        } else {
            resolveMouseResponse(text);
        }
        break;
    }
    case InputDeviceMouseKey:
        text = QStringLiteral("0");
        if (m_event.eventIndex >= 0 && m_event.eventIndex < MouseEventCount)
            text = QString::fromLatin1(MouseEventKeywords[m_event.eventIndex]);
        break;
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        text = QStringLiteral("0");
        stimulusAtResponse(text);
        break;
    case InputDeviceOpenEnded:
    case InputDeviceSpeech:
    case InputDeviceVoice:
        text = m_event.text;
        // With no text in the event, as after a time-out, an open-ended trial takes what its edit
        // control holds so far.
        if (text.isEmpty() && m_trial != nullptr && m_trial->elementType() == element::openended) {
            if (survey::QuestionControls* controls = questionControls())
                text = controls->editText();
        }
        break;
    case InputDeviceTcpIpListener:
        text = m_event.text;
        break;
    case InputDeviceVoiceRecord:
        if (m_voiceKey)
            text = QFileInfo(m_voiceKey->recordingPath()).fileName();
        break;
    case InputDeviceSurveyItem:
        break;
    case InputDeviceInstruct:
    case InputDeviceSurveyPage:
        // Returns before the assignment below, so the text and the trial's result stay as they
        // are.
        return;
    default:
        // Other devices answer with their number: code 57 becomes "57".
        text = QString::number(m_event.code);
        break;
    }
    m_responseText = text;
    if (m_trial != nullptr)
        m_trial->setResult(m_correct, m_latency, m_inWindow, m_responseText);
}

// Without a trial everything is valid, whereas judgeCorrect() finds nothing correct.
bool Input::judgeValid()
{
    if (m_trial == nullptr)
        return true;
    return m_trial->isValidResponse(m_trial->responseMatch(m_event));
}

bool Input::judgeCorrect()
{
    if (m_trial == nullptr)
        return false;
    return m_trial->isCorrectResponse(m_trial->responseMatch(m_event));
}

// Looks at the device once, without waiting, and fills m_event. True means there is something to
// handle, which may be a stop request with an empty event, so callers must ask isAborting() before
// they judge. The event is cleared first, so nothing from an earlier look remains.
bool Input::peekDeviceResponse()
{
    m_event.clear();
    if (isAborting())
        return true;
    switch (device()) {
    case InputDeviceKeyboard:
        return m_devices.pollKey(m_event.code);
    case InputDeviceJoystick:
        return m_devices.pollJoystick(m_event.code);
    case InputDeviceMouse:
    case InputDeviceMouseKey:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen: {
        InputEventRecord record;
        if (!m_devices.pollMouse(record, device()))
            return false;
        // Polling pumps the window's input, hot keys included, and can raise a stop request
        // itself, so the flags are asked again before the record is read as an answer.
        if (isAborting())
            return true;
        m_event.eventIndex = mouseEventCode(record.message);
        m_event.x = record.x();
        m_event.y = record.y();
        // A move answers only where moving is the response, or where the trial draws with it.
        if (m_event.eventIndex == MouseMoved && device() != InputDeviceMouse &&
            device() != InputDeviceMouseOver && (m_trial == nullptr || !m_trial->hasDrawing()))
            return false;
        return true;
    }
    case InputDeviceEyeTracker: {
        GazeSample sample;
        if (!m_devices.pollGaze(sample))
            return false;
        m_event.gazeX = sample.focusPixelX;
        m_event.gazeY = sample.focusPixelY;
        m_event.leftValidity = sample.leftValidity;
        m_event.rightValidity = sample.rightValidity;
        return true;
    }
    case InputDeviceLikert:
        return m_devices.pollLikert(m_event.code);
    case InputDeviceSurveyItem:
        return m_devices.pollSurvey(m_event.code);
    case InputDeviceOpenEnded:
        return m_devices.pollOpenEnded(m_event.text);
    case InputDeviceSpeech:
    case InputDeviceVoice:
        return m_devices.pollSpeech(m_event.text, m_responseSetting != nullptr
                                                      ? m_responseSetting->speechMode()
                                                      : Response::SpeechRecognitionEvent);
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        return m_devices.pollVoiceKey(m_event.code);
    case InputDeviceLpt:
    case InputDeviceLptData: {
        quint32 value = 0;
        // The two devices read different parts of the same port: status for one, data for the
        // other. Only the data part has to be enabled by armDevice() first.
        const qint32 kind = device() == InputDeviceLpt ? SubportStatus : SubportData;
        if (!m_devices.pollParallelPort(m_inputSetting.portNumber, kind, value,
                                        m_trial != nullptr ? m_trial->inputMask() : 0))
            return false;
        m_event.code = qint32(value);
        return true;
    }
    case InputDeviceCom:
    case InputDeviceXid:
        return m_devices.pollPort(serialDevice(), m_event.code);
    case InputDeviceTcpIpListener: {
        TcpIpListenerInput* tcp = listener();
        return tcp != nullptr && tcp->pollMessage(m_event.text);
    }
    default:
        // instruct and surveypage: nothing to wait for.
        return false;
    }
}

void Input::idle()
{
    // The millisecond is how often the devices that wake nobody are looked at; what wakes the run
    // queue (a message, a key put into the keyboard's buffer) ends the wait at once. While the
    // keyboard answers and its keys wake the wait by themselves, Qt's own copies of the window's
    // input wait for the next look at the devices, which pumps them (hot keys included).
    if (m_timeout == NoTimeout && m_openWait.nothingCanEnd())
        return;
    platform::IClock& counter = platform::clock();
    platform::RunQueue& queue = platform::runQueue();
    // A message already waiting (one that a pump step handed on, such as a simulated answer
    // becoming its device's message) is looked at without waiting: the simulated clock's idle
    // wait would move time on by the millisecond first.
    if (!queue.isEmpty())
        return;
    // Named so that it lives until the function returns and covers the wait; a nameless object
    // would be gone before the wait began.
    const platform::RunQueue::UserInputHold hold(queue, device() == InputDeviceKeyboard &&
                                                            m_devices.keysWakeRunThread());
    // A thousandth of a second in counts, for example 10,000 at 10,000,000 per second. The minimum
    // of 1 keeps the deadline ahead of the present when the frequency is below 1000 and the
    // division gives 0.
    counter.idleBetweenPolls(counter.counts() + std::max<qint64>(1, counter.frequency() / 1000), &queue);
}

// Knows no time limit, so it is called only where m_timeout is NoTimeout; the loops with a limit
// look at the device and the clock in turn.
bool Input::waitDeviceResponse()
{
    while (!peekDeviceResponse())
        idle();
    return true;
}

// ---- Blocking and polling ------------------------------------------------------------------------

const ResponseEvent& Input::waitForResponse()
{
    // In a simulated run the answer has to be on its way before a loop starts, or the loop would
    // have nothing to wait for.
    if (mode() != ResponseModeNoResponse)
        scheduleSimulatedResponse();
    // Returns at once with m_event as it stands, and without a trace, when no answer is expected.
    if (!expectsResponse())
        return m_event;
    switch (mode()) {
    case ResponseModeAnyResponse:
        waitAnyResponse();
        break;
    case ResponseModeCorrect:
        waitCorrectResponse();
        break;
    case ResponseModeNoResponse:
        settleNoResponse();
        break;
    case ResponseModeWindow:
        waitResponseWindow();
        break;
    default:
        waitUntilValid();
        break;
    }
    traceResponse();
    // This refers to the member itself, which the next look at the device clears, so a caller that
    // needs the answer longer must copy it.
    return m_event;
}

// The result is written a second time at the end because buildResponseText() has already passed
// the old latency and judgement to the trial.
void Input::settleNoResponse()
{
    m_event.clear();
    buildResponseText();
    m_latency = 0;
    m_altLatency = 0;
    m_correct = false;
    writeResult();
}

// The form for callers that keep drawing frames: it looks once and returns. True also covers a
// trial that expects no answer and one whose time ran out. The limit is checked before the device,
// so an answer first seen at the limit loses to the time-out.
bool Input::pollForResponse()
{
    if (!expectsResponse() || handleTimeout())
        return true;
    bool settled = false;
    switch (mode()) {
    case ResponseModeAnyResponse:
        settled = pollAnyResponse();
        break;
    case ResponseModeCorrect:
        settled = pollCorrectResponse();
        break;
    case ResponseModeNoResponse:
        // The same result as the blocking form: no response, latency 0, not correct.
        settleNoResponse();
        settled = true;
        break;
    case ResponseModeWindow:
        settled = pollResponseWindow();
        break;
    default:
        settled = pollUntilValid();
        break;
    }
    if (settled)
        traceResponse();
    return settled;
}

// Does nothing in a real run, without a trial or in the no-response mode. The flag set here is
// cleared by startListening() for a new window and by rescheduleSimulatedResponse() after a
// rejected answer.
void Input::scheduleSimulatedResponse()
{
    if (m_trial == nullptr || !isSimulatedRun() || mode() == ResponseModeNoResponse)
        return;
    SimulatedResponder* responder = m_context.simulatedResponder();
    if (responder == nullptr)
        return;
    // One response per window: asking again in every frame would make the responder wait for the
    // one on its way, stalling the frames.
    if (m_simulatedScheduled || responder->isPending())
        return;
    m_simulatedScheduled = true;
    responder->scheduleResponse(m_trial, m_inputSetting, m_trial->validValues());
}

// Called as the window closes, so that a value put on a simulated port does not answer the next
// window as well.
void Input::clearSimulatedPortValues()
{
    if (!isSimulatedRun())
        return;
    switch (device()) {
    case InputDeviceCom:
    case InputDeviceXid:
        if (SerialDevice* port = serialDevice())
            m_devices.simulatePortInput(port, 0);
        break;
    case InputDeviceLpt:
    case InputDeviceLptData:
        // Cleared rather than set to 0: a byte of 0 would still be read as an answer.
        if (m_peers.parallelPort != nullptr)
            m_peers.parallelPort->clearSimulatedValue();
        break;
    default:
        break;
    }
}

// Asks for another simulated response after one was rejected or was wrong. The flag has to be
// cleared first, since scheduleSimulatedResponse() would otherwise return without doing anything.
void Input::rescheduleSimulatedResponse()
{
    if (!isSimulatedRun())
        return;
    // While the next response is on its way, the rejected one (a simulated key stays the
    // keyboard's content until another comes) asks for nothing more.
    const SimulatedResponder* responder = m_context.simulatedResponder();
    if (responder == nullptr || responder->isPending())
        return;
    m_simulatedScheduled = false;
    scheduleSimulatedResponse();
}

// Blocks until an answer is valid, the time runs out or a stop is requested; whether the valid
// answer is also correct does not matter for ending. Without a limit it waits on the device
// directly, and with one it alternates the clock, one poll and a short idle.
bool Input::waitUntilValid()
{
    m_inWindow = false;
    if (m_timeout == NoTimeout) {
        for (;;) {
            waitDeviceResponse();
            stampDeviceLatency();
            buildResponseText();
            if (isAborting()) {
                m_correct = true;
                break;
            }
            if (judgeValid()) {
                // The stop flags are asked again because the trial's judgement may run script code
                // that raises one.
                m_correct = judgeCorrect() || isAborting();
                break;
            }
            // A rejected answer leaves no latency in the trial while the wait goes on.
            m_latency = 0;
            writeResult();
            rescheduleSimulatedResponse();
            // A simulated key stays the device's content until the next one: let time pass.
            idle();
        }
        writeResult();
        return true;
    }
    for (;;) {
        // The clock comes before the device, so a steady stream of invalid answers cannot hold the
        // window open past its limit.
        if (timeoutElapsed()) {
            settleTimeout();
            return true;
        }
        if (pollUntilValid())
            return true;
        idle();
    }
}

// One look for the modes that end with the first valid answer. False means either no input or an
// invalid one; after an invalid one the latency clock keeps running from the window's start, so a
// later answer is timed from there too.
bool Input::pollUntilValid()
{
    if (!peekDeviceResponse())
        return false;
    stampDeviceLatency();
    buildResponseText();
    if (isAborting()) {
        m_correct = true;
        writeResult();
        return true;
    }
    if (!judgeValid()) {
        rescheduleSimulatedResponse();
        return false;
    }
    m_correct = judgeCorrect();
    writeResult();
    return true;
}

// The first input of any kind ends the wait, valid or not, and only its correctness is recorded.
// Both branches meet at the shared ending, where a time-out is judged on an empty event.
void Input::waitAnyResponse()
{
    if (m_timeout == NoTimeout) {
        waitDeviceResponse();
        stampDeviceLatency();
    } else {
        for (;;) {
            if (timeoutElapsed()) {
                // As in settleTimeout(), the recorded latency is the limit and not the slightly
                // later time at which it was noticed.
                m_latency = m_trial != nullptr ? m_trial->responseTimeLimit(false) : 0;
                m_event.clear();
                break;
            }
            if (peekDeviceResponse()) {
                stampDeviceLatency();
                break;
            }
            idle();
        }
    }
    buildResponseText();
    if (isAborting()) {
        m_correct = true;
    } else {
        judgeValid(); // run for its side effects (the script's /isvalidresponse); the result is ignored
        m_correct = judgeCorrect();
    }
    writeResult();
}

bool Input::pollAnyResponse()
{
    if (!peekDeviceResponse())
        return false;
    stampDeviceLatency();
    buildResponseText();
    m_correct = isAborting() || judgeCorrect();
    writeResult();
    return true;
}

// A wrong answer does not end the wait. Without a time limit, only a correct answer or a stop
// request does.
void Input::waitCorrectResponse()
{
    for (;;) {
        if (timeoutElapsed()) {
            settleTimeout();
            return;
        }
        if (pollCorrectResponse())
            return;
        idle();
    }
}

// Returns true only for a correct answer or a stop request. If the first valid answer comes at 400
// ms and is wrong, and the second at 900 ms is right, the trial records not correct with a latency
// of 900.
bool Input::pollCorrectResponse()
{
    if (!peekDeviceResponse())
        return false;
    stampDeviceLatency();
    buildResponseText();
    bool correct = true;
    if (!isAborting()) {
        // An invalid answer shows no feedback and does not use up the first response.
        if (!judgeValid()) {
            rescheduleSimulatedResponse();
            return false;
        }
        correct = judgeCorrect();
    }
    // The trial records whether its first valid answer was correct; the latency is the last one's.
    if (m_firstResponse)
        m_correct = correct;
    writeResult();
    if (correct) {
        if (isFeedbackShowing())
            hideErrorFeedback();
        // Ready for the next round: the answer after a correct one counts as a first answer again.
        m_firstResponse = true;
        return true;
    }
    // Has to run before the flag below is cleared, because the trial's error message is shown for
    // the first wrong answer only.
    showErrorFeedback();
    m_firstResponse = false;
    rescheduleSimulatedResponse();
    return false;
}

// The end of the response window does not end the wait: later answers are still taken, as misses,
// until one is valid, the time limit passes or a stop is requested.
void Input::waitResponseWindow()
{
    for (;;) {
        if (timeoutElapsed()) {
            settleTimeout();
            return;
        }
        if (pollResponseWindow())
            return;
        idle();
    }
}

bool Input::pollResponseWindow()
{
    const qint64 elapsed = elapsedMs();
    // Moves at most one step per look, so the window's stimulus is drawn before it is erased even
    // if a look comes late. This runs ahead of the device check, so the stimuli change on time
    // without any input.
    if (m_windowState == 0 && elapsed > m_windowStart) {
        openResponseWindowStimulus();
        m_windowState = 1;
    } else if (m_windowState == 1 && elapsed > m_windowEnd) {
        closeResponseWindowStimulus();
        m_windowState = 2;
    }
    if (!peekDeviceResponse())
        return false;
    stampDeviceLatency();
    buildResponseText();
    if (isAborting()) {
        // An abort is no response: nothing is shown for it and it is not in the window.
        m_correct = true;
        m_inWindow = false;
        writeResult();
        return true;
    }
    // An invalid answer neither counts as a miss nor closes the window.
    if (!judgeValid()) {
        rescheduleSimulatedResponse();
        return false;
    }
    m_correct = judgeCorrect();
    // Correctness and timing are separate results. With a window from 330 to 470 ms, a right
    // answer at 300 ms is correct but not in the window, while a wrong one at 400 ms is in the
    // window but not correct.
    m_inWindow = m_windowState == 1;
    writeResult();
    // Comes after the result is written, because showing the feedback holds the thread for the hit
    // duration.
    showWindowResponse();
    return true;
}

// ---- What the modes show -------------------------------------------------------------------------

void Input::computeResponseWindow()
{
    if (m_responseSetting == nullptr)
        return;
    ResponseWindow& window = m_responseSetting->window();
    const GraphicsBase* display = GraphicsBase::current();
    // Without a display the interval is 0, and roundToFrames() then leaves the times as they are.
    const double frame = display != nullptr ? display->refreshInterval() : 0.0;
    const qint64 width = window.width ? window.width->evaluateInteger() : 0;
    const qint64 center = window.center();
    const qint64 half = width / 2;
    // Both edges are kept from going below 0 and then moved to frame boundaries. A centre of 400
    // and a width of 133 give a half of 66 and edges of 334 and 466, which frames of 10 ms turn
    // into 330 and 470.
    m_windowEnd = roundToFrames(std::max<qint64>(center + half, 0), frame);
    m_windowStart = roundToFrames(std::max<qint64>(center - half, 0), frame);
    const qint64 hit = window.hitDuration ? window.hitDuration->evaluateInteger() : 0;
    // A duration that is missing or evaluates to 0 is replaced by the default, which is rounded to
    // frames as well.
    m_hitDuration = roundToFrames(hit != 0 ? hit : DefaultHitDuration, frame);
}

// Onsets are given on the trial's own time scale, not on the latency clock that starts with the
// window.
qint64 Input::trialElapsedMs()
{
    if (m_runningTrial != nullptr)
        return m_runningTrial->elapsedMs();
    return m_trial != nullptr ? m_trial->stopwatch().elapsedMs() : 0;
}

void Input::applyResponseInterrupt()
{
    if (m_runningTrial != nullptr)
        m_runningTrial->applyResponseInterrupt(true);
}

// Shows what has been drawn. If that fails because the primary surface was recreated, the drawing
// is repeated through redraw and presented once more, so redraw must bring back each change the
// caller made. False means that nothing was shown or that there is no display.
bool Input::present(const std::function<void()>& redraw)
{
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr)
        return false;
    if (display->present(true, false))
        return true;
    if (!display->primaryRecreated())
        return false;
    if (redraw)
        redraw();
    return display->present(true, false);
}

// Holds the thread until the time is over, and this class looks at no input meanwhile. 300 ms at
// 10,000,000 counts per second is 3,000,000 counts; zero and negative times return at once.
void Input::busyWait(qint64 ms)
{
    if (ms <= 0)
        return;
    platform::IClock& counter = platform::clock();
    counter.spinUntil(counter.counts() + ms * counter.frequency() / 1000);
}

// Null unless the trial's error feedback is of the kind that shows a stimulus, so other kinds draw
// nothing here.
Stimulus* Input::errorMessageStimulus() const
{
    if (m_trial == nullptr)
        return nullptr;
    const ResponseFeedback* feedback = m_trial->errorMessage();
    if (feedback == nullptr || feedback->kind != ResponseFeedback::ShowStimulus)
        return nullptr;
    return Stimulus::fromElement(feedback->stimulus);
}

// Shows the stimuli whose values match the answer and, for the first wrong answer, the trial's
// error message. Everything is drawn before the single present, so it appears together and shares
// one onset.
void Input::showErrorFeedback()
{
    if (m_trial == nullptr)
        return;
    QList<Stimulus*> drawn;
    const ResponseMatch matches = m_trial->responseMatch(m_event);
    for (const std::unique_ptr<ResponseFeedback>& feedback : m_trial->responseMessages()) {
        Stimulus* stimulus = Stimulus::fromElement(feedback->stimulus);
        if (stimulus == nullptr || !feedback->matchValues || !matches(*feedback->matchValues))
            continue;
        stimulus->draw();
        stimulus->start();
        drawn.append(stimulus);
        // The list holds each stimulus once, even when several wrong answers bring up the same
        // one, and hideErrorFeedback() erases from it.
        if (!m_shownFeedback.contains(stimulus))
            m_shownFeedback.append(stimulus);
    }
    Stimulus* error = m_firstResponse ? errorMessageStimulus() : nullptr;
    if (error != nullptr) {
        error->draw();
        error->start();
        m_errorShown = true;
    }
    // With nothing drawn, no frame is presented.
    if (drawn.isEmpty() && error == nullptr)
        return;
    // On a recreated surface only the drawing is repeated; start() is not, so a sound does not
    // begin twice.
    present([&drawn, error] {
        for (Stimulus* stimulus : drawn) {
            if (stimulus->isVisual())
                stimulus->draw();
        }
        if (error != nullptr)
            error->draw();
    });
    // Read after the present, so the onset does not lie before the moment the stimuli were handed
    // to the display.
    const qint64 onset = trialElapsedMs();
    for (Stimulus* stimulus : drawn)
        stimulus->addOnset(onset);
    if (error != nullptr)
        error->addOnset(onset);
}

// Takes off everything shown since the last correct answer. The list and the flag are cleared
// last, because the erasing step reads them and present() may run it a second time.
void Input::hideErrorFeedback()
{
    Stimulus* error = m_errorShown ? errorMessageStimulus() : nullptr;
    const auto erase = [this, error] {
        for (Stimulus* stimulus : m_shownFeedback)
            stimulus->erase();
        if (error != nullptr)
            error->erase();
    };
    erase();
    present(erase);
    m_shownFeedback.clear();
    m_errorShown = false;
}

// Called once per window, as its state goes from 0 to 1. Without a window stimulus nothing is
// shown, but the timing of the window still applies.
void Input::openResponseWindowStimulus()
{
    Stimulus* window =
        m_responseSetting != nullptr ? Stimulus::fromElement(m_responseSetting->window().stimulus) : nullptr;
    if (window == nullptr)
        return;
    window->draw();
    window->start();
    present([window] { window->draw(); });
    window->addOnset(trialElapsedMs());
}

void Input::closeResponseWindowStimulus()
{
    if (m_responseSetting == nullptr)
        return;
    ResponseWindow& settings = m_responseSetting->window();
    Stimulus* window = Stimulus::fromElement(settings.stimulus);
    Stimulus* miss = Stimulus::fromElement(settings.missStimulus);
    // The window goes before the miss stimulus is drawn, so that where the two overlap the erasing
    // does not damage the new one. A single present makes the exchange in one step.
    if (window != nullptr)
        window->erase();
    if (miss != nullptr) {
        miss->draw();
        miss->start();
    }
    present([window, miss] {
        if (window != nullptr)
            window->erase();
        if (miss != nullptr)
            miss->draw();
    });
    if (miss != nullptr)
        miss->addOnset(trialElapsedMs());
}

// Shows the outcome of a valid answer: too early, in the window or too late. Each case holds its
// picture for the hit duration, and during that time no further input is taken.
void Input::showWindowResponse()
{
    ResponseWindow* settings = m_responseSetting != nullptr ? &m_responseSetting->window() : nullptr;
    Stimulus* window = settings != nullptr ? Stimulus::fromElement(settings->stimulus) : nullptr;
    Stimulus* hit = settings != nullptr ? Stimulus::fromElement(settings->hitStimulus) : nullptr;
    Stimulus* miss = settings != nullptr ? Stimulus::fromElement(settings->missStimulus) : nullptr;
    switch (m_windowState) {
    case 0:
        // An answer outside the window applies the trial's response interrupt before the wait; a
        // hit does not apply it here.
        applyResponseInterrupt();
        busyWait(m_hitDuration);
        break;
    case 1: {
        if (hit != nullptr) {
            hit->draw();
            hit->start();
            present([hit] {
                if (hit->isVisual())
                    hit->draw();
            });
            hit->addOnset(trialElapsedMs());
        } else if (auto* text = dynamic_cast<Text*>(window)) {
            // The window's own text turns to the hit colour for the hit, and back afterwards.
            text->drawString(&m_hitColor);
            text->start();
            text->draw();
            present([text] { text->draw(); });
            text->addOnset(trialElapsedMs());
            text->drawString();
        }
        busyWait(m_hitDuration);
        // What marked the hit is what gets erased: the hit stimulus if there is one, otherwise the
        // window's own.
        Stimulus* shown = hit != nullptr ? hit : window;
        if (shown != nullptr) {
            shown->erase();
            present([shown] { shown->erase(); });
        }
        break;
    }
    default:
        applyResponseInterrupt();
        busyWait(m_hitDuration);
        // The miss stimulus was put up by closeResponseWindowStimulus() when the window ended, so
        // a late answer only has to take it down.
        if (miss != nullptr) {
            miss->erase();
            present([miss] { miss->erase(); });
        }
        break;
    }
}

// ---- Trace, simulation and positions -------------------------------------------------------------

void Input::traceResponse()
{
    // This stamp runs on the clock of the whole run, unlike the latency; it is 0 when there is no
    // such clock.
    RunClock* clock = m_context.runClock();
    m_responseStamp = clock != nullptr ? clock->elapsedMs() : 0;
    // The frame log keeps the counter stamp of each input that settled a response, beside the
    // frames, so that latencies can be checked against onsets on a real display.
    if (m_acceptedCount != 0 && !isAborting()) {
        if (GraphicsBase* display = GraphicsBase::current())
            display->noteAcceptedInput(m_acceptedCount);
    }
    const Script* script = Script::current();
    AuditTrail* trail = script != nullptr ? script->auditTrail() : nullptr;
    if (trail != nullptr && trail->isAuditing())
        trail->appendAuditEntry(
            QStringLiteral("%1 %2 %3")
                .arg(QStringLiteral("input"), QStringLiteral("response"), QString::number(m_responseStamp)));
}

// Draws a plausible latency for a simulated answer from a normal distribution whose mean and
// spread depend on the response mode. Modes not listed, such as the one without a response, give
// 0.
qint64 Input::simulatedLatency()
{
    qint64 mean = 0;
    qint64 deviation = 0;
    switch (mode()) {
    case -1:
    case ResponseModeAnyResponse:
    case ResponseModeCorrect:
    case ResponseModeFree:
        mean = 40;
        deviation = 10;
        break;
    case ResponseModeTimeout:
        // A trial without a time-out answers as in mode free: "time-out - 100" has no meaning.
        if (m_timeout == NoTimeout) {
            mean = 40;
            deviation = 10;
        } else {
            // Aims just inside the limit: a time-out of 1500 gives a mean of 1400 and a deviation
            // of 100, so some answers come too late and the time-out is exercised as well.
            mean = m_timeout - 100;
            deviation = 100;
        }
        break;
    case ResponseModeWindow:
        if (m_responseSetting != nullptr) {
            ResponseWindow& window = m_responseSetting->window();
            // Centred on the window with half its width as the deviation, so that roughly two
            // thirds of the answers are hits and the rest are misses on either side.
            mean = window.center();
            deviation = window.width ? window.width->evaluateInteger() / 2 : 0;
        }
        break;
    default:
        return 0;
    }
    const qint64 drawn = roundHalfUp(m_generator.normal(mean, deviation));
    // A negative draw becomes 1, since a latency cannot lie before the start of the window; a draw
    // of 0 stays 0.
    return drawn < 0 ? 1 : drawn;
}

// Passes a mouse event's position to the trial and to the script's mouse in canvas coordinates.
// Without a display the window coordinates are used as they are.
void Input::recordMousePosition(const InputEventRecord& event)
{
    if (m_trial == nullptr)
        return;
    QPoint point(event.x(), event.y());
    if (GraphicsBase* display = GraphicsBase::current())
        display->windowToCanvas(point);
    m_trial->setDrawPoint(point.x(), point.y());
    m_trial->setResponsePosition(point.x(), point.y());
    if (Mouse* mouse = scriptMouse())
        mouse->setPosition(point.x(), point.y());
}

// Does for gaze what recordMousePosition() does for the mouse, but only while the attached trial
// answers by eye tracker, so other trials keep their own positions.
void Input::applyGazeSample(const GazeSample& sample)
{
    if (m_trial == nullptr || device() != InputDeviceEyeTracker)
        return;
    // A sample is dropped only if both eyes are above 1: with 4 on the left and 0 on the right it
    // is still used.
    if (sample.leftValidity > 1 && sample.rightValidity > 1)
        return;
    QPoint point(qint32(sample.focusPixelX), qint32(sample.focusPixelY));
    if (GraphicsBase* display = GraphicsBase::current())
        display->windowToCanvas(point);
    m_trial->setDrawPoint(point.x(), point.y());
    m_trial->setResponsePosition(point.x(), point.y());
    if (Mouse* mouse = scriptMouse())
        mouse->setPosition(point.x(), point.y());
}

// Lets the attached trial handle a message from the run queue. False means that it did not take
// the message or that no trial is attached.
bool Input::offerMessage(const platform::RunMessage& message)
{
    return m_trial != nullptr && m_trial->handleMessage(message);
}

} // namespace arvella
