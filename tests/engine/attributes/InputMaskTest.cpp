/*
 * Checks the input masks, which are regular expressions chosen by keyword or written out by the
 * script. Tables run each mask in two ways: against whole answers, and against partly typed text
 * that may still grow into an answer. Other tests cover the keyword lookup, the anchoring of two
 * patterns under a plain search, custom and broken expressions, and lists in which one matching
 * mask is enough.
 */
#include "engine/attributes/InputMask.h"

#include <gtest/gtest.h>

#include <QRegExp>
#include <QString>
#include <QStringList>

#include <vector>

using namespace arvella;

namespace {

// Looks the keyword up and compiles the pattern at the same index. An unknown name is recorded as
// a failure and falls back to pattern 0, so the array is not read at -1.
InputMask namedMask(const char* name)
{
    const int index = inputMaskIndex(QString::fromLatin1(name));
    EXPECT_GE(index, 0) << name;
    return InputMask(QString::fromLatin1(InputMaskPatterns[index < 0 ? 0 : index]));
}

// Builds texts that sit exactly on a length limit, such as 64 accepted and 65 refused characters
// before the "@".
QString repeated(char c, int count)
{
    return QString(count, QChar::fromLatin1(c));
}

} // namespace

TEST(InputMask, EveryNamedMaskCompilesAndNamesLookUpInAnyCase)
{
    // Keywords and patterns are parallel arrays, so both must keep the same order. Expecting the
    // same i back also means that no two keywords may differ in case alone, as one lookup cannot
    // return two indexes.
    for (int i = 0; i < InputMaskKeywordCount; ++i) {
        const InputMask mask(QString::fromLatin1(InputMaskPatterns[i]));
        EXPECT_TRUE(mask.isValid()) << InputMaskKeywords[i] << ": " << mask.errorString().toStdString();
        EXPECT_EQ(inputMaskIndex(QString::fromLatin1(InputMaskKeywords[i]).toUpper()), i);
    }
    // Part of a keyword is not enough, although "uszipcode" exists; an expression is not a keyword
    // either. Both give -1.
    EXPECT_EQ(inputMaskIndex(QStringLiteral("zipcode")), -1);
    EXPECT_EQ(inputMaskIndex(QStringLiteral("^[0-9]+$")), -1);
}

