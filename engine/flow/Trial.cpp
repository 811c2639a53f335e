/*
 * Builds a trial from its script attributes, checks it, judges responses, works out when they
 * start and how long they may take, and answers the script's properties and functions. The
 * attributes fill a frame schedule (m_frames), a correct and a valid response set, and lists of
 * feedback and branching rules. The valid set holds the correct set as its fallback, so the two
 * must be linked again when either is replaced. Script frame numbers count from 1, while the
 * indexes used inside count from 0.
 */
#include "engine/flow/Trial.h"
#include "engine/flow/TrialCodeIndex.h"

#include "engine/attributes/ItemSplitting.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/attributes/ResponseTrialRule.h"
#include "engine/devices/ParallelPort.h"
#include "engine/devices/ResponseCollection.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionError.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/Selector.h"
#include "engine/stimuli/Shape.h"
#include "engine/stimuli/Stimulus.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace arvella {

namespace {

const QLatin1String ScheduleDefined{"Stimulus sequence already defined."};
const QLatin1String CodeInUse{"This code is also used by trial '%1'."};
const QLatin1String TimeoutAndDuration{"Timeout and trialduration can not both be specified."};
const QLatin1String TimeoutAndTimeoutMode{"Timeout and responsemode=timeout can not both be specified."};
const QLatin1String DurationAndTimeoutMode{"Trialduration and responsemode=timeout can not both be specified."};
const QLatin1String NoResponseWithoutTimeout{"'No response' can not be specified unless the trial has a timeout."};
const QLatin1String AnyResponseOnNamingTrial{"'Anyreseponse' is not a valid setting for a namingtrial."};

Defaults* scriptDefaults()
{
    const Script* script = Script::current();
    return script ? script->defaults() : nullptr;
}

qint64 evaluated(ExpressionSetting* setting)
{
    return setting ? setting->evaluateInteger() : 0;
}

// A new setting of the owner from the text, or "'%1' is not a valid setting." for an empty one.
int newSetting(Element& owner, const QString& text, std::unique_ptr<ExpressionSetting>& setting)
{
    // Success returns the length of the whole text, since setAttribute takes 0 or more as success.
    // An empty text is reported and leaves the old setting in place.
    const QString expression = text.trimmed();
    if (expression.isEmpty()) {
        owner.formatSettingError(QString(parserMessage::InvalidSetting), expression);
        return -1;
    }
    setting = std::make_unique<ExpressionSetting>(&owner, expression);
    return int(text.size());
}

void appendOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list.append(text);
}

} // namespace

Trial::Trial(const QString& name, const QString& baseText, ElementTypeCode type)
    : Event(name, baseText, type)
{
    initializeTrial();
}

