#include "engine/native/devices/Input.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/InputDevice.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/eyetracking/GazeSample.h"
#include "engine/flow/Trial.h"
#include "engine/host/EngineReports.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunClock.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "platform/core/PerformanceCounter.h"

#include <algorithm>

namespace arvella {

namespace {

Input* g_current = nullptr;

const QString SourceName = QStringLiteral("Input");

bool isMouseDevice(int device)
{
    return device == InputDeviceMouse || device == InputDeviceMouseKey || device == InputDeviceMouseOver
        || device == InputDeviceTouchScreen;
}

} // namespace

Input::Input(RunContext& context, DeviceInputBase& devices) : m_context(context), m_devices(devices)
{
    m_inputSetting.kind = InputDeviceNone;
    g_current = this;
    m_context.setResponseCollection(this);
}

Input::~Input()
{
    if (g_current == this)
        g_current = nullptr;
    if (m_context.responseCollection() == this)
        m_context.setResponseCollection(nullptr);
}

Input* Input::current()
{
    return g_current;
}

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

void Input::seed(quint32 first, quint32 second)
{
    std::seed_seq sequence{first, second};
    m_generator.seed(sequence);
}

bool Input::attachTrial(Trial* trial)
{
    if (trial == nullptr)
        return false;
    m_trial = trial;
    m_parent = trial->parent();
    m_responseSetting = trial->responseSetting();
    m_inputSetting = trial->inputDevice();
    m_timeout = trial->responseTimeLimit(true);
    m_correct = false;
    m_latency = 0;
    m_altLatency = 0;
    m_inWindow = false;
    m_firstResponse = true;
    m_event.clear();
    m_acceptedCount = 0;
    // A repeated trial must not show the response of its last run.
    m_responseText.clear();
    trial->setResult(false, 0, false, QString());
    switch (device()) {
    case InputDeviceInstruct:
    case InputDeviceSurveyPage:
        reports::reportEngineError(__LINE__, SourceName);
        m_trial = nullptr;
        m_parent = nullptr;
        m_responseSetting = nullptr;
        return false;
    default:
        return true;
    }
}

bool Input::startListening()
{
    if (m_listening)
        return true;
    if (m_trial != nullptr)
        m_timeout = m_trial->responseTimeLimit(true);
    // Discards what arrived before the window; a pending hot key is acted on, never dropped.
    m_devices.flush();
    if (device() == InputDeviceJoystick && !m_devices.updateJoystick())
        return false;
    m_responseText.clear();
    m_event.clear();
    // The latency clock starts once the device is armed.
    m_startCount = platform::performanceCounter();
    m_windowState = 0;
    m_listening = true;
    return true;
}

void Input::stopListening()
{
    m_listening = false;
}

void Input::reset()
{
    m_devices.flush();
    m_timeout = NoTimeout;
    m_trial = nullptr;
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
}

int Input::mode() const
{
    return m_responseSetting != nullptr ? m_responseSetting->responseMode() : -1;
}

bool Input::isAborting() const
{
    return m_context.stopFlags().quitCommandRequested || m_context.stopFlags().skipBlockRequested
        || m_context.stopFlags().quitRequested;
}

qint64 Input::elapsedMs() const
{
    return countsToMs(m_startCount, platform::performanceCounter(), platform::performanceFrequency());
}

bool Input::expectsResponse() const
{
    if (m_trial == nullptr)
        return false;
    if (m_trial->elementType() == element::openended)
        return true;
    const int responseMode = mode();
    if (responseMode == ResponseModeAnyResponse || responseMode == ResponseModeNoResponse)
        return true;
    if (m_timeout != NoTimeout)
        return true;
    if ((m_trial->validValues() != nullptr && m_trial->validValues()->isDefined())
        || (m_trial->correctValues() != nullptr && m_trial->correctValues()->isDefined()))
        return true;
    if (m_trial->hasIsValidResponse() || m_trial->hasIsCorrectResponse())
        return true;
    return device() == InputDeviceVoiceKey || device() == InputDeviceVoiceRecord;
}

bool Input::timeoutElapsed() const
{
    return m_timeout != NoTimeout && elapsedMs() >= m_timeout;
}

void Input::settleTimeout()
{
    m_latency = m_trial != nullptr ? m_trial->responseTimeLimit(false) : 0;
    m_event.clear();
    buildResponseText();
    m_correct = isAborting() || judgeCorrect();
    writeResult();
}

bool Input::handleTimeout()
{
    if (!timeoutElapsed())
        return false;
    settleTimeout();
    return true;
}

QString Input::abortResponseText()
{
    m_responseText = arvella::abortResponseText(m_context.stopFlags());
    if (m_trial != nullptr)
        m_trial->setResult(m_correct, m_latency, m_inWindow, m_responseText);
    return m_responseText;
}

void Input::stampDeviceLatency()
{
    const qint64 now = platform::performanceCounter();
    m_acceptedCount = now;
    if (device() == InputDeviceInstruct || device() == InputDeviceSurveyPage)
        return;
    m_altLatency = countsToMs(m_startCount, now, platform::performanceFrequency());
    m_latency = m_altLatency;
    writeResult();
}

void Input::writeResult()
{
    if (m_trial == nullptr)
        return;
    m_trial->setResult(m_correct, m_latency, m_inWindow, m_responseText);
    m_trial->setAltLatency(m_altLatency);
}

void Input::buildResponseText()
{
    if (isAborting()) {
        abortResponseText();
        return;
    }
    QString text;
    const auto stimulusAtResponse = [this](QString& name) {
        ValidResponseValues* valid = m_trial != nullptr ? m_trial->validValues() : nullptr;
        QString found;
        if (valid != nullptr && valid->stimulusAt(m_trial, m_event.x, m_event.y, found))
            name = found;
    };
    switch (device()) {
    case InputDeviceEyeTracker: {
        text = QStringLiteral("0");
        ValidResponseValues* valid = m_trial != nullptr ? m_trial->validValues() : nullptr;
        QString found;
        if (valid != nullptr
            && valid->stimulusAt(m_trial, qint32(m_event.gazeX), qint32(m_event.gazeY), found))
            text = found;
        break;
    }
    case InputDeviceJoystick:
        text = m_event.code >= 0 && m_event.code < JoystickControlCount
                   ? QString::fromLatin1(JoystickControlKeywords[m_event.code])
                   : QStringLiteral("0");
        break;
    case InputDeviceLikert:
        text = QString::number(m_event.code);
        break;
    case InputDeviceMouse: {
        text = QStringLiteral("0");
        ValidResponseValues* valid = m_trial != nullptr ? m_trial->validValues() : nullptr;
        const int kind = valid != nullptr ? valid->valueKind() : ResponseValueNone;
        if (kind == ResponseValueStimuli)
            stimulusAtResponse(text);
        else if (m_event.eventIndex >= 0 && m_event.eventIndex < MouseEventCount)
            text = QString::fromLatin1(MouseEventKeywords[m_event.eventIndex]);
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
    case InputDeviceTcpIpListener:
        text = m_event.text;
        break;
    case InputDeviceSurveyItem:
    case InputDeviceVoiceRecord:
        break;
    case InputDeviceInstruct:
    case InputDeviceSurveyPage:
        return;
    default:
        text = QString::number(m_event.code);
        break;
    }
    m_responseText = text;
    if (m_trial != nullptr)
        m_trial->setResult(m_correct, m_latency, m_inWindow, m_responseText);
}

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
        m_event.eventIndex = mouseEventCode(record.message);
        m_event.x = record.x();
        m_event.y = record.y();
        // A move answers only where moving is the response, or where the trial draws with it.
        if (m_event.eventIndex == MouseMoved && device() != InputDeviceMouse && device() != InputDeviceMouseOver
            && (m_trial == nullptr || !m_trial->hasDrawing()) && !isAborting())
            return false;
        return true;
    }
    case InputDeviceEyeTracker: {
        GazeSample sample;
        if (!m_devices.pollGaze(sample))
            return false;
        m_event.gazeX = sample.focusX;
        m_event.gazeY = sample.focusY;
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
        return m_devices.pollSpeech(m_event.text,
                                    m_responseSetting != nullptr ? m_responseSetting->speechMode() : 38);
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        return m_devices.pollVoiceKey(m_event.code);
    case InputDeviceLpt:
    case InputDeviceLptData: {
        quint32 value = 0;
        const qint32 kind = device() == InputDeviceLpt ? SubportStatus : SubportData;
        if (!m_devices.pollParallelPort(m_inputSetting.portNumber, kind, value,
                                        m_trial != nullptr ? m_trial->inputMask() : 0))
            return false;
        m_event.code = qint32(value);
        return true;
    }
    default:
        // Devices without a reader in this run (the serial ports, the TCP listener) deliver
        // nothing; only an abort ends their wait.
        return false;
    }
}

