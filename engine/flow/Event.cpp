/*
 * Holds what the script's events, such as blocks and trials, have in common: attribute parsing,
 * command lists, branching, time-outs, counts and properties. Attributes and property writes fill
 * the event's fields, and the calls made during a run read them. A response, feedback message or
 * cursor setting left unset is looked up at the parent, and the first two then at the defaults
 * element. Begin and end commands and quit conditions also climb the parent chain, while skip and
 * stop conditions stay with the event itself. The stopwatch has to be started before elapsed time
 * counts, and a branch once chosen is kept.
 */
#include "engine/flow/Event.h"

#include "engine/attributes/EventList.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/data/DataManager.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/Statistics.h"
#include "engine/expressions/StatisticsProperties.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Function.h"
#include "engine/model/PlainElement.h"
#include "engine/model/Property.h"
#include "engine/responses/Response.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/Selector.h"
#include "engine/stimuli/Stimulus.h"
#include "platform/core/PerformanceCounter.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
// %1 takes the qualified name of the refused target and %2 the text of the branch expression, in
// the order evaluateBranch passes them.
const QLatin1String InvalidBranchTarget{"Invalid branch to '%1' in '%2'."};

// Not a parser's result: the attribute is none of the event's own.
constexpr int NotAnEventAttribute = -2;

Defaults* scriptDefaults()
{
    // Null without a current script, so callers test the result before they read a default from
    // it.
    const Script* script = Script::current();
    return script ? script->defaults() : nullptr;
}

bool isStatisticsCode(PropertyCode code)
{
    const auto codes = statisticsPropertyCodes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The selector a stimulus picks its items with, or null.
Selector* itemSelectorOf(Element* stimulus)
{
    // Two cases give null: an element that is no stimulus, and a stimulus that has no item
    // selection.
    Stimulus* item = Stimulus::fromElement(stimulus);
    return item ? item->itemSelection() : nullptr;
}

} // namespace

// ---- EventStopwatch ----------------------------------------------------------------------------

EventStopwatch::EventStopwatch()
    : m_frequency(platform::performanceFrequency()),
      m_msPerTick(m_frequency > 0 ? 1000.0 / double(m_frequency) : 0.0)
{
}

void EventStopwatch::start()
{
    // Both marks take the same reading, so a fresh start begins from zero elapsed ticks; calling
    // it again restarts the measurement.
    m_start = m_last = platform::performanceCounter();
    m_started = true;
}

qint64 EventStopwatch::elapsedMs()
{
    // Before the first start there is no mark to subtract from, so the time is 0 rather than the
    // raw counter value.
    if (!m_started)
        return 0;
    m_last = platform::performanceCounter();
    // The ticks are scaled as a double and the fraction is cut off: 12.9 ms reads as 12. With a
    // frequency of 0 the factor is 0, and so is the result.
    return qint64(double(m_last - m_start) * m_msPerTick);
}

// ---- Event -------------------------------------------------------------------------------------

Event::Event(const QString& name, const QString& baseText, ElementTypeCode type)
    : Element(name, baseText, type)
{
    initialize();
}

