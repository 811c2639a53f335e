/*
 * Plays the participant in simulated runs: it picks an input event for the trial's device, draws a
 * latency and passes both to the derived class's responder. scheduleResponse drives this;
 * chooseResponse tries a survey page's navigation, then the trial's own simulated responses, then
 * a draw from the correct or valid values. The settings come from script attributes or properties
 * and are read again for each response. Generators are seeded from the run's seed generator, so
 * adding, dropping or reordering the places that create one shifts the later draws of a seeded
 * run.
 */
#include "engine/devices/MonkeyBase.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/KeyCodes.h"
#include "engine/devices/MonkeySurveyPage.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"
#include "engine/stimuli/Stimulus.h"

#include <cmath>
#include <exception>

namespace arvella {

namespace {

// The navigation codes of a survey page's buttons.
constexpr qint64 SurveyNextCode = 5005;
constexpr qint64 SurveyBackCode = 5006;
// How often of a hundred the monkey goes back on a page with a back button.
constexpr qint32 BackPercent = 10;

// Gives the middle of the stimulus rectangle by integer division: left 100 and width 51 give x
// 125. An unknown name, an element that is no stimulus or an empty rectangle answers false and
// leaves x and y untouched.
bool centreOfNamedStimulus(const QString& name, qint32& x, qint32& y)
{
    const Script* script = Script::current();
    Element* element = script != nullptr ? script->findElement(ElementFamily::Stimuli, name) : nullptr;
    const Stimulus* stimulus = element != nullptr ? Stimulus::fromElement(element) : nullptr;
    if (stimulus == nullptr)
        return false;
    const PixelRect rect = stimulus->rect();
    if (rect.width <= 0 || rect.height <= 0)
        return false;
    x = rect.left + rect.width / 2;
    y = rect.top + rect.height / 2;
    return true;
}

// The whole trimmed text must be a decimal integer, so 12a and an empty text fail. On failure
// number is overwritten with 0, so callers have to check the answer first.
bool readsAsNumber(const QString& text, qint64& number)
{
    bool ok = false;
    number = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

MonkeyBase::MonkeyBase() : Element(QString(), QString(), element::monkey) {}

MonkeyBase::~MonkeyBase() = default;

// Callers take this modulo a count to get an index. With 32768 possible results, an index above
// 32767 can't come up, however large the count.
qint32 MonkeyBase::drawScaled(RandomGenerator& generator)
{
    return qint32(std::lround(generator.uniform() * 32767.0));
}

// ---- Attributes and properties ------------------------------------------------------------------

bool MonkeyBase::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    setCurrentAttribute(code < 0 ? command.name : attributeKeyword(code));
    // -2 marks a command not handled here and sends it to Element below. Other negative results
    // mean a failed parse and answer false.
    int result = -2;
    try {
        switch (code) {
        case attr::percentcorrect: {
            ScalarAttributeValue value;
            value.integer = m_percentCorrect;
            result = parseScalarAttribute(code, command.value, value);
            if (result >= 0)
                m_percentCorrect = qint32(value.integer);
            break;
        }
        case attr::latencydistribution: {
            // Parsing goes into a local, so a failed parse or an exception leaves the current
            // distribution as it was.
            LatencyDistribution distribution;
            result = parseMonkeySetting(command.value, distribution);
            if (result >= 0)
                m_distribution = distribution;
            break;
        }
        default:
            break;
        }
    } catch (const std::exception&) {
        reportError(QStringLiteral("Unable to parse command."));
        return false;
    }
    if (result == -2)
        return Element::setAttribute(command);
    return result >= 0;
}

bool MonkeyBase::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::percentcorrect:
        value.setInt(m_percentCorrect);
        return true;
    case prop::meanlatency:
        value.setInt(m_distribution.constantOrMean);
        return true;
    case prop::sdlatency:
        value.setInt(m_distribution.standardDeviation);
        return true;
    case prop::minlatency:
        value.setInt(m_distribution.uniformMinimum);
        return true;
    case prop::maxlatency:
        value.setInt(m_distribution.uniformMaximum);
        return true;
    case prop::monkeymode: {
        const Script* script = Script::current();
        value.setBool(script != nullptr && script->runContext().isSimulatedRun());
        return true;
    }
    default:
        return Element::getProperty(property, value);
    }
}

