/*
 * Stores the settings of a response element and moves its response window with performance. Script
 * text comes in through setAttribute, and expressions read and write through getProperty and
 * setProperty; most values end up in ExpressionSetting objects that are evaluated when used, not
 * when parsed. ResponseWindow keeps the configured centre apart from a running adjustment: adapt
 * changes only the adjustment, and center adds the two and applies the limits on each read. The
 * time-out and the window can both be null, which timeout and collectStimuli handle without making
 * them. validate relies on the attributes having been set first.
 */
#include "engine/responses/Response.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/Statistics.h"
#include "engine/host/NumberFormat.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace arvella {

namespace {

const QLatin1String ObsoleteCommand{"This command is obsolete and will be ignored."};
const QLatin1String MandatoryAttribute{"Mandatory attribute is not defined."};

// The built-in adaptation: below this percentage correct the window always widens...
constexpr qint64 WidenBelowPercent = 56;
// ...up to this one it widens when the latency lies well past the centre...
constexpr qint64 WidenUpToPercentWhenLate = 65;
// ...and from this one it narrows when the latency is not well past the centre.
constexpr qint64 NarrowFromPercent = 80;
// The comparison in adapt is strict: with a centre of 400 a latency of 500 is not late, 501 is.
constexpr qint64 LateMarginMs = 100;

// The window properties, each read and write.
constexpr PropertyCode WindowProperties[] = {
    prop::windowcenter,       prop::windowwidth,     prop::windowonset,        prop::windowoffset,
    prop::windowhitduration,  prop::windowmaxcenter, prop::windowmincenter,    prop::windowincthreshold,
    prop::windowdecunit,      prop::windowincunit,   prop::windowdecthreshold,
};

std::unique_ptr<ExpressionSetting> constantSetting(Element* owner, double number)
{
    return std::make_unique<ExpressionSetting>(owner, number);
}

// Some condition of the list holds: the percentage correct on the rule's side of its percentage
// and the latency on the rule's side of the centre setting moved by its offset.
bool anyConditionHolds(const ResponseWindowCondition* condition, qint64 percentCorrect, qint64 latency,
                       qint64 centerSetting, bool increment)
{
    // An empty list holds nothing. Both tests include their limits: with a centre setting of 400,
    // an offset of 50 and a percentage of 70, an increment rule holds at 70 percent and 450 ms,
    // while 71 percent or 449 ms fails it. The same rule as a decrement needs at least 70 percent
    // and at most 450 ms.
    for (; condition; condition = condition->next.get()) {
        const qint64 bound = centerSetting + condition->offset;
        const bool holds = increment ? percentCorrect <= condition->percentage && latency >= bound
                                     : percentCorrect >= condition->percentage && latency <= bound;
        if (holds)
            return true;
    }
    return false;
}

} // namespace

// ---- ResponseWindow ----------------------------------------------------------------------------

ResponseWindow::ResponseWindow(Element* owner)
    : centerSetting(constantSetting(owner, 0))
    , width(constantSetting(owner, 0))
    , onset(constantSetting(owner, 0))
    , offset(constantSetting(owner, 0))
    , hitDuration(constantSetting(owner, 0))
    , minimumCenter(constantSetting(owner, 0))
    , maximumCenter(constantSetting(owner, 0))
    , incrementUnit(constantSetting(owner, 33))
    , decrementUnit(constantSetting(owner, 33))
    , incrementThreshold(constantSetting(owner, 0))
    , decrementThreshold(constantSetting(owner, 0))
{
}

ResponseWindow::~ResponseWindow()
{
    // Unlink the condition lists iteratively: a long list must not recurse once per node.
    for (auto* head : {&incrementConditions, &decrementConditions}) {
        // The move assignment takes next out of the node before it deletes that node, so each
        // destructor finds a null next and the depth stays at one.
        while (*head)
            *head = std::move((*head)->next);
    }
}