Event::Event(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : Element(owner, text, creationKind, type)
{
    initialize();
}

// Both constructors come through here, so later code can use the response, the two messages and
// the statistics without testing for null. The messages start as Unset, which is what makes
// errorMessage and correctMessage look further up.
void Event::initialize()
{
    m_response = makeElement<Response>(this, QStringLiteral("response"), int(Element::NamedAfterOwner));
    // The active response is a plain pointer that starts at the event's own response; m_response
    // keeps the ownership. parseResponse is handed this pointer when a /response attribute is
    // read.
    m_activeResponse = m_response.get();
    m_errorFeedback = std::make_unique<ResponseFeedback>(this, ResponseFeedback::Unset);
    m_correctFeedback = std::make_unique<ResponseFeedback>(this, ResponseFeedback::Unset);
    m_statistics = std::make_unique<Statistics>();
    m_totalStatistics = std::make_unique<Statistics>();
    m_statistics->reset();
    m_totalStatistics->reset();
}

Event::~Event() = default;

// ---- Attributes --------------------------------------------------------------------------------

void Event::reportParseFailure()
{
    reportError(QString(UnableToParse));
}

// Gives the parser's result: zero or more for an accepted value, negative for a refused one.
// NotAnEventAttribute is kept apart from a refusal, so that setAttribute knows to offer the
// attribute to the next handler.
int Event::applyEventAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    const QString& text = command.value;
    const ElementTypeCode type = elementType();
    // The type range is tested before elementSchema is asked, so an element type outside the table
    // does not reach it. An attribute that the type's schema does not take is left to the other
    // handlers even if it has a case below.
    if (code < 0 || type < 0 || type >= ElementTypeCount || !elementSchema(type).acceptsAttribute(code))
        return NotAnEventAttribute;
    switch (code) {
    case attr::timeout:
    case attr::blocktimeout: {
        const QString expression = text.trimmed();
        if (expression.isEmpty()) {
            // A time-out of blanks alone is an error and leaves the earlier expression in place,
            // because m_timeout is replaced only after this test.
            formatSettingError(QString(parserMessage::InvalidSetting), expression);
            return -1;
        }
        m_timeout = std::make_unique<ExpressionSetting>(this, expression);
        return int(text.size());
    }
    case attr::correctmessage:
    case attr::errormessage: {
        Defaults* defaults = scriptDefaults();
        // The message parser needs the length of a frame; without a defaults element it gets 0.
        const double interval = defaults ? defaults->frameDuration() : 0.0;
        ResponseFeedback& feedback = code == attr::correctmessage ? *m_correctFeedback : *m_errorFeedback;
        const int result = parseFeedbackMessage(text, feedback, interval);
        // A message whose stimulus is unknown has nothing to show: after the error it is no
        // message, rather than a message without a stimulus.
        if (feedback.kind == ResponseFeedback::ShowStimulus && feedback.stimulus == nullptr) {
            feedback.kind = ResponseFeedback::NoMessage;
            feedback.duration = 0;
        }
        return result;
    }
    case attr::recorddata: {
        // Parsing into a copy keeps the old setting when the text is no valid boolean.
        bool flag = m_recordData;
        const int result = parseBoolean(text, flag);
        if (result >= 0)
            m_recordData = flag;
        return result;
    }
    case attr::screencapture:
    case attr::showmousecursor: {
        ScalarAttributeValue value;
        const int result = parseScalarAttribute(code, text, value);
        // A negative integer leaves the field as it was, although the parse result is still
        // returned. Otherwise the switch is stored as 1 or 0, which sets it apart from the -1 that
        // means unset.
        if (result >= 0 && value.integer >= 0) {
            const qint32 setting = value.integer == SwitchTrue ? 1 : 0;
            (code == attr::screencapture ? m_screenCapture : m_showMouseCursor) = setting;
        }
        return result;
    }
    case attr::response:
    case attr::responsemode: {
        const int result = parseResponse(text, m_activeResponse);
        if (result >= 0 && m_activeResponse)
            setResponseMode(m_activeResponse->responseMode());
        return result;
    }
    default:
        break;
    }
    // What remains are the command attributes: those with a setting list of their own, and the two
    // instruction page attributes, which are named here because the test for a list does not cover
    // them.
    if (m_commands.settingList(code) || code == attr::preinstructions || code == attr::postinstructions)
        return parseEventCommand(code, text, m_commands);
    return NotAnEventAttribute;
}