void Input::idle()
{
    platform::IClock& counter = platform::clock();
    counter.idleUntil(counter.counts() + counter.frequency() / 1000, nullptr);
}

bool Input::waitDeviceResponse()
{
    while (!peekDeviceResponse())
        idle();
    return true;
}

const ResponseEvent& Input::waitForResponse()
{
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
    default:
        // TODO(responsewindow): the adaptive response window collects like mode free until its
        // stimuli are shown here.
        waitUntilValid();
        break;
    }
    traceResponse();
    return m_event;
}

void Input::settleNoResponse()
{
    m_event.clear();
    buildResponseText();
    m_latency = 0;
    m_altLatency = 0;
    m_correct = false;
    writeResult();
}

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
    default:
        settled = pollUntilValid();
        break;
    }
    if (settled)
        traceResponse();
    return settled;
}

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
                m_correct = judgeCorrect() || isAborting();
                break;
            }
            m_latency = 0;
            writeResult();
        }
        writeResult();
        return true;
    }
    for (;;) {
        if (timeoutElapsed()) {
            settleTimeout();
            return true;
        }
        if (pollUntilValid())
            return true;
        idle();
    }
}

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
    if (!judgeValid())
        return false;
    m_correct = judgeCorrect();
    writeResult();
    return true;
}