qint64 ResponseWindow::center()
{
    // The adjustment itself is never limited, only the result. With a setting of 400, a maximum of
    // 450 and an adjustment of 99 the centre reads 450; one decrement of 33 still leaves it at
    // 450, and the second brings it to 433.
    qint64 value = centerSetting->evaluateInteger() + adjustment;
    const qint64 maximum = maximumCenter->evaluateInteger();
    if (maximum > 0 && value > maximum)
        value = maximum;
    // The minimum is applied after the maximum and so wins when the two conflict: a maximum of 300
    // with a minimum of 350 gives 350. A minimum of 0 or less means no minimum, but 0 stays the
    // lower bound.
    const qint64 minimum = minimumCenter->evaluateInteger();
    const qint64 floor = minimum > 0 ? minimum : 0;
    return floor >= value ? floor : value;
}

qint64 ResponseWindow::blockLatency(const Statistics& statistics) const
{
    // A metric of none takes the default branch and also uses the mean, though through roundHalfUp
    // instead of llround, which rounds halves away from zero.
    switch (latencyMetric) {
    case LatencyMetricMax:
        return statistics.maxLatency();
    case LatencyMetricMean:
        return qint64(std::llround(statistics.meanLatency()));
    case LatencyMetricMedian:
        return statistics.medianLatency();
    case LatencyMetricMin:
        return statistics.minLatency();
    default:
        return roundHalfUp(statistics.meanLatency());
    }
}

void ResponseWindow::adapt(const Statistics& statistics)
{
    const qint64 latency = blockLatency(statistics);
    const qint64 percent = statistics.percentCorrect();

    // The built-in rule is used only while both lists are empty; a single condition in either one
    // switches it off completely.
    if (!incrementConditions && !decrementConditions) {
        // Lateness is measured from the current, already moved centre. At a centre of 400, 60
        // percent correct and 520 ms adds one increment unit, and 85 percent with 480 ms subtracts
        // one decrement unit. From 66 to 79 percent nothing moves, whatever the latency.
        const bool late = latency > center() + LateMarginMs;
        if (percent < WidenBelowPercent || (percent <= WidenUpToPercentWhenLate && late))
            adjustment += incrementUnit->evaluateInteger();
        else if (percent >= NarrowFromPercent && !late)
            adjustment -= decrementUnit->evaluateInteger();
        return;
    }

    // The script's rules: both lists may apply, the increment first.
    const qint64 setting = centerSetting->evaluateInteger();
    // Both lists are judged before the adjustment changes, and against the unmoved setting, so an
    // earlier shift does not alter which rules hold. When both hold, the net move is the increment
    // unit minus the decrement unit.
    const bool widen = anyConditionHolds(incrementConditions.get(), percent, latency, setting, true);
    const bool narrow = anyConditionHolds(decrementConditions.get(), percent, latency, setting, false);
    if (widen)
        adjustment += incrementUnit->evaluateInteger();
    if (narrow)
        adjustment -= decrementUnit->evaluateInteger();
}

ExpressionSetting* ResponseWindow::setting(qint32 propertyCode) const
{
    switch (propertyCode) {
    case prop::windowcenter:
        return centerSetting.get();
    case prop::windowwidth:
        return width.get();
    case prop::windowonset:
        return onset.get();
    case prop::windowoffset:
        return offset.get();
    case prop::windowhitduration:
        return hitDuration.get();
    case prop::windowmincenter:
        return minimumCenter.get();
    case prop::windowmaxcenter:
        return maximumCenter.get();
    case prop::windowincunit:
        return incrementUnit.get();
    case prop::windowdecunit:
        return decrementUnit.get();
    case prop::windowincthreshold:
        return incrementThreshold.get();
    case prop::windowdecthreshold:
        return decrementThreshold.get();
    default:
        return nullptr;
    }
}

// ---- Response ----------------------------------------------------------------------------------

Response::Response(const QString& name) : Element(name, QString(), element::response)
{
    initialize();
}