bool Event::setAttribute(AttributeCommand& command)
{
    // The name is recorded before parsing starts, while the attribute is still at hand. A known
    // code gives the keyword table's spelling, a negative code the name as the command carries it.
    setCurrentAttribute(command.code < 0 ? command.name : attributeKeyword(command.code));
    try {
        const int result = applyEventAttribute(command);
        if (result != NotAnEventAttribute)
            return result >= 0;
        // Three handlers are tried in order: the event's own attributes, the plain ones, then
        // Element. A refusal by either of the first two ends the search, so a bad value is not
        // offered again as if the attribute were unknown.
        switch (m_plainAttributes.apply(*this, command)) {
        case PlainAttributes::Outcome::Applied:
            return true;
        case PlainAttributes::Outcome::Refused:
            return false;
        case PlainAttributes::Outcome::NotHandled:
            break;
        }
    } catch (const std::exception&) {
        // An exception thrown by the first two handlers becomes a reported parse error and a
        // refusal. Element::setAttribute is called outside the try block, so its exceptions pass
        // on to the caller.
        reportParseFailure();
        return false;
    }
    return Element::setAttribute(command);
}

// Null tells the caller that this element type takes no /subjects attribute, going by the same
// schema test as applyEventAttribute.
SubjectGroups* Event::subjectGroups()
{
    const ElementTypeCode type = elementType();
    if (type < 0 || type >= ElementTypeCount || !elementSchema(type).acceptsAttribute(attr::subjects))
        return nullptr;
    return &m_plainAttributes.ensureSubjectGroups();
}

// ---- Event commands ----------------------------------------------------------------------------

void Event::fireEvent(AttributeCode eventCode)
{
    // The block and expt lists are filled only for the types that take those attributes.
    switch (eventCode) {
    case attr::ontrialbegin:
        runCommands(&m_commands.onTrialBegin);
        break;
    case attr::ontrialend:
        runCommands(&m_commands.onTrialEnd);
        break;
    case attr::onblockbegin:
        runCommands(&m_commands.onBlockBegin);
        break;
    case attr::onblockend:
        runCommands(&m_commands.onBlockEnd);
        break;
    case attr::onexptbegin:
        runCommands(&m_commands.onExptBegin);
        break;
    case attr::onexptend:
        runCommands(&m_commands.onExptEnd);
        break;
    default:
        break;
    }
    // The event's own commands run first, then the parent's for the same code. A trial's
    // /ontrialbegin therefore runs before the /ontrialbegin commands of its block, and those
    // before the commands of the block's parent.
    if (m_parent)
        m_parent->fireEvent(eventCode);
}

namespace {

// True as soon as one setting of the list evaluates true; the rest are not evaluated.
bool anyTrue(ExpressionSettingList& settings)
{
    // A setting that cannot be evaluated counts as not true, and an empty list gives false.
    // Because the loop stops at the first true one, side effects of later expressions do not
    // happen.
    for (const std::unique_ptr<ExpressionSetting>& setting : settings) {
        ExpressionValue value;
        if (setting && setting->evaluate(value) && value.resolved().isTrue())
            return true;
    }
    return false;
}

} // namespace

// Only the event's own /skip conditions count; the parent is not asked, unlike in shouldQuit.
bool Event::shouldSkip()
{
    return anyTrue(m_commands.skip);
}

bool Event::shouldQuit()
{
    if (anyTrue(m_commands.quit))
        return true;
    // A quit condition of an enclosing event also ends the run, so the parent's conditions are
    // evaluated each time an inner event asks and has no true one itself.
    return m_parent ? m_parent->shouldQuit() : false;
}

bool Event::shouldStop()
{
    return anyTrue(m_commands.stop);
}

// The base event has no answer to give: the text is empty and the coordinates are -1. Block
// overrides all three to pass on its trials' answers.
QString Event::response()
{
    return QString();
}

qint32 Event::responseX()
{
    return -1;
}

qint32 Event::responseY()
{
    return -1;
}

