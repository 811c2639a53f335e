// Element's readers and checks that every attribute parser shares.

#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

namespace arvella {

// Both quotes must be found before out is written, so a missing one leaves it as it was. Text
// ahead of the opening quote is passed over without a message.
int Element::readQuotedText(const QString& text, int start, QString& out)
{
    const int open = findUnquotedOutsideEmbedded(text, start, QuoteCharacter);
    // The closing quote is sought with fresh states: the search starts outside quotes again.
    const int close = open < 0 ? -1 : findUnquotedOutsideEmbedded(text, open + 1, QuoteCharacter);
    if (close < 0) {
        reportError(QString(parserMessage::MissingQuotes));
        return -1;
    }
    QString quoted = text.mid(open + 1, close - open - 1);
    unescapeText(quoted);
    out = quoted;
    return close + 1;
}

// Plain searches, so the first double quote after the opening one ends the text: "a~"b" gives a~
// and returns 4, and a following checkAttributeEnd then warns about the b" left over.
int Element::readLiteralQuotedText(const QString& text, int start, QString& out)
{
    const int open = int(text.indexOf(QuoteCharacter, start));
    const int close = open < 0 ? -1 : int(text.indexOf(QuoteCharacter, open + 1));
    if (close < 0) {
        reportError(QString(parserMessage::MissingQuotes));
        return -1;
    }
    out = text.mid(open + 1, close - open - 1);
    return close + 1;
}

int Element::parseQuotedString(const QString& text, QString& out)
{
    // The reader runs first, so out is already filled when stray text behind the quote draws a
    // warning. Its -1 passes straight through.
    return checkAttributeEnd(text, readLiteralQuotedText(text, 0, out), 0);
}

int Element::parseTrialCode(const QString& text, QString& trialCode)
{
    return parseQuotedString(text, trialCode);
}

int Element::parseCaption(const QString& text, QString& caption)
{
    return checkAttributeEnd(text, readQuotedText(text, 0, caption), 0);
}

int Element::checkAttributeEnd(const QString& text, int position, int closer)
{
    // The reader that returned -1 has already reported the error; going on would add a second
    // message.
    if (position < 0)
        return -1;
    const int end = int(text.size());

    // For "(10, 20)" with position and closer both 7, the parenthesis is stepped over, at becomes
    // 8 and the value counts as complete.
    int at = skipBlanks(text, position);
    // A closer of 0 means the value has none: no closing bracket can stand at the value's start.
    if (closer > 0 && at == closer && at < end)
        at = skipBlanks(text, at + 1);
    if (at >= end)
        return end;

    const int slash = int(text.indexOf(u'/', at));
    if (slash < 0) {
        // Only a warning: the returned position is not negative, so callers keep the value they
        // parsed.
        reportTextWarning(QString(parserMessage::InvalidText), text.mid(at));
        return at;
    }

    QString name;
    const int nameEnd = readAttributeNameAt(text, slash + 1, name);
    const ElementTypeCode type = elementType();
    // A known attribute here was written without "=", so the splitter left it in this value.
    if (name.isEmpty() || (type != -1 && isValidAttributeName(type, name))) {
        reportTextWarning(QString(parserMessage::InvalidText), text.mid(at));
        return nameEnd;
    }

    // Set before the warning so that the message carries the unknown name; it stays set on return.
    setCurrentAttribute(name);
    reportTextWarning(QString(parserMessage::UnknownAttribute), name);
    return end;
}

int Element::readIntegerSetting(const QString& text, int start, int& value)
{
    // Read into a local so that value changes only once the range flag is known to be clear; it
    // then becomes 0 if readInteger stored nothing.
    int read = 0;
    bool outOfRange = false;
    const int end = readInteger(text, start, read, &outOfRange);
    if (outOfRange) {
        reportInvalidNumber(text, start, end);
        return -1;
    }
    value = read;
    return end;
}

int Element::readNumberSetting(const QString& text, int start, double& value)
{
    double read = 0.0;
    bool outOfRange = false;
    const int end = readNumber(text, start, read, &outOfRange);
    if (outOfRange) {
        reportInvalidNumber(text, start, end);
        return -1;
    }
    value = read;
    return end;
}

void Element::reportInvalidNumber(const QString& text, int start, int end)
{
    // Leading blanks are left out of the quoted number: with start 0 and end 13, "  99999999999"
    // is cut from 2 for 11 characters.
    const int from = skipBlanks(text, start);
    formatSettingError(QString(parserMessage::InvalidSetting), text.mid(from, end - from));
}

int Element::findDelimiter(const QString& text, int start, QChar delimiter)
{
    const int at = findUnquoted(text, start, delimiter);
    if (at < 0)
        formatSettingError(QString(parserMessage::MissingDelimiter), QString(delimiter));
    return at;
}

// Quotes are not considered here, unlike in findParentheses. The closing bracket is sought only
// behind the opening one, so "] [3]" gives 2 and 4. Without an opening bracket, close is not
// written.
bool Element::findBrackets(const QString& text, int& open, int& close)
{
    open = int(text.indexOf(u'['));
    if (open < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("["));
        return false;
    }
    close = int(text.indexOf(u']', open + 1));
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("]"));
        return false;
    }
    return true;
}

// findDelimiter reports whichever parenthesis is missing, so callers just return -1. Close is the
// first unquoted ")" behind open; nesting is not counted.
bool Element::findParentheses(const QString& text, int start, int& open, int& close)
{
    open = findDelimiter(text, start, u'(');
    if (open < 0)
        return false;
    close = findDelimiter(text, open + 1, u')');
    return close >= 0;
}

} // namespace arvella
