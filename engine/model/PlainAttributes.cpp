// Which parser reads which attribute of the element types without a class of their own, and the
// records that keep what the parsers read.

#include "engine/model/PlainAttributes.h"

#include "engine/attributes/EventList.h"
#include "engine/attributes/InputMask.h"
#include "engine/attributes/ItemSplitting.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/attributes/ResponseTrialRule.h"
#include "engine/devices/ParallelPort.h"
#include "engine/display/ARFont.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Element.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"

#include <exception>
#include "engine/selection/Counter.h"
#include "engine/selection/List.h"

#include <algorithm>

namespace arvella {

namespace {

const QLatin1String ObsoleteCommand{"This command is obsolete and will be ignored."};

// The dispatch has no parser for the attribute.
constexpr int NoParser = -2;

bool isSurveyItem(ElementTypeCode type)
{
    // Uninitialised until the lookup succeeds; the && below keeps it from being read when the type
    // has no family.
    ElementFamily family;
    return elementFamilyOfType(type, family) && family == ElementFamily::SurveyItems;
}

// The highest event number the value of an event list names: the numbers before each "=" of the
// entries between "[" and "]". 1 when it names none, so that the parser still runs and reports.
qint64 highestEventNumber(const QString& text)
{
    const int open = int(text.indexOf(u'['));
    const int close = open < 0 ? -1 : int(text.indexOf(u']', open + 1));
    if (open < 0 || close < 0)
        return 1;
    // Every run of digits left of an "=" counts, whatever separates the runs. For "[1,4=a;
    // 2-12=b]" they are 1, 4, 2 and 12, so the result is 12.
    qint64 highest = 1;
    const QStringList entries = text.mid(open + 1, close - open - 1).split(u';');
    for (const QString& entry : entries) {
        // Digits after the "=" belong to the member's name and must not count: "3=pic20" gives 3,
        // not 20. An entry without "=" names no event.
        const int equals = int(entry.indexOf(u'='));
        if (equals < 0)
            continue;
        const QString numbers = entry.left(equals);
        qint64 number = 0;
        bool inNumber = false;
        for (const QChar c : numbers) {
            if (c.unicode() >= u'0' && c.unicode() <= u'9') {
                // Saturate: a number past the list's limit is refused by the list, not wrapped.
                number = std::min<qint64>(number * 10 + (c.unicode() - u'0'), MaximumRangeItems + 1);
                inNumber = true;
            } else if (inNumber) {
                highest = std::max(highest, number);
                number = 0;
                inNumber = false;
            }
        }
        // A number that ends the left part has no character after it to close it, as the 5 in
        // "5=b", so it is counted here.
        if (inNumber)
            highest = std::max(highest, number);
    }
    return highest;
}

// The defaults element of the current script, or null.
Defaults* scriptDefaults()
{
    const Script* script = Script::current();
    if (!script)
        return nullptr;
    // The cast gives null both when the script has no such element and when the element found is
    // of another class.
    return dynamic_cast<Defaults*>(script->findElementByQualifiedName(QStringLiteral("defaults")));
}

// The length of one display frame in ms that durations are rounded to; 0 (not rounded) without
// defaults.
double frameInterval()
{
    Defaults* defaults = scriptDefaults();
    return defaults ? defaults->frameDuration() : 0.0;
}

} // namespace

PlainAttributeValue::PlainAttributeValue() = default;
PlainAttributeValue::~PlainAttributeValue() = default;

PlainAttributes::PlainAttributes() = default;
PlainAttributes::~PlainAttributes() = default;

// Maps attributes that set the same thing to the one code their shared record is kept under.
// /validkeys is stored under validresponse, for example, and /font under fontstyle. Writers go
// through record, which maps the code; value does not, so a reader has to ask for the mapped code.
AttributeCode PlainAttributes::recordCode(ElementTypeCode type, AttributeCode code)
{
    switch (code) {
    case attr::font:
        return attr::fontstyle;
    case attr::color:
        return type == element::text ? AttributeCode(attr::txcolor) : code;
    case attr::validkeys:
        return attr::validresponse;
    case attr::correctkeys:
        return attr::correctresponse;
    case attr::responsemode:
        return attr::response;
    case attr::finish:
    case attr::finishlabel:
        // The last page's button of the instructions is one label, however it is given.
        return type == element::instruct ? AttributeCode(attr::lastlabel) : code;
    default:
        return code;
    }
}

// Finds or makes the record of an attribute. Records live on the heap behind their slot, so a
// reference stays good while further records are added; applyResponseValues and /other hold two at
// once.
PlainAttributeValue& PlainAttributes::record(ElementTypeCode type, AttributeCode code)
{
    std::unique_ptr<PlainAttributeValue>& slot = m_values[recordCode(type, code)];
    if (!slot)
        slot = std::make_unique<PlainAttributeValue>();
    return *slot;
}

// Looks the code up as given, without recordCode: asking for validkeys finds nothing even after a
// /validkeys command. Unlike record it makes no entry, so null means that no parser has asked for
// this record yet.
const PlainAttributeValue* PlainAttributes::value(AttributeCode code) const
{
    const auto found = m_values.find(code);
    return found == m_values.end() ? nullptr : found->second.get();
}

PlainAttributeValue* PlainAttributes::value(AttributeCode code)
{
    const auto found = m_values.find(code);
    return found == m_values.end() ? nullptr : found->second.get();
}

// /subjects and /groupassignment both write here and may come in either order, so whichever is
// applied first makes the groups.
SubjectGroups& PlainAttributes::ensureSubjectGroups()
{
    if (!m_subjectGroups)
        m_subjectGroups = std::make_unique<SubjectGroups>();
    return *m_subjectGroups;
}

// Applies the command and finds the record it filled. The result is null, even with the outcome
// Applied, when the value is kept elsewhere: a setting stored by name, an event command in
// m_commands, /subjects, /select, or an obsolete command that stores nothing.
PlainAttributeValue* PlainAttributes::applyAndFind(Element& element, AttributeCommand& command, Outcome& outcome)
{
    outcome = apply(element, command);
    // The outcome has to be checked before the lookup: many cases make the record before parsing,
    // so a refused command can leave one behind.
    if (outcome != Outcome::Applied)
        return nullptr;
    return value(recordCode(element.elementType(), command.code));
}

// Lets an element class act on a parsed value: use gets the record after a successful parse,
// passOn gets the command when there is no parser for it here. The answer is false without a call
// of either when the command was refused or when it was applied but left no record.
bool PlainAttributes::applyThen(Element& element, AttributeCommand& command,
                                const std::function<bool(PlainAttributeValue&)>& use,
                                const std::function<bool(AttributeCommand&)>& passOn)
{
    // The try also covers use and passOn, so a std::exception thrown by either is reported as a
    // command that could not be parsed and does not leave this method.
    try {
        Outcome outcome;
        PlainAttributeValue* parsed = applyAndFind(element, command, outcome);
        if (outcome == Outcome::NotHandled)
            return passOn(command);
        return parsed != nullptr && use(*parsed);
    } catch (const std::exception&) {
        element.reportError(QStringLiteral("Unable to parse command."));
        return false;
    }
}

// Sorts the parsers' integer answers into an outcome: 0 or more is Applied, NoParser (-2) is
// NotHandled, and any other negative number is Refused. A parser must therefore not answer -2 for
// a bad value, since the command would then be passed on instead of refused.
PlainAttributes::Outcome PlainAttributes::apply(Element& element, AttributeCommand& command)
{
    // A negative code has no keyword to look up, so the name as written stands in. This is set
    // before the early return below and so holds for an unhandled command too.
    element.setCurrentAttribute(command.code < 0 ? command.name : attributeKeyword(command.code));
    int result = NoParser;
    if (command.code < 0) {
        result = applyNamed(element, command);
    } else {
        const ElementTypeCode type = element.elementType();
        // The range check comes first because the type is used to look up the schema. An attribute
        // outside the schema is left to the caller and reports nothing here.
        if (type < 0 || type >= ElementTypeCount || !elementSchema(type).acceptsAttribute(command.code))
            return Outcome::NotHandled;
        result = dispatch(element, command.code, command.value);
        // The trial data columns count as applied whatever the parser found.
        if (command.code == attr::trialdata && result != NoParser)
            result = 0;
    }
    if (result == NoParser)
        return Outcome::NotHandled;
    return result >= 0 ? Outcome::Applied : Outcome::Refused;
}

// Handles commands whose name has no attribute code. Only an eyetracker keeps them, under the name
// as written, and a value that fails to parse is not stored. For other types the answer is
// NoParser, so that applyThen hands the command on.
int PlainAttributes::applyNamed(Element& element, AttributeCommand& command)
{
    const ElementTypeCode type = element.elementType();
    if (command.name.isEmpty())
        return NoParser;
    if (type == element::eyetracker && hasNoReservedCharacters(command.name)) {
        // A plug-in setting: kept by name for the plug-in, which declares what it reads.
        QString setting;
        const int result = element.parseQuotedString(command.value, setting);
        if (result >= 0)
            m_namedValues.insert(command.name, setting);
        return result;
    }
    return NoParser;
}

// Stores an expression for later use; only emptiness is checked here. The empty case returns
// before the record is touched, so an earlier expression survives it, while a new one replaces the
// old setting whole.
int PlainAttributes::applyExpression(Element& element, AttributeCode code, const QString& text,
                                     qint32 axis, qint32 unit)
{
    const QString expression = text.trimmed();
    if (expression.isEmpty()) {
        element.formatSettingError(QString(parserMessage::InvalidSetting), expression);
        return -1;
    }
    PlainAttributeValue& value = record(element.elementType(), code);
    value.first = std::make_unique<ExpressionSetting>(&element, expression, axis, unit);
    // The whole untrimmed length is returned, as the expression takes up all of the text; it is
    // above 0 here, which apply reads as success.
    return int(text.size());
}

// Picks the family the members must come from, makes the list on first use, sizes it and then
// parses into it. /trials and /pages keep the default family, Trials; the three stimulus
// attributes also make the list with its frames flag set.
int PlainAttributes::applyEventList(Element& element, AttributeCode code, const QString& text)
{
    ElementFamily family = ElementFamily::Trials;
    bool frames = false;
    switch (code) {
    case attr::blocks:
        family = ElementFamily::Blocks;
        break;
    case attr::questions:
        family = ElementFamily::SurveyItems;
        break;
    case attr::frames:
    case attr::stimulusframes:
    case attr::stimulustimes:
        family = ElementFamily::Stimuli;
        frames = true;
        break;
    default:
        break;
    }
    PlainAttributeValue& value = record(element.elementType(), code);
    // The list is kept across commands, so a second command of the same attribute parses into the
    // same list, and the filter is set once.
    if (!value.events) {
        value.events = std::make_unique<EventList>(frames);
        // A survey runs survey pages only.
        if (code == attr::pages) {
            value.events->memberFilter = [](const Element& member) {
                return member.elementType() == element::surveypage;
            };
        }
    }
    // Empty text goes straight to the parser, without sizing the list first.
    if (text.trimmed().isEmpty())
        return element.parseEventList(*value.events, text, family);
    // A list is sized for the highest event number it is given; a later command that names a
    // higher number starts the list anew.
    const qint64 highest = highestEventNumber(text);
    // With a list of size 4, "[2=a]" leaves the size alone and "[6=b]" asks for 6. A number beyond
    // the limit arrives as MaximumRangeItems + 1; when resize refuses it, the command ends before
    // the parser runs.
    if (highest > value.events->size() && !value.events->resize(highest)) {
        element.formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
        return -1;
    }
    return element.parseEventList(*value.events, text, family);
}

// Finds the device whose responses the element's texts are read for, the strongest source first.
// Survey items and pages ignore any /inputdevice; after that the element's own setting beats the
// device implied by its type, then comes the one of the defaults element, then the keyboard. The
// answer is taken while a command is applied, so an /inputdevice applied after /validresponse does
// not change how that text was read.
int PlainAttributes::inputDevice(const Element& element) const
{
    const ElementTypeCode type = element.elementType();
    if (isSurveyItem(type))
        return InputDeviceSurveyPage;
    if (type == element::surveypage)
        return InputDeviceSurveyPage;
    if (const PlainAttributeValue* device = value(attr::inputdevice); device && device->device)
        return device->device->kind;
    if (type == element::likert)
        return InputDeviceLikert;
    if (type == element::openended)
        return InputDeviceOpenEnded;
    if (type == element::namingtrial)
        return InputDeviceSpeech;
    if (Defaults* defaults = scriptDefaults())
        return defaults->inputDevice().kind;
    return InputDeviceKeyboard;
}

// Parses the response sets, each kept in the record of its main attribute. The valid set is made
// whichever of the codes comes in, because the correct responses are parsed with it at hand, even
// when no /validresponse has been applied yet.
int PlainAttributes::applyResponseValues(Element& element, AttributeCode code, const QString& text)
{
    const ElementTypeCode type = element.elementType();
    const int device = inputDevice(element);
    PlainAttributeValue& valid = record(type, attr::validresponse);
    if (!valid.values)
        valid.values = std::make_unique<ValidResponseValues>(&element);
    // The static_cast relies on this slot holding a ValidResponseValues, as made just above.
    // Storing another kind of set under validresponse would break it.
    auto* validValues = static_cast<ValidResponseValues*>(valid.values.get());
    switch (code) {
    case attr::validresponse:
    case attr::validkeys:
        return element.parseResponseValues(text, *validValues, device);
    case attr::correctresponse:
    case attr::correctkeys: {
        PlainAttributeValue& correct = record(type, attr::correctresponse);
        if (!correct.values)
            correct.values = std::make_unique<CorrectResponseValues>(&element);
        auto& correctValues = static_cast<CorrectResponseValues&>(*correct.values);
        // A naming trial's spoken answers are its own sets: no fallback for the valid ones.
        if (type == element::namingtrial)
            return element.parseResponseValues(text, correctValues, device);
        return element.parseCorrectResponses(text, validValues, correctValues, device);
    }
    case attr::nextkey:
    case attr::prevkey: {
        // Each command fills a new set.
        PlainAttributeValue& keys = record(type, code);
        keys.values = std::make_unique<CorrectResponseValues>(&element);
        return element.parseResponseValues(text, *keys.values, device);
    }
    default:
        return NoParser;
    }
}

// Chooses the parser in two steps: a scalar rule for this type and code wins, and the switch is
// reached only without one. The answer is the parser's own result, or NoParser. Parsers write
// directly into the record or member passed to them, so what a refused command leaves there
// depends on the parser.
int PlainAttributes::dispatch(Element& element, AttributeCode code, const QString& text)
{
    const ElementTypeCode type = element.elementType();

    // Keywords, switches and numbers.
    if (findScalarAttributeRule(type, code)) {
        PlainAttributeValue& value = record(type, code);
        const int result = element.parseScalarAttribute(code, text, value.scalar);
        // The method is copied next to the groups that /subjects fills, so that both are found in
        // one place.
        if (code == attr::groupassignment)
            ensureSubjectGroups().method = value.scalar.integer;
        // /italic of a text also changes the font that /font or /fontstyle gave it.
        if (code == attr::italic && result >= 0) {
            // One lookup covers /font and /fontstyle, since recordCode keeps both under fontstyle.
            // It uses find so as not to make an empty record. Order matters: an /italic applied
            // before the font finds nothing to change and stays in its own record.
            const auto font = m_values.find(attr::fontstyle);
            if (font != m_values.end() && font->second->font)
                font->second->font->setItalic(value.scalar.flag);
        }
        return result;
    }

    using namespace element;
    // The bare type names in the cases, such as port or survey, come from the namespace element.
    // The parameter of the same name does not hide it, because only namespaces, types and
    // templates are considered before "::" and only namespaces in a using directive.
    switch (code) {
    // ---- Obsolete, without a parser
    case attr::blocktimeout:
    case attr::header:
    case attr::numitems:
    case attr::responseframe:
    case attr::responsetime:
    case attr::srautogain:
    case attr::srthreshold:
    case attr::srtimeout:
        // A warning and 0, so the command counts as applied: the text is neither read nor stored,
        // and the command is not passed on.
        element.reportWarning(ObsoleteCommand);
        return 0;

    // ---- Expressions evaluated when used
    case attr::anchorwidth:
    case attr::beginresponseframe:
    case attr::beginresponsetime:
    case attr::defaultresponse:
    case attr::increment:
    case attr::itemspacing:
    case attr::maxchars:
    case attr::minchars:
    case attr::pan:
    case attr::posttrialpause:
    case attr::pretrialpause:
    case attr::timeout:
    case attr::trialduration:
    case attr::volume:
        return applyExpression(element, code, text, ExpressionSetting::NoAxis, ARExtent::NoUnit);
    case attr::response:
        // A listener's answer to a message it received.
        if (type == tcpiplistener)
            return applyExpression(element, code, text, ExpressionSetting::NoAxis, ARExtent::NoUnit);
        // For all other types /response means the same as /responsemode, and recordCode treats the
        // two as one.
        [[fallthrough]];
    case attr::responsemode: {
        // The owned response is made once, on the first such command. m_response is pointed at it
        // only while still null, so a response chosen before is not replaced here.
        if (!m_ownResponse) {
            m_ownResponse = makeElement<Response>(&element, QStringLiteral("response"),
                                                  int(Element::NamedAfterOwner));
            if (!m_response)
                m_response = m_ownResponse.get();
        }
        return element.parseResponse(text, m_response);
    }
    case attr::width:
        return applyExpression(element, code, text, ExpressionSetting::Horizontal, ARExtent::Px);
    case attr::height:
        return applyExpression(element, code, text, ExpressionSetting::Vertical, ARExtent::Px);
    case attr::hposition:
        return applyExpression(element, code, text, ExpressionSetting::Horizontal, ARExtent::Pct);
    case attr::vposition:
        return applyExpression(element, code, text, ExpressionSetting::Vertical, ARExtent::Pct);

    // ---- Quoted strings, labels and single words
    case attr::backlabel:
    case attr::buttonlabel:
    case attr::format:
    case attr::nextlabel:
    case attr::password:
    case attr::plugin:
    case attr::userid:
        return element.parseQuotedString(text, record(type, code).text);
    case attr::finish:
    case attr::finishlabel:
    case attr::lastlabel:
    case attr::prevlabel:
        if (type == instruct)
            return element.parseQuotedLabel(text, record(type, code).text);
        return element.parseQuotedString(text, record(type, code).text);
    case attr::file:
    case attr::directory:
        // A batch can name several files, so its paths collect in texts and are given the script's
        // base folder, or an empty one when no script is current. Other types keep a single quoted
        // string in text.
        if (type == batch) {
            const Script* script = Script::current();
            return element.parseBatchPath(text, script ? script->baseFolder() : QString(),
                                          record(type, code).texts);
        }
        return element.parseQuotedString(text, record(type, code).text);
    case attr::caption:
    case attr::subcaption:
        return element.parseCaption(text, record(type, code).text);
    case attr::trialcode:
        return element.parseTrialCode(text, record(type, code).text);
    case attr::product:
    case attr::rwlatencymetric: {
        PlainAttributeValue& value = record(type, code);
        // The value may be a quoted string or one bare word. For the bare word, checkAttributeEnd
        // is given the place where readWord stopped, to check what follows it.
        if (text.trimmed().startsWith(QuoteCharacter))
            return element.parseQuotedString(text, value.text);
        QString word;
        const int end = readWord(text, 0, word);
        if (word.isEmpty()) {
            element.formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
            return -1;
        }
        value.text = word;
        return element.checkAttributeEnd(text, end, 0);
    }

    // ---- Colours and fonts
    case attr::screencolor:
    case attr::txbgcolor: {
        PlainAttributeValue& value = record(type, code);
        if (!value.color)
            value.color = std::make_unique<ColorSetting>(&element);
        return element.parseColorInto(text, *value.color);
    }
    case attr::txcolor:
    case attr::color: {
        PlainAttributeValue& value = record(type, code);
        // The survey types hand over the pointer itself, so the parser can make the setting. The
        // other types get a setting made here once and written again by later commands.
        if (type == survey || type == surveypage || isSurveyItem(type))
            return element.parseNewColor(text, value.color);
        if (!value.color)
            value.color = std::make_unique<ColorSetting>(&element);
        if (type == clock || type == instruct)
            return element.parseColorInto(text, *value.color);
        return element.checkAttributeEnd(text, element.parseColor(text, 0, *value.color), 0);
    }
    case attr::erase: {
        // Three forms share this attribute: bits for port and xid, a flag alone for types that are
        // not visual stimuli (the null says there is no colour to fill), and a flag with a colour
        // for visual stimuli.
        PlainAttributeValue& value = record(type, code);
        if (type == port || type == xid)
            return element.parseItemBits(text, value.eraseFlag, value.eraseValue);
        if (!isVisualStimulusType(type))
            return element.parseEraseColor(text, value.eraseFlag, nullptr);
        if (!value.color)
            value.color = std::make_unique<ColorSetting>(&element);
        return element.parseEraseColor(text, value.eraseFlag, value.color.get());
    }
    case attr::fontstyle:
    case attr::itemfontstyle:
    case attr::navigationbuttonfontstyle:
    case attr::pagefontstyle:
    case attr::responsefontstyle:
    case attr::subcaptionfontstyle:
        // For /fontstyle this is the same font pointer that /font writes, as recordCode maps both
        // to one record.
        return element.parseFontStyle(text, record(type, code).font);
    case attr::font:
        return element.parseFont(text, record(type, code).font);

    // ---- Event lists, event commands and branches
    case attr::blocks:
    case attr::frames:
    case attr::pages:
    case attr::questions:
    case attr::stimulusframes:
    case attr::stimulustimes:
    case attr::trials:
        return applyEventList(element, code, text);
    case attr::branch:
    case attr::correcttarget:
    case attr::iscorrectresponse:
    case attr::isvalidresponse:
    case attr::latencytarget:
    case attr::onblockbegin:
    case attr::onblockend:
    case attr::onexptbegin:
    case attr::onexptend:
    case attr::onmessagereceived:
    case attr::onprepare:
    case attr::ontrialbegin:
    case attr::ontrialend:
    case attr::postinstructions:
    case attr::preinstructions:
    case attr::quit:
    case attr::skip:
    case attr::stop:
    case attr::undodraw:
        // These collect in m_commands rather than in a record, so value finds nothing under their
        // codes and applyThen does not call use for them.
        return element.parseEventCommand(code, text, m_commands);

    // ---- Responses and feedback
    case attr::correctkeys:
    case attr::correctresponse:
    case attr::nextkey:
    case attr::prevkey:
    case attr::validkeys:
    case attr::validresponse:
        return applyResponseValues(element, code, text);
    case attr::responsetrial: {
        // Only a rule that names its trial is kept: a refused value leaves nothing for the run to
        // follow.
        auto rule = std::make_unique<ResponseTrialRule>(&element);
        const int result = element.parseResponseTrial(text, *rule, inputDevice(element));
        // Rules add up: a second /responsetrial puts another rule behind the first instead of
        // replacing it. The rule is parsed into a local object, so a refused one is simply dropped
        // and makes no record.
        if (result >= 0 && rule->trial)
            record(type, code).responseTrials.push_back(std::move(rule));
        return result;
    }
    case attr::responsemessage: {
        // Likewise only feedback that names its stimulus.
        auto feedback = std::make_unique<ResponseFeedback>(&element);
        const int result =
            element.parseResponseMessage(text, *feedback, inputDevice(element), frameInterval());
        if (result >= 0 && feedback->stimulus)
            record(type, code).feedback.push_back(std::move(feedback));
        return result;
    }
    case attr::correctmessage:
    case attr::errormessage: {
        PlainAttributeValue& value = record(type, code);
        // Unlike /responsemessage, these keep one feedback. It is made on the first command and
        // parsed into again by later ones, so front() always has an element.
        if (value.feedback.empty())
            value.feedback.push_back(std::make_unique<ResponseFeedback>(&element));
        return element.parseFeedbackMessage(text, *value.feedback.front(), frameInterval());
    }
    case attr::blockfeedback: {
        PlainAttributeValue& value = record(type, code);
        if (!value.blockFeedback)
            value.blockFeedback = std::make_unique<BlockFeedback>();
        return element.parseBlockFeedback(text, *value.blockFeedback);
    }
    case attr::mask: {
        PlainAttributeValue& value = record(type, code);
        // The bit mask of a port or xid stimulus; the text masks of the text entries.
        if (type == port || type == xid)
            return element.parseQuotedString(text, value.text);
        if (!value.masks)
            value.masks = std::make_unique<InputMaskList>();
        return element.parseMask(text, *value.masks);
    }
    case attr::monkeyresponse:
        return element.parseMonkeyResponse(text, record(type, code).monkeyResponse);
    case attr::inputdevice: {
        // inputDevice reads this record back when later response attributes are parsed.
        PlainAttributeValue& value = record(type, code);
        if (!value.device)
            value.device = std::make_unique<InputDeviceSetting>();
        return element.parseInputDevice(text, *value.device, runParallelPort());
    }

    // ---- Stimuli, items and selection
    case attr::bgstim:
        return element.parseBackgroundStimuli(text, record(type, code).elements);
    case attr::area: {
        PlainAttributeValue& value = record(type, code);
        return element.parseArea(text, value.first, value.second);
    }
    case attr::select: {
        // The element's own counter is made once and becomes the item selector unless one is
        // already set. The parser gets the address of m_itemSelector as well as the counter, so it
        // can point the selector at something else.
        if (!m_ownCounter) {
            m_ownCounter = makeElement<Counter>(&element, QStringLiteral("itemselector"),
                                                int(Element::NamedAfterOwner));
            if (!m_itemSelector)
                m_itemSelector = m_ownCounter.get();
        }
        return element.parseSelect(m_ownCounter.get(), &m_itemSelector, text);
    }
    case attr::items: {
        PlainAttributeValue& value = record(type, code);
        if (type == port || type == xid)
            return element.parseItems(text, value.items);
        return element.parseStimulusItems(text, value.items);
    }
    case attr::anchors:
        return element.parseAnchors(text, record(type, code).scalePoints);
    case attr::buttonvalues:
        return element.parseButtonValues(text, record(type, code).scalePoints);
    case attr::columns:
        return element.parseColumns(text, record(type, code).texts);
    case attr::labels: {
        // A data file's /labels is a switch (see the scalar rules); a slider's names its ticks.
        PlainAttributeValue& value = record(type, code);
        if (type == summarydata)
            return element.parseBoolean(text, value.scalar.flag);
        return element.parseLabelList(text, value.texts);
    }
    case attr::options:
    case attr::optionvalues: {
        PlainAttributeValue& value = record(type, code);
        // Cleared before parsing, so a second /options replaces the first list instead of adding
        // to it. The old entries are gone even if the new text is then refused. /labels above
        // passes its texts on without clearing them.
        value.texts.clear();
        return element.parseLabelList(text, value.texts);
    }
    case attr::other:
        // The parser also gets the texts of /options. If none was applied yet, record makes an
        // empty one here, so value(attr::options) is no longer null afterwards.
        return element.parseOtherOption(text, record(type, code).other,
                                        record(type, attr::options).texts);
    case attr::encrypt: {
        PlainAttributeValue& value = record(type, code);
        return element.parseEncrypt(text, value.scalar.integer, value.scalar.text);
    }
    case attr::separatefiles: {
        PlainAttributeValue& value = record(type, code);
        // The matched keyword's code lands in the integer, not in the flag, so readers of this
        // record must look there.
        const int end = element.parseKeyword(text, 0, SwitchKeywords, value.scalar.integer);
        return element.checkAttributeEnd(text, end, 0);
    }

    // ---- Layout
    case attr::size: {
        PlainAttributeValue& value = record(type, code);
        // The unit differs by type: percent for survey items, pixels for the rest. /windowsize
        // below has its own split, with pixels for instruct and percent otherwise.
        const qint32 unit = isSurveyItem(type) ? ARExtent::Pct : ARExtent::Px;
        return element.parseSize(text, value.first, value.second, unit);
    }
    case attr::windowsize: {
        PlainAttributeValue& value = record(type, code);
        const qint32 unit = type == instruct ? ARExtent::Px : ARExtent::Pct;
        return element.parseSize(text, value.first, value.second, unit);
    }
    case attr::imagesize:
    case attr::listsize:
    case attr::navigationbuttonsize:
    case attr::slidersize:
    case attr::textboxsize: {
        PlainAttributeValue& value = record(type, code);
        return element.parseSize(text, value.first, value.second, ARExtent::Pct);
    }
    case attr::position:
    case attr::backbuttonposition:
    case attr::nextbuttonposition: {
        PlainAttributeValue& value = record(type, code);
        return element.parsePosition(text, value.first, value.second);
    }
    case attr::range: {
        PlainAttributeValue& value = record(type, code);
        return element.parseRange(text, value.first, value.second);
    }

    // ---- Ports, signals, drawing and trial data
    case attr::port:
        return element.parsePort(text, record(type, code).port, true, runParallelPort());
    case attr::pretrialsignal:
    case attr::posttrialsignal:
        return element.parseSignal(text, record(type, code).signal, runParallelPort());
    case attr::draw:
        return element.parseDraw(text, record(type, code).brush);
    case attr::trialdata:
        return element.parseTrialData(text, record(type, code).texts);

    // ---- Between-subjects groups
    case attr::subjects: {
        // The groups and their count go into the shared SubjectGroups instead of a record, beside
        // the method from /groupassignment.
        SubjectGroups& groups = ensureSubjectGroups();
        return element.parseSubjectList(text, groups.groups, groups.groupCount);
    }

    default:
        // An attribute the schema accepts but no case reads ends here. apply turns this into
        // NotHandled, and applyThen then offers the command to passOn, so an element class can
        // read it itself.
        return NoParser;
    }
}

} // namespace arvella