Response::Response(Element* owner, const QString& text, int creationKind)
    : Element(owner, text, creationKind, element::response)
{
    initialize();
}

Response::~Response() = default;

// Replacing the time-out and the window frees them, so pointers taken from timeoutSetting or from
// the window's setting method do not survive this call. The accumulated adjustment is lost as
// well.
void Response::initialize()
{
    m_responseMode = -1;
    m_signal = SignalIdentify;
    m_timeout.reset();
    m_window.reset();
}

ResponseWindow& Response::window()
{
    if (!m_window)
        m_window = std::make_unique<ResponseWindow>(this);
    return *m_window;
}

void Response::registerProperties()
{
    Element::registerProperties();
}

Property* Response::propertyOnDemand(const QString& name)
{
    const PropertyCode code = lookupKeyword(name.toLower(), PropertyKeywords, PropertyCount);
    const bool provided = code == prop::timeout
                          || std::find(std::begin(WindowProperties), std::end(WindowProperties), code)
                                 != std::end(WindowProperties);
    if (!provided)
        return Element::propertyOnDemand(name);
    // A property registered by an earlier lookup is handed out again; without this test each
    // mention of the name would add another one.
    if (Property* property = ownProperty(name))
        return property;
    return addProperty(code, false, -1, -1);
}

bool Response::getProperty(Property& property, ExpressionValue& value)
{
    const PropertyCode code = property.code();
    // Reads the effective centre, while setProperty writes the underlying setting. After an
    // adjustment of 33, writing 400 therefore reads back as 433 when no limit applies.
    if (code == prop::windowcenter) {
        value.setInt64(window().center());
        return true;
    }
    if (code == prop::timeout) {
        value.setInt64(timeout());
        return true;
    }
    if (ExpressionSetting* setting = window().setting(code))
        return setting->evaluate(value);
    return Element::getProperty(property, value);
}

bool Response::setProperty(Property& property, const ExpressionValue& value)
{
    const PropertyCode code = property.code();
    if (code == prop::timeout) {
        // Writing needs a setting to write into, so a missing time-out starts as a constant 0.
        // From then on timeout answers the evaluated value instead of -1.
        if (!m_timeout)
            m_timeout = std::make_unique<ExpressionSetting>(this, 0.0);
        m_timeout->setValue(value);
        return true;
    }
    if (ExpressionSetting* setting = window().setting(code))
        return setting->setValue(value);
    return Element::setProperty(property, value);
}

