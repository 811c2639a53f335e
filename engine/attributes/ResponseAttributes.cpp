// Element's parsers of the response attributes: response value lists, response-trial rules and
// response messages, response modes and windows, quit commands and text masks.

#include "engine/attributes/InputMask.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/QuitCommand.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/attributes/ResponseTrialRule.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"

#include <QStringList>

#include <iterator>
#include <limits>

namespace arvella {

namespace {

// The cap is simply the largest qint32, so for durations and timeouts the lower bound passed
// beside it does the limiting: 0 for a message duration, 1 for a timeout.
constexpr int MaximumDuration = std::numeric_limits<qint32>::max();
constexpr int MaximumPercentage = 100;
constexpr int MaximumKeyCode = 255;

// Runs parallel to QuitModifierFlags: the index found here picks the bit there, so "ctrl" at index
// 1 gives ModifierCtrl, which is 2. Entries must be added or reordered in both arrays together.
constexpr const char* const QuitModifierKeywords[] = {"alt", "ctrl", "shift", "win"};
constexpr qint32 QuitModifierFlags[] = {QuitCommand::ModifierAlt, QuitCommand::ModifierCtrl,
                                        QuitCommand::ModifierShift, QuitCommand::ModifierWin};

constexpr QLatin1String WindowTooWideMessage{
    "Invalid setting. Window width must not be greater than twice the window center."};
constexpr QLatin1String InvalidExpressionMessage{"Invalid regular expression: %1."};

// Null also when no script is current, so callers report that case in the same way as an unknown
// name. The lookup happens while the attribute is parsed: an element that the script does not hold
// at that moment is not found.
Element* findInScript(ElementFamily family, const QString& name)
{
    const Script* script = Script::current();
    return script ? script->findElement(family, name) : nullptr;
}

// Accepts the ASCII digits 0 to 9 alone. QString::toInt would also take a minus sign or
// surrounding blanks, so parseQuitCommand asks here first.
bool isDecimalDigits(const QString& text)
{
    // Without this test the loop would run zero times and an empty text would count as a number.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

// ---- Response values ---------------------------------------------------------------------------

int Element::parseResponseValues(const QString& text, ResponseValues& values, int inputDevice)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;

    // Staying below close keeps text.at(position) inside the text. When only separators stand
    // between the parentheses, the loop does not run and nothing is added.
    int position = skipSeparators(text, open + 1);
    while (position < close) {
        QString value;
        // Tells addTextValue whether the value stood in quotes. In ("*" *) the first star goes in
        // as quoted, the second as unquoted.
        bool quoted = false;
        int end = -1;
        if (text.at(position) == QuoteCharacter) {
            quoted = true;
            end = readQuotedText(text, position, value);
            if (end < 0)
                return -1;
        } else if (text.at(position) == u'*') {
            // "*" is the any-response word, but also a word delimiter: take it as a word of its
            // own so that "(*)" means any response instead of a syntax error.
            value = QStringLiteral("*");
            end = position + 1;
        } else {
            end = readWord(text, position, value);
        }
        // Each pass has to move position forward, or the loop would never end.
        const int next = skipSeparators(text, end);
        // A character that neither starts a word nor separates ("=", "[") stops the list before
        // anything is added for it.
        if (next == position) {
            formatSettingError(QString(parserMessage::InvalidSyntax), text.trimmed());
            return -1;
        }
        // Values are added as they are read, so an error further on returns -1 with the earlier
        // ones already in the set.
        values.addTextValue(value, inputDevice, quoted);
        position = next;
    }
    return checkAttributeEnd(text, position, close);
}

int Element::parseCorrectResponses(const QString& text, ValidResponseValues* valid,
                                   CorrectResponseValues& correct, int inputDevice)
{
    // A null valid means there is no set to link. The fallback is set before parsing, so the link
    // exists even when the text is then refused.
    if (valid)
        valid->setFallback(&correct);
    return parseResponseValues(text, correct, inputDevice);
}

namespace {

// The parentheses of a response-trial rule or a response message and the response inside them.
// Returns the position behind the response, or -1 after reporting.
int readRuleResponse(Element& element, const QString& text, ResponseValues& values, int inputDevice,
                     int& close)
{
    int open = -1;
    // close goes back to the caller, which reads its own parts behind the response and then needs
    // the closing position for the end check.
    if (!element.findParentheses(text, 0, open, close))
        return -1;

    const int first = skipBlanks(text, open + 1);
    QString response;
    int end = -1;
    const bool quoted = first < text.size() && text.at(first) == QuoteCharacter;
    if (quoted) {
        // The closing quote is searched for before anything is read, so an unclosed quote is
        // reported while values is still unchanged.
        const int closingQuote = int(text.indexOf(QuoteCharacter, first + 1));
        if (closingQuote < 0) {
            element.reportError(QString(parserMessage::MissingQuotes));
            return -1;
        }
        end = readQuotedAt(text, first, response);
    } else {
        end = readWord(text, first, response);
    }
    // The response is stored before the caller looks up its trial or stimulus, so values can be
    // filled even though the caller ends with -1.
    values.addTextValue(response, inputDevice, quoted);
    return end;
}

} // namespace

// Takes a response and then a trial name. For (57, next) the value 57 goes into rule.values and
// rule.trial points to the trial called next.
int Element::parseResponseTrial(const QString& text, ResponseTrialRule& rule, int inputDevice)
{
    int close = -1;
    const int end = readRuleResponse(*this, text, *rule.values, inputDevice, close);
    if (end < 0)
        return -1;

    QString name;
    const int nameEnd = readWord(text, skipSeparators(text, end), name);
    Element* trial = findInScript(ElementFamily::Trials, name);
    if (!trial) {
        reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("trial"), name);
        return -1;
    }
    rule.trial = trial;
    return checkAttributeEnd(text, nameEnd, close);
}

// Takes three parts in a fixed order: response, stimulus name and duration in ms, as in (57,
// wrong, 300). The stimulus is stored before the duration is read, so a refused duration leaves
// the new stimulus beside the previous duration.
int Element::parseResponseMessage(const QString& text, ResponseFeedback& feedback, int inputDevice,
                                  double frameInterval)
{
    int close = -1;
    const int end = readRuleResponse(*this, text, *feedback.matchValues, inputDevice, close);
    if (end < 0)
        return -1;

    QString name;
    const int nameEnd = readWord(text, skipSeparators(text, end), name);
    Element* stimulus = findInScript(ElementFamily::Stimuli, name);
    if (!stimulus) {
        reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("stimulus"), name);
        return -1;
    }
    feedback.stimulus = stimulus;