// Whole-text acceptance: how a required box validates its answer.
TEST(InputMask, NamedMasksAcceptAndRefuseWholeTexts)
{
    struct Case
    {
        const char* mask;
        QStringList accepted;
        QStringList refused;
    };
    // Commas must group three digits: "1,234" passes and "1,23" does not. The last refused e-mail
    // address has four labels of 63 characters, each within the label limit, but with three dots
    // the domain reaches 255 and the address 257.
    const std::vector<Case> cases = {
        {"alphabetic", {"abc", "XyZ"}, {"ab1", "", "a b", "é"}},
        {"alphanumeric", {"a1B2", "007"}, {"a-1", ""}},
        {"creditcardnumber",
         {"1234-5678-9012-3456", "1234 5678 9012 3456", "1234567890123456"},
         {"1234-5678 9012-3456", "123456789012345", "1234-5678-9012-345a"}},
        {"date", {"12/31/1999", "01/01/2020"}, {"13/01/2000", "31/12/1999", "1/1/2000", "12/31/1899"}},
        {"europeandate", {"31/12/1999", "01/01/2020"}, {"12/31/1999", "32/01/2000"}},
        {"decimal", {"1", "-1.5", "+0.25", ".5", "1,234.5", "1234"}, {"1.", "1,23", "1.2.3", "abc"}},
        {"dollars", {"$12.50", "12", "$1,000", "-3.00"}, {"$12.5", "12$", "$$1"}},
        {"integer", {"1,234", "-56", "+7", "1234567"}, {"1,23", "1.0", "--1", ""}},
        {"ipaddress", {"192.168.0.1", "0.0.0.0", "255.255.255.255"}, {"256.1.1.1", "1.2.3", "1.2.3.4.5"}},
        {"negativeinteger", {"-1", "-1,000", "-007"}, {"0", "-0", "1", "-1,00"}},
        {"positiveinteger", {"1,000", "+7", "42", "007"}, {"0", "-1", "0,000", "1,00"}},
        {"negativeintegerorzero", {"0", "+0", "0,000", "-12", "-1,234"}, {"5", "+5", "0abc", "abc-12", "-"}},
        {"positiveintegerorzero", {"0", "-0", "-0,000", "12", "+1,234"}, {"-12", "0abc", "abc12", "12a"}},
        {"socialsecuritynumber", {"123-45-6789"}, {"123456789", "12-345-6789"}},
        {"time", {"00:00", "23:59", "09:05"}, {"24:00", "9:05", "12:60"}},
        {"url",
         {"http://www.example.com", "https://example.org/path/file.html", "ftp://host.example.net:21/",
          "www.example.com/index.html?a=1&b=2"},
         {"http://", "example", "http://-example.com"}},
        {"ustelephonenumber", {"212-555-0100"}, {"112-555-0100", "2125550100"}},
        {"uszipcode", {"12345", "12345-6789"}, {"1234", "12345-678", "123456"}},
        {"emailaddress",
         {"a@b.com", "john.doe@example.org", "\"ab\"@c.com", "\"a\\\"b\"@c.com", "x@xn--bcher-kva.ch",
          "x@[192.168.0.1]", "x@[IPv6:fe80::1]", "Jane.Doe@Example.COM", repeated('a', 64) + "@x.com",
          "a@" + repeated('b', 63) + ".com"},
         {"a@b", "@x.com", "a..b@c.com", "a b@c.com", "a@-b.com", "a@b-.com", "a@@b.com",
          repeated('a', 65) + "@x.com", "a@" + repeated('b', 64) + ".com",
          "a@" + repeated('b', 63) + "." + repeated('c', 63) + "." + repeated('d', 63) + "." +
              repeated('e', 63)}},
    };
    for (const Case& c : cases) {
        // One compiled mask serves all texts of the case, so a match must not depend on the text
        // tried before it.
        const InputMask mask = namedMask(c.mask);
        for (const QString& text : c.accepted)
            EXPECT_TRUE(mask.matches(text)) << c.mask << " should accept " << text.toStdString();
        for (const QString& text : c.refused)
            EXPECT_FALSE(mask.matches(text)) << c.mask << " should refuse " << text.toStdString();
    }
}

// The two integer-or-zero masks are anchored as a whole: a search, as well as a whole match,
// finds nothing in a text that merely begins or ends with a number.
TEST(InputMask, IntegerOrZeroMasksAreAnchoredAsAWhole)
{
    for (const char* name : {"negativeintegerorzero", "positiveintegerorzero"}) {
        const QString pattern =
            QString::fromLatin1(InputMaskPatterns[inputMaskIndex(QString::fromLatin1(name))]);
        // QRegExp is used directly because indexIn finds a match anywhere in the text. In a
        // pattern like "^0|-[0-9]+$" the "^" binds to the first branch and the "$" to the second,
        // so "0abc" and "abc-12" would both be found; a group around the branches prevents that.
        QRegExp search(pattern, Qt::CaseSensitive, QRegExp::RegExp);
        for (const char* text : {"0abc", "abc12", "abc-12", "x0", "12 34"})
            EXPECT_EQ(search.indexIn(QString::fromLatin1(text)), -1) << name << ": " << text;
        // Shows that the -1 results above do not come from a pattern that finds nothing at all.
        EXPECT_EQ(search.indexIn(QStringLiteral("0")), 0) << name;
    }
}

