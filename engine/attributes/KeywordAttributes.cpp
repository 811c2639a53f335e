// Element's parsers of keywords and switches and of the small values built on them (data format,
// encryption, the monkey's latency distribution), and the table of which scalar attribute of which
// element type each parser reads.

#include "engine/attributes/KeywordAttributes.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

#include <iterator>

namespace arvella {

// Reads one word at start and looks it up in the table. index is -1 on each failure; on success
// the returned position lies behind the word, and what follows is left for the caller to check.
// start may equal the text size, which leaves nothing to read; a position outside 0 to size is
// refused before any character is touched.
int Element::parseKeyword(const QString& text, int start, const char* const* table, int count, int& index)
{
    index = -1;
    if (start < 0 || start > text.size()) {
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }
    QString word;
    const int end = readWord(text, start, word);
    // The index doubles as the code that callers compare with constants such as SwitchFalse or
    // DataFormatComma, so the order of a table and its constants must change together. The tables
    // must also stay sorted for the lookup.
    index = lookupKeyword(word, table, count);
    if (index < 0) {
        formatSettingError(QString(parserMessage::InvalidSetting), word);
        return -1;
    }
    return end;
}

// A refused word leaves code at -1 and therefore gives false as well, so the flag alone does not
// tell the two apart.
int Element::parseBoolean(const QString& text, bool& flag)
{
    int code = -1;
    const int end = parseKeyword(text, 0, SwitchKeywords, code);
    flag = code == SwitchTrue;
    return checkAttributeEnd(text, end, 0);
}

// Turns the format keyword into the delimiter and also hands out its code. After a refused word
// formatCode is -1 and delimiter keeps the value the caller passed in.
int Element::parseDataFormat(const QString& text, QString& delimiter, int& formatCode)
{
    const int end = parseKeyword(text, 0, DataFormatKeywords, formatCode);
    switch (formatCode) {
    case DataFormatComma:
        delimiter = QStringLiteral(",");
        break;
    // Fixed is accepted with a warning and gets the tab delimiter, but formatCode stays
    // DataFormatFixed. Code that must treat both kinds as tab delimited has to go by the
    // delimiter.
    case DataFormatFixed:
        delimiter = QStringLiteral("\t");
        reportWarning(QStringLiteral(
            "Fixed format data is no longer supported. Data will be saved in tab delimited format."));
        break;
    case DataFormatFree:
        delimiter = QStringLiteral(" ");
        break;
    case DataFormatTab:
        delimiter = QStringLiteral("\t");
        break;
    default:
        break;
    }
    return checkAttributeEnd(text, end, 0);
}

// Accepts the false keyword, the true keyword alone, or true followed by a quoted password in
// parentheses. mode is written before the rest is read, so it can be SwitchTrue although the
// result is -1. password is written only for true alone or for a non-empty quoted text.
int Element::parseEncrypt(const QString& text, int& mode, QString& password)
{
    QString word;
    const int wordEnd = readWord(text, 0, word);
    mode = lookupKeyword(word, SwitchKeywords, int(std::size(SwitchKeywords)));
    if (mode < 0) {
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }
    if (mode == SwitchFalse)
        return checkAttributeEnd(text, wordEnd, 0);

    const int size = int(text.size());
    // Only blanks behind the word mean that no password was given. The text size is returned
    // because everything has been consumed.
    if (skipBlanks(text, wordEnd) >= size) {
        password = defaultFilePassword();
        return size;
    }

    int open = -1;
    int close = -1;
    if (!findParentheses(text, wordEnd, open, close))
        return -1;
    // The literal text between the next two double quotes, which must close inside the
    // parentheses.
    const int firstQuote = int(text.indexOf(QuoteCharacter, open + 1));
    // With true ("ab") the quotes stand at 6 and 9 and the parenthesis closes at 10, so the
    // password is the 2 characters from 7. The very next quote ends it: a password cannot contain
    // a double quote, and "~" does not escape one here.
    const int secondQuote = firstQuote < 0 ? -1 : int(text.indexOf(QuoteCharacter, firstQuote + 1));
    if (secondQuote < 0 || secondQuote > close) {
        reportError(QString(parserMessage::MissingQuotes));
        return -1;
    }
    const QString given = text.mid(firstQuote + 1, secondQuote - firstQuote - 1);
    if (given.isEmpty())
        return checkAttributeEnd(text, secondQuote + 1, close);
    password = given;
    return secondQuote + 1;
}

// Reads the distribution's kind and then the one or two whole numbers that belong to it. kind is
// stored even when it was refused (-1), and the fields of the other kinds keep their earlier
// values, so a reader must choose the fields by kind.
int Element::parseMonkeySetting(const QString& text, LatencyDistribution& distribution)
{
    int kind = -1;
    const int wordEnd = parseKeyword(text, 0, DistributionKeywords, kind);
    distribution.kind = kind;
    // A refused kind (-1) is reported as a missing "(" as well.
    int open = -1;
    int close = -1;
    if (!findParentheses(text, wordEnd, open, close))
        return -1;

    int position = open + 1;
    switch (kind) {
    case DistributionConstant:
        position = readIntegerSetting(text, position, distribution.constantOrMean);
        break;
    case DistributionNormal:
        position = readIntegerSetting(text, position, distribution.constantOrMean);
        // The second number is read only after the first succeeded, so that a negative position
        // does not reach skipSeparators. For the numbers 400 and 50 the mean becomes 400 and the
        // standard deviation 50.
        if (position >= 0)
            position = readIntegerSetting(text, skipSeparators(text, position), distribution.standardDeviation);
        break;
    case DistributionUniform:
        position = readIntegerSetting(text, position, distribution.uniformMinimum);
        if (position >= 0)
            position = readIntegerSetting(text, skipSeparators(text, position), distribution.uniformMaximum);
        break;
    // A word added to DistributionKeywords without a case of its own above is refused here, after
    // kind has been stored.
    default:
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }
    return checkAttributeEnd(text, position, close);
}

// ---- Which parser reads which scalar attribute ------------------------------------------------

namespace {

// Element types that a rule covers beyond its listed ones, each only where the schema gives the
// type the attribute.
enum class TypeGroup {
    None,
    EventElements,    // expt, block, trial and its kinds, survey, survey pages and questions
    TrialKinds,       // trial, likert, namingtrial, openended, surveypage
    QuestionElements, // likert, openended
    SurveyItems,      // caption, checkboxes, dropdown, image, listbox, radiobuttons, slider, textbox
    OptionItems,      // checkboxes, dropdown, listbox, radiobuttons
    VisualStimuli,
    Stimuli,
};

// Groups nest through recursion: openended is an event element because it is a trial kind. A type
// added to TrialKinds therefore also joins EventElements, and one added to OptionItems also joins
// SurveyItems, with every rule that names the wider group.
bool inGroup(TypeGroup group, ElementTypeCode type)
{
    switch (group) {
    case TypeGroup::None:
        return false;
    case TypeGroup::EventElements:
        return type == element::expt || type == element::block || type == element::survey
               || inGroup(TypeGroup::TrialKinds, type);
    case TypeGroup::TrialKinds:
        return type == element::trial || type == element::likert || type == element::namingtrial
               || type == element::openended || type == element::surveypage;
    case TypeGroup::QuestionElements:
        return type == element::likert || type == element::openended;
    case TypeGroup::SurveyItems:
        return type == element::caption || type == element::image || type == element::slider
               || type == element::textbox || inGroup(TypeGroup::OptionItems, type);
    case TypeGroup::OptionItems:
        return type == element::checkboxes || type == element::dropdown || type == element::listbox
               || type == element::radiobuttons;
    case TypeGroup::VisualStimuli:
        return isVisualStimulusType(type);
    case TypeGroup::Stimuli:
        return isStimulusType(type);
    }
    return false;
}

// One row of the rule table. The array has room for three types and the closing -1, which the
// groupassignment row uses up; a fourth type needs a longer array or a second row.
struct RuleEntry
{
    AttributeCode attribute;
    // The types named by the rule, taken whatever the schema says; -1 ends the list.
    ElementTypeCode types[4];
    TypeGroup group;
    ScalarAttributeRule rule;
};

// The end mark is needed because aggregate initialization fills the unused places with zeros:
// {data, X} is stored as data, -1, 0, 0. Without it the search would compare a type with those
// zeros as if they were listed.
constexpr ElementTypeCode X = -1;

// N is deduced from the array, so the stored size follows the table when words are added. The
// table must be passed as an array, not as a pointer.
template <int N>
constexpr ScalarAttributeRule keywordRule(const char* const (&table)[N])
{
    return {ScalarParser::Keyword, table, N, 0, NoUpperLimit};
}

// booleanRule and switchRule read the same words but store the result in different places: the
// first in value.flag, the second in value.integer, where a refusal stays visible as -1. Moving an
// attribute from one to the other means changing the code that reads its value too.
constexpr ScalarAttributeRule booleanRule{ScalarParser::Boolean, nullptr, 0, 0, NoUpperLimit};
constexpr ScalarAttributeRule switchRule = keywordRule(SwitchKeywords);

constexpr ScalarAttributeRule rangeRule(int minimum, int maximum = NoUpperLimit)
{
    return {ScalarParser::IntegerInRange, nullptr, 0, minimum, maximum};
}

constexpr ScalarAttributeRule parserRule(ScalarParser parser)
{
    return {parser, nullptr, 0, 0, NoUpperLimit};
}

using namespace element;

// An attribute may have several rows when its types need different parsers: resetinterval is an
// integer setting for counter and list, but a number from 0 up for defaults and stimuli. The order
// of rows matters only where two of them take the same type for the same attribute, since the
// first one found wins.
const RuleEntry Rules[] = {
    // Switches read by parseBoolean.
    {attr::audit, {data, X}, TypeGroup::None, booleanRule},
    {attr::labels, {data, X}, TypeGroup::None, booleanRule},
    {attr::italic, {defaults, text, X}, TypeGroup::None, booleanRule},
    {attr::allowrepeats, {counter, X}, TypeGroup::None, booleanRule},
    {attr::showborders, {html, X}, TypeGroup::None, booleanRule},
    {attr::showscrollbars, {html, X}, TypeGroup::None, booleanRule},
    {attr::multiline, {openended, textbox, X}, TypeGroup::None, booleanRule},
    {attr::required, {openended, X}, TypeGroup::SurveyItems, booleanRule},
    {attr::playthrough, {sound, video, X}, TypeGroup::None, booleanRule},
    {attr::loop, {video, X}, TypeGroup::None, booleanRule},
    {attr::recorddata, {X}, TypeGroup::EventElements, booleanRule},
    {attr::mouse, {X}, TypeGroup::QuestionElements, booleanRule},

    // Switches read as keywords of the switch table (code 0 false, 1 true, -1 refused).
    {attr::mouse, {instruct, X}, TypeGroup::None, switchRule},
    {attr::separatefiles, {data, survey, X}, TypeGroup::None, switchRule},
    {attr::showbackbutton, {survey, surveypage, X}, TypeGroup::None, switchRule},
    {attr::showpagenumbers, {survey, surveypage, X}, TypeGroup::None, switchRule},
    {attr::showprogressbar, {survey, X}, TypeGroup::None, switchRule},
    {attr::showquestionnumbers, {survey, surveypage, X}, TypeGroup::None, switchRule},
    {attr::bidirectional, {defaults, X}, TypeGroup::None, switchRule},
    {attr::replace, {list, X}, TypeGroup::None, switchRule},
    {attr::showticks, {slider, X}, TypeGroup::None, switchRule},
    {attr::showtooltips, {slider, X}, TypeGroup::None, switchRule},
    {attr::screencapture, {X}, TypeGroup::EventElements, switchRule},
    {attr::showmousecursor, {X}, TypeGroup::EventElements, switchRule},

    // Words of the other value-name tables.
    {attr::groupassignment, {expt, variables, batch, X}, TypeGroup::None, keywordRule(GroupAssignmentKeywords)},
    {attr::halign, {defaults, X}, TypeGroup::VisualStimuli, keywordRule(HorizontalAlignmentKeywords)},
    {attr::valign, {defaults, X}, TypeGroup::VisualStimuli, keywordRule(VerticalAlignmentKeywords)},
    {attr::hjustify, {text, X}, TypeGroup::None, keywordRule(HorizontalAlignmentKeywords)},
    {attr::vjustify, {text, X}, TypeGroup::None, keywordRule(VerticalAlignmentKeywords)},
    {attr::responseinterrupt, {trial, X}, TypeGroup::TrialKinds, keywordRule(ResponseInterruptKeywords)},
    {attr::mode, {clock, X}, TypeGroup::None, keywordRule(ClockModeKeywords)},
    {attr::mode, {response, X}, TypeGroup::None, keywordRule(ResponseModeKeywords)},
    {attr::resetrate, {clock, X}, TypeGroup::None, keywordRule(SelectionRateKeywords)},
    {attr::selectionrate, {counter, list, X}, TypeGroup::Stimuli, keywordRule(SelectionRateKeywords)},
    {attr::subport, {port, X}, TypeGroup::None, keywordRule(SubportKeywords)},
    {attr::srsignal, {response, X}, TypeGroup::None, keywordRule(SpeechSignalKeywords)},
    {attr::shape, {shape, X}, TypeGroup::None, keywordRule(ShapeKeywords)},
    {attr::orientation, {survey, surveypage, X}, TypeGroup::SurveyItems, keywordRule(OrientationKeywords)},
    {attr::order, {X}, TypeGroup::OptionItems, keywordRule(SelectionModeKeywords)},

    // Whole numbers within limits.
    {attr::com1baudrate, {defaults, X}, TypeGroup::None, rangeRule(1)},
    {attr::com2baudrate, {defaults, X}, TypeGroup::None, rangeRule(1)},
    {attr::refreshrate, {defaults, X}, TypeGroup::None, rangeRule(1)},
    {attr::fontquality, {defaults, text, X}, TypeGroup::None, rangeRule(0, 5)},
    {attr::joystickthreshold, {defaults, X}, TypeGroup::None, rangeRule(0, 100)},
    {attr::voicekeythreshold, {defaults, X}, TypeGroup::None, rangeRule(0, 100)},
    {attr::resetinterval, {defaults, X}, TypeGroup::Stimuli, rangeRule(0)},
    {attr::wait, {instruct, X}, TypeGroup::None, rangeRule(0)},
    {attr::aoidurationthreshold, {eyetracker, X}, TypeGroup::None, rangeRule(0)},
    {attr::aoihitcountthreshold, {eyetracker, X}, TypeGroup::None, rangeRule(1)},
    {attr::numframes, {trial, X}, TypeGroup::TrialKinds, rangeRule(1)},
    {attr::numpoints, {likert, X}, TypeGroup::None, rangeRule(1, 100)},
    {attr::charlimit, {openended, X}, TypeGroup::None, rangeRule(1)},
    {attr::linelength, {openended, X}, TypeGroup::None, rangeRule(1)},
    {attr::numlines, {openended, X}, TypeGroup::None, rangeRule(1)},
    {attr::port, {tcpiplistener, X}, TypeGroup::None, rangeRule(0, 32767)},
    {attr::pulseduration, {xid, X}, TypeGroup::None, rangeRule(0, 255)},
    {attr::percentcorrect, {monkey, X}, TypeGroup::None, rangeRule(0, 100)},

    // The small parsers.
    {attr::inputmask, {trial, X}, TypeGroup::TrialKinds, parserRule(ScalarParser::BitMask)},
    {attr::poolsize, {list, X}, TypeGroup::None, parserRule(ScalarParser::IntegerSetting)},
    {attr::maxrunsize, {list, X}, TypeGroup::None, parserRule(ScalarParser::IntegerSetting)},
    {attr::resetinterval, {counter, list, X}, TypeGroup::None, parserRule(ScalarParser::IntegerSetting)},
    {attr::format, {data, X}, TypeGroup::None, parserRule(ScalarParser::DataFormat)},
    {attr::encrypt, {data, survey, X}, TypeGroup::None, parserRule(ScalarParser::Encrypt)},
    {attr::latencydistribution, {monkey, X}, TypeGroup::None, parserRule(ScalarParser::MonkeySetting)},
};

bool listsType(const RuleEntry& entry, ElementTypeCode type)
{
    for (const ElementTypeCode listed : entry.types) {
        if (listed == X)
            return false;
        if (listed == type)
            return true;
    }
    return false;
}

} // namespace

// Finds the rule in two passes over the table, or returns null when no row fits. The pointer leads
// into the static table, so it stays valid and must not be deleted. The range check keeps a type
// outside 0 to ElementTypeCount - 1 away from elementSchema.
const ScalarAttributeRule* findScalarAttributeRule(ElementTypeCode type, AttributeCode attribute)
{
    if (type < 0 || type >= ElementTypeCount)
        return nullptr;
    // Listed types first: an attribute may have a named type's own parser besides a group's.
    for (const RuleEntry& entry : Rules) {
        if (entry.attribute == attribute && listsType(entry, type))
            return &entry.rule;
    }
    // Group members count only if their schema has the attribute. For responseinterrupt, trial is
    // listed and was taken by the first pass without asking the schema, while likert gets here
    // through TrialKinds and needs its schema's consent.
    for (const RuleEntry& entry : Rules) {
        if (entry.attribute == attribute && inGroup(entry.group, type)
            && elementSchema(type).acceptsAttribute(attribute))
            return &entry.rule;
    }
    return nullptr;
}

// Looks up the rule for this element's type and runs its parser. The parser decides which field of
// value is filled: flag for booleans, integer for keywords and numbers, integer and text together
// for the data format (code, delimiter) and encryption (mode, password), distribution for the
// monkey. -2 means that no rule applies, which a caller must keep apart from the -1 of a value
// that was refused.
int Element::parseScalarAttribute(AttributeCode code, const QString& text, ScalarAttributeValue& value)
{
    const ScalarAttributeRule* rule = findScalarAttributeRule(elementType(), code);
    if (!rule)
        return -2;
    switch (rule->parser) {
    case ScalarParser::Boolean:
        return parseBoolean(text, value.flag);
    case ScalarParser::Keyword:
        // parseKeyword stops behind its word, so the rest of the text is checked here;
        // parseBoolean and the other parsers defined above deal with the end of the value
        // themselves.
        return checkAttributeEnd(text, parseKeyword(text, 0, rule->table, rule->tableSize, value.integer), 0);
    case ScalarParser::IntegerInRange:
        return checkAttributeEnd(text, parseIntegerInRange(text, 0, rule->minimum, rule->maximum, value.integer), 0);
    case ScalarParser::BitMask: {
        // The parser starts from the mask already in value.integer, so the caller must set that
        // before the call. Only the low 8 bits take part: 261 goes in as 5, and a stored result
        // lies between 0 and 255.
        quint8 mask = quint8(value.integer);
        const int result = parseBitMask(text, mask);
        // -1 comes only from a missing quote, which leaves the mask as it was.
        if (result != -1)
            value.integer = mask;
        return result;
    }
    case ScalarParser::IntegerSetting:
        return parseIntegerSetting(text, value.integer);
    case ScalarParser::DataFormat:
        return parseDataFormat(text, value.text, value.integer);
    case ScalarParser::Encrypt:
        return parseEncrypt(text, value.integer, value.text);
    case ScalarParser::MonkeySetting:
        return parseMonkeySetting(text, value.distribution);
    }
    // Reached only by a parser code without a case above, and answered like a missing rule.
    return -2;
}

} // namespace arvella