bool Response::setAttribute(AttributeCommand& command)
{
    // Code -1 has no keyword to look up, so the name from the script is used. This comes before
    // any parsing so that messages reported below refer to this attribute.
    setCurrentAttribute(command.code == -1 ? command.name : attributeKeyword(command.code));
    const QString& text = command.value;
    ExpressionSetting* setting = nullptr;
    switch (command.code) {
    case attr::mode: {
        ScalarAttributeValue value;
        value.integer = m_responseMode;
        // A failed parse returns before the member is assigned, so the previous mode stays in
        // force.
        if (parseScalarAttribute(command.code, text, value) < 0)
            return false;
        // anykey is the older name of anyresponse.
        m_responseMode = value.integer == ResponseModeAnyKey ? int(ResponseModeAnyResponse) : value.integer;
        return true;
    }
    case attr::srsignal: {
        ScalarAttributeValue value;
        value.integer = m_signal;
        if (parseScalarAttribute(command.code, text, value) < 0)
            return false;
        m_signal = value.integer;
        return true;
    }
    case attr::rwlatencymetric: {
        // The parsed number is used directly as a LatencyMetric code by blockLatency, so the
        // keyword table and the enum must keep the same order: "median" is index 2 in both.
        int metric = -1;
        const int end = parseKeyword(text, skipSeparators(text, 0), LatencyMetricKeywords, metric);
        if (end < 0 || metric < 0)
            return false;
        window().latencyMetric = metric;
        return checkAttributeEnd(text, end, 0) >= 0;
    }
    case attr::srautogain:
    case attr::srthreshold:
    case attr::srtimeout:
        // Returning true lets scripts that still carry these attributes load; their values are
        // neither parsed nor stored.
        reportWarning(ObsoleteCommand);
        return true;
    case attr::timeout: {
        const QString expression = text.trimmed();
        if (expression.isEmpty()) {
            formatSettingError(QString(parserMessage::InvalidSetting), expression);
            return false;
        }
        // This replaces the setting object, unlike the window settings below, which keep their
        // object and only get new text. A pointer from timeoutSetting must not be kept across it.
        m_timeout = std::make_unique<ExpressionSetting>(this, expression);
        return true;
    }
    case attr::rwstimulus:
        return parseResponseWindowStimulus(text, window().stimulus) >= 0;
    case attr::rwhitstimulus:
        return parseResponseWindowStimulus(text, window().hitStimulus) >= 0;
    case attr::rwmissstimulus:
        return parseResponseWindowStimulus(text, window().missStimulus) >= 0;
    case attr::rwinccondition:
        return parseConditionList(text, window().incrementConditions) >= 0;
    case attr::rwdeccondition:
        return parseConditionList(text, window().decrementConditions) >= 0;
    case attr::rwcenter:
        setting = window().centerSetting.get();
        break;
    case attr::rwwidth:
        setting = window().width.get();
        break;
    case attr::rwhitduration:
        setting = window().hitDuration.get();
        break;
    case attr::rwincunit:
        setting = window().incrementUnit.get();
        break;
    case attr::rwdecunit:
        setting = window().decrementUnit.get();
        break;
    case attr::rwmincenter:
        setting = window().minimumCenter.get();
        break;
    case attr::rwmaxcenter:
        setting = window().maximumCenter.get();
        break;
    default:
        return Element::setAttribute(command);
    }
    // A window setting: an expression of milliseconds, evaluated when the window is used.
    const QString expression = text.trimmed();
    if (expression.isEmpty()) {
        formatSettingError(QString(parserMessage::InvalidSetting), expression);
        return false;
    }
    // The pointer is set here: each case that breaks has chosen a setting, and the default case
    // returns.
    return setting->setText(expression);
}

void Response::validate()
{
    Element::validate();
    if (m_responseMode != ResponseModeWindow)
        return;
    // In this mode a window that was not configured is made now with null stimuli, so both errors
    // are reported in one pass. The miss stimulus is optional and not checked.
    if (!window().stimulus) {
        // Names the attribute the error is about; otherwise the message would carry the one set
        // last.
        setCurrentAttribute(QStringLiteral("rwstimulus"));
        reportError(MandatoryAttribute);
    }
    if (!window().hitStimulus) {
        setCurrentAttribute(QStringLiteral("rwhitstimulus"));
        reportError(MandatoryAttribute);
    }
}

void Response::collectStimuli(QList<Element*>& stimuli)
{
    // A window not made yet has no stimuli.
    if (!m_window)
        return;
    for (Element* stimulus : {m_window->stimulus, m_window->hitStimulus, m_window->missStimulus}) {
        // One stimulus may serve as both hit and miss feedback. The test also covers entries the
        // caller had in the list before the call.
        if (stimulus && !stimuli.contains(stimulus))
            stimuli.append(stimulus);
    }
}

void Response::collectSelectors(QList<Selector*>& selectors)
{
    // A separate list keeps stimuli gathered by others out, so only this response's own stimuli
    // add selectors.
    QList<Element*> stimuli;
    collectStimuli(stimuli);
    for (Element* stimulus : stimuli)
        stimulus->collectSelectors(selectors);
}

qint64 Response::timeout()
{
    return m_timeout ? m_timeout->evaluateInteger() : -1;
}

qint32 Response::speechMode() const
{
    return m_signal == SignalIdentify ? SpeechRecognitionEvent : SpeechHypothesisEvent;
}

} // namespace arvella
