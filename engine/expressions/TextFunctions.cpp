// The text built-ins: length .. format. Texts are read with valueToString (one pair of quotes
// stripped) and lengths and positions count 16-bit code units.

#include "engine/expressions/BuiltInCallbacks.h"

#include <QByteArray>

#include <clocale>
#include <cstdio>

namespace arvella {

namespace {

// Doesn't check the index, so callers compare arguments.size() with the expected count first.
QString textOf(const ExpressionValueList& arguments, qsizetype i)
{
    return valueToString(arguments.at(i));
}

// Only c is lower-cased here; the set must already be in lower case, which trimmed does once
// before its loops.
bool inSet(QChar c, const QString& lowerSet)
{
    return lowerSet.contains(c.toLower());
}

// The characters of s that occur in set (any case) cut from the front, the back or both.
QString trimmed(const QString& s, const QString& set, bool front, bool back)
{
    const QString lowerSet = set.toLower();
    qsizetype begin = 0;
    qsizetype end = s.size();
    if (front) {
        // Trimming "xxabcX" with the set "x" on both sides moves begin to 2 and end to 5, leaving
        // "abc".
        while (begin < end && inSet(s.at(begin), lowerSet))
            ++begin;
    }
    if (back) {
        // Stops at begin, so a text made up entirely of set characters gives an empty piece and
        // never a negative length.
        while (end > begin && inSet(s.at(end - 1), lowerSet))
            --end;
    }
    return s.mid(begin, end - begin);
}

// Shared by trim, trimleft and trimright, which differ only in the sides they pass. The second
// argument is a set of characters, not a prefix or suffix.
ExpressionError trimCall(const ExpressionValueList& arguments, ExpressionValue& result, bool front,
                         bool back)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    result.setString(trimmed(textOf(arguments, 0), textOf(arguments, 1), front, back));
    return exprerr::NoError;
}

// ---- format -------------------------------------------------------------------------------------

enum class ValueKind { Integer, Real, Text };

// One validated conversion: "%" flags width .precision conversion.
struct Conversion
{
    QString flags;
    // For width and precision, -1 means "not given", which differs from an explicit 0: printed
    // leaves a missing field out of the directive.
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Reads a decimal number at i and moves i past the accepted digits. False has two meanings that
// callers tell apart by field: 0 when there were no digits, above MaxFormatField when the number
// was too large. Checking the limit after every digit also keeps field from overflowing on long
// digit runs.
bool readField(const QString& format, qsizetype& i, int& field)
{
    field = 0;
    bool any = false;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
    // nonsense; hence the ASCII limit.
    while (i < format.size() && format.at(i).isDigit() && format.at(i).unicode() < 128) {
        field = field * 10 + (format.at(i).unicode() - u'0');
        if (field > MaxFormatField)
            return false;
        any = true;
        ++i;
    }
    return any;
}

// Reads the conversion that starts behind the "%" at i; false for anything but the accepted form.
bool readConversion(const QString& format, qsizetype& i, Conversion& conversion)
{
    static const QString Flags = QStringLiteral("-+ #0");
    while (i < format.size() && Flags.contains(format.at(i))) {
        // Repeated flags are kept once, so the directive stays short however many the format
        // repeats.
        if (!conversion.flags.contains(format.at(i)))
            conversion.flags += format.at(i);
        ++i;
    }
    int field = 0;
    // A "*" would make snprintf fetch the width from an extra argument, and printed passes only
    // the value. The same holds for the precision below.
    if (i < format.size() && format.at(i) == u'*')
        return false;
    // Leading zeros never get here, as the flag loop has already taken them: "%05d" has the flag 0
    // and the width 5.
    if (readField(format, i, field))
        conversion.width = field;
    else if (field > MaxFormatField)
        return false;
    if (i < format.size() && format.at(i) == u'.') {
        ++i;
        if (i < format.size() && format.at(i) == u'*')
            return false;
        // "%.f" is a precision of 0, as in printf.
        readField(format, i, field);
        if (field > MaxFormatField)
            return false;
        conversion.precision = field;
    }
    if (i >= format.size())
        return false;
    const char16_t c = format.at(i).unicode();
    static const QString Accepted = QStringLiteral("diuxXocfFeEgGaAs");
    // Tested before the cast to char, so only ASCII letters from the accepted list are narrowed
    // and later reach snprintf.
    if (!Accepted.contains(QChar(c)))
        return false; // n, length modifiers and everything unknown
    conversion.conversion = char(c);
    ++i;
    return true;
}

// The kind decides which C type the argument must have. Within the accepted letters, the default
// branch covers f, F, e, E, g, G, a and A.
ValueKind kindOfConversion(char c)
{
    switch (c) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        return ValueKind::Integer;
    case 's':
        return ValueKind::Text;
    default:
        return ValueKind::Real;
    }
}

// Kinds must match exactly, with no conversion between them: a double can't be printed with "%d",
// nor an integer with "%f" or "%s". Types other than integer, double and extent count as text.
ValueKind kindOfValue(const ExpressionValue& value)
{
    switch (value.type()) {
    case ExpressionValue::Type::Integer:
        return ValueKind::Integer;
    case ExpressionValue::Type::Double:
    case ExpressionValue::Type::Extent:
        return ValueKind::Real;
    default:
        return ValueKind::Text;
    }
}

// Flags and precisions that printf leaves undefined for a conversion are refused.
bool meaningfulFor(const Conversion& conversion)
{
    // "%#x" and "%05d" pass, for example, while "%#d", "%05s" and "%.2c" are refused.
    const char c = conversion.conversion;
    const bool alternate = conversion.flags.contains(u'#');
    const bool zero = conversion.flags.contains(u'0');
    if (alternate && (c == 'd' || c == 'i' || c == 'u' || c == 'c' || c == 's'))
        return false;
    if (zero && (c == 'c' || c == 's'))
        return false;
    if (conversion.precision >= 0 && c == 'c')
        return false;
    return true;
}

// The conversion filled through snprintf, with a format built from the validated pieces only.
template <class Argument>
QString printed(const Conversion& conversion, Argument argument)
{
    // Flags "-", width 8, precision 2 and conversion f rebuild "%-8.2f". The type of argument must
    // fit the conversion, since snprintf can't check it; printedValue picks int, unsigned int or
    // double accordingly.
    QByteArray directive = "%" + conversion.flags.toLatin1();
    if (conversion.width >= 0)
        directive += QByteArray::number(conversion.width);
    if (conversion.precision >= 0)
        directive += "." + QByteArray::number(conversion.precision);
    directive += conversion.conversion;
    // The first call only measures. The length excludes the terminating null, so the buffer gets
    // one byte more, and truncate removes that byte after the second call.
    const int length = std::snprintf(nullptr, 0, directive.constData(), argument);
    // Covers a failed call as well as empty output, such as "%.0d" with the value 0.
    if (length <= 0)
        return QString();
    QByteArray buffer(length + 1, '\0');
    std::snprintf(buffer.data(), std::size_t(buffer.size()), directive.constData(), argument);
    buffer.truncate(length);
    // The process's numeric locale may use another decimal point; scripts always get ".".
    const char* point = std::localeconv()->decimal_point;
    if (point && *point && QByteArray(point) != ".")
        buffer.replace(point, ".");
    return QString::fromLatin1(buffer);
}

// A text conversion, done on the text itself so that width and precision count characters.
QString printedText(const Conversion& conversion, const QString& text)
{
    // Cuts before padding, as printf does: "%-6.3s" with "abcdef" gives "abc" followed by three
    // spaces. A width of -1 is never larger than the text, so a missing width adds nothing.
    QString piece = conversion.precision >= 0 ? text.left(conversion.precision) : text;
    if (conversion.width > piece.size()) {
        const QString padding(conversion.width - piece.size(), u' ');
        piece = conversion.flags.contains(u'-') ? piece + padding : padding + piece;
    }
    return piece;
}

// Expects value to be resolved and of the conversion's kind; formatOneValue checks both before
// calling.
QString printedValue(const Conversion& conversion, const ExpressionValue& value)
{
    switch (kindOfConversion(conversion.conversion)) {
    case ValueKind::Integer: {
        // Keeps the low 32 bits, because without length modifiers the conversions take int-sized
        // arguments. 4294967301 (2^32 + 5) prints as 5, and -1 prints as -1 with "%d" but as
        // 4294967295 with "%u".
        const quint32 bits = quint32(quint64(value.integerValue()));
        if (conversion.conversion == 'd' || conversion.conversion == 'i'
            || conversion.conversion == 'c')
            return printed(conversion, int(qint32(bits)));
        return printed(conversion, static_cast<unsigned int>(bits));
    }
    case ValueKind::Real: {
        // An extent is printed by its number alone.
        const double number = value.type() == ExpressionValue::Type::Extent
                                  ? value.extent().value
                                  : value.doubleValue();
        return printed(conversion, number);
    }
    case ValueKind::Text:
        break;
    }
    return printedText(conversion, valueToString(value));
}

} // namespace

