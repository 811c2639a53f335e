/*
 * Reads words, quoted strings and numbers out of a QString by position and tells where each one
 * ended, so that a caller can pass one result on as the start of the next call. The readers share
 * a few steps: advanceWhile walks over a character class, and the integer and hexadecimal readers
 * collect digits in accumulate and bring them into int range in applySign. The quote-aware
 * searches instead carry a small state through one forward pass. Nothing is remembered between
 * calls; results go out through reference parameters, some of which stay untouched when nothing is
 * found.
 */
#include "engine/language/TextScanning.h"

#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace arvella {

namespace {

// Start positions: negative means "none", beyond the end counts as the end.
int clampStart(const QString& text, int start)
{
    if (start < 0)
        return -1;
    return qMin(start, int(text.size()));
}

// The first position from start on where the character fails keep, or the end; a negative start
// gives the end.
template <typename Keep>
int advanceWhile(const QString& text, int start, Keep keep)
{
    const int end = int(text.size());
    int i = clampStart(text, start);
    if (i < 0)
        return end;
    // The bound is tested before at(), which must not be called with i equal to the size.
    while (i < end && keep(text.at(i)))
        ++i;
    return i;
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// 32-bit limit of a magnitude with the given sign: 2^31 - 1 upward, 2^31 downward.
constexpr qint64 magnitudeLimit(bool negative)
{
    // The sum is made in 64 bits because 2147483648 does not fit an int.
    return negative ? qint64(std::numeric_limits<int>::max()) + 1 : std::numeric_limits<int>::max();
}

// Accumulates one digit into a magnitude that stops growing once it is past every 32-bit value,
// so any number of digits stays defined.
void accumulate(qint64& magnitude, int base, int digit)
{
    // Below 2^40 one more step reaches about 2^44 in base 16, far inside 64 bits. The cap lies
    // well above 2^31, so a magnitude that has stopped growing is still seen as too large by
    // applySign.
    constexpr qint64 cap = qint64(1) << 40;
    if (magnitude < cap)
        magnitude = magnitude * base + digit;
}

// Saturates at the limit of the sign. 2147483648 is too large without a minus sign and gives
// 2147483647; with one it fits exactly and gives -2147483648.
int applySign(qint64 magnitude, bool negative, bool* outOfRange)
{
    const bool tooLarge = magnitude > magnitudeLimit(negative);
    if (outOfRange)
        *outOfRange = tooLarge;
    if (tooLarge)
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    // The negation happens in 64 bits, before the narrowing, so that 2^31 does not overflow.
    return int(negative ? -magnitude : magnitude);
}

// Letters count on past F, so G is 16 and Z is 35; the word "1G" therefore reads as 1 * 16 + 16 =
// 32.
int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    return 0;
}

} // namespace

bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case 9:
    case 10:
    case 13:
    case 26:
    case 32:
        return true;
    default:
        return false;
    }
}

bool isSeparator(QChar c)
{
    return isBlank(c) || c == u',' || c == u';';
}

bool isWordDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u',':
    case u'/':
    case u':':
    case u';':
    case u'=':
    case u'>':
    case u'[':
    case u']':
        return true;
    default:
        return isBlank(c);
    }
}

// Not interchangeable with isWordDelimiter: character 26 ends a word but not an attribute name,
// while 11 and 12 end an attribute name but not a word.
bool isAttributeNameDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u';':
    case u'"':
    case u'\'':
    case u',':
    case u')':
    case u'(':
    case u':':
    case u']':
    case u'[':
    case u'>':
    case u'=':
    case u'/':
    case u'*':
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return true;
    default:
        return false;
    }
}

int skipBlanks(const QString& text, int start)
{
    return advanceWhile(text, start, isBlank);
}

int skipSeparators(const QString& text, int start)
{
    return advanceWhile(text, start, isSeparator);
}

int findWordEnd(const QString& text, int start)
{
    return advanceWhile(text, start, [](QChar c) { return !isWordDelimiter(c); });
}

int readWord(const QString& text, int start, QString& word)
{
    // Handled here because skipBlanks would turn a negative start into the end, and word would
    // then be emptied instead of left alone.
    if (start < 0)
        return int(text.size());
    const int from = skipBlanks(text, start);
    const int to = findWordEnd(text, from);
    word = text.mid(from, to - from);
    return to;
}

int readUntil(const QString& text, int start, QString& out, QChar c)
{
    const int from = clampStart(text, start);
    if (from < 0)
        return int(text.size());
    const int at = int(text.indexOf(c, from));
    // Only a missing c returns -1; a negative start gives the end, so a caller can tell the two
    // apart.
    if (at < 0)
        return -1;
    out = text.mid(from, at - from).trimmed();
    return at;
}

