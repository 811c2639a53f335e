/*
 * Holds the ICU and the simulated code page converters to one contract, then checks the faults the
 * simulated one can inject and the accessor that picks the process's converter. The contract tests
 * run once per backend through ICodePageConverter and cover known bytes in both directions,
 * substitution, unknown code pages and long inputs. The return value tells whether the code page
 * could be used, not whether the text was representable: bad input is substituted and the call
 * still succeeds.
 */
#include "platform/text/CodePageConverter.h"
#include "platform/text/CodePageTable.h"
#include "platform/text/IcuCodePageConverter.h"
#include "platform/text/SimCodePageConverter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

using namespace arvella::platform;

namespace {

using Factory = std::function<std::unique_ptr<ICodePageConverter>()>;

struct Backend
{
    const char* name;
    Factory make;
};

void PrintTo(const Backend& backend, std::ostream* os)
{
    *os << backend.name;
}

// Both backends must keep one contract: the simulated one only adds faults on request.
class CodePageContract : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override { converter = GetParam().make(); }
    std::unique_ptr<ICodePageConverter> converter;
};

// Measures the literal up to its first zero byte, so the cases here cannot contain one.
QByteArray bytes(const char* text)
{
    return QByteArray(text);
}

} // namespace

TEST_P(CodePageContract, OffersTheWholeTableInOrder)
{
    const QList<CodePageInfo> pages = converter->codePages();
    // The backends are compared with the shared table itself, so an added code page needs no
    // change here.
    const auto table = codePageTable();
    // ASSERT, because the loop below indexes the table by the size of pages.
    ASSERT_EQ(pages.size(), qsizetype(table.size()));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].number, table[i].number);
        EXPECT_EQ(pages[i].description, QString::fromLatin1(table[i].description));
    }
}

TEST_P(CodePageContract, DecodesKnownBytes)
{
    struct Case
    {
        qint32 codePage;
        QByteArray bytes;
        QString expected;
    };
    // Each pair has to hold in both directions, so a case may contain only text that its code page
    // can write. Page 37 is EBCDIC: C1 C2 40 F1 reads as "AB 1", where an ASCII-based page would
    // read 0x40 as @.
    const Case cases[] = {
        {1252, bytes("caf\xe9 \x80"), QStringLiteral(u"café €")},
        // The holes of windows-1252 read as the C1 controls, so every byte survives a round trip.
        {1252, bytes("\x81\x8d\x8f\x90\x9d"), QStringLiteral(u"\u0081\u008d\u008f\u0090\u009d")},
        {1251, bytes("\xcf\xf0\xe8\xe2\xe5\xf2"), QStringLiteral(u"Привет")},
        {1253, bytes("\xe1\xe2\xe3"), QStringLiteral(u"αβγ")},
        {932, bytes("\x93\xfa\x96\x7b"), QStringLiteral(u"日本")},
        {936, bytes("\xd6\xd0\xce\xc4"), QStringLiteral(u"中文")},
        {65001, bytes("\xc3\xa9"), QStringLiteral(u"é")},
        {437, bytes("\x82\xe1"), QStringLiteral(u"éß")},
        {28591, bytes("\xe9\x80"), QStringLiteral(u"é\u0080")},
        {20866, bytes("\xf0\xd2\xc9"), QStringLiteral(u"При")},
        {37, bytes("\xc1\xc2\x40\xf1"), QStringLiteral(u"AB 1")},
    };
    for (const Case& c : cases) {
        // Old content shows that the result replaces it and is not appended to it.
        QString text = QStringLiteral("stale");
        EXPECT_TRUE(converter->toUnicode(c.codePage, c.bytes, text)) << c.codePage;
        EXPECT_EQ(text, c.expected) << c.codePage;
        QByteArray back = "stale";
        EXPECT_TRUE(converter->fromUnicode(c.codePage, c.expected, back)) << c.codePage;
        EXPECT_EQ(back, c.bytes) << c.codePage;
    }
}