// Accepts a format with exactly one conversion, any amount of plain text and any number of "%%".
// out is written only on success.
ExpressionError formatOneValue(const QString& format, const ExpressionValue& value, QString& out)
{
    // Resolved once up front, so that the kind check and the printing see the same value instead
    // of a reference.
    const ExpressionValue resolved = value.resolved();
    QString text;
    Conversion conversion;
    // Position in the output text where the value belongs, or -1 until a conversion is found. The
    // value is inserted after the scan, so a "%" inside it is never read as a directive. For
    // "%d%%" and 5, the position is 0, text becomes "%", and the insertion gives "5%".
    qsizetype conversionAt = -1;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c != u'%') {
            text += c;
            ++i;
            continue;
        }
        ++i;
        // Handled before the conversion check, so "%%" doesn't use up the one allowed conversion.
        if (i < format.size() && format.at(i) == u'%') {
            text += u'%';
            ++i;
            continue;
        }
        // The position is tested first, so a second conversion is refused before it could
        // overwrite the first. A lone "%" at the end fails in readConversion.
        if (conversionAt >= 0 || !readConversion(format, i, conversion))
            return exprerr::InvalidArgument;
        conversionAt = text.size();
    }
    // The missing conversion has to be ruled out first, as its letter is still 0 and would count
    // as Real.
    if (conversionAt < 0 || kindOfConversion(conversion.conversion) != kindOfValue(resolved)
        || !meaningfulFor(conversion))
        return exprerr::InvalidArgument;
    text.insert(conversionAt, printedValue(conversion, resolved));
    out = text;
    return exprerr::NoError;
}