// The number is stored without a range check. The latency properties change the parameters but not
// the kind of distribution, so a new minlatency has no effect until the kind is uniform.
bool MonkeyBase::setProperty(Property& property, const ExpressionValue& value)
{
    const qint32 number = qint32(value.toInteger());
    switch (property.code()) {
    case prop::percentcorrect:
        m_percentCorrect = number;
        return true;
    case prop::meanlatency:
        m_distribution.constantOrMean = number;
        return true;
    case prop::sdlatency:
        m_distribution.standardDeviation = number;
        return true;
    case prop::minlatency:
        m_distribution.uniformMinimum = number;
        return true;
    case prop::maxlatency:
        m_distribution.uniformMaximum = number;
        return true;
    default:
        return Element::setProperty(property, value);
    }
}

void MonkeyBase::registerProperties()
{
    Element::registerProperties();
    for (PropertyCode code : {prop::percentcorrect, prop::meanlatency, prop::sdlatency, prop::minlatency,
                              prop::maxlatency})
        addProperty(code, false, -1, -1);
    // Registered with the opposite flag to the five above because it is computed from the run
    // context; setProperty has no case for it.
    addProperty(prop::monkeymode, true, -1, -1);
}

// ---- Scheduling ---------------------------------------------------------------------------------

void MonkeyBase::scheduleResponse(Trial* trial, const InputDeviceSetting& inputDevice,
                                  ValidResponseValues* validValues)
{
    // With no response chosen, this returns before a latency is drawn and without waiting for an
    // earlier responder.
    SimulatedResponse response;
    if (!chooseResponse(trial, inputDevice, validValues, response))
        return;
    // The lambda goes through the virtual defaultLatency, so a derived class's latency is used
    // when the distribution kind sets none.
    const qint64 latency = simulatedLatency([this] { return defaultLatency(); });
    // A responder still on its way delivers first.
    pumpUntilResponded();
    startResponder(response, latency);
}

qint64 MonkeyBase::defaultLatency()
{
    return 1;
}

bool MonkeyBase::answerCorrectly()
{
    RandomGenerator generator;
    // The remainder plus 1 lies between 1 and 100. At 50 percent, remainders 0 to 49 answer true;
    // 0 or less never does, and 100 or more does for every draw.
    return m_percentCorrect >= drawScaled(generator) % 100 + 1;
}