Trial::Trial(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : Event(owner, text, creationKind, type)
{
    initializeTrial();
}

Trial::~Trial() = default;

void Trial::initializeTrial()
{
    // Until a schedule is parsed, numbers count as frames: numberMap below converts them only for
    // stimulustimes.
    m_scheduleAttribute = attr::stimulusframes;
    m_preTrialSignal.port.kind = InputDeviceNone;
    m_postTrialSignal.port.kind = InputDeviceNone;
    if (Defaults* defaults = scriptDefaults()) {
        m_inputDevice = defaults->inputDevice();
        m_frameInterval = defaults->frameDuration();
    }
    // /stimulustimes entries are times: each is stored at the frame it falls on.
    m_frames.numberMap = [this](qint64 number) {
        // m_scheduleAttribute is read at each call, so parseSchedule must set it before it parses
        // the entries.
        if (m_scheduleAttribute != attr::stimulustimes)
            return number;
        // Negative numbers pass unchanged. A time is capped at INT_MAX so that it fits qint32, and
        // 1 is added because entries count from 1: a time that msToFrames puts at 3 is stored as
        // entry 4.
        return number < 0 ? number : GraphicsBase::msToFrames(qint32(std::min<qint64>(number, INT_MAX))) + 1;
    };
}

// ---- Build -------------------------------------------------------------------------------------

void Trial::applyDefaults()
{
    Event::applyDefaults();
    Defaults* defaults = scriptDefaults();
    if (!defaults)
        return;
    // The pauses are always made anew from the defaults, whereas the response sets below are
    // filled from them only if the trial has none yet.
    m_preTrialPause = std::make_unique<ExpressionSetting>(this, defaults->preTrialPause());
    m_postTrialPause = std::make_unique<ExpressionSetting>(this, defaults->postTrialPause());
    m_frameInterval = defaults->frameDuration();
    if (!m_correctValues)
        m_correctValues = std::make_unique<CorrectResponseValues>(this, defaults->correctResponses());
    if (!m_validValues)
        m_validValues = std::make_unique<ValidResponseValues>(this, defaults->validResponses());
    m_validValues->setFallback(m_correctValues.get());
    m_inputDevice = defaults->inputDevice();
}

int Trial::responseDevice() const
{
    return m_inputDevice.kind;
}

// Settles the number of frames first, then sizes m_frames and parses the entries into it. The
// stimuli found become members of the trial, which is how collectStimuli and collectSelectors
// reach them. A negative result means failure.
int Trial::parseSchedule(AttributeCode code, const QString& text)
{
    m_scheduleText = text;
    m_scheduleAttribute = code;
    m_scheduleDefined = true;
    // A count already known, from /numframes or an earlier parse, is used as it stands; the text
    // is measured only without one.
    qint64 count = m_numFrames;
    if (count == 0)
        count = measureEventList(text, code, nullptr);
    // The 0-based frame where responses start, or -1 when neither setting is given, which leaves
    // the count alone. The frame setting wins over the time.
    qint64 begin = -1;
    if (m_beginResponseFrame)
        begin = m_beginResponseFrame->evaluateInteger() - 1;
    else if (m_beginResponseTime)
        begin = GraphicsBase::msToFrames(qint32(std::clamp<qint64>(m_beginResponseTime->evaluateInteger(), 0, INT_MAX)));
    // The schedule must reach the frame where responses start: with /beginresponseframe = 10 begin
    // is 9, so a schedule of 4 frames grows to 10.
    count = std::max(count, begin + 1);
    if (!resizeEventList(m_frames, count)) {
        formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
        return -1;
    }
    m_numFrames = qint32(count);
    const int result = parseEventList(m_frames, text, ElementFamily::Stimuli);
    for (Element* member : m_frames.members())
        addMember(member);
    return result;
}

// The cases leave their outcome in result: 0 or more is success, -2 an attribute not handled here,
// which goes to Event, and another negative number a failure. An exception during parsing is
// reported and fails the attribute.
bool Trial::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    const QString& text = command.value;
    setCurrentAttribute(code < 0 ? command.name : attributeKeyword(code));
    int result = -2;
    try {
        switch (code) {
        case attr::beginresponseframe:
        case attr::responseframe:
            result = newSetting(*this, text, m_beginResponseFrame);
            break;
        case attr::beginresponsetime:
        case attr::responsetime:
            result = newSetting(*this, text, m_beginResponseTime);
            break;
        case attr::correctresponse:
        case attr::correctkeys:
            m_correctValues = std::make_unique<CorrectResponseValues>(this);
            if (!m_validValues)
                m_validValues = std::make_unique<ValidResponseValues>(this);
            result = parseCorrectResponses(text, m_validValues.get(), *m_correctValues, responseDevice());
            break;
        case attr::validresponse:
        case attr::validkeys:
            // A new set replaces the one filled from the defaults, so the trial's own values are
            // not mixed with inherited ones. The fallback link belongs to the set and has to be
            // made again.
            m_validValues = std::make_unique<ValidResponseValues>(this);
            if (!m_correctValues)
                m_correctValues = std::make_unique<CorrectResponseValues>(this);
            m_validValues->setFallback(m_correctValues.get());
            result = parseResponseValues(text, *m_validValues, responseDevice());
            break;
        case attr::inputdevice: {
            result = parseInputDevice(text, m_inputDevice, runParallelPort());
            Defaults* defaults = scriptDefaults();
            // The test is against the defaults element's device, not the trial's previous one.
            // With the same kind the sets stay; with another kind both are made anew, so values
            // given before /inputdevice are dropped.
            if (result >= 0 && (!defaults || defaults->inputDevice().kind != m_inputDevice.kind)) {
                // Values read for another device mean nothing for this one.
                m_correctValues = std::make_unique<CorrectResponseValues>(this);
                m_validValues = std::make_unique<ValidResponseValues>(this);
                m_validValues->setFallback(m_correctValues.get());
            }
            break;
        }
        case attr::stimulustimes:
        case attr::stimulusframes:
        case attr::frames:
            // One flag covers all three attributes, so a second schedule is refused whichever of
            // them it uses.
            if (m_scheduleDefined) {
                reportError(QString(ScheduleDefined));
                result = -1;
            } else {
                result = parseSchedule(code, text);
            }
            break;
        case attr::numframes: {
            ScalarAttributeValue value;
            result = parseScalarAttribute(code, text, value);
            if (result >= 0 && value.integer > 0) {
                // A schedule still to come takes this count instead of measuring its text. One
                // already parsed is only lengthened: with 3 frames, a count of 10 places an empty
                // entry at index 9, and a count of 2 leaves all 3.
                m_numFrames = value.integer;
                // A schedule given earlier grows to the frame count, so that the order of the
                // two attributes does not matter.
                if (m_scheduleDefined && m_numFrames > m_frames.size())
                    m_frames.placeAt(qint64(m_numFrames) - 1, nullptr);
            }
            break;
        }
        case attr::draw:
            result = parseDraw(text, m_drawBrush);
            if (result >= 0 && m_drawBrush.ownShape)
                m_drawBrush.stimulus = ownBrush();
            if (result >= 0 && m_drawBrush.stimulus)
                addMember(m_drawBrush.stimulus);
            break;
        case attr::inputmask: {
            ScalarAttributeValue value;
            value.integer = m_inputMask;
            result = parseScalarAttribute(code, text, value);
            if (result >= 0)
                m_inputMask = quint8(value.integer);
            break;
        }
        case attr::monkeyresponse:
            result = parseMonkeyResponse(text, m_monkeyResponses);
            break;
        case attr::pretrialpause:
        case attr::posttrialpause: {
            std::unique_ptr<ExpressionSetting>& pause =
                code == attr::pretrialpause ? m_preTrialPause : m_postTrialPause;
            // An existing setting, such as the one from applyDefaults, gets new text. Empty text
            // goes to newSetting, which reports it and leaves the pause unchanged.
            if (pause && !text.trimmed().isEmpty()) {
                pause->setText(text.trimmed());
                result = int(text.size());
            } else {
                result = newSetting(*this, text, pause);
            }
            break;
        }
        case attr::trialduration:
            result = newSetting(*this, text, m_trialDuration);
            break;
        case attr::pretrialsignal:
            result = parseSignal(text, m_preTrialSignal, runParallelPort());
            break;
        case attr::posttrialsignal:
            result = parseSignal(text, m_postTrialSignal, runParallelPort());
            break;
        case attr::responseinterrupt: {
            ScalarAttributeValue value;
            result = parseScalarAttribute(code, text, value);
            // Plain false becomes ResponseInterruptFrames and plain true
            // ResponseInterruptImmediate. Another value from 0 up is stored as parsed, and a
            // negative one leaves the mode alone.
            if (result >= 0 && value.integer >= 0) {
                switch (value.integer) {
                case ResponseInterruptFalse:
                    m_responseInterrupt = ResponseInterruptFrames;
                    break;
                case ResponseInterruptTrue:
                    m_responseInterrupt = ResponseInterruptImmediate;
                    break;
                default:
                    m_responseInterrupt = value.integer;
                    break;
                }
            }
            break;
        }
        case attr::responsemessage: {
            auto feedback = std::make_unique<ResponseFeedback>(this);
            result = parseResponseMessage(text, *feedback, responseDevice(), m_frameInterval);
            // Only a message that names its stimulus has something to show.
            if (result >= 0 && feedback->stimulus)
                m_responseMessages.push_back(std::move(feedback));
            break;
        }
        case attr::responsetrial: {
            // Rules are kept in script order, the order in which nextEvent tries them; one without
            // a trial is dropped.
            auto rule = std::make_unique<ResponseTrialRule>(this);
            result = parseResponseTrial(text, *rule, responseDevice());
            if (result >= 0 && rule->trial)
                m_responseTrials.push_back(std::move(rule));
            break;
        }
        case attr::trialcode:
            result = parseTrialCode(text, m_trialCodeText);
            break;
        case attr::trialdata:
            m_trialData.clear();
            parseTrialData(text, m_trialData);
            // The columns read before an error still count.
            result = 0;
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        reportParseFailure();
        return false;
    }
    if (result == -2)
        return Event::setAttribute(command);
    return result >= 0;
}

void Trial::setName(const QString& name)
{
    m_trialCodeText = name;
}

QString Trial::trialCode() const
{
    return m_trialCodeText.isEmpty() ? name() : m_trialCodeText;
}

// Finds the code of a trial whose attributes may not be applied yet by reading its stored
// commands. The first /trialcode counts, trimmed and without a surrounding pair of quotes, so
// "left" gives left. A lone quote mark stays, since two characters are needed for a pair.
QString Trial::declaredTrialCode() const
{
    if (!m_trialCodeText.isEmpty())
        return m_trialCodeText;
    for (const AttributeCommand& command : attributeCommands()) {
        if (command.code != attr::trialcode)
            continue;
        QString text = command.value.trimmed();
        if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
            text = text.mid(1, text.size() - 2);
        return text;
    }
    return name();
}

// Each check sets the current attribute before it reports, so that the message belongs to that
// attribute; the one found on entry is put back at the end. The checks read the settings the
// attributes left, so those must be applied first.
void Trial::validate()
{
    Event::validate();
    const QString previousAttribute = currentAttribute();

    // 1. Trial codes shared with other trials (any case).
    if (Script* script = Script::current()) {
        const QString code = trialCode();
        TrialCodeIndex& codes = script->trialCodes();
        // This trial's attributes were just applied: others must find it under its code now.
        codes.refile(this);
        for (Trial* other : codes.trialsUnder(code)) {
            // This trial was just filed in the index itself, so without the test it could be
            // reported as sharing its own code.
            if (other == this || other->name() == PlaceholderElementName)
                continue;
            // Trials are built one by one: another's code may not be applied yet.
            if (other->declaredTrialCode().compare(code, Qt::CaseInsensitive) == 0) {
                setCurrentAttribute(QStringLiteral("trialcode"));
                reportTextWarning(QString(CodeInUse), other->name());
            }
        }
    }

    // 2. Time limits that exclude each other.
    Response* setting = responseSetting();
    const int mode = setting ? setting->responseMode() : -1;
    // At most one of the three messages is given; the response mode matters only when /timeout and
    // /trialduration are not both present.
    if (timeout() && m_trialDuration) {
        setCurrentAttribute(QStringLiteral("timeout"));
        reportError(QString(TimeoutAndDuration));
    } else if (timeout() && mode == ResponseModeTimeout) {
        setCurrentAttribute(QStringLiteral("responsemode"));
        reportError(QString(TimeoutAndTimeoutMode));
    } else if (m_trialDuration && mode == ResponseModeTimeout) {
        setCurrentAttribute(QStringLiteral("responsemode"));
        reportError(QString(DurationAndTimeoutMode));
    }

    // 3. A trial that accepts no response must end by itself.
    if (m_validValues && !hasIsValidResponse() && !m_validValues->acceptsAnyResponse()) {
        const ResponseValues* fallback = m_validValues->fallback();
        // With nothing listed in the valid set or its fallback, no listed answer can end the
        // trial, so it is treated like an explicit 'no response'.
        const bool listsNothing = !m_validValues->isDefined() && !(fallback && fallback->isDefined());
        // One limit is enough: /timeout, /trialduration or the timeout of the response setting.
        const bool endsByItself = timeout() || m_trialDuration || (setting && setting->timeoutSetting());
        if ((m_validValues->acceptsNoResponse() || listsNothing) && !hasIsCorrectResponse() && !endsByItself
            && mode != ResponseModeNoResponse && elementType() != element::openended) {
            setCurrentAttribute(QStringLiteral("validresponse"));
            reportError(QString(NoResponseWithoutTimeout));
        }
    }

    // 4. A naming trial needs a spoken answer.
    if (elementType() == element::namingtrial && mode == ResponseModeAnyResponse) {
        setCurrentAttribute(QStringLiteral("response"));
        reportError(QString(AnyResponseOnNamingTrial));
    }

    // 5. The words a speech recogniser listens for.
    m_speechWords.clear();
    // Valid words come before correct ones, and texts before the items of stimuli. A word found in
    // both sets keeps its first place, and the list was cleared above so that validating again
    // does not add to old words.
    const ResponseValues* sets[] = {m_validValues.get(), m_correctValues.get()};
    for (const ResponseValues* values : sets) {
        if (!values)
            continue;
        for (const QString& text : values->texts())
            appendOnce(m_speechWords, text);
    }
    for (const ResponseValues* values : sets) {
        if (!values)
            continue;
        for (Element* element : values->stimuli()) {
            Stimulus* stimulus = Stimulus::fromElement(element);
            if (!stimulus)
                continue;
            for (int i = 0; i < stimulus->itemCount(); ++i) {
                QString text;
                if (stimulus->item(i, text))
                    appendOnce(m_speechWords, text);
            }
        }
    }
    setCurrentAttribute(previousAttribute);
}

// Makes the stimuli of the active response and of the feedback messages members first, then passes
// on the members that the caller's list does not hold yet. They stay members, so collectSelectors
// reaches them too once this has run.
void Trial::collectStimuli(QList<Element*>& stimuli)
{
    if (Response* own = activeResponse()) {
        QList<Element*> windowStimuli;
        own->collectStimuli(windowStimuli);
        for (Element* stimulus : std::as_const(windowStimuli))
            addMember(stimulus);
    }
    for (const std::unique_ptr<ResponseFeedback>& feedback : m_responseMessages) {
        if (feedback->stimulus)
            addMember(feedback->stimulus);
    }
    for (Element* member : m_members) {
        if (!stimuli.contains(member))
            stimuli.append(member);
    }
}

void Trial::collectSelectors(QList<Selector*>& selectors)
{
    if (Response* own = activeResponse())
        own->collectSelectors(selectors);
    for (Element* member : m_members)
        member->collectSelectors(selectors);
}

void Trial::addItemRecipient(Item* items)
{
    if (items && !m_itemRecipients.contains(items))
        m_itemRecipients.append(items);
}

// ---- Results -----------------------------------------------------------------------------------

void Trial::setResult(bool correct, qint64 latency, bool inWindow, const QString& responseText)
{
    m_correct = correct;
    m_latency = latency;
    m_inWindow = inWindow;
    m_responseText = responseText;
}

// ---- Response start and limits -----------------------------------------------------------------

qint64 Trial::responseStartFrame(qint64 bound) const
{
    // The result is a 0-based frame, held to bound unless bound is negative. The frame setting
    // wins over the time: /beginresponseframe = 8 gives 7, or 4 with a bound of 4.
    if (m_beginResponseFrame) {
        const qint64 frame = m_beginResponseFrame->evaluateInteger() - 1;
        return bound < 0 ? frame : std::min(frame, bound);
    }
    if (m_beginResponseTime) {
        qint64 ms = m_beginResponseTime->evaluateInteger();
        // The bound is a frame, so it is turned into milliseconds before the two are compared.
        if (bound >= 0)
            ms = std::min(ms, GraphicsBase::framesToMs(qint32(bound)));
        return GraphicsBase::msToFrames(qint32(std::clamp<qint64>(ms, INT_MIN, INT_MAX)));
    }
    // Without either setting responses start at the last scheduled frame; an empty schedule gives
    // 0 instead of -1.
    return std::max<qint64>(m_frames.size() - 1, 0);
}

// Makes the same choice as responseStartFrame, but in milliseconds and without a bound, so a start
// past the end of the schedule is returned as it is.
qint64 Trial::responseStartMs() const
{
    if (m_beginResponseFrame)
        return GraphicsBase::framesToMs(qint32(m_beginResponseFrame->evaluateInteger() - 1));
    if (m_beginResponseTime)
        return m_beginResponseTime->evaluateInteger();
    return GraphicsBase::framesToMs(std::max(m_frames.size() - 1, 0));
}

// Works out the time allowed for a response, counted from the response start. The trial's own
// limit comes from /trialduration, else /timeout, else the response setting, and is then compared
// with the time its parent has left. Unlimited stands for no limit.
qint64 Trial::responseTimeLimit(bool withCorrection)
{
    const qint32 frameCount = m_frames.size();
    // Time from the first frame to the one where responses start, held to the last frame; an empty
    // schedule adds nothing.
    const qint64 start =
        frameCount > 0 ? qint64(double(responseStartFrame(std::max(frameCount - 1, 0))) * m_frameInterval) : 0;
    const qint64 pre = evaluated(m_preTrialPause.get());
    qint64 limit = Unlimited;
    if (m_trialDuration) {
        const qint64 post = evaluated(m_postTrialPause.get());
        // With a duration of 2000, pauses of 100 before and 200 after, and a start of 20 (frame
        // index 2 at an interval of 10), 2000 - 200 - 100 - 20 leaves 1680. If the parts exceed
        // the duration the limit is 0, not negative.
        limit = std::max<qint64>(m_trialDuration->evaluateInteger() - post - pre - start, 0);
        // Only a limit from /trialduration is shortened by m_timingCorrection, and again not below
        // 0.
        if (withCorrection)
            limit = std::max<qint64>(limit - m_timingCorrection, 0);
    } else if (timeout()) {
        // The pause after the trial is not taken off here: a timeout of 2000 with the same values
        // leaves 1880.
        limit = std::max<qint64>(timeout()->evaluateInteger() - pre - start, 0);
    } else if (Response* setting = responseSetting(); setting && setting->timeoutSetting()) {
        // This timeout is used as given, with neither pauses nor start taken off.
        limit = setting->timeout();
    }
    if (Event* owner = parent()) {
        const qint64 remaining = owner->remainingTime();
        // The parent's time matters only if the parent has a limit and the trial has none or a
        // longer one.
        if (remaining != Unlimited && (limit == Unlimited || remaining < limit)) {
            if (withCorrection)
                return remaining;
            // The limit is never the "no limit" value: a trial without a limit of its own counts
            // as expired by the time it has run.
            if (remaining > 0 && limit != Unlimited)
                return limit;
            return responseElapsedMs();
        }
    }
    return limit;
}

// ---- Judging -----------------------------------------------------------------------------------

bool Trial::evaluateIsValidResponse()
{
    // One true result is enough, but the remaining settings are still evaluated, so expressions
    // with effects of their own run too. No command at all counts as valid.
    ExpressionSettingList& settings = commands().isValidResponse;
    if (settings.empty())
        return true;
    bool any = false;
    for (const std::unique_ptr<ExpressionSetting>& setting : settings) {
        ExpressionValue value;
        if (setting->evaluate(value) && value.resolved().isTrue())
            any = true;
    }
    return any;
}

bool Trial::evaluateIsCorrectResponse()
{
    // An empty list gives false here, unlike in the valid check, so isCorrectResponse asks
    // hasIsCorrectResponse before it relies on the result.
    bool any = false;
    for (const std::unique_ptr<ExpressionSetting>& setting : commands().isCorrectResponse) {
        ExpressionValue value;
        if (setting->evaluate(value) && value.resolved().isTrue())
            any = true;
    }
    return any;
}

// Judges by the listed values and the isvalidresponse commands together. With values defined both
// must agree, and with commands only the commands decide. With neither, the valid set alone is
// asked, and a missing set or an empty match function refuses the response.
bool Trial::isValidResponse(const ResponseMatch& matches)
{
    const auto match = [&matches](const ResponseValues* values) {
        return values && matches && matches(*values);
    };
    const bool defined = (m_validValues && m_validValues->hasValues())
                         || (m_correctValues && m_correctValues->hasValues());
    // True without such commands, so with only iscorrectresponse commands and no listed values any
    // response is valid.
    const bool valid = evaluateIsValidResponse();
    // Called for the effects its expressions may have; the result is not used, and
    // isCorrectResponse evaluates the commands again for its own answer.
    evaluateIsCorrectResponse();
    if (!defined && !hasIsValidResponse() && !hasIsCorrectResponse())
        return match(m_validValues.get());
    // A simulated participant whose answer the commands refuse answers again.
    if (!valid && isSimulatedRun()) {
        if (ResponseCollection* collection = responseCollection())
            collection->scheduleSimulatedResponse();
    }
    if (defined && !match(m_validValues.get()))
        return false;
    return valid;
}

// Without listed values the commands decide, and with neither the answer is not correct. With
// both, the response must match and a command must be true; the commands are evaluated even when
// the match failed.
bool Trial::isCorrectResponse(const ResponseMatch& matches)
{
    const bool listed = m_correctValues && m_correctValues->hasValues();
    if (!listed)
        return hasIsCorrectResponse() ? evaluateIsCorrectResponse() : false;
    const bool matched = matches && matches(*m_correctValues);
    if (!hasIsCorrectResponse())
        return matched;
    const bool evaluatedTrue = evaluateIsCorrectResponse();
    return matched && evaluatedTrue;
}

// The returned function keeps a reference to event, so the event must live as long as the function
// is used. The device is read once here; a later change of input device does not reach it.
ResponseMatch Trial::responseMatch(const ResponseEvent& event)
{
    const int device = responseDevice();
    return [this, &event, device](const ResponseValues& values) { return values.matches(this, event, device); };
}

// A next event from Event comes first. Otherwise the rules are tried against the last match and
// the first that fits wins; it is stored with setNextEvent as well as returned. Without a last
// match no rule is tried.
Element* Trial::nextEvent()
{
    if (Element* next = Event::nextEvent())
        return next;
    if (!m_lastMatch)
        return nullptr;
    for (const std::unique_ptr<ResponseTrialRule>& rule : m_responseTrials) {
        if (rule->trial && m_lastMatch(*rule->values)) {
            setNextEvent(rule->trial);
            return rule->trial;
        }
    }
    return nullptr;
}

// GatherFrames stops after the schedule, GatherAll takes feedback whatever the result was, and
// otherwise only feedback that fits the result is taken, by m_correct and matches. A stimulus met
// twice is appended twice.
void Trial::gatherStimuli(QList<Element*>& stimuli, GatherMode mode, const ResponseMatch& matches)
{
    for (qint32 number = 1; number <= m_frames.size(); ++number) {
        ARSet* set = m_frames.entry(number);
        if (!set)
            continue;
        // A set that picks among its members contributes only the current one, or nothing if none
        // is chosen; a set of another kind contributes all its members.
        if (ARSet::isRandomKind(set->kind()) || set->kind() == ARSet::ListSelected) {
            if (Element* chosen = set->currentMember())
                stimuli.append(chosen);
        } else {
            stimuli.append(set->members());
        }
    }
    if (mode == GatherFrames)
        return;
    // Outside GatherAll this depends on m_correct, so the result must have been stored with
    // setResult first.
    if (ResponseFeedback* feedback = correctMessage();
        feedback && feedback->kind == ResponseFeedback::ShowStimulus && feedback->stimulus
        && (mode == GatherAll || m_correct)) {
        stimuli.append(feedback->stimulus);
    }
    if (ResponseFeedback* feedback = errorMessage();
        feedback && feedback->kind == ResponseFeedback::ShowStimulus && feedback->stimulus
        && (mode == GatherAll || !m_correct)) {
        stimuli.append(feedback->stimulus);
    }
    for (const std::unique_ptr<ResponseFeedback>& feedback : m_responseMessages) {
        if (mode == GatherAll || (matches && matches(*feedback->matchValues)))
            stimuli.append(feedback->stimulus);
    }
    if (Response* setting = responseSetting(); setting && setting->responseMode() == ResponseModeWindow) {
        ResponseWindow& window = setting->window();
        for (Element* stimulus : {window.stimulus, window.hitStimulus, window.missStimulus}) {
            if (stimulus)
                stimuli.append(stimulus);
        }
    }
    if (m_drawBrush.stimulus)
        stimuli.append(m_drawBrush.stimulus);
}

// ---- Event lists -------------------------------------------------------------------------------

bool Trial::setEventEntry(EventList& list, ARSet* set, qint64 number)
{
    // The frame list converts /stimulustimes itself (numberMap), so that the parser's entries and
    // the script functions agree.
    return Event::setEventEntry(list, set, number);
}

bool Trial::resizeEventList(EventList& list, qint64 count)
{
    Event::resizeEventList(list, count);
    return true;
}

void Trial::setResponseMode(int mode)
{
    Event::setResponseMode(mode);
    if (m_validValues)
        m_validValues->setResponseMode(mode);
}

// Adds to a 0-based frame without moving later ones. A negative index is accepted and ignored,
// which is what frame 0 in a script comes to; an index from MaximumRangeItems up is refused before
// m_frames is touched.
bool Trial::addStimulusAt(qint64 index, Element* stimulus)
{
    if (index < 0)
        return true;
    if (index >= MaximumRangeItems)
        return false;
    ARSet* set = m_frames.entry(qint32(index + 1));
    if (!set) {
        set = m_frames.createSet();
        set->appendMember(stimulus);
        m_frames.placeAt(index, set);
    } else {
        set->appendMember(stimulus);
        // Kind 0 changes to 15 only when a stimulus joins an existing set; a set of another kind
        // keeps it.
        if (set->kind() == 0)
            set->setKind(15);
    }
    addMember(stimulus);
    return true;
}

void Trial::newResponseValues()
{
    // The correct set comes first because newValidValues links to it.
    m_correctValues = std::make_unique<CorrectResponseValues>(this);
    newValidValues();
}

void Trial::newCorrectValues()
{
    // This destroys the old set, so a valid set must have its fallback pointed at the new one at
    // once.
    m_correctValues = std::make_unique<CorrectResponseValues>(this);
    if (m_validValues)
        m_validValues->setFallback(m_correctValues.get());
}

void Trial::newValidValues()
{
    m_validValues = std::make_unique<ValidResponseValues>(this);
    if (m_correctValues)
        m_validValues->setFallback(m_correctValues.get());
}

// Starts both sets afresh with the text as a valid value, read for the keyboard whatever the
// trial's input device is.
void Trial::createResponseValues(const QString& text)
{
    m_validValues = std::make_unique<ValidResponseValues>(this);
    m_correctValues = std::make_unique<CorrectResponseValues>(this);
    m_validValues->setFallback(m_correctValues.get());
    m_validValues->addTextValue(text, InputDeviceKeyboard, true);
}

// ---- Properties and functions ------------------------------------------------------------------

bool Trial::providesProperty(PropertyCode code, bool& readOnly) const
{
    switch (code) {
    case prop::altlatency:
    case prop::correct:
    case prop::error:
    case prop::inwindow:
    case prop::latency:
        readOnly = true;
        return true;
    case prop::beginresponseframe:
    case prop::beginresponsetime:
    case prop::pretrialpause:
    case prop::posttrialpause:
    case prop::trialduration:
    case prop::trialcode:
    case prop::inputmask:
        readOnly = false;
        return true;
    default:
        return Event::providesProperty(code, readOnly);
    }
}

// Must list the same codes as the cases of callFunction, so that what is offered here is also
// answered there.
bool Trial::providesFunction(FunctionCode code) const
{
    switch (code) {
    case fn::clearstimulusframes:
    case fn::resetstimulusframes:
    case fn::insertstimulusframe:
    case fn::insertstimulustime:
    case fn::setstimulusframe:
    case fn::setstimulustime:
    case fn::removestimulusframe:
    case fn::removestimulustime:
    case fn::stimulusframe:
    case fn::stimulustime:
        return true;
    default:
        return Event::providesFunction(code);
    }
}

bool Trial::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::altlatency:
        value.setInt64(m_altLatency);
        return true;
    case prop::correct:
        value.setBool(m_correct);
        return true;
    case prop::error:
        value.setBool(!m_correct);
        return true;
    case prop::inwindow:
        value.setBool(m_inWindow);
        return true;
    case prop::latency:
        value.setInt64(m_latency);
        return true;
    case prop::beginresponseframe:
        // Adding 1 turns the index into a script frame number. With 5 frames and
        // /beginresponseframe = 8 the start is held to index 4 and reported as 5.
        value.setInt64(responseStartFrame(std::max(m_frames.size() - 1, 0)) + 1);
        return true;
    case prop::beginresponsetime:
        value.setInt64(responseStartMs());
        return true;
    case prop::pretrialpause:
        value.setInt64(evaluated(m_preTrialPause.get()));
        return true;
    case prop::posttrialpause:
        value.setInt64(evaluated(m_postTrialPause.get()));
        return true;
    case prop::trialduration:
        value.setInt64(evaluated(m_trialDuration.get()));
        return true;
    case prop::trialcode:
        value.setQuotedString(m_trialCodeText.isEmpty() ? baseName() : m_trialCodeText);
        return true;
    case prop::inputmask:
        value.setInt(m_inputMask);
        return true;
    default:
        return Event::getProperty(property, value);
    }
}

