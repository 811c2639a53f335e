#pragma once

#include <QChar>
#include <QLatin1String>
#include <QString>

namespace arvella {

// Scanning of attribute value texts and script texts by position.
//
// A position is a signed 32-bit index of a 16-bit character; -1 means "none" (not found, or an
// error was already reported). Unless a function says otherwise, a start of -1 (any negative start)
// makes it return the text's length, its "end", and a start beyond the end counts as the end.
// Character classes look at the Latin-1 code: a character above 255 is never a blank, separator,
// delimiter, quote or escape. Nothing here reports a message; the Element parsers do.

inline constexpr QChar QuoteCharacter = u'"';
inline constexpr QChar EscapeCharacter = u'~';

// Tab, line feed, carriage return, the end-of-file character 26 and space.
bool isBlank(QChar c);
// A blank, "," or ";".
bool isSeparator(QChar c);
// A blank, the double quote, the apostrophe, ( ) * , / : ; = > [ ].
bool isWordDelimiter(QChar c);
// What ends an attribute name behind "/": space ; " ' , ) ( : ] [ > = / * and the control
// characters tab, line feed, vertical tab, form feed and carriage return (not character 26).
bool isAttributeNameDelimiter(QChar c);

// First position at or after start that is not a blank; the end when none.
int skipBlanks(const QString& text, int start);
// First position at or after start that is not a separator; the end when none.
int skipSeparators(const QString& text, int start);
// First position at or after start that holds a word delimiter; the end when none.
int findWordEnd(const QString& text, int start);

// Skips blanks, then stores the text up to findWordEnd in word (empty when a delimiter comes
// first) and returns the word's end. Start -1 returns the end and leaves word unchanged.
int readWord(const QString& text, int start, QString& word);

// Position of the next c at or after start (a plain search); the text from start up to it, trimmed
// of white space at both ends, goes to out. Not found: -1 and out unchanged. Start -1 returns the
// end and leaves out unchanged.
int readUntil(const QString& text, int start, QString& out, QChar c);

// True when the first non-blank position from start lies before limit; the trimmed text from there
// up to the next "/" (or to the end) then goes to out. Otherwise false and out is emptied.
// Parsers use it to find stray text before their own closing parenthesis.
bool readToNextAttribute(const QString& text, int start, QString& out, int limit);

// The literal text between the next two double quotes at or after start; returns the position
// behind the closing quote. Start -1 or a missing quote returns the end and leaves out unchanged.
int readQuotedAt(const QString& text, int start, QString& out);

// Position of the first c at or after start that lies outside double quotes and is not escaped
// by "~"; -1 when none, when start is -1 or when c is NUL. The quote state starts outside quotes
// at start. When the search fails because the text ends inside a quoted string and openQuote is
// given, it receives the position of the quote that opened that string; otherwise -1.
int findUnquoted(const QString& text, int start, QChar c, int* openQuote = nullptr);

// Like findUnquoted, and inside a quoted string an embedded expression "<%" ... "%>" is skipped as
// a whole: a double quote inside it neither ends nor starts a string. -1 when none, when start is
// -1 or lies at or behind the end.
int findUnquotedOutsideEmbedded(const QString& text, int start, QChar c);

// Signed decimal integer: blanks, an optional "-", the longest run of digits 0-9. Returns the
// position behind the last digit. Without a digit, value becomes -1 and the result is the position
// behind the optional "-". Digits are accumulated without overflow: a number outside the 32-bit
// range stores the nearest 32-bit limit and sets *outOfRange (when given; cleared otherwise), so
// that a parser can refuse it. Start -1 stores -1 and returns the end.
int readInteger(const QString& text, int start, int& value, bool* outOfRange = nullptr);
// The whole text as a decimal integer of digits only (no sign, no blanks); false for anything
// else, also an empty text or a number beyond 32 bits.
bool readWholeDecimal(const QString& text, int& number);
// readInteger, except that start -1 returns the end and leaves value unchanged.
int readIntegerValue(const QString& text, int start, int& value, bool* outOfRange = nullptr);

// Decimal number: blanks, an optional "-", the longest run of digits and points; a second point
// only counts as a point (1.2.3 reads 1.23); no exponent. Converted exactly from its digits. No
// digit or point: -1 and the position behind the optional "-". A number too large for a double
// stores the largest finite double (with its sign) and sets *outOfRange. Start -1 stores -1 and
// returns the end.
int readNumber(const QString& text, int start, double& value, bool* outOfRange = nullptr);

// Hexadecimal number: blanks, an optional "-", then the word up to findWordEnd. Each character
// multiplies the value by 16 and adds its digit: 0-9, A-Z and a-z count from 10; any other
// character counts 0. The word is not checked further. An empty word gives -1. Out-of-range
// values saturate and set *outOfRange as in readInteger. Returns the word's end.
int readHexNumber(const QString& text, int start, int& value, bool* outOfRange = nullptr);

// The value rounded to the nearest multiple of step, halves upward, truncated to an integer. A step
// of 0 or less (the frame duration is not known yet) returns the value unchanged.
int roundToMultiple(int value, double step);

// Replaces the escape pairs in place: ~" a double quote, ~f form feed, ~n line feed,
// ~r carriage return, ~t tab, ~~ one "~". A "~" before any other character, or at the end, stays.
// A replacement is never examined again, so "~~n" gives "~n".
void unescapeText(QString& text);

// The lower-cased attribute name behind a "/": blanks are skipped, the name runs up to the next
// attribute-name delimiter. Returns the position of that delimiter (or the end).
int readAttributeNameAt(const QString& text, int start, QString& name);

// Messages shared by the attribute parsers; each parser says what %1 and %2 stand for.
namespace parserMessage {
// A required delimiter is absent: "(", ")", "[", "]" or "=" (error).
inline constexpr QLatin1String MissingDelimiter{"Missing '%1'"};
// A quoted string lacks its opening or closing quote (error).
inline constexpr QLatin1String MissingQuotes{"Missing double quotes."};
// A list of quoted strings holds an unquoted item (error).
inline constexpr QLatin1String MissingQuotesBefore{"Missing double quotes before '%1'."};
// A word, number or the whole value is not acceptable (error).
inline constexpr QLatin1String InvalidSetting{"'%1' is not a valid setting."};
// A named element does not exist: kind of element sought, name as written (error).
inline constexpr QLatin1String CouldNotLocate{"Could not locate %1 '%2'."};
// The value's structure is wrong (error).
inline constexpr QLatin1String InvalidSyntax{"Invalid syntax '%1'."};
// Text after the parsed value (warning).
inline constexpr QLatin1String InvalidText{"Setting has invalid text '%1'."};
// An unknown "/name" after the parsed value (warning).
inline constexpr QLatin1String UnknownAttribute{"/%1 is not a known attribute."};
} // namespace parserMessage

} // namespace arvella