TEST_P(CodePageContract, UnreadableBytesAndUnwritableCharactersAreSubstituted)
{
    // One struct serves both tables: decodes go from bytes to expected, encodes from expected to
    // bytes.
    struct Case
    {
        qint32 codePage;
        QByteArray bytes;
        QString expected;
    };
    // Lenient like the Windows conversions: the result differs from the input, which is how a
    // round trip tells that the bytes were not text of the code page.
    const Case decodes[] = {
        {65001, bytes("a\xff\x62"), QStringLiteral(u"a\ufffdb")},
        {65001, bytes("a\xc3"), QStringLiteral(u"a\ufffd")}, // cut inside a character
        {932, bytes("a\x81"), QStringLiteral(u"a\ufffd")},
        {20127, bytes("a\x80"), QStringLiteral(u"a\ufffd")},
    };
    // A lone lead byte at the end of the input, as in the 932 case, gives one U+FFFD, and the call
    // returns true all the same.
    for (const Case& c : decodes) {
        QString text;
        EXPECT_TRUE(converter->toUnicode(c.codePage, c.bytes, text)) << c.codePage;
        EXPECT_EQ(text, c.expected) << c.codePage;
    }
    // The substitute is a question mark in the target's own encoding, hence 0x6F for page 37.
    // U+1F600 takes two UTF-16 units but gives one question mark, so a surrogate pair counts as
    // one character.
    const Case encodes[] = {
        {1252, bytes("a?b"), QStringLiteral(u"a日b")},
        {1251, bytes("??"), QStringLiteral(u"日本")},
        {37, bytes("\x6f"), QStringLiteral(u"日")}, // the question mark of EBCDIC
        {932, bytes("?"), QStringLiteral(u"\U0001F600")},
    };
    for (const Case& c : encodes) {
        QByteArray out;
        EXPECT_TRUE(converter->fromUnicode(c.codePage, c.expected, out)) << c.codePage;
        EXPECT_EQ(out, c.bytes) << c.codePage;
    }
}

TEST_P(CodePageContract, UnknownCodePagesFailWithEmptyResults)
{
    // 1200 is UTF-16, which is offered as a codec and not as a code page.
    for (qint32 codePage : {0, 1200, 12345, -1}) {
        QString text = QStringLiteral("stale");
        EXPECT_FALSE(converter->toUnicode(codePage, bytes("abc"), text)) << codePage;
        // Failure clears the output, so a caller that ignores the return value does not go on with
        // old text.
        EXPECT_TRUE(text.isEmpty());
        QByteArray out = "stale";
        EXPECT_FALSE(converter->fromUnicode(codePage, QStringLiteral("abc"), out)) << codePage;
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST_P(CodePageContract, LongInputsConvertWhole)
{
    // Longer than one conversion slice in both directions, with multi-byte characters across
    // the slice borders.
    QByteArray input;
    // 50000 repeats of three bytes, one double-byte character and an a, make 150000 bytes. A
    // border at byte offset n falls inside a character when n leaves remainder 1 after division by
    // 3. The a is written \x61 because a hex escape takes in the hex digits that follow it.
    for (int i = 0; i < 50000; ++i)
        input += "\x93\xfa\x61";
    QString text;
    ASSERT_TRUE(converter->toUnicode(932, input, text));
    // Two UTF-16 units for each of the 50000 repeats.
    EXPECT_EQ(text.size(), 100000);
    QByteArray back;
    ASSERT_TRUE(converter->fromUnicode(932, text, back));
    EXPECT_EQ(back, input);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, CodePageContract,
    ::testing::Values(
        Backend{"Icu", [] { return std::unique_ptr<ICodePageConverter>(new IcuCodePageConverter); }},
        Backend{"Sim", [] { return std::unique_ptr<ICodePageConverter>(new SimCodePageConverter); }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

TEST(SimCodePageConverter, InjectedFaults)
{
    SimCodePageConverter sim;
    QString text;
    QByteArray out;

    // Fails this page in both directions while 1252 goes on converting.
    sim.failCodePage(1251);
    EXPECT_FALSE(sim.toUnicode(1251, bytes("\xcf"), text));
    EXPECT_FALSE(sim.fromUnicode(1251, QStringLiteral(u"П"), out));
    EXPECT_TRUE(sim.toUnicode(1252, bytes("\xe9"), text));
    EXPECT_EQ(sim.codePages().size(), qsizetype(codePageTable().size())) << "a failing page stays listed";

    // Now the list is empty, and pages without a fault of their own fail as well.
    sim.setAvailable(false);
    EXPECT_TRUE(sim.codePages().isEmpty());
    text = QStringLiteral("stale");
    EXPECT_FALSE(sim.toUnicode(1252, bytes("\xe9"), text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(sim.fromUnicode(1252, QStringLiteral(u"é"), out));

    // Has to lift both the availability switch and the fault on 1251.
    sim.reset();
    EXPECT_FALSE(sim.codePages().isEmpty());
    EXPECT_TRUE(sim.toUnicode(1251, bytes("\xcf"), text));
    EXPECT_EQ(text, QStringLiteral(u"П"));
}

TEST(CodePageConverter, ProcessConverterFollowsTheBackendAndCanBeReplaced)
{
    // Tests run with ARVELLA_PLATFORM=sim.
    EXPECT_EQ(&codePageConverter(), static_cast<ICodePageConverter*>(&simCodePageConverter()));
    IcuCodePageConverter replacement;
    setCodePageConverterForTesting(&replacement);
    EXPECT_EQ(&codePageConverter(), static_cast<ICodePageConverter*>(&replacement));
    // Must come before replacement is destroyed, since the accessor hands out that object until
    // then.
    setCodePageConverterForTesting(nullptr);
    EXPECT_EQ(&codePageConverter(), static_cast<ICodePageConverter*>(&simCodePageConverter()));
}