bool MonkeyBase::chooseResponse(Trial* trial, const InputDeviceSetting& inputDevice,
                                ValidResponseValues* validValues, SimulatedResponse& response)
{
    const int device = inputDevice.kind;
    response.device = device;
    response.text.clear();
    // Clears what an earlier choice left, because the steps below may fill just the event or just
    // the text.
    response.event = InputEventRecord();

    // 1. A survey page without valid values goes on (now and then back).
    if (auto* page = dynamic_cast<MonkeySurveyPage*>(trial);
        page != nullptr && trial->elementType() == element::surveypage
        && (validValues == nullptr || !validValues->isDefined())) {
        qint64 code = SurveyNextCode;
        // The generator is created only when the back button shows, so a page without one takes no
        // draw. Remainders 0 to 9 go back, 10 of 100.
        if (page->isBackButtonShown()) {
            RandomGenerator generator;
            if (drawScaled(generator) % 100 < BackPercent)
                code = SurveyBackCode;
        }
        response.event = makeSurveyEvent(code);
        response.target = trial;
        return true;
    }

    // 2. The trial's own list of simulated responses.
    if (trial != nullptr && trial->monkeyResponses() != nullptr && device != InputDeviceInstruct
        && device != InputDeviceSurveyItem && device != InputDeviceSurveyPage && device != InputDeviceNone) {
        const QString value = valueToString(trial->monkeyResponses()->select(true));
        // A value that stands for nothing on this device isn't an error: the choice goes on with
        // step 3.
        if (evaluateMonkeyResponse(value, trial, inputDevice, response))
            return true;
    }

    // 3. Correct or merely valid.
    ResponseValues* set = validValues;
    CorrectResponseValues* correct = trial != nullptr ? trial->correctValues() : nullptr;
    // answerCorrectly comes first in the condition, so its draw is taken even when the trial has
    // no correct values. A failed draw picks from the valid values, which may include the correct
    // one: at 50 percent, with two valid keys of which one is correct, about 75 percent of the
    // answers come out correct.
    if (answerCorrectly() && correct != nullptr && correct->isDefined())
        set = correct;
    if (set == nullptr)
        return false;

    // 4. How many responses the set stands for.
    const bool isValidResponse = trial != nullptr && trial->hasIsValidResponse();
    // The fallback counts only for the valid values; a chosen correct set has to be defined by
    // itself.
    const ResponseValues* fallback = validValues != nullptr && set == validValues ? validValues->fallback() : nullptr;
    const bool defined = set->isDefined() || (fallback != nullptr && fallback->isDefined());
    qint32 n = set->count(trial, device);
    // Only a count of exactly 0 can end here. A negative count goes on and is treated as 0 below,
    // where /isvalidresponse decides whether a draw is made.
    if (n == 0 && !defined && !isValidResponse)
        return false;

    // 5. Which one; "no response" is one choice more when the set accepts none.
    const qint32 extra = set->acceptsNoResponse() ? 1 : 0;
    RandomGenerator generator;
    bool chosen = false;
    if (n < 0)
        n = 0;
    if (n + extra <= 0) {
        // Nothing to count (only /isvalidresponse decides, or a text device takes any answer):
        // one draw among everything the device can give, and only where /isvalidresponse judges.
        if (!isValidResponse)
            return false;
        const qint32 range = set->valueRange(trial, device);
        const qint32 i = range > 0 ? drawScaled(generator) % range : 0;
        chosen = set->anyValueAt(i, trial, device, response.event, response.text);
    } else {
        // With n 3 and one extra, i runs from 0 to 3, and 3 means no response. Without the extra,
        // i stays below n and the next test can't succeed.
        const qint32 i = drawScaled(generator) % (n + extra);
        if (i == n)
            return false;
        chosen = set->valueAt(i, trial, device, response.event, response.text, generator);
    }
    if (!chosen)
        return false;

    // 6. A spoken answer is the speech event the trial waits for.
    if ((device == InputDeviceSpeech || device == InputDeviceVoice) && trial != nullptr) {
        // Without a response setting, wParam keeps what valueAt or anyValueAt left in it.
        if (Response* setting = trial->responseSetting())
            response.event.wParam = setting->speechMode();
    }
    return true;
}