void Input::waitAnyResponse()
{
    if (m_timeout == NoTimeout) {
        waitDeviceResponse();
        stampDeviceLatency();
    } else {
        for (;;) {
            if (timeoutElapsed()) {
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

void Input::waitCorrectResponse()
{
    for (;;) {
        if (timeoutElapsed()) {
            // TODO(feedback): erase the error message when it is showing.
            settleTimeout();
            return;
        }
        if (pollCorrectResponse())
            return;
        idle();
    }
}

bool Input::pollCorrectResponse()
{
    if (!peekDeviceResponse())
        return false;
    stampDeviceLatency();
    buildResponseText();
    bool correct = true;
    if (!isAborting()) {
        if (!judgeValid())
            return false;
        correct = judgeCorrect();
    }
    if (m_firstResponse)
        m_correct = correct;
    writeResult();
    if (correct) {
        m_firstResponse = true;
        return true;
    }
    // TODO(feedback): show the error feedback of the wrong answer; in the simulated run modes the
    // monkey answers again.
    m_firstResponse = false;
    return false;
}

void Input::traceResponse()
{
    RunClock* clock = m_context.runClock();
    m_responseStamp = clock != nullptr ? clock->elapsedMs() : 0;
    // TODO(data): append "input response <stamp>" to the data element's audit queue when it audits.
}

qint64 Input::simulatedLatency()
{
    double mean = 0.0;
    double deviation = 0.0;
    switch (mode()) {
    case -1:
    case ResponseModeAnyResponse:
    case ResponseModeCorrect:
    case ResponseModeFree:
        mean = 40.0;
        deviation = 10.0;
        break;
    case ResponseModeTimeout:
        // A trial without a time-out answers as in mode free: "time-out - 100" has no meaning.
        if (m_timeout == NoTimeout) {
            mean = 40.0;
            deviation = 10.0;
        } else {
            mean = double(m_timeout) - 100.0;
            deviation = 100.0;
        }
        break;
    case ResponseModeWindow:
        if (m_responseSetting != nullptr) {
            ResponseWindow& window = m_responseSetting->window();
            mean = window.center();
            deviation = double(window.width->evaluateInteger() / 2);
        }
        break;
    default:
        return 0;
    }
    if (deviation <= 0.0)
        return std::max<qint64>(roundHalfUp(mean), 1);
    std::normal_distribution<double> distribution(mean, deviation);
    const qint64 drawn = roundHalfUp(distribution(m_generator));
    return drawn < 0 ? 1 : drawn;
}

void Input::recordMousePosition(const InputEventRecord& event)
{
    if (m_trial == nullptr)
        return;
    // TODO(display): mirror for right-to-left layouts and make the point relative to the canvas.
    m_trial->setResponsePosition(event.x(), event.y());
}

void Input::applyGazeSample(const GazeSample& sample)
{
    if (m_trial == nullptr || device() != InputDeviceEyeTracker)
        return;
    if (sample.leftValidity > 1 && sample.rightValidity > 1)
        return;
    m_trial->setResponsePosition(qint32(sample.focusX), qint32(sample.focusY));
}

bool Input::offerMessage(const platform::RunMessage& message)
{
    Q_UNUSED(message);
    return m_trial != nullptr && m_trial->handleMessage() != nullptr;
}

} // namespace arvella