// The event's own type decides which targets fit: a block may branch to a block or a survey, an
// expt only to another expt, and the remaining types to one of the trial kinds. A trial that
// branches to a block is refused.
bool Event::acceptsBranchType(ElementTypeCode type) const
{
    switch (elementType()) {
    case element::block:
    case element::survey:
        return type == element::block || type == element::survey;
    case element::expt:
        return type == element::expt;
    default:
        return type == element::likert || type == element::namingtrial || type == element::openended
               || type == element::surveypage || type == element::trial;
    }
}

// True means that the branch has chosen, even if event comes back null. False means that this
// setting chose nothing, and nextEvent goes on to the next one.
bool Event::evaluateBranch(ExpressionSetting& setting, Element*& event)
{
    ExpressionValue value;
    if (!setting.evaluate(value))
        return false;
    // An expression that yields no element, such as a condition that did not hold, is no error and
    // passes silently. Only an element of the wrong type is reported.
    const ExpressionValue target = value.resolved();
    if (target.type() != ExpressionValue::Type::ElementReference || target.element() == nullptr)
        return false;
    Element* element = target.element();
    if (!acceptsBranchType(element->elementType())) {
        notifyExecutionError(QString(InvalidBranchTarget), element->qualifiedName(), setting.text());
        return false;
    }
    // The placeholder element stands for a choice of no event: the branch counts as taken, later
    // settings are not tried, and the caller gets null.
    event = element->name() == PlaceholderElementName ? nullptr : element;
    return true;
}

Element* Event::nextEvent()
{
    // The flag is needed beside the pointer because null is a valid choice. If no setting has
    // chosen, nothing is stored, and the next call evaluates the list again.
    if (m_nextEventSet)
        return m_nextEvent;
    for (const std::unique_ptr<ExpressionSetting>& setting : m_commands.branch) {
        Element* event = nullptr;
        if (setting && evaluateBranch(*setting, event)) {
            // The branch has chosen; it is not evaluated again until the event runs anew.
            m_nextEvent = event;
            m_nextEventSet = true;
            return event;
        }
    }
    return nullptr;
}

// ---- Event lists -------------------------------------------------------------------------------

bool Event::setEventEntry(EventList& list, ARSet* set, qint64 number)
{
    return list.setEntry(*this, set, number);
}

bool Event::resizeEventList(EventList& list, qint64 count)
{
    // A list holds at least one position. The 0 that measureEventList gives for an empty text is
    // refused here, before the list is touched.
    if (count < 1)
        return false;
    return list.resize(count);
}

bool Event::addMember(Element* member)
{
    // Null and an element already in the list are passed over without an error, so the same member
    // can be offered more than once and is listed once.
    if (member && !m_members.contains(member))
        m_members.append(member);
    return true;
}

void Event::showInstructionPages(const QList<Element*>&) {}