// The keystroke filter: a text may be typed while it is a match or the beginning of one.
TEST(InputMask, TypingAcceptsExactlyThePrefixesOfMatches)
{
    struct Case
    {
        const char* mask;
        QStringList typeable;
        QStringList refused;
    };
    // Typeable texts need not be valid answers. "0" may be typed for a positive integer because
    // "007" is one, and "-" for a positive integer or zero because of "-0". In a date, "12/31/18"
    // is refused at once, as no year from 1800 to 1899 is accepted.
    const std::vector<Case> cases = {
        {"integer", {"", "-", "+", "1,23", "1,234"}, {"a", "1a", "-+", "1,2345"}},
        {"socialsecuritynumber", {"1", "12", "123-", "123-45-678"}, {"a", "1234", "123-45-67890"}},
        {"positiveinteger", {"+", "0", "1,0"}, {"-", "1,0000"}},
        {"negativeintegerorzero", {"-", "+", "0,0", "-1,2"}, {"1", "0a", "+1"}},
        {"positiveintegerorzero", {"-", "-0", "+", "12"}, {"-1", "a", "12a"}},
        {"time", {"2", "23", "23:", "23:5"}, {"24", "3", "23:6"}},
        {"date", {"1", "12/", "12/3", "12/31/19"}, {"2", "13", "12/32", "12/31/18"}},
        {"uszipcode", {"1234", "12345-", "12345-678"}, {"12345-6789-", "1234a"}},
        // The e-mail mask lets an address grow character by character, and refuses at once what
        // no address can begin with (a partial match reaching the end, not merely some prefix).
        {"emailaddress",
         {"j", "J", "john.", "john@x.com.", "john.doe@", "john.doe@exa", "john.doe@example.", "\"a", "x@[",
          "x@[192.168.", "x@[IPv6:fe80::"},
         {"@", ".john", "john..doe", "john doe", "john@@", "john@.", "john@-x", "john@x..",
          "x@[192.168.0.1]x", repeated('a', 65) + "@"}},
    };
    for (const Case& c : cases) {
        const InputMask mask = namedMask(c.mask);
        for (const QString& text : c.typeable)
            EXPECT_TRUE(mask.acceptsTyping(text)) << c.mask << " should let type " << text.toStdString();
        for (const QString& text : c.refused)
            EXPECT_FALSE(mask.acceptsTyping(text)) << c.mask << " should refuse " << text.toStdString();
    }
}

TEST(InputMask, CustomExpressionsAreCaseSensitiveAndReportTheirErrors)
{
    const InputMask letters(QStringLiteral("^[a-z]+$"));
    ASSERT_TRUE(letters.isValid());
    EXPECT_TRUE(letters.matches(QStringLiteral("abc")));
    EXPECT_FALSE(letters.matches(QStringLiteral("ABC")));

    // A pattern without anchors still has to match the whole answer.
    const InputMask digits(QStringLiteral("[0-9]+"));
    // A search would find "123" inside "a123" at position 1; the mask must cover the text from its
    // first character to its last.
    EXPECT_TRUE(digits.matches(QStringLiteral("123")));
    EXPECT_FALSE(digits.matches(QStringLiteral("a123")));
    EXPECT_TRUE(digits.acceptsTyping(QStringLiteral("12")));
    EXPECT_FALSE(digits.acceptsTyping(QStringLiteral("a")));

    // An unclosed group, an unclosed set, and a repetition whose minimum of 2 exceeds its maximum
    // of 1.
    for (const char* pattern : {"(abc", "[a-", "a{2,1}"}) {
        const InputMask broken(QString::fromLatin1(pattern));
        EXPECT_FALSE(broken.isValid()) << pattern;
        EXPECT_FALSE(broken.errorString().isEmpty()) << pattern;
    }
}

TEST(InputMask, ListAcceptsWhenEmptyOrWhenAnyMaskMatches)
{
    InputMaskList masks;
    // A list without masks sets no restriction.
    EXPECT_TRUE(masks.matchesAny(QStringLiteral("anything")));
    masks.append(namedMask("uszipcode"));
    masks.append(namedMask("time"));
    EXPECT_EQ(masks.size(), 2);
    EXPECT_TRUE(masks.matchesAny(QStringLiteral("12345")));
    EXPECT_TRUE(masks.matchesAny(QStringLiteral("12:30")));
    // "1234" could still grow into a zip code, but the list asks for a complete match.
    EXPECT_FALSE(masks.matchesAny(QStringLiteral("1234")));
}
