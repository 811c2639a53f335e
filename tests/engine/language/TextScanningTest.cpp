/*
 * Fixes the behaviour of the functions that scan script text. Functions such as readWord take a
 * text and a start position and return where they stopped, so one result can be the next start.
 * The first part covers free functions, from character classes up to quotes, numbers and escapes.
 * The second part declares elements on a script and tests their methods for quoted text, attribute
 * ends and number settings, which also leave messages on the element.
 */
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

using namespace arvella;

namespace {

// "\x1a" is the end-of-file character that old editors leave in scripts; it counts as a blank.
const QString Eof = QString(QChar(26));

struct PositionCase
{
    QString text;
    int start;
    int expected;
};

// A reader that fills out from text at start and returns the position it stopped at.
struct ReadCase
{
    QString text;
    int start;
    QString out;
    // On failure the position depends on the reader: without a closer readUntil gives -1, while
    // readQuotedAt without a pair of quotes gives the text length.
    int end;
};

// out starts as initial, so a reader that must leave it alone is caught when it writes.
template <std::size_t N, typename Reader>
void expectReads(const ReadCase (&cases)[N], const QString& initial, Reader read)
{
    for (const ReadCase& c : cases) {
        QString out = initial;
        EXPECT_EQ(read(c.text, c.start, out), c.end) << qPrintable(c.text);
        EXPECT_EQ(out, c.out) << qPrintable(c.text);
    }
}

TEST(TextScanning, CharacterClassesUseLatin1CodesOnly)
{
    struct Case
    {
        char16_t c;
        bool blank, separator, wordDelimiter, nameDelimiter;
    };
    // Blanks are separators and separators are word delimiters, but the attribute name delimiters
    // are a set of their own: character 26 ends a word and not a name, while 11 and 12 do the
    // opposite.
    const Case cases[] = {
        {u' ', true, true, true, true},
        {u'\t', true, true, true, true},
        {u'\n', true, true, true, true},
        {u'\r', true, true, true, true},
        {26, true, true, true, false},
        {11, false, false, false, true},
        {12, false, false, false, true},
        {u',', false, true, true, true},
        {u';', false, true, true, true},
        {u'"', false, false, true, true},
        {u'\'', false, false, true, true},
        {u'/', false, false, true, true},
        {u'=', false, false, true, true},
        {u'>', false, false, true, true},
        {u'<', false, false, false, false},
        {u'~', false, false, false, false},
        {u'-', false, false, false, false},
        {0xa0, false, false, false, false},
        // Characters whose low byte is a blank, a comma or a quote are none of these.
        {0x0120, false, false, false, false},
        {0x012c, false, false, false, false},
        {0x0122, false, false, false, false},
        {0x3000, false, false, false, false},
    };
    for (const Case& c : cases) {
        const QChar ch(c.c);
        EXPECT_EQ(isBlank(ch), c.blank) << int(c.c);
        EXPECT_EQ(isSeparator(ch), c.separator) << int(c.c);
        EXPECT_EQ(isWordDelimiter(ch), c.wordDelimiter) << int(c.c);
        EXPECT_EQ(isAttributeNameDelimiter(ch), c.nameDelimiter) << int(c.c);
    }
}

TEST(TextScanning, SkipOperationsAndWordEnd)
{
    // Five blanks before the "x" give 5. A start of -1 or beyond the end gives the text length, so
    // a failed search passed on as start ends the scan instead of beginning it anew.
    const PositionCase blanks[] = {
        {" \t\r\n" + Eof + "x", 0, 5}, {"   ", 0, 3}, {"a  ", 1, 3}, {"", 0, 0},
        {"  x", -1, 3}, {"  x", 99, 3}, {"\vx", 0, 0}, {QString(QChar(0x2003)) + "x", 0, 0},
    };
    for (const PositionCase& c : blanks)
        EXPECT_EQ(skipBlanks(c.text, c.start), c.expected) << qPrintable(c.text) << " " << c.start;

    const PositionCase separators[] = {
        {" ,; ,x", 0, 5}, {",,,", 0, 3}, {"x,", 0, 0}, {"ab", -1, 2},
    };
    for (const PositionCase& c : separators)
        EXPECT_EQ(skipSeparators(c.text, c.start), c.expected) << qPrintable(c.text);

    // A start on a delimiter comes back as it is, which means an empty word. U+0128 has the low
    // byte of "(" but does not end the word, so the last row runs on to the ")" at 3.
    const PositionCase wordEnds[] = {
        {"abc def", 0, 3}, {"abc", 0, 3}, {"a-b.c(", 0, 5}, {"ab/c", 0, 2}, {"ab" + Eof, 0, 2},
        {"a<b", 0, 3}, {"ab", -1, 2}, {"(x", 0, 0},
        {"a" + QString(QChar(0x0128)) + "b)", 0, 3},
    };
    for (const PositionCase& c : wordEnds)
        EXPECT_EQ(findWordEnd(c.text, c.start), c.expected) << qPrintable(c.text);
}

TEST(TextScanning, ReadWordAndReadUntil)
{
    // The end is the position behind the word: "trial" covers 2 to 6 and gives 7. A delimiter at
    // the start gives an empty word and no progress, so a loop over words has to step past it
    // itself.
    const ReadCase words[] = {
        {"  trial t1>", 0, "trial", 7},
        {"/trial>", 0, "", 0},
        {">", 0, "", 0},
        {"", 0, "", 0},
        {"abc", -1, "unchanged", 3},
        {" x" + Eof + "y", 0, "x", 2},
    };
    expectReads(words, "unchanged", readWord);

    // The result is the index of the closer, not the one behind it: in the first row ">" is at 11.
    // The text before it is trimmed at both ends. On failure out is left untouched.
    const ReadCase untils[] = {
        {"  my name  >rest", 0, "my name", 11},
        {">", 0, "", 0},
        {"no closer", 0, "unchanged", -1},
        {"a>b", -1, "unchanged", 3},
        {"a>b>", 2, "b", 3},
    };
    expectReads(untils, "unchanged", [](const QString& text, int start, QString& out) {
        return readUntil(text, start, out, u'>');
    });
}

TEST(TextScanning, ReadToNextAttributeLooksOnlyBeforeTheLimit)
{
    struct Case
    {
        QString text;
        int start;
        int limit;
        bool result;
        QString out;
    };
    // The limit bounds only where the text may begin. In the third row "x" is found at 7, before
    // the limit 9, and out then runs past the ")" up to the "/". In the second row only blanks lie
    // between 5 and 7, so the result is false.
    const Case cases[] = {
        {"(a, b) junk", 5, 5, false, ""},
        {"(a, b  ) x", 5, 7, false, ""},
        {"(a, b  x ) /y", 5, 9, true, "x )"},
        {"(a b x", 3, 6, true, "b x"},
        {"(a", -1, 2, false, ""},
    };
    for (const Case& c : cases) {
        // Must be cleared even when the call returns false, a negative start included.
        QString out = "stale";
        EXPECT_EQ(readToNextAttribute(c.text, c.start, out, c.limit), c.result) << qPrintable(c.text);
        EXPECT_EQ(out, c.out) << qPrintable(c.text);
    }
}

TEST(TextScanning, ReadQuotedAtTakesTheTextLiterally)
{
    // A tilde does not escape here, so in the second row the quote at 3 ends the text and the
    // result is 4. Without a complete pair the result is the text length, which a good read can
    // give too, as the empty string in the third row does. The position alone therefore does not
    // tell success from failure.
    const ReadCase cases[] = {
        {R"~( "a b" x)~", 0, "a b", 6},
        {R"~("a~"b")~", 0, "a~", 4},
        {R"~("")~", 0, "", 2},
        {R"~(x "open)~", 0, "unchanged", 7},
        {"none", 0, "unchanged", 4},
        {R"~("a")~", -1, "unchanged", 3},
        {R"~("a" "b")~", 3, "b", 7},
    };
    expectReads(cases, "unchanged", readQuotedAt);
}

TEST(TextScanning, FindUnquotedHonoursQuotesAndEscapes)
{
    struct Case
    {
        QString text;
        int start;
        char16_t c;
        int expected;
    };
    // In the first row the comma at 2 is quoted and the one at 7 is escaped, so 10 is the answer.
    // In "~~," the first tilde escapes the second, which leaves the comma free. The quote itself
    // can be searched for, and the opening one already counts. Character 0 is not found even where
    // the text holds it.
    const Case cases[] = {
        {R"~("a,b" ~, c, d)~", 0, u',', 10},
        {R"~(~~,)~", 0, u',', 2},
        {R"~(~",")~", 0, u',', 2},       // an escaped quote opens no string
        {R"~("x~"," y,)~", 0, u',', 8},   // an escaped quote inside a string does not close it
        {R"~(a"b)~", 0, u'"', 1},
        {R"~(a~"b")~", 0, u'"', 4},
        {"abc", -1, u'b', -1},
        {"abc", 9, u'b', -1},
        {QString("a") + QChar(0) + "b", 0, 0, -1},
        {QString(QChar(0x0122)) + ",", 0, u',', 1},  // not a quote although its low byte is
    };
    for (const Case& c : cases)
        EXPECT_EQ(findUnquoted(c.text, c.start, QChar(c.c)), c.expected) << qPrintable(c.text);
}

TEST(TextScanning, FindUnquotedNamesTheQuoteThatStaysOpen)
{
    struct Case
    {
        QString text;
        int expected;
        // Position of the quote without a partner; -1 if the quotes are paired or the search
        // succeeds. In the first row 2 and 4 form a pair and 8 is left over.
        int openQuote;
    };
    const Case cases[] = {
        {R"~(a "b" c "d e)~", -1, 8},
        {R"~(a "b" c)~", -1, -1},
        {R"~(a "b < c)~", -1, 2},
        {R"~(a ~"b c)~", -1, -1},
        {R"~(a "b" <)~", 6, -1},
    };
    for (const Case& c : cases) {
        int openQuote = 123;
        EXPECT_EQ(findUnquoted(c.text, 0, u'<', &openQuote), c.expected) << qPrintable(c.text);
        EXPECT_EQ(openQuote, c.openQuote) << qPrintable(c.text);
    }
}

TEST(TextScanning, FindUnquotedOutsideEmbeddedSkipsEmbeddedExpressions)
{
    struct Case
    {
        QString text;
        int start;
        char16_t c;
        int expected;
    };
    // In the first row the string opens at 1 and closes at 16. The quotes at 7 and 10 belong to
    // the expression between them and do not close it, so the ")" at 9 is passed over and 17 is
    // found.
    const Case cases[] = {
        // The parenthesis behind the string, not the one inside "<% ... %>".
        {R"~(("a <% "b)" %> c") x)~", 0, u')', 17},
        {R"~(("a <% x %> ") x)~", 0, u')', 13},
        // Plain findUnquoted would stop inside the embedded expression.
        {R"~(("a <% "b)" %> c") x)~", 0, u'x', 19},
        // "<%" outside a string is ordinary text.
        {R"~(<% ")" %>))~", 0, u')', 9},
        // An escaped "<" does not open an embedded expression.
        {R"~("~<% " ))~", 0, u')', 7},
        {R"~("a~"b" ,)~", 0, u',', 7},
        {R"~("open ,)~", 0, u',', -1},
        {"abc", -1, u'a', -1},
        {"abc", 3, u'a', -1},
        {"", 0, u'a', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findUnquotedOutsideEmbedded(c.text, c.start, QChar(c.c)), c.expected) << qPrintable(c.text);
    // The plain search pairs the quote at 1 with the one at 7 and stops at 9, so the two functions
    // are not interchangeable where a string can hold "<% %>".
    EXPECT_EQ(findUnquoted(R"~(("a <% "b)" %> c") x)~", 0, u')'), 9);
}

TEST(TextScanning, ReadIntegerPositionsAndMissingDigits)
{
    struct Case
    {
        QString text;
        int start;
        int value;
        int end;
    };
    // Blanks may come before the sign but not behind it: "- 5" stops at 1 without a number. A
    // missing number gives the value -1, just as a written -1 would, so the value alone does not
    // show a failure.
    const Case cases[] = {
        {" \t-12x", 0, -12, 5},
        {"abc", 0, -1, 0},
        {"", 0, -1, 0},
        {"  -", 0, -1, 3},
        {"- 5", 0, -1, 1},
        {"+5", 0, -1, 0},
        {"007,", 0, 7, 3},
        {"5", -1, -1, 1},
        {"1 2", 1, 2, 3},
        {QString("1") + QChar(0x0661), 0, 1, 1},  // an Arabic-Indic digit is not a digit here
        {"2147483647", 0, 2147483647, 10},
        {"-2147483648", 0, std::numeric_limits<int>::min(), 11},
    };
    for (const Case& c : cases) {
        int value = 999;
        // Preset to true, so the call must clear it for numbers in range, down to the smallest
        // int, whose digits fit only with the minus sign.
        bool outOfRange = true;
        EXPECT_EQ(readInteger(c.text, c.start, value, &outOfRange), c.end) << qPrintable(c.text);
        EXPECT_EQ(value, c.value) << qPrintable(c.text);
        EXPECT_FALSE(outOfRange) << qPrintable(c.text);
    }
    int value = 999;
    // On a negative start readIntegerValue leaves the value alone, where readInteger sets it to
    // -1.
    EXPECT_EQ(readIntegerValue("5", -1, value), 1);
    EXPECT_EQ(value, 999);
    EXPECT_EQ(readIntegerValue(" 42", 0, value), 3);
    EXPECT_EQ(value, 42);
}

TEST(TextScanning, NumbersBeyondTheirRangeSaturateAndSaySo)
{
    struct IntCase
    {
        QString text;
        int value;
        int end;
    };
    // The value stops at the nearest int limit but the scan goes on to the last digit: the 32
    // nines end at 32, so no digits are left over to be read as another number.
    const IntCase integers[] = {
        {"2147483648", std::numeric_limits<int>::max(), 10},
        {"-2147483649", std::numeric_limits<int>::min(), 11},
        {"99999999999999999999999999999999 x", std::numeric_limits<int>::max(), 32},
    };
    for (const IntCase& c : integers) {
        int value = 0;
        bool outOfRange = false;
        EXPECT_EQ(readInteger(c.text, 0, value, &outOfRange), c.end) << qPrintable(c.text);
        EXPECT_EQ(value, c.value) << qPrintable(c.text);
        EXPECT_TRUE(outOfRange) << qPrintable(c.text);
    }

    int hex = 0;
    bool outOfRange = false;
    EXPECT_EQ(readHexNumber("FFFFFFFFFFFFFFFFFFFF", 0, hex, &outOfRange), 20);
    EXPECT_EQ(hex, std::numeric_limits<int>::max());
    EXPECT_TRUE(outOfRange);

    double number = 0;
    // 400 digits exceed the largest double, about 1.8e308. The result keeps the sign and is the
    // finite limit, not infinity.
    const QString huge = "-" + QString(400, u'9') + ".5";
    EXPECT_EQ(readNumber(huge, 0, number, &outOfRange), int(huge.size()));
    EXPECT_EQ(number, -std::numeric_limits<double>::max());
    EXPECT_TRUE(outOfRange);

    // Tiny is not out of range: it is zero.
    const QString tiny = "0." + QString(400, u'0') + "1";
    // 1e-401 is too small for a double and becomes 0. outOfRange is still true from the call
    // before, so the last check shows that it is reset.
    EXPECT_EQ(readNumber(tiny, 0, number, &outOfRange), int(tiny.size()));
    EXPECT_EQ(number, 0.0);
    EXPECT_FALSE(outOfRange);
}

TEST(TextScanning, ReadNumberDigitsAndPoints)
{
    struct Case
    {
        QString text;
        int start;
        double value;
        int end;
    };
    // A second point is skipped and the digits behind it go on as decimals, so "1.2.3" is 1.23. A
    // point alone counts as 0, while a text with neither digit nor point gives -1. Exponents are
    // not read: "1e5" stops at the "e".
    const Case cases[] = {
        {"0.25", 0, 0.25, 4},
        {" .5)", 0, 0.5, 3},
        {"-3 ", 0, -3.0, 2},
        {"1.2.3", 0, 1.23, 5},
        {"5.", 0, 5.0, 2},
        {".", 0, 0.0, 1},
        {"1e5", 0, 1.0, 1},
        {"x", 0, -1.0, 0},
        {" -x", 0, -1.0, 2},
        {"", 0, -1.0, 0},
        {"7", -1, -1.0, 1},
        // Long fractions are exact to the last bit rather than accumulated digit by digit.
        {"3.14159265358979323846264338327950288", 0, 3.14159265358979323846264338327950288, 37},
        {"0.1", 0, 0.1, 3},
        {"123456789012.5", 0, 123456789012.5, 14},
    };
    for (const Case& c : cases) {
        double value = 999;
        bool outOfRange = true;
        EXPECT_EQ(readNumber(c.text, c.start, value, &outOfRange), c.end) << qPrintable(c.text);
        EXPECT_EQ(value, c.value) << qPrintable(c.text);
        EXPECT_FALSE(outOfRange) << qPrintable(c.text);
    }
    double value = 1;
    readNumber("-0", 0, value);
    // -0.0 == 0.0 holds in C++, so a comparison would not notice a negative zero; the sign bit
    // does.
    EXPECT_FALSE(std::signbit(value));
}

TEST(TextScanning, ReadHexNumberTakesTheWholeWord)
{
    struct Case
    {
        QString text;
        int value;
        int end;
    };
    const Case cases[] = {
        {" 378)", 0x378, 4},
        {"ff", 0xff, 2},
        {"-10", -16, 3},
        {"G", 16, 1},           // letters beyond F count on: not a proper hexadecimal value
        {"0x10", 0x10, 4},      // no prefix is known; "x" counts 33
        {"", -1, 0},
        {"- 1", -1, 1},
        {"(", -1, 0},
    };
    for (const Case& c : cases) {
        int value = 999;
        EXPECT_EQ(readHexNumber(c.text, 0, value), c.end) << qPrintable(c.text);
        // The steps for "0x10" are 0, then 0 * 16 + 33 = 33, then 33 * 16 + 1 = 529, then 529 * 16
        // + 0 = 8464.
        if (c.text == "0x10")
            EXPECT_EQ(value, ((0 * 16 + 33) * 16 + 1) * 16 + 0) << qPrintable(c.text);
        else
            EXPECT_EQ(value, c.value) << qPrintable(c.text);
    }
}

TEST(TextScanning, RoundToMultiple)
{
    struct Case
    {
        int value;
        double step;
        int expected;
    };
    // The value is rounded to whole steps and the product is cut to an int: 26 / 16.7 is 1.56, so
    // two steps, 33.4 and then 33. Negative values are no mirror image: -26 gives one step, -16.
    // In the last row half a step rounds up to 4e9, which is held at the largest int.
    const Case cases[] = {
        {25, 16.7, 16}, {26, 16.7, 33}, {8, 16.7, 0}, {9, 16.7, 16}, {100, 10, 100},
        {-26, 16.7, -16},
        // An unknown frame duration leaves the value as it is.
        {25, 0.0, 25}, {25, -5.0, 25}, {25, std::nan(""), 25},
        {2000000000, 4e9, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundToMultiple(c.value, c.step), c.expected) << c.value << " / " << c.step;
}

TEST(TextScanning, UnescapeText)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    // The text is read once from left to right: in "~~n" the pair becomes a tilde and the "n"
    // stays a letter. An unknown escape, capital "~N" included, and a tilde at the end keep the
    // tilde.
    const Case cases[] = {
        {R"~(a~"b)~", R"~(a"b)~"},
        {"~n~r~t~f", QString("\n\r\t") + QChar(12)},
        {"~~n", "~n"},
        {"~~~n", "~\n"},
        {"~x", "~x"},
        {"~N", "~N"},
        {"end~", "end~"},
        {"~", "~"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        unescapeText(text);
        EXPECT_EQ(text, c.expected) << qPrintable(c.text);
    }
}

TEST(TextScanning, ReadAttributeNameAt)
{
    // The start lies behind the "/". Blanks before the name are skipped and the name comes back in
    // lower case: "Items" covers 2 to 6 and ends at 7. A missing name gives an empty string, not
    // the old value.
    const ReadCase cases[] = {
        {"/ Items = x", 1, "items", 7},
        {"/timeout", 1, "timeout", 8},
        {"/=", 1, "", 1},
        {"/a" + Eof + "b", 1, "a" + Eof + "b", 4},
        {"/ab\vc", 1, "ab", 3},
        {"/", 1, "", 1},
    };
    expectReads(cases, "stale", readAttributeNameAt);
}

// The parsers' shared readers and checks, with the messages they leave on their element.
class TextScanningElementTest : public ::testing::Test
{
protected:
    void SetUp() override { m_script->setBuilding(true); }

    Element* declare(ElementTypeCode type)
    {
        return m_script->createElement<Element>(QStringLiteral("e"), QString(), type);
    }

    // "kind: text [attribute]" of every message the element collected.
    static QStringList messages(const Element& element)
    {
        QStringList texts;
        for (const RuntimeMessage& message : element.collectedMessages()) {
            // The attribute is added only if set, so an expected text without brackets also states
            // that the message has none.
            QString line = message.kindName() + ": " + message.text();
            if (!message.attribute().isEmpty())
                line += " [" + message.attribute() + "]";
            texts << line;
        }
        return texts;
    }

    const std::unique_ptr<Script> m_script = Script::create();
};

const QString MissingQuotes = "ScriptError: Missing double quotes.";

QString invalidText(const QString& text)
{
    return "ScriptWarning: Setting has invalid text '" + text + "'.";
}

struct QuotedCase
{
    QString text;
    int result;
    QString out;
    QStringList messages;
};

TEST_F(TextScanningElementTest, ReadQuotedText)
{
    // Here a tilde does escape, so in the first row the quote at 4 belongs to the text and the one
    // at 6 closes it. Text before the opening quote, such as "= ", is skipped. In the last row the
    // first quote is escaped, so the second opens a string that nothing closes.
    const QuotedCase cases[] = {
        {R"~( "a~"b" x)~", 7, R"~(a"b)~", {}},
        {R"~("~n~~n")~", 7, "\n~n", {}},
        {R"~(= "")~", 4, "", {}},
        {"no quotes", -1, "unchanged", {MissingQuotes}},
        {R"~( "open)~", -1, "unchanged", {MissingQuotes}},
        {R"~(~"escaped")~", -1, "unchanged", {MissingQuotes}},
    };
    for (const QuotedCase& c : cases) {
        Element* element = declare(element::trial);
        QString out = "unchanged";
        EXPECT_EQ(element->readQuotedText(c.text, 0, out), c.result) << qPrintable(c.text);
        EXPECT_EQ(out, c.out) << qPrintable(c.text);
        EXPECT_EQ(messages(*element), c.messages) << qPrintable(c.text);
    }
}

TEST_F(TextScanningElementTest, ParseQuotedStringAndCaption)
{
    // The same value read literally and with escapes.
    const QString value = R"~( "a~"b"  )~";
    Element* literal = declare(element::data);
    QString out;
    // Read literally, the string ends at the quote at 4. The result 5 is where the leftover text
    // begins, which the warning quotes with its blanks.
    EXPECT_EQ(literal->parseQuotedString(value, out), 5);
    EXPECT_EQ(out, "a~");
    EXPECT_EQ(messages(*literal), QStringList({invalidText(R"~(b"  )~")}));

    Element* escaped = declare(element::caption);
    // With escapes the string runs to the quote at 6. Only blanks follow, so the result is the
    // full length, 9, and there is no warning.
    EXPECT_EQ(escaped->parseCaption(value, out), int(value.size()));
    EXPECT_EQ(out, R"~(a"b)~");
    EXPECT_EQ(messages(*escaped), QStringList());

    Element* caption = declare(element::caption);
    // The string closes at 10 and the leftover begins at 12. Its line break appears as a blank in
    // the message.
    EXPECT_EQ(caption->parseCaption(" \"one~ntwo\" word\n", out), 12);
    EXPECT_EQ(out, "one\ntwo");
    EXPECT_EQ(messages(*caption), QStringList({invalidText("word ")}));

    const QuotedCase failures[] = {
        {"file.txt", -1, "unchanged", {MissingQuotes}},
        {R"~("file.txt)~", -1, "unchanged", {MissingQuotes}},
    };
    for (const QuotedCase& c : failures) {
        Element* element = declare(element::data);
        QString kept = "unchanged";
        EXPECT_EQ(element->parseQuotedString(c.text, kept), c.result) << qPrintable(c.text);
        EXPECT_EQ(kept, c.out);
        // Compared before parseTrialCode runs, since that call uses the same element and could add
        // to the same list.
        EXPECT_EQ(messages(*element), c.messages);
        kept = "unchanged";
        EXPECT_EQ(element->parseTrialCode(c.text, kept), c.result);
        EXPECT_EQ(kept, c.out);
    }
}

TEST_F(TextScanningElementTest, CheckAttributeEnd)
{
    struct Case
    {
        ElementTypeCode type;
        QString text;
        int position;
        // Index of the closing character, 0 for a value without one. The first two rows show that
        // position may be behind the closer or on it.
        int closer;
        int result;
        QStringList messages;
        QString currentAttribute;
    };
    // A negative position comes back unchanged and without a message. A known name left in the
    // value ends the check behind that name, at 10 in the "/items x" row, while an unknown name
    // gives the full text length.
    const Case cases[] = {
        {element::trial, "(1, 2)  \r\n", 6, 5, 10, {}, ""},
        {element::trial, "(1, 2) \n", 5, 5, 8, {}, ""},
        {element::trial, "(1, 2) x ", 5, 5, 7, {invalidText("x ")}, ""},
        // Without a closer nothing is skipped but blanks, also at position 0.
        {element::trial, "abc", 0, 0, 0, {invalidText("abc")}, ""},
        {element::trial, "", 0, 0, 0, {}, ""},
        {element::trial, "1", -1, 0, -1, {}, ""},
        // An unknown "/name": the name becomes the message's attribute, the rest is ignored.
        {element::trial, "\"a\" /Foo bar", 3, 0, 12, {"ScriptWarning: /foo is not a known attribute. [foo]"}, "foo"},
        // A known attribute without "=" stayed in the value.
        {element::list, "\"a\" /items x", 3, 0, 10, {invalidText("/items x")}, ""},
        {element::list, "\"a\" junk / ", 3, 0, 11, {invalidText("junk / ")}, ""},
        // Without a type every name is unknown.
        {-1, "1 /items", 1, 0, 8, {"ScriptWarning: /items is not a known attribute. [items]"}, "items"},
    };
    for (const Case& c : cases) {
        Element* element = declare(c.type);
        EXPECT_EQ(element->checkAttributeEnd(c.text, c.position, c.closer), c.result) << qPrintable(c.text);
        EXPECT_EQ(messages(*element), c.messages) << qPrintable(c.text);
        // The name of an unknown attribute stays set on the element after the call; other leftover
        // text does not set it.
        EXPECT_EQ(element->currentAttribute(), c.currentAttribute) << qPrintable(c.text);
    }
}

TEST_F(TextScanningElementTest, NumbersOutOfRangeAreInvalidSettings)
{
    Element* element = declare(element::trial);
    int integer = 7;
    // Out of range gives -1, leaves a message and keeps the old value, unlike readInteger, which
    // stores the int limit.
    EXPECT_EQ(element->readIntegerSetting(" 99999999999 ", 0, integer), -1);
    EXPECT_EQ(integer, 7);
    EXPECT_EQ(element->readIntegerSetting("x -2147483649", 1, integer), -1);
    EXPECT_EQ(element->readIntegerSetting("-2147483648,", 0, integer), 11);
    EXPECT_EQ(integer, std::numeric_limits<int>::min());
    // A missing number is treated differently: the position comes back as 0, the value becomes -1
    // and no message is left.
    EXPECT_EQ(element->readIntegerSetting("none", 0, integer), 0);
    EXPECT_EQ(integer, -1);

    double number = 7;
    const QString huge = QString(320, u'1');
    EXPECT_EQ(element->readNumberSetting(huge, 0, number), -1);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(element->readNumberSetting(" 2.5)", 0, number), 4);
    EXPECT_EQ(number, 2.5);

    // One message for each of the three calls that returned -1, in call order, with the number
    // quoted without the blanks around it.
    EXPECT_EQ(messages(*element),
              QStringList({"ScriptError: '99999999999' is not a valid setting.",
                           "ScriptError: '-2147483649' is not a valid setting.",
                           "ScriptError: '" + huge + "' is not a valid setting."}));
}

} // namespace