bool readToNextAttribute(const QString& text, int start, QString& out, int limit)
{
    const int from = skipBlanks(text, start);
    // limit bounds only the first non-blank character. The text copied below may run past it,
    // because it is cut at the next slash and not at limit.
    if (from >= limit) {
        out.clear();
        return false;
    }
    const int slash = int(text.indexOf(u'/', from));
    const int to = slash < 0 ? int(text.size()) : slash;
    out = text.mid(from, to - from).trimmed();
    return true;
}

int readQuotedAt(const QString& text, int start, QString& out)
{
    const int end = int(text.size());
    const int from = clampStart(text, start);
    if (from < 0)
        return end;
    const int open = int(text.indexOf(QuoteCharacter, from));
    if (open < 0)
        return end;
    // The escape character has no effect here: the first quote behind the opening one closes the
    // string. In say "hi" now, the quotes lie at 4 and 7, so out gets the 2 characters from 5 and
    // the result is 8.
    const int close = int(text.indexOf(QuoteCharacter, open + 1));
    if (close < 0)
        return end;
    out = text.mid(open + 1, close - open - 1);
    return close + 1;
}

int findUnquoted(const QString& text, int start, QChar c, int* openQuote)
{
    if (openQuote)
        *openQuote = -1;
    const int from = clampStart(text, start);
    if (from < 0 || c.isNull())
        return -1;
    bool inQuotes = false;
    bool escaped = false;
    int quoteStart = -1;
    const int end = int(text.size());
    for (int i = from; i < end; ++i) {
        const QChar ch = text.at(i);
        // Tested before the quote handling, so a search for the quote character itself stops at an
        // opening quote.
        if (!inQuotes && !escaped && ch == c)
            return i;
        if (ch == QuoteCharacter) {
            if (!escaped) {
                inQuotes = !inQuotes;
                quoteStart = i;
            }
            escaped = false;
        } else {
            // An escape covers just the next character. After ~~ the flag is off again, so a quote
            // that follows counts as a real one.
            escaped = ch == EscapeCharacter && !escaped;
        }
    }
    // inQuotes is still set here only if the last unescaped quote opened a string, so quoteStart
    // is the position of that opening quote.
    if (inQuotes && openQuote)
        *openQuote = quoteStart;
    return -1;
}

int findUnquotedOutsideEmbedded(const QString& text, int start, QChar c)
{
    const int end = int(text.size());
    if (start < 0 || start >= end)
        return -1;
    bool inQuotes = false;
    bool escaped = false;
    bool inEmbedded = false;
    for (int i = start; i < end; ++i) {
        const QChar ch = text.at(i);
        if (!inQuotes && !escaped && !inEmbedded && ch == c)
            return i;
        if (ch == QuoteCharacter) {
            // Inside "<% ... %>" a quote belongs to the expression, not to the surrounding string.
            if (!escaped && !inEmbedded)
                inQuotes = !inQuotes;
            escaped = false;
            continue;
        }
        // The marks are noticed only inside a quoted string, and the look-ahead needs one more
        // character. inQuotes stays true throughout the expression, so neither c nor a quote found
        // there can end the search or the string.
        if (inQuotes && !escaped && i + 1 < end) {
            const QChar next = text.at(i + 1);
            if (ch == u'<' && next == u'%')
                inEmbedded = true;
            else if (ch == u'%' && next == u'>')
                inEmbedded = false;
        }
        escaped = ch == EscapeCharacter && !escaped;
    }
    return -1;
}

namespace {

// The blanks before a number and its minus sign, if any: where its digits begin.
int skipToDigits(const QString& text, int start, bool& negative)
{
    int i = skipBlanks(text, start);
    // Blanks behind the minus sign are not skipped: "- 5" has no digits at position 1, and
    // readInteger then stores -1 and returns 1.
    negative = i < int(text.size()) && text.at(i) == u'-';
    if (negative)
        ++i;
    return i;
}

} // namespace

int readInteger(const QString& text, int start, int& value, bool* outOfRange)
{
    if (outOfRange)
        *outOfRange = false;
    const int end = int(text.size());
    if (start < 0) {
        value = -1;
        return end;
    }
    bool negative = false;
    int i = skipToDigits(text, start, negative);
    const int digitsStart = i;
    qint64 magnitude = 0;
    while (i < end && isDecimalDigit(text.at(i))) {
        accumulate(magnitude, 10, text.at(i).unicode() - u'0');
        ++i;
    }
    // The value -1 alone does not tell a missing number from a written one; the position does, as
    // "-1" returns 2 and "-" returns 1.
    if (i == digitsStart) {
        value = -1;
        return i;
    }
    value = applySign(magnitude, negative, outOfRange);
    return i;
}

int readIntegerValue(const QString& text, int start, int& value, bool* outOfRange)
{
    // The flag is cleared even here, so a caller sees no stale overflow although value is left
    // alone.
    if (start < 0) {
        if (outOfRange)
            *outOfRange = false;
        return int(text.size());
    }
    return readInteger(text, start, value, outOfRange);
}