bool Trial::setProperty(Property& property, const ExpressionValue& value)
{
    // Makes the setting on first use, so a property can be set that the script never gave as an
    // attribute.
    const auto assign = [this, &value](std::unique_ptr<ExpressionSetting>& setting) {
        if (!setting)
            setting = std::make_unique<ExpressionSetting>(this, 0.0);
        return setting->setValue(value);
    };
    switch (property.code()) {
    case prop::beginresponseframe:
        return assign(m_beginResponseFrame);
    case prop::beginresponsetime: {
        // Setting the time alone would not do: responseStartFrame and responseStartMs look at the
        // frame first, so an earlier frame setting would go on winning.
        assign(m_beginResponseTime);
        // The frame takes precedence: it is the frame the time falls on (1-based).
        const qint64 ms = value.resolved().toInteger();
        const qint64 frame = GraphicsBase::msToFrames(qint32(std::clamp<qint64>(ms, INT_MIN, INT_MAX))) + 1;
        // assign makes the setting if needed and puts the time in it; setValue then overwrites
        // that with the frame number.
        return assign(m_beginResponseFrame) && m_beginResponseFrame->setValue(ExpressionValue(frame));
    }
    case prop::pretrialpause:
        return assign(m_preTrialPause);
    case prop::posttrialpause:
        return assign(m_postTrialPause);
    case prop::trialduration:
        return assign(m_trialDuration);
    case prop::trialcode: {
        const ExpressionValue resolved = value.resolved();
        QString text = resolved.toString();
        if (resolved.type() == ExpressionValue::Type::String && text.size() >= 2 && text.startsWith(u'"')
            && text.endsWith(u'"'))
            text = text.mid(1, text.size() - 2);
        m_trialCodeText = text;
        return true;
    }
    case prop::inputmask:
        // Only the low eight bits are kept: 257 is stored as 1.
        m_inputMask = quint8(value.resolved().toInteger());
        return true;
    default:
        return Event::setProperty(property, value);
    }
}