namespace builtin {

ExpressionError length(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    // A character outside the basic plane, such as most emoji, takes two code units and counts as
    // 2.
    result.setInt64(textOf(arguments, 0).size());
    return exprerr::NoError;
}

ExpressionError tolower(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                        ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    result.setString(textOf(arguments, 0).toLower());
    return exprerr::NoError;
}

ExpressionError toupper(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                        ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    result.setString(textOf(arguments, 0).toUpper());
    return exprerr::NoError;
}

ExpressionError concat(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    result.setString(textOf(arguments, 0) + textOf(arguments, 1));
    return exprerr::NoError;
}

// Every letter at the start of the text or behind whitespace upper-cased; nothing else changes.
ExpressionError capitalize(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                           ExpressionValue& result)
{
    if (arguments.size() != 1)
        return exprerr::WrongArgumentCount;
    QString text = textOf(arguments, 0);
    // "hello wORLD" becomes "Hello WORLD": letters inside a word keep their case.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || text.at(i - 1).isSpace();
        if (wordStart && text.at(i).isLetter())
            text[i] = text.at(i).toUpper();
    }
    result.setString(text);
    return exprerr::NoError;
}

ExpressionError search(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    // Gives the 0-based position of the first match, usable as the start for substring, or -1 when
    // there is none. An empty second text is found at 0.
    result.setInt64(textOf(arguments, 0).indexOf(textOf(arguments, 1), 0, Qt::CaseSensitive));
    return exprerr::NoError;
}