int readNumber(const QString& text, int start, double& value, bool* outOfRange)
{
    if (outOfRange)
        *outOfRange = false;
    const int end = int(text.size());
    if (start < 0) {
        value = -1.0;
        return end;
    }
    bool negative = false;
    int i = skipToDigits(text, start, negative);
    const int runStart = i;
    // The digits with only the first point kept, converted in one step: exact for any length,
    // where digit-by-digit arithmetic would overflow or lose the fraction.
    std::string digits;
    bool seenPoint = false;
    bool anyDigit = false;
    bool integerPartNonZero = false;
    for (; i < end; ++i) {
        const QChar ch = text.at(i);
        if (isDecimalDigit(ch)) {
            digits.push_back(char(ch.unicode()));
            anyDigit = true;
            // Needed below to tell overflow from underflow, because from_chars reports both with
            // the same error code.
            if (!seenPoint && ch != u'0')
                integerPartNonZero = true;
        } else if (ch == u'.') {
            if (!seenPoint)
                digits.push_back('.');
            seenPoint = true;
        } else {
            break;
        }
    }
    // A run of points alone passes this test but has no digits to convert, so "." stores 0 and not
    // -1.
    if (i == runStart) {
        value = -1.0;
        return i;
    }
    double magnitude = 0.0;
    if (anyDigit) {
        // from_chars ignores the locale, and the fixed format admits no exponent.
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude,
                                            std::chars_format::fixed);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large only when there are integer digits; otherwise it is merely too small.
            if (integerPartNonZero) {
                magnitude = std::numeric_limits<double>::max();
                if (outOfRange)
                    *outOfRange = true;
            } else {
                magnitude = 0.0;
            }
        }
    }
    // Zero does not take the sign, so "-0" gives 0.0 and not a negative zero.
    value = negative && magnitude != 0.0 ? -magnitude : magnitude;
    return i;
}

int readHexNumber(const QString& text, int start, int& value, bool* outOfRange)
{
    if (outOfRange)
        *outOfRange = false;
    const int end = int(text.size());
    if (start < 0) {
        value = -1;
        return end;
    }
    bool negative = false;
    int i = skipToDigits(text, start, negative);
    // The word is delimited first, so odd characters count as digits instead of ending the number:
    // "1.2" reads as 1 * 256 + 0 * 16 + 2 = 258.
    const int wordEnd = findWordEnd(text, i);
    if (wordEnd == i) {
        value = -1;
        return wordEnd;
    }
    qint64 magnitude = 0;
    for (; i < wordEnd; ++i)
        accumulate(magnitude, 16, hexDigitValue(text.at(i)));
    value = applySign(magnitude, negative, outOfRange);
    return wordEnd;
}

int roundToMultiple(int value, double step)
{
    // The negated comparison also catches a NaN step.
    if (!(step > 0.0))
        return value;
    const double q = value / step;
    const double k = std::trunc(q);
    // With value 100 and step 16.7, q is about 5.99 and k is 5; the remainder is above one half,
    // so the result is 6 * 16.7 = 100.2, which int() cuts to 100.
    const double rounded = (q - k < 0.5 ? k : k + 1.0) * step;
    // A step far above the value can round up past the 32-bit range.
    if (rounded >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(rounded);
}

void unescapeText(QString& text)
{
    const int end = int(text.size());
    if (!text.contains(EscapeCharacter))
        return;
    QString out;
    out.reserve(end);
    for (int i = 0; i < end; ++i) {
        const QChar ch = text.at(i);
        if (ch == EscapeCharacter && i + 1 < end) {
            QChar replacement;
            switch (text.at(i + 1).unicode()) {
            case u'"':
                replacement = QuoteCharacter;
                break;
            case u'f':
                replacement = QChar(12);
                break;
            case u'n':
                replacement = QChar(10);
                break;
            case u'r':
                replacement = QChar(13);
                break;
            case u't':
                replacement = QChar(9);
                break;
            case u'~':
                replacement = EscapeCharacter;
                break;
            default:
                break;
            }
            // A null replacement means that the pair is no escape: the "~" is copied alone, and
            // the character behind it is examined on its own in the next round.
            if (!replacement.isNull()) {
                out.append(replacement);
                ++i;
                continue;
            }
        }
        out.append(ch);
    }
    text = out;
}

int readAttributeNameAt(const QString& text, int start, QString& name)
{
    const int end = int(text.size());
    const int from = skipBlanks(text, start);
    int i = from;
    while (i < end && !isAttributeNameDelimiter(text.at(i)))
        ++i;
    name = text.mid(from, i - from).toLower();
    return i;
}

bool readWholeDecimal(const QString& text, int& number)
{
    if (text.isEmpty())
        return false;
    // toInt alone would also accept a sign and surrounding white space, so the digits are checked
    // first.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    // A run of digits beyond the int range fails here and leaves 0 in number; the two exits above
    // do not touch number.
    number = text.toInt(&ok, 10);
    return ok;
}

} // namespace arvella