// Finds how many positions a list such as [1-4 = a; 6 = b] needs by taking the highest number left
// of an equals sign, here 6. Empty text gives 0, other text at least 1. Missing brackets are
// reported when there is a reporter, but the measuring goes on.
qint64 Event::measureEventList(const QString& text, AttributeCode attribute, Element* reporter)
{
    if (text.isEmpty())
        return 0;
    const auto report = [reporter](const char* delimiter) {
        if (reporter)
            reporter->formatSettingError(QString(parserMessage::MissingDelimiter), QString::fromLatin1(delimiter));
    };
    if (text.indexOf(u']') < 0)
        report("]");
    const qsizetype open = text.indexOf(u'[');
    if (open < 0)
        report("[");
    // Without an opening bracket the scan starts at the beginning of the text, so the numbers are
    // still found.
    qsizetype at = open < 0 ? 0 : open + 1;
    qint64 highest = 0;
    qsizetype equals = text.indexOf(u'=', at);
    while (equals >= 0) {
        // Only the part before the equals sign is scanned for numbers. In [3 = item7; 5 = b] the 7
        // belongs to a value and is not read, and the result is 5.
        while (at < equals) {
            const QChar c = text.at(at);
            const bool startsNumber =
                (c >= u'0' && c <= u'9')
                || (c == u'-' && at + 1 < equals && text.at(at + 1) >= u'0' && text.at(at + 1) <= u'9');
            if (!startsNumber) {
                ++at;
                continue;
            }
            // A minus sign reaches this line only directly before a digit and where a number may
            // start. The negative value cannot raise highest, which starts at 0.
            bool negative = c == u'-';
            if (negative)
                ++at;
            qint64 number = 0;
            while (at < equals && text.at(at) >= u'0' && text.at(at) <= u'9') {
                // Saturate: a number past any list's limit is refused by the list, not wrapped.
                number = std::min<qint64>(number * 10 + (text.at(at).unicode() - u'0'), qint64(1) << 40);
                ++at;
            }
            if (negative)
                number = -number;
            highest = std::max(highest, number);
            // The comma or dash after a number is consumed here. In 1-4 the dash is thus taken as
            // the sign of a range, and the 4 is read as 4; left in place, it would be read as -4
            // and the list measured too short.
            at = skipSeparators(text, int(at));
            while (at < equals && (text.at(at) == u',' || text.at(at) == u'-'))
                ++at;
        }
        const qsizetype semicolon = text.indexOf(u';', equals);
        if (semicolon < 0)
            break;
        // The next entry starts after the semicolon; the last one needs none, and the loop ends
        // there.
        at = semicolon + 1;
        equals = text.indexOf(u'=', at);
    }
    // Here the numbers are times in milliseconds, so the highest is turned into a frame number,
    // and one is added because frames count from 0. The clamp keeps the saturated value within the
    // range of qint32 before the cast.
    if (attribute == attr::stimulustimes)
        highest = GraphicsBase::msToFrames(qint32(std::clamp<qint64>(highest, 0, INT_MAX))) + 1;
    return std::max<qint64>(highest, 1);
}

// ---- Counts, time-outs and inherited settings --------------------------------------------------

qint32 Event::selectedCount()
{
    // Adds up the items picked so far over the event's stimuli; those without an item selector add
    // nothing.
    qint32 count = 0;
    for (Element* stimulus : m_stimuli) {
        if (Selector* selector = itemSelectorOf(stimulus))
            count += selector->selectedCount();
    }
    return count;
}

qint32 Event::unselectedCount()
{
    qint32 count = 0;
    for (Element* stimulus : m_stimuli) {
        if (Selector* selector = itemSelectorOf(stimulus))
            count += selector->unselectedCount();
    }
    return count;
}

void Event::setResponseMode(int mode)
{
    if (m_activeResponse)
        m_activeResponse->setResponseMode(mode);
}

// The tighter limit wins. With a time-out of 5000 ms, 1200 ms elapsed and 2000 ms left at the
// parent, own is 3800 and the result 2000. The value falls below zero once the event's own time is
// up, and Unlimited means that no limit is set along the chain.
qint64 Event::remainingTime()
{
    qint64 own = Unlimited;
    if (m_timeout)
        own = m_timeout->evaluateInteger() - m_stopwatch.elapsedMs();
    if (m_parent) {
        const qint64 inherited = m_parent->remainingTime();
        if (inherited != Unlimited && (own == Unlimited || inherited < own))
            return inherited;
    }
    return own;
}

bool Event::isTimedOut()
{
    // The comparison uses the stored m_timeoutMs, not a fresh evaluation of the expression as in
    // remainingTime. The parent is asked only when the event has no time-out of its own.
    if (m_timeout)
        return m_stopwatch.elapsedMs() >= m_timeoutMs;
    return m_parent ? m_parent->isTimedOut() : false;
}

