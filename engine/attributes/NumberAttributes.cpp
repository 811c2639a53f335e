// Element's parsers of whole numbers, bit masks, plain numbers and the legacy conditions.

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

#include <limits>

namespace arvella {

namespace {

constexpr QLatin1String RangeMessage{"%1 is invalid. Value must be an integer from %2 to %3."};
// The wording of the unbounded range is the system's own; scripts and their authors know it.
constexpr QLatin1String MinimumMessage{"%1 is invalid. Value must greater than %2."};

// Value of a digit character in bases up to 36, or -1.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    return -1;
}

// The whole text as one signed integer in base: blanks around it, an optional sign, for base 16 an
// optional 0x, then only digits of the base. A value beyond 32 bits saturates and fails.
bool convertInBase(const QString& text, int base, qint64& value)
{
    value = 0;
    if (base < 2 || base > 36)
        return false;
    int at = skipBlanks(text, 0);
    int end = int(text.size());
    while (end > at && isBlank(text.at(end - 1)))
        --end;
    bool negative = false;
    if (at < end && (text.at(at) == u'-' || text.at(at) == u'+')) {
        negative = text.at(at) == u'-';
        ++at;
    }
    if (base == 16 && end - at > 2 && text.at(at) == u'0' && (text.at(at + 1) == u'x' || text.at(at + 1) == u'X'))
        at += 2;
    if (at >= end)
        return false;

    constexpr qint64 Limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    bool inRange = true;
    qint64 magnitude = 0;
    for (int i = at; i < end; ++i) {
        const int digit = digitValue(text.at(i));
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > Limit) {
            // Keep scanning so that a bad character still makes the text no number.
            magnitude = Limit;
            inRange = false;
        }
    }
    value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<qint32>::max()) {
        value = std::numeric_limits<qint32>::max();
        inRange = false;
    }
    return inRange;
}

} // namespace

int Element::parseIntegerInRange(const QString& text, int start, int minimum, int maximum, int& value)
{
    const int size = int(text.size());
    int end = size;
    if (start != -1) {
        int read = -1;
        bool outOfRange = false;
        end = readInteger(text, start, read, &outOfRange);
        // Stored before it is judged: a caller's field keeps even a refused value.
        value = read;
        if (outOfRange) {
            // Digits beyond 32 bits would pass an unbounded range as the saturated limit.
            reportInvalidNumber(text, start, end);
            return -1;
        }
    }
    if (start < -1 || start > size) {
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }
    if (value >= minimum && value <= maximum)
        return end;
    if (maximum == std::numeric_limits<qint32>::max())
        reportTwoIntegerError(QString(MinimumMessage), value, minimum);
    else
        reportRangeError(QString(RangeMessage), value, minimum, maximum);
    return -1;
}

int Element::parseIntegerInBase(const QString& text, int base, int maximum)
{
    qint64 value = 0;
    const bool converted = convertInBase(text, base, value);
    if (!converted || value < 0 || value > maximum)
        formatSettingError(QString(parserMessage::InvalidSetting), text);
    return int(value);
}

int Element::parseBitMask(const QString& text, quint8& mask)
{
    // The quoted text is taken literally, as parseQuotedString does; the end check follows the
    // conversion so that the messages come in the order of the value.
    QString digits;
    const int end = readLiteralQuotedText(text, 0, digits);
    if (end < 0)
        return -1;
    const int bits = parseIntegerInBase(digits, 2, 255);
    mask = quint8(bits & 0xFF);
    return checkAttributeEnd(text, end, 0);
}

int Element::parseNumberAt(const QString& text, int start, double& value)
{
    const int size = int(text.size());
    if (start < -1 || start > size) {
        value = -1.0;
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }
    bool outOfRange = false;
    const int end = readNumber(text, start, value, &outOfRange);
    if (outOfRange) {
        reportInvalidNumber(text, start, end);
        return -1;
    }
    return end;
}

int Element::parseIntegerSetting(const QString& text, int& value)
{
    // Evaluated once while the script is built; the setting is not kept.
    ExpressionSetting setting(this, text);
    const qint64 number = setting.evaluateInteger();
    value = int(qBound(qint64(std::numeric_limits<qint32>::min()), number, qint64(std::numeric_limits<qint32>::max())));
    return int(text.size());
}

int Element::parseCondition(const QString& text, QString& expression)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;

    QString operand;
    int position = readWord(text, open + 1, operand);
    int code = -1;
    position = parseKeyword(text, skipSeparators(text, position), ComparisonOperatorKeywords, code);
    if (position < 0) {
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return close + 1;
    }

    double number = 0.0;
    position = parseNumberAt(text, skipSeparators(text, position), number);
    if (position < 0)
        return -1;
    // Expression text is read back by the expression parser, which knows only "." as decimal
    // point: QString::number never uses the regional separator.
    expression = QStringLiteral("%1 %2 %3")
                     .arg(operand, QLatin1String(ComparisonOperatorTexts[code]), QString::number(number, 'f', 6));
    return position;
}

} // namespace arvella