// Each case that answers false does so before writing to response, which lets chooseResponse carry
// on with its cleared event and text.
bool MonkeyBase::evaluateMonkeyResponse(const QString& value, Trial* trial, const InputDeviceSetting& inputDevice,
                                        SimulatedResponse& response)
{
    Q_UNUSED(trial);
    const QString text = stripQuotes(value.trimmed());
    qint64 number = 0;
    qint32 x = 0;
    qint32 y = 0;
    switch (inputDevice.kind) {
    case InputDeviceEyeTracker:
        if (!centreOfNamedStimulus(text, x, y))
            return false;
        response.event = makeGazeSample(x, y);
        return true;
    case InputDeviceJoystick:
        response.event = makeCodeEvent(lookupKeyword(text, JoystickControlKeywords, JoystickControlCount));
        return true;
    case InputDeviceKeyboard:
        // The number reading comes first: 65 is taken as key code 65, while abc goes by the key
        // that types its first character, and the rest is ignored.
        if (readsAsNumber(text, number)) {
            response.event = makeCodeEvent(number);
            return true;
        }
        if (text.isEmpty())
            return false;
        response.event = makeCodeEvent(keyCodeOfCharacter(text.at(0)));
        return true;
    case InputDeviceLikert:
        if (!readsAsNumber(text, number))
            return false;
        response.event = makeLikertEvent(number);
        return true;
    case InputDeviceMouse:
    case InputDeviceTouchScreen:
        if (!centreOfNamedStimulus(text, x, y))
            return false;
        response.event = makeMouseEvent(x, y, MouseLeftDown);
        return true;
    case InputDeviceMouseKey: {
        const int code = lookupKeyword(text, MouseEventKeywords, MouseEventCount);
        if (code < 0)
            return false;
        const GraphicsBase* display = GraphicsBase::current();
        RandomGenerator generator;
        const qint32 width = display != nullptr ? display->windowWidth() : 0;
        const qint32 height = display != nullptr ? display->windowHeight() : 0;
        // The cap at width - 1 keeps the point inside the window: a width of 1920 gives x 1919 at
        // most. Without a display or with an empty window the coordinate is 0.
        x = width > 0 ? qint32(qMin<qint64>(randomIndex(generator, width), width - 1)) : 0;
        y = height > 0 ? qint32(qMin<qint64>(randomIndex(generator, height), height - 1)) : 0;
        response.event = makeMouseEvent(x, y, code);
        return true;
    }
    case InputDeviceMouseOver:
        if (!centreOfNamedStimulus(text, x, y))
            return false;
        response.event = makeMouseEvent(x, y, MouseMoved);
        return true;
    case InputDeviceOpenEnded:
    case InputDeviceSpeech:
    case InputDeviceTcpIpListener:
    case InputDeviceVoice:
        response.event = InputEventRecord();
        response.text = text;
        if (inputDevice.kind == InputDeviceSpeech || inputDevice.kind == InputDeviceVoice) {
            if (Response* setting = trial != nullptr ? trial->responseSetting() : nullptr)
                response.event.wParam = setting->speechMode();
        }
        return true;
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        response.event = makeVoiceEvent();
        // Set after makeVoiceEvent, because the assignment above replaces the whole event.
        response.event.wParam = 1;
        return true;
    case InputDeviceInstruct:
    case InputDeviceSurveyItem:
    case InputDeviceSurveyPage:
    case InputDeviceNone:
        return false;
    default:
        // The fraction is cut off, so 3.7 becomes 3. Text that is no number converts to 0 and
        // still counts as a response.
        response.event = makeCodeEvent(qint64(value.trimmed().toDouble()));
        return true;
    }
}

qint64 MonkeyBase::simulatedLatency(const std::function<qint64()>& fallback)
{
    qint64 latency = 0;
    // Created before the kind is known, so a constant latency also creates a generator.
    RandomGenerator generator;
    switch (m_distribution.kind) {
    case DistributionConstant:
        latency = m_distribution.constantOrMean;
        break;
    case DistributionExponential:
    case DistributionPoisson:
        latency = 1;
        break;
    case DistributionUniform:
        // The draw covers the width of the interval and is then shifted: 200 to 500 draws over 300
        // and adds 200.
        latency = m_distribution.uniformMinimum
                  + randomIndex(generator, m_distribution.uniformMaximum - m_distribution.uniformMinimum);
        break;
    case DistributionNormal:
        // The conversion cuts the fraction, so 299.9 gives 299. A wide deviation can produce
        // negative values, which the return below raises to 1.
        latency = qint64(generator.normal(m_distribution.constantOrMean, m_distribution.standardDeviation));
        break;
    default:
        latency = fallback ? fallback() : 0;
        break;
    }
    // The floor covers all the kinds, including a missing fallback, whose 0 becomes 1.
    return latency <= 0 ? 1 : latency;
}

} // namespace arvella