// Looks in three places: the event, its parents, then the defaults element. The result is null
// when no defaults element can be reached, so callers must test it.
ResponseFeedback* Event::errorMessage()
{
    if (m_errorFeedback->kind != ResponseFeedback::Unset)
        return m_errorFeedback.get();
    if (m_parent) {
        ResponseFeedback* inherited = m_parent->errorMessage();
        if (inherited && inherited->kind != ResponseFeedback::Unset)
            return inherited;
    }
    Defaults* defaults = scriptDefaults();
    return defaults ? &defaults->errorFeedback() : nullptr;
}

ResponseFeedback* Event::correctMessage()
{
    if (m_correctFeedback->kind != ResponseFeedback::Unset)
        return m_correctFeedback.get();
    if (m_parent) {
        ResponseFeedback* inherited = m_parent->correctMessage();
        if (inherited && inherited->kind != ResponseFeedback::Unset)
            return inherited;
    }
    Defaults* defaults = scriptDefaults();
    return defaults ? &defaults->correctFeedback() : nullptr;
}

Response* Event::responseSetting()
{
    // A response mode of -1 means unset and sends the search on to the parent. If there is no
    // defaults element either, the event's own active response is returned although it is unset.
    if (m_activeResponse && m_activeResponse->responseMode() != -1)
        return m_activeResponse;
    if (m_parent) {
        Response* inherited = m_parent->responseSetting();
        if (inherited && inherited->responseMode() != -1)
            return inherited;
    }
    Defaults* defaults = scriptDefaults();
    return defaults ? &defaults->response() : m_activeResponse;
}

qint32 Event::showMouseCursor()
{
    // -1 means unset at every level; if no parent sets it, -1 is returned and the caller has to
    // decide.
    if (m_showMouseCursor != -1)
        return m_showMouseCursor;
    return m_parent ? m_parent->showMouseCursor() : -1;
}

bool Event::captureScreen()
{
    // 1 takes the picture here, -1 leaves it to the parent, and 0 takes none and counts as
    // success.
    switch (m_screenCapture) {
    case 1: {
        // A bitmap in "screencaptures" beside the data file, named after the running trial.
        Script* script = Script::current();
        auto* data = script != nullptr ? dynamic_cast<DataManager*>(script->dataElement()) : nullptr;
        GraphicsBase* display = GraphicsBase::current();
        QString path;
        // Without a data element or a file path beside it there is nowhere to write, so the
        // capture fails before the display is used.
        if (data == nullptr || !data->companionFilePath(path, QStringLiteral("screencaptures"), QStringLiteral("bmp")))
            return false;
        return display != nullptr && display->writeScreenFile(path);
    }
    case -1:
        if (m_parent)
            m_parent->captureScreen();
        return true;
    default:
        return true;
    }
}

// ---- Properties and functions ------------------------------------------------------------------

bool Event::providesProperty(PropertyCode code, bool& readOnly) const
{
    // Read-only is the starting assumption; the settings listed further down, which setProperty
    // can store, clear it. Results and counts keep it.
    readOnly = true;
    if (isStatisticsCode(code))
        return true;
    switch (code) {
    case prop::elapsedtime:
    case prop::next:
    case prop::response:
    case prop::responsex:
    case prop::responsey:
    case prop::selectedcount:
    case prop::unselectedcount:
        return true;
    case prop::recorddata:
    case prop::screencapture:
    case prop::showmousecursor:
    case prop::timeout:
    case prop::windowcenter:
    case prop::windowdecthreshold:
    case prop::windowdecunit:
    case prop::windowhitduration:
    case prop::windowincthreshold:
    case prop::windowincunit:
    case prop::windowmaxcenter:
    case prop::windowmincenter:
    case prop::windowonset:
    case prop::windowwidth:
        readOnly = false;
        return true;
    default:
        return false;
    }
}

bool Event::providesFunction(FunctionCode) const
{
    return false;
}