// Turns a script argument into a 0-based index and refuses negative numbers. Frame 0 passes and
// gives -1, which users of the index must allow for: addStimulusAt ignores it, and the branches of
// callFunction that use the index directly test for it.
bool Trial::frameIndexArgument(FunctionCode code, const ExpressionValue& argument, qint64& index) const
{
    const qint64 number = argument.resolved().toInteger();
    switch (code) {
    case fn::insertstimulustime:
    case fn::setstimulustime:
    case fn::removestimulustime:
    case fn::stimulustime:
        if (number < 0)
            return false;
        // msToFrames gives the index directly, so nothing is subtracted here, whereas frame 4
        // becomes index 3 below.
        index = GraphicsBase::msToFrames(qint32(std::min<qint64>(number, INT_MAX)));
        return true;
    default:
        if (number < 0)
            return false;
        index = number - 1;
        return true;
    }
}

qint32 Trial::callFunction(FunctionCode code, const ExpressionValueList& arguments, ExpressionValue& result)
{
    const auto expectArguments = [&arguments](qsizetype count) { return arguments.size() == count; };
    switch (code) {
    case fn::clearstimulusframes:
        if (!expectArguments(0))
            return exprerr::WrongArgumentCount;
        m_frames.clear();
        return exprerr::NoError;
    case fn::resetstimulusframes: {
        if (!expectArguments(0))
            return exprerr::WrongArgumentCount;
        m_frames.clear();
        // Cleared so that the loop can parse again; parseSchedule sets it, so only one command is
        // used, the order array deciding which attribute wins. m_numFrames is kept, so a count
        // above 0 is used again instead of measuring the text.
        m_scheduleDefined = false;
        const AttributeCode order[] = {attr::stimulusframes, attr::stimulustimes, attr::frames};
        for (AttributeCode attribute : order) {
            for (const AttributeCommand& command : attributeCommands()) {
                if (command.code == attribute && !m_scheduleDefined)
                    parseSchedule(attribute, command.value);
            }
        }
        return exprerr::NoError;
    }
    case fn::insertstimulusframe:
    case fn::insertstimulustime:
    case fn::setstimulusframe:
    case fn::setstimulustime: {
        if (!expectArguments(2))
            return exprerr::WrongArgumentCount;
        const ExpressionValue target = arguments.at(0).resolved();
        Element* stimulus = target.type() == ExpressionValue::Type::ElementReference ? target.element() : nullptr;
        if (!stimulus || !stimulus->isStimulus())
            return exprerr::InvalidArgument;
        qint64 index = 0;
        if (!frameIndexArgument(code, arguments.at(1), index))
            return exprerr::OutOfRange;
        // Setting replaces what the frame held, so its entry is emptied first; inserting skips
        // this and joins the stimuli already there. An index past the end has nothing to empty.
        if ((code == fn::setstimulusframe || code == fn::setstimulustime) && index >= 0
            && index < m_frames.size())
            m_frames.placeAt(index, nullptr);
        return addStimulusAt(index, stimulus) ? exprerr::NoError : exprerr::OutOfRange;
    }
    case fn::removestimulusframe:
    case fn::removestimulustime: {
        if (!expectArguments(1))
            return exprerr::WrongArgumentCount;
        qint64 index = 0;
        if (!frameIndexArgument(code, arguments.at(0), index))
            return exprerr::OutOfRange;
        // A frame outside the schedule is not an error; there is just nothing to remove.
        if (index >= 0 && index < m_frames.size())
            m_frames.placeAt(index, nullptr);
        return exprerr::NoError;
    }
    case fn::stimulusframe:
    case fn::stimulustime: {
        if (!expectArguments(1))
            return exprerr::WrongArgumentCount;
        qint64 index = 0;
        if (!frameIndexArgument(code, arguments.at(0), index))
            return exprerr::OutOfRange;
        ARSet* set = index >= 0 && index < m_frames.size() ? m_frames.entry(qint32(index + 1)) : nullptr;
        // For a frame with several stimuli only the first is reported; an empty or unscheduled
        // frame gives a null element.
        result.setElement(set && !set->members().isEmpty() ? set->members().first() : nullptr);
        return exprerr::NoError;
    }
    default:
        return Event::callFunction(code, arguments, result);
    }
}

} // namespace arvella