// An empty text to replace leaves s as it is (rather than inserting at every position).
ExpressionError replaceall(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                           ExpressionValue& result)
{
    if (arguments.size() != 3)
        return exprerr::WrongArgumentCount;
    QString text = textOf(arguments, 0);
    const QString old = textOf(arguments, 1);
    // Inserted text isn't searched again, so replacing "a" with "aa" ends after one pass.
    if (!old.isEmpty())
        text.replace(old, textOf(arguments, 2), Qt::CaseSensitive);
    result.setString(text);
    return exprerr::NoError;
}

ExpressionError contains(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                         ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    // Case matters here as in search and replaceall, while startswith and endswith ignore it.
    result.setBool(textOf(arguments, 0).contains(textOf(arguments, 1), Qt::CaseSensitive));
    return exprerr::NoError;
}

// From the 0-based start, count characters, cut at the end; a negative count takes the rest, a
// negative start shortens the part by as much from position 0. A start at or behind the end
// writes nothing.
ExpressionError substring(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                          ExpressionValue& result)
{
    if (arguments.size() != 3)
        return exprerr::WrongArgumentCount;
    const QString text = textOf(arguments, 0);
    const qint64 length = text.size();
    qint64 start = arguments.at(1).toInteger();
    qint64 count = arguments.at(2).toInteger();
    // Success without a written result, so the result keeps what the caller put in it. For an
    // empty text this already applies at start 0.
    if (start >= length)
        return exprerr::NoError;
    // For "abcdef" with start -2 and count 5, the count drops to 3 and the start becomes 0, giving
    // "abc". A negative count is left alone, as it still has to mean "the rest" below.
    if (start < 0) {
        if (count >= 0)
            count = count + start < 0 ? 0 : count + start; // no overflow: count >= 0 > start
        start = 0;
    }
    // Compares with the remaining length instead of adding start and count, which could overflow
    // for a huge count.
    if (count < 0 || count > length - start)
        count = length - start;
    result.setString(text.mid(qsizetype(start), qsizetype(count)));
    return exprerr::NoError;
}

ExpressionError startswith(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                           ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    result.setBool(textOf(arguments, 0).startsWith(textOf(arguments, 1), Qt::CaseInsensitive));
    return exprerr::NoError;
}

ExpressionError endswith(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                         ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    result.setBool(textOf(arguments, 0).endsWith(textOf(arguments, 1), Qt::CaseInsensitive));
    return exprerr::NoError;
}

ExpressionError trim(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                     ExpressionValue& result)
{
    return trimCall(arguments, result, true, true);
}

ExpressionError trimright(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                          ExpressionValue& result)
{
    return trimCall(arguments, result, false, true);
}

ExpressionError trimleft(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                         ExpressionValue& result)
{
    return trimCall(arguments, result, true, false);
}

ExpressionError format(ExpressionSetting*, ExpressionNode*, const ExpressionValueList& arguments,
                       ExpressionValue& result)
{
    if (arguments.size() != 2)
        return exprerr::WrongArgumentCount;
    QString text;
    // The value is passed on as it is, not through textOf, because its type decides which
    // conversions are allowed. On an error, result stays unwritten.
    const ExpressionError error = formatOneValue(textOf(arguments, 0), arguments.at(1), text);
    if (error != exprerr::NoError)
        return error;
    result.setString(text);
    return exprerr::NoError;
}

} // namespace builtin

} // namespace arvella