Property* Event::propertyOnDemand(const QString& name)
{
    const PropertyCode code = lookupKeyword(name.toLower(), PropertyKeywords, PropertyCount);
    bool readOnly = true;
    // A property that exists already is returned again, so repeated lookups of one name do not add
    // copies. Names that the event does not provide go on to the schema's properties.
    if (code >= 0 && providesProperty(code, readOnly)) {
        if (Property* property = ownProperty(name))
            return property;
        return addProperty(code, readOnly, -1, -1);
    }
    return SchemaProperties::provide(*this, name);
}

Function* Event::functionOnDemand(const QString& name)
{
    const FunctionCode code = lookupKeyword(name.toLower(), FunctionKeywords, FunctionCount);
    if (code >= 0 && providesFunction(code)) {
        if (Function* function = ownFunction(name))
            return function;
        return addFunction(std::make_unique<Function>(this, code));
    }
    return SchemaProperties::provideFunction(*this, name);
}

qint32 Event::callFunction(FunctionCode code, const ExpressionValueList& arguments, ExpressionValue& result)
{
    return Element::callFunction(code, arguments, result);
}

bool Event::getProperty(Property& property, ExpressionValue& value)
{
    const PropertyCode code = property.code();
    // The statistics are tried first, then the event's own values, the response window's settings,
    // Element and finally the schema. The first that knows the code answers.
    if (statisticsPropertyValue(code, *m_statistics, *m_totalStatistics, value))
        return true;
    switch (code) {
    case prop::elapsedtime:
        value.setInt64(m_stopwatch.elapsedMs());
        return true;
    case prop::next:
        // Reading this property runs nextEvent, so it can settle the branch: a choice made here is
        // the one later callers get.
        value.setElement(nextEvent());
        return true;
    case prop::response:
        value.setQuotedString(response());
        return true;
    case prop::responsex:
        value.setInt(responseX());
        return true;
    case prop::responsey:
        value.setInt(responseY());
        return true;
    case prop::selectedcount:
        value.setInt(selectedCount());
        return true;
    case prop::unselectedcount:
        value.setInt(unselectedCount());
        return true;
    case prop::recorddata:
        value.setBool(m_recordData);
        return true;
    case prop::screencapture:
        // Unset (-1) reads as false here; the parent's setting is not looked up. The mouse cursor
        // property works the same way.
        value.setBool(m_screenCapture == 1);
        return true;
    case prop::showmousecursor:
        value.setBool(m_showMouseCursor == 1);
        return true;
    case prop::timeout:
        if (!m_timeout) {
            value.setDouble(0.0);
            return true;
        }
        return m_timeout->evaluate(value);
    case prop::windowcenter:
        value.setInt64(m_activeResponse->window().center());
        return true;
    default:
        break;
    }
    if (ExpressionSetting* setting = m_activeResponse->window().setting(code))
        return setting->evaluate(value);
    if (Element::getProperty(property, value))
        return true;
    return m_schemaProperties.get(elementType(), code, value);
}

bool Event::setProperty(Property& property, const ExpressionValue& value)
{
    const PropertyCode code = property.code();
    switch (code) {
    case prop::recorddata:
        m_recordData = value.resolved().isTrue();
        return true;
    case prop::screencapture:
        m_screenCapture = value.resolved().isTrue() ? 1 : 0;
        return true;
    case prop::showmousecursor:
        m_showMouseCursor = value.resolved().isTrue() ? 1 : 0;
        return true;
    case prop::timeout:
        // An event without a time-out gets one first, so that the value has a setting to be stored
        // in.
        if (!m_timeout)
            m_timeout = std::make_unique<ExpressionSetting>(this, 0.0);
        return m_timeout->setValue(value);
    default:
        break;
    }
    if (ExpressionSetting* setting = m_activeResponse->window().setting(code))
        return setting->setValue(value);
    // Statistics are results and cannot be assigned; refusing them here keeps the code from
    // reaching Element or the schema.
    if (isStatisticsCode(code))
        return false;
    if (Element::setProperty(property, value))
        return true;
    return m_schemaProperties.set(elementType(), code, value);
}

} // namespace arvella