    int duration = 0;
    const int durationEnd =
        parseIntegerInRange(text, skipSeparators(text, nameEnd), 0, MaximumDuration, duration);
    if (durationEnd < 0)
        return -1;
    // A stimulus can only stay for whole display frames.
    feedback.duration = roundToMultiple(duration, frameInterval);
    return checkAttributeEnd(text, durationEnd, close);
}

// ---- Response mode and window ------------------------------------------------------------------

int Element::parseResponse(const QString& text, Response*& response)
{
    // response refers to the caller's own pointer: a mode word changes the object it points to,
    // while an element name makes it point to another object. Mode words are tried first, so a
    // response element named like one of them cannot be chosen here.
    QString word;
    const int wordEnd = readWord(text, 0, word);
    int mode = lookupKeyword(word, ResponseModeKeywords, int(std::size(ResponseModeKeywords)));

    if (mode < 0) {
        // Any other word names a response element, whose settings the event then uses.
        auto* named = dynamic_cast<Response*>(findInScript(ElementFamily::Responses, word));
        // Casting a null pointer gives null, so an unknown name and an element that is not a
        // Response end in the same error.
        if (!named) {
            formatSettingError(QString(parserMessage::InvalidSetting), word);
            return -1;
        }
        response = named;
        // The last argument is the position of the closing delimiter; 0 is passed for values that
        // are a plain word without parentheses.
        return checkAttributeEnd(text, wordEnd, 0);
    }
    // A mode needs a response element to hold it; every event makes its own before parsing.
    if (!response)
        return -1;
    // anykey is the older name of anyresponse.
    if (mode == ResponseModeAnyKey)
        mode = ResponseModeAnyResponse;
    // The mode is stored before any arguments are read, so a malformed timeout or window returns
    // -1 with the mode already changed.
    response->setResponseMode(mode);
    if (mode != ResponseModeTimeout && mode != ResponseModeWindow)
        return checkAttributeEnd(text, wordEnd, 0);

    int open = -1;
    int close = -1;
    if (!findParentheses(text, wordEnd, open, close))
        return -1;

    if (mode == ResponseModeTimeout) {
        int timeout = 0;
        const int end = parseIntegerInRange(text, open + 1, 1, MaximumDuration, timeout);
        if (end < 0)
            return -1;
        response->setTimeout(std::make_unique<ExpressionSetting>(response, ExpressionValue(timeout)));
        return checkAttributeEnd(text, end, close);
    }

    ResponseWindow& window = response->window();
    QString center;
    QString width;
    QString stimulusName;
    // Each read starts behind the previous one, which fixes the order: center, width, stimulus
    // name.
    int end = readWord(text, skipSeparators(text, open + 1), center);
    end = readWord(text, skipSeparators(text, end), width);
    end = readWord(text, skipSeparators(text, end), stimulusName);
    // Both texts must be stored before the comparison, which asks the window's settings and not
    // the words just read.
    window.centerSetting->setText(center);
    window.width->setText(width);
    // With a center of 400 a width of 800 passes and 801 is refused, because a span of 801 around
    // 400 would begin before 0.
    if (window.width->evaluateInteger() > 2 * window.center()) {
        reportError(QString(WindowTooWideMessage));
        return -1;
    }
    Element* stimulus = findInScript(ElementFamily::Stimuli, stimulusName);
    if (!stimulus) {
        reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("stimulus"),
                               stimulusName);
        return -1;
    }
    window.stimulus = stimulus;
    return checkAttributeEnd(text, end, close);
}

// A failed lookup leaves field as it was, so an earlier stimulus stays in place.
int Element::parseResponseWindowStimulus(const QString& text, Element*& field)
{
    QString name;
    const int end = readWord(text, 0, name);
    Element* stimulus = findInScript(ElementFamily::Stimuli, name);
    if (!stimulus) {
        reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("stimulus"), name);
        return -1;
    }
    field = stimulus;
    return checkAttributeEnd(text, end, 0);
}

// Reads pairs of percentage and offset inside brackets into a linked list, in the order written:
// [(25, 300) (75, 500)] appends a node with 25 and 300, then one with 75 and 500. Pairs read
// before an error stay in the list.
int Element::parseConditionList(const QString& text, std::unique_ptr<ResponseWindowCondition>& head)
{
    int open = -1;
    int close = -1;
    if (!findBrackets(text, open, close))
        return -1;

    // New conditions go behind those of earlier commands.
    std::unique_ptr<ResponseWindowCondition>* tail = &head;
    // tail ends at the empty pointer that closes the chain. For an empty list that is head itself,
    // so the first condition needs no case of its own.
    while (*tail)
        tail = &(*tail)->next;

    int position = skipSeparators(text, open + 1);
    while (position < close) {
        const int pairOpen = findUnquoted(text, position, u'(');
        // A "(" behind the "]" belongs to no pair of this list.
        if (pairOpen < 0 || pairOpen > close) {
            formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
            return -1;
        }
        // Starts outside the accepted range of 0 to 100, so a value that was never filled in is
        // refused below.
        int percentage = -1;
        int at = readInteger(text, pairOpen + 1, percentage);
        if (at >= text.size() || percentage < 0 || percentage > MaximumPercentage) {
            formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
            return -1;
        }
        int offset = -1;
        at = readInteger(text, skipSeparators(text, at), offset);
        const int pairClose = findDelimiter(text, at, u')');
        if (pairClose < 0)
            return -1;
        position = skipSeparators(text, pairClose + 1);

        auto condition = std::make_unique<ResponseWindowCondition>();
        // The range check above keeps the value within 0 to 100, so the cast to a byte loses
        // nothing.
        condition->percentage = quint8(percentage);
        condition->offset = offset;
        *tail = std::move(condition);
        tail = &(*tail)->next;
    }
    return checkAttributeEnd(text, position, close);
}

// ---- Quit command ------------------------------------------------------------------------------

int Element::parseQuitCommand(const QString& text, std::unique_ptr<QuitCommand>& command)
{
    // The parts may come in any order. (ctrl+'q') sets modifiers to 2 and keyCharacter to Q;
    // (alt+shift+27) sets modifiers to 1 | 4 = 5 and keyCode to 27. An unquoted letter is neither
    // a modifier nor a number and is refused.
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    if (!command)
        command = std::make_unique<QuitCommand>();

    // Blanks around "+" stay in the parts: "ctrl + q" is refused rather than guessed at.
    const QStringList parts = text.mid(open + 1, close - open - 1).trimmed().split(u'+', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const int modifier = lookupKeyword(part, QuitModifierKeywords, int(std::size(QuitModifierKeywords)));
        if (modifier >= 0) {
            command->modifiers |= QuitModifierFlags[modifier];
            continue;
        }
        if (part.size() == 3 && (part.at(0) == QuoteCharacter || part.at(0) == u'\'')) {
            const QChar key = part.at(1);
            // Upper-casing can leave Latin-1: ÿ (0xFF) becomes U+0178, which does not fit in a
            // quint8. The character is then kept as typed.
            const QChar upper = key.toUpper();
            // The record keeps a Latin-1 character; one outside it cannot be a hot key.
            if (key.unicode() <= 0xFF)
                command->keyCharacter = quint8(upper.unicode() <= 0xFF ? upper.unicode() : key.unicode());
            continue;
        }
        bool ok = false;
        // toInt clears ok when the digits exceed the int range, so an overlong number is refused
        // like one above 255.
        const int code = isDecimalDigits(part) ? part.toInt(&ok) : 0;
        if (!ok || code < 1 || code > MaximumKeyCode) {
            formatSettingError(QString(parserMessage::InvalidSetting), part);
            return -1;
        }
        command->keyCode = code;
    }
    // The split has already covered everything up to the closing parenthesis, so the end check
    // starts there.
    return checkAttributeEnd(text, close, close);
}

// ---- Text masks --------------------------------------------------------------------------------

int Element::parseMask(const QString& text, InputMaskList& masks)
{
    // If the first word names a built-in mask, its pattern is used; otherwise the whole text, not
    // just this word, is compiled as a regular expression.
    QString word;
    const int wordEnd = readWord(text, 0, word);
    const int index = inputMaskIndex(word);
    if (index < 0)
        return compileRegularExpression(text, masks);

    // index comes from inputMaskIndex, so the mask names and InputMaskPatterns must keep the same
    // order.
    const InputMask mask(QString::fromLatin1(InputMaskPatterns[index]));
    if (!mask.isValid()) {
        formatSettingError(QString(InvalidExpressionMessage), mask.errorString());
        return -1;
    }
    masks.append(mask);
    return checkAttributeEnd(text, wordEnd, 0);
}

int Element::compileRegularExpression(const QString& text, InputMaskList& masks)
{
    const InputMask mask(text.trimmed());
    if (!mask.isValid()) {
        formatSettingError(QString(InvalidExpressionMessage), mask.errorString());
        return -1;
    }
    masks.append(mask);
    // The expression takes up the whole text, so nothing is left for an end check and the full
    // length is returned.
    return int(text.size());
}

} // namespace arvella
