/*
 * Checks how raw bytes become text and back: the fallback orders of decodeText, the list of
 * encodings, the round-trip rule behind canDecode, display names and the order chosen for a path.
 * The fixture installs a simulated code page converter and clears the locale variable, so results
 * do not depend on the machine. Encoding lists are process-wide, so a change of the locale or of
 * the converter's pages is followed by resetTextEncodingsForTesting before the lists are used
 * again. Tables of cases carry most of the checks; those about orders go through checkOrders.
 */
#include "engine/files/TextEncoding.h"

#include "platform/text/CodePageConverter.h"
#include "platform/text/LocaleCodePage.h"
#include "platform/text/SimCodePageConverter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

using namespace arvella;
using arvella::platform::SimCodePageConverter;

namespace {

// The bytes of a literal, zero bytes included.
template <size_t N> QByteArray bytes(const char (&literal)[N])
{
    // N counts the terminating zero of the literal, so N - 1 drops just that one. bytes("a\0b")
    // gives three bytes, where building from the pointer alone would stop after "a".
    return QByteArray(literal, qsizetype(N - 1));
}

// The UTF-8 signature.
const QByteArray Bom("\xef\xbb\xbf");

// Every test states its converter and its locale code page; the process-wide lists are rebuilt
// for each.
class TextEncodingTest : public ::testing::Test
{
protected:
    // The old variable is saved before it is cleared, and the reset comes last, so lists built
    // afterwards see the simulated converter and no locale override.
    void SetUp() override
    {
        // Kept apart from the value because qgetenv gives an empty array both for an unset
        // variable and for one set to nothing; TearDown has to tell the two apart.
        m_hadLocale = qEnvironmentVariableIsSet(platform::LocaleCodePageVariable);
        m_oldLocale = qgetenv(platform::LocaleCodePageVariable);
        qunsetenv(platform::LocaleCodePageVariable);
        platform::setCodePageConverterForTesting(&sim);
        resetTextEncodingsForTesting();
    }
    void TearDown() override
    {
        // The converter is held by address, and sim dies with the fixture right after TearDown, so
        // the pointer has to be taken back here.
        platform::setCodePageConverterForTesting(nullptr);
        if (m_hadLocale)
            qputenv(platform::LocaleCodePageVariable, m_oldLocale);
        else
            qunsetenv(platform::LocaleCodePageVariable);
        // Runs after both the converter and the variable are back, so that no list made from this
        // test's settings reaches the next one.
        resetTextEncodingsForTesting();
    }
    // Setting the variable and resetting belong together, in this order. It may be called several
    // times in one test, since TearDown restores the value saved in SetUp, not the previous one.
    void useLocaleCodePage(const char* value)
    {
        qputenv(platform::LocaleCodePageVariable, value);
        resetTextEncodingsForTesting();
    }

    // Open to the tests so that they can switch the pages off or make one fail midway.
    SimCodePageConverter sim;

private:
    bool m_hadLocale = false;
    QByteArray m_oldLocale;
};

struct OrderCase
{
    QByteArray bytes;
    // A plain int, so that numbers outside the valid range, such as 5 and -1, can be passed too.
    int order;
    std::optional<QString> expected; // nullopt: decodeText fails
};

// Decodes each case and compares both the result and the text. The locale argument only labels
// failure messages; the caller must have set the code page itself beforehand.
void checkOrders(const OrderCase* begin, const OrderCase* end, const char* locale)
{
    for (const OrderCase* c = begin; c != end; ++c) {
        // Old contents show whether decodeText really replaces the text, on failure as well as on
        // success.
        QString text = QStringLiteral("stale");
        const bool ok = decodeText(c->bytes, text, c->order);
        const std::string where = std::string("locale ") + locale + ", order " + std::to_string(c->order) +
                                  ", bytes " + c->bytes.toHex(' ').toStdString();
        EXPECT_EQ(ok, c->expected.has_value()) << where;
        // For a failing case value_or yields an empty string, so a failed decode must also leave
        // the text empty.
        EXPECT_EQ(text, c->expected.value_or(QString())) << where;
    }
}

} // namespace

TEST_F(TextEncodingTest, EveryOrderWithTheDefaultLocale)
{
    // The two UTF-8 bytes of é, C3 A9, read one at a time as windows-1252 give Ã and ©.
    const QString cafeMisread = QStringLiteral(u"cafÃ©");
    const QString bomMisread = QStringLiteral(u"ï»¿cafÃ©");
    // Together with the tables of the next test, the rows spell out the orders: 0 is UTF-8 alone,
    // 1 the locale encoding alone, 2 UTF-8, then the locale, then the full list, 3 the locale,
    // then the full list, 4 the locale, then UTF-8, then the full list. The first encoding that
    // can read the bytes wins, so a misreading such as "cafÃ©" counts as success.
    const OrderCase cases[] = {
        // Empty bytes decode to an empty text in every order; orders outside 0-4 fail.
        {QByteArray(), 0, QString()},
        {QByteArray(), 1, QString()},
        {QByteArray(), 2, QString()},
        {QByteArray(), 3, QString()},
        {QByteArray(), 4, QString()},
        {QByteArray(), 5, std::nullopt},
        {QByteArray(), -1, std::nullopt},
        {bytes("abc"), 5, std::nullopt},
        // Plain ASCII reads the same everywhere.
        {bytes("<trial a>"), 0, QStringLiteral("<trial a>")},
        {bytes("<trial a>"), 1, QStringLiteral("<trial a>")},
        {bytes("<trial a>"), 4, QStringLiteral("<trial a>")},
        // UTF-8: the orders that put the locale encoding first read it as windows-1252.
        {bytes("caf\xc3\xa9"), 0, QStringLiteral(u"café")},
        {bytes("caf\xc3\xa9"), 1, cafeMisread},
        {bytes("caf\xc3\xa9"), 2, QStringLiteral(u"café")},
        {bytes("caf\xc3\xa9"), 3, cafeMisread},
        {bytes("caf\xc3\xa9"), 4, cafeMisread},
        // UTF-8 with its signature: the codec drops it, windows-1252 shows it.
        {Bom + bytes("caf\xc3\xa9"), 0, QStringLiteral(u"café")},
        {Bom + bytes("caf\xc3\xa9"), 1, bomMisread},
        {Bom + bytes("caf\xc3\xa9"), 2, QStringLiteral(u"café")},
        {Bom + bytes("caf\xc3\xa9"), 4, bomMisread},
        // Legacy bytes that are not UTF-8.
        {bytes("caf\xe9 \x80"), 0, std::nullopt},
        {bytes("caf\xe9 \x80"), 1, QStringLiteral(u"café €")},
        {bytes("caf\xe9 \x80"), 2, QStringLiteral(u"café €")},
        {bytes("caf\xe9 \x80"), 3, QStringLiteral(u"café €")},
        {bytes("caf\xe9 \x80"), 4, QStringLiteral(u"café €")},
        // The holes of windows-1252 still round-trip.
        {bytes("\x81\x9d"), 1, QStringLiteral(u"\u0081\u009d")},
        // A zero byte is no text of a code page; the UTF-8 codec takes it.
        {bytes("a\0b"), 1, std::nullopt},
        {bytes("a\0b"), 4, QString::fromUtf16(u"a\0b", 3)},
    };
    checkOrders(std::begin(cases), std::end(cases), "1252");
}

TEST_F(TextEncodingTest, EveryOrderWithOtherLocales)
{
    useLocaleCodePage("1251");
    // D0 9F is valid both as UTF-8, where it is П, and as windows-1251, where it is Рџ. What
    // decides is which of the two comes first: order 2 gives the former, order 4 the latter. The
    // six bytes of "Привет" are no UTF-8, because CF must be followed by a continuation byte and
    // F0 is none, so order 0 fails.
    const OrderCase cyrillic[] = {
        {bytes("\xcf\xf0\xe8\xe2\xe5\xf2"), 0, std::nullopt},
        {bytes("\xcf\xf0\xe8\xe2\xe5\xf2"), 1, QStringLiteral(u"Привет")},
        {bytes("\xcf\xf0\xe8\xe2\xe5\xf2"), 2, QStringLiteral(u"Привет")},
        {bytes("\xcf\xf0\xe8\xe2\xe5\xf2"), 3, QStringLiteral(u"Привет")},
        {bytes("\xcf\xf0\xe8\xe2\xe5\xf2"), 4, QStringLiteral(u"Привет")},
        {bytes("\xd0\x9f"), 0, QStringLiteral(u"П")},
        {bytes("\xd0\x9f"), 2, QStringLiteral(u"П")},
        {bytes("\xd0\x9f"), 4, QStringLiteral(u"Рџ")},
        // 0x98 is the one hole of windows-1251.
        {bytes("\x98"), 1, QStringLiteral(u"\u0098")},
    };
    checkOrders(std::begin(cyrillic), std::end(cyrillic), "1251");

    // Shift-JIS cannot read a lone lead byte; the orders that go on try every encoding in turn,
    // and windows-1252 comes first.
    useLocaleCodePage("932");
    // 93 FA and 96 7B are two characters of two bytes each. In "caf\xe9" the E9 opens such a pair
    // and the data ends, so order 1 has nothing left to try, while orders 2 to 4 move on to
    // windows-1252.
    const OrderCase japanese[] = {
        {bytes("\x93\xfa\x96\x7b"), 1, QStringLiteral(u"日本")},
        {bytes("\x93\xfa\x96\x7b"), 4, QStringLiteral(u"日本")},
        {bytes("caf\xe9"), 0, std::nullopt},
        {bytes("caf\xe9"), 1, std::nullopt},
        {bytes("caf\xe9"), 2, QStringLiteral(u"café")},
        {bytes("caf\xe9"), 3, QStringLiteral(u"café")},
        {bytes("caf\xe9"), 4, QStringLiteral(u"café")},
    };
    checkOrders(std::begin(japanese), std::end(japanese), "932");

    // US-ASCII as the locale encoding accepts nothing above 0x7F.
    useLocaleCodePage("20127");
    // With the locale out of the running, orders 3 and 4 part ways: 3 goes straight to the full
    // list, where windows-1252 reads ÐŸ, and 4 tries UTF-8 before that and gets П.
    const OrderCase ascii[] = {
        {bytes("\xd0\x9f"), 1, std::nullopt},
        {bytes("\xd0\x9f"), 3, QStringLiteral(u"ÐŸ")},
        {bytes("\xd0\x9f"), 4, QStringLiteral(u"П")},
    };
    checkOrders(std::begin(ascii), std::end(ascii), "20127");
}

TEST_F(TextEncodingTest, WithoutCodePagesTheCodecsRemain)
{
    // Switching the simulation off does not touch lists already built, hence the reset right after
    // it.
    sim.setAvailable(false);
    resetTextEncodingsForTesting();
    EXPECT_TRUE(availableCodePages().isEmpty());
    const QList<TextEncoding> all = availableEncodings();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.front(), utf8Encoding());
    // With no code page to act as the locale encoding, order 1 still accepts empty bytes but
    // cannot read "caf\xe9". Orders 3 and 4 fall through to the codecs.
    const OrderCase cases[] = {
        {QByteArray(), 1, QString()},
        {bytes("caf\xe9"), 1, std::nullopt},
        {bytes("caf\xc3\xa9"), 4, QStringLiteral(u"café")},
        // After UTF-8 the first codec that reads everything is Latin-1.
        {bytes("caf\xe9"), 3, QStringLiteral(u"café")},
    };
    checkOrders(std::begin(cases), std::end(cases), "unavailable");

    // A single failing code page is passed over.
    sim.setAvailable(true);
    // Page 1252 is both the locale encoding and the head of the list. Its failure therefore ends
    // order 1, whereas order 4 steps over it twice and reaches the next page.
    sim.failCodePage(1252);
    resetTextEncodingsForTesting();
    const OrderCase failing[] = {
        {bytes("caf\xe9"), 1, std::nullopt},
        {bytes("caf\xe9"), 4, QStringLiteral(u"café")}, // windows-1250 has é at 0xE9 too
    };
    checkOrders(std::begin(failing), std::end(failing), "1252 failing");
}

TEST_F(TextEncodingTest, ListPutsCodePagesBeforeCodecs)
{
    const QList<TextEncoding> all = availableEncodings();
    const QList<TextEncoding> pages = availableCodePages();
    ASSERT_FALSE(pages.isEmpty());
    // Strictly greater, so at least one codec follows the pages and the loop over the tail further
    // down has something to check.
    ASSERT_GT(all.size(), pages.size());
    EXPECT_EQ(all.mid(0, pages.size()), pages);
    for (const TextEncoding& page : pages) {
        EXPECT_TRUE(page.isCodePage);
        EXPECT_TRUE(page.aliases.isEmpty());
    }
    // The boundary at pages.size() is checked from both sides: code pages before it, codecs from
    // it to the end.
    for (qsizetype i = pages.size(); i < all.size(); ++i)
        EXPECT_FALSE(all[i].isCodePage) << all[i].name.toStdString();
    EXPECT_EQ(pages.front().id, 1252);
    EXPECT_EQ(pages.front().name, QStringLiteral("Western European (Windows)"));

    const TextEncoding utf8 = utf8Encoding();
    EXPECT_FALSE(utf8.isCodePage);
    // Codecs and code pages number their encodings separately. UTF-8 has id 106 as a codec and
    // 65001 as a code page, so an id means something only together with isCodePage.
    EXPECT_EQ(utf8.id, 106);
    EXPECT_EQ(utf8.name, QStringLiteral("UTF-8"));
    EXPECT_TRUE(all.contains(utf8));

    const TextEncoding locale = localeEncoding();
    EXPECT_TRUE(locale.isCodePage);
    EXPECT_EQ(locale.id, 1252);
    EXPECT_EQ(locale.name, QStringLiteral("Western European (Windows)"));
    // The variable takes a name of this form as well as the bare digits used in the other tests.
    useLocaleCodePage("windows-1253");
    EXPECT_EQ(localeEncoding().id, 1253);
    EXPECT_EQ(localeEncoding().name, QStringLiteral("Greek (Windows)"));
}

TEST_F(TextEncodingTest, EncodingsThatDecode)
{
    const QList<TextEncoding> all = availableEncodings();
    // Empty bytes rule nothing out, so the full list comes back in its own order.
    EXPECT_EQ(encodingsThatDecode(QByteArray()), all);

    // Filters by kind before collecting the ids, since the same number could stand for a codec and
    // for a code page.
    auto ids = [](const QList<TextEncoding>& list, bool codePages) {
        QList<qint32> result;
        for (const TextEncoding& e : list) {
            if (e.isCodePage == codePages)
                result.append(e.id);
        }
        return result;
    };
    // Windows-1252 text that is no UTF-8; the order of the full list is kept.
    const QList<TextEncoding> legacy = encodingsThatDecode(bytes("caf\xe9"));
    EXPECT_EQ(legacy.front().id, 1252);
    EXPECT_TRUE(ids(legacy, true).contains(28591));
    // A lone E9 at the end is no UTF-8, which excludes that encoding under both its ids, 65001
    // here and 106 below. Page 20127 is US-ASCII and has nothing above 7F.
    EXPECT_FALSE(ids(legacy, true).contains(65001));
    EXPECT_FALSE(ids(legacy, true).contains(20127));
    EXPECT_FALSE(ids(legacy, false).contains(106));
    EXPECT_TRUE(ids(legacy, false).contains(4));
    // Starting at -1 lets index 0 pass the first comparison. An encoding absent from the full list
    // would fail as well, because indexOf returns -1, which is never greater than last.
    qsizetype last = -1;
    for (const TextEncoding& e : legacy) {
        const qsizetype at = all.indexOf(e);
        EXPECT_GT(at, last) << e.name.toStdString();
        last = at;
    }
    // UTF-16LE with its signature: only codecs that keep every byte.
    const QList<TextEncoding> wide = encodingsThatDecode(bytes("\xff\xfe\x61\0"));
    // The zero byte in the data is what shuts out the code pages.
    EXPECT_TRUE(ids(wide, true).isEmpty());
    EXPECT_TRUE(ids(wide, false).contains(1014));
    EXPECT_TRUE(ids(wide, false).contains(1015));
}

// An encoding can decode bytes if they can be read and writing the text again gives the same
// bytes, apart from a short loss at the start. That allowance exists for signatures, which a codec
// drops while reading.
TEST_F(TextEncodingTest, CanDecodeRoundTrips)
{
    struct Case
    {
        qint32 id;
        bool isCodePage;
        QByteArray bytes;
        bool expected;
    };
    // Bom + "abc" is 6 bytes and comes back as 3; the 8 bytes of the 1018 row come back as 4, the
    // largest loss permitted. A signature alone decodes to an empty text and comes back as
    // nothing, 3 bytes short, which also passes.
    const Case cases[] = {
        {106, false, QByteArray(), true},
        {20127, true, QByteArray(), true},
        {106, false, Bom + "abc", true}, // re-encoded 3 bytes shorter
        {106, false, bytes("\xef\xbb\xbf"), true},
        {106, false, bytes("abc\xff"), false},
        {1018, false, bytes("\x00\x00\xfe\xff\x00\x00\x00\x61"), true}, // 4 bytes shorter
        {1014, false, bytes("\xff\xfe\x61\0"), true},
        {65001, true, bytes("caf\xc3\xa9"), true},
        {65001, true, bytes("caf\xe9"), false}, // U+FFFD does not encode back to 0xE9
        {20127, true, bytes("a\x80"), false},
        {1252, true, bytes("\x80\x81\xff"), true},
        {1253, true, bytes("\xaa"), true},
        {1253, true, bytes("\xd2"), false}, // a hole of windows-1253
        {37, true, bytes("\xc1\xc2"), true},
        {932, true, bytes("\x93\xfa\x96"), false}, // cut inside a character
        {1252, true, bytes("\0"), false},
        {12345, true, bytes("a"), false}, // no such code page
    };
    for (const Case& c : cases) {
        // Built by hand rather than taken from the list, so that an id the list lacks, such as
        // 12345, can be asked about too. The name is a filler.
        TextEncoding encoding;
        encoding.isCodePage = c.isCodePage;
        encoding.id = c.id;
        encoding.name = QStringLiteral("x");
        EXPECT_EQ(encoding.canDecode(c.bytes), c.expected) << c.id << " " << c.bytes.toHex(' ').constData();
    }
}

TEST_F(TextEncodingTest, EncodeAndDecodeEmptyTheirResults)
{
    TextEncoding page;
    page.isCodePage = true;
    page.id = 1252;
    QByteArray out = "stale";
    EXPECT_TRUE(page.encode(QString(), out));
    EXPECT_TRUE(out.isEmpty());
    out = "stale";
    EXPECT_TRUE(page.encode(QStringLiteral(u"café"), out));
    EXPECT_EQ(out, bytes("caf\xe9"));
    // A code page cannot carry U+0000: refused rather than cut short.
    out = "stale";
    EXPECT_FALSE(page.encode(QString::fromUtf16(u"a\0b", 3), out));
    EXPECT_TRUE(out.isEmpty());

    TextEncoding utf8 = utf8Encoding();
    // The same text that the code page refused above: UTF-8 has a byte for U+0000 and keeps all
    // three characters.
    EXPECT_TRUE(utf8.encode(QString::fromUtf16(u"a\0b", 3), out));
    EXPECT_EQ(out, bytes("a\0b"));
    QString text = QStringLiteral("stale");
    // FF occurs nowhere in valid UTF-8, so this has to fail, and the old text must be gone
    // afterwards.
    EXPECT_FALSE(utf8.decode(bytes("\xff"), text));
    EXPECT_TRUE(text.isEmpty());

    // No reset is needed here: page was made by hand, and its calls reach the converter directly
    // rather than through the lists.
    sim.setAvailable(false);
    text = QStringLiteral("stale");
    EXPECT_TRUE(page.decode(QByteArray(), text)) << "empty bytes never reach the converter";
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(page.decode(bytes("a"), text));
    EXPECT_FALSE(page.encode(QStringLiteral("a"), out));
}

namespace {

// A code page whose writing is rigged, to pin the round-trip rule down byte by byte: reading maps
// each byte to the character of the same number, writing does that backwards and then applies
// the rigging.
class RiggedConverter final : public platform::ICodePageConverter
{
public:
    QList<platform::CodePageInfo> codePages() override { return {{1, QStringLiteral("Rigged")}}; }
    // Latin-1 gives each of the 256 byte values its own character, so reading never fails and
    // loses nothing. Whatever differs after a round trip comes from the rigging alone.
    bool toUnicode(qint32, QByteArrayView bytes, QString& text) override
    {
        text = QString::fromLatin1(bytes.data(), bytes.size());
        return true;
    }
    bool fromUnicode(qint32, QStringView text, QByteArray& bytes) override
    {
        bytes = rig(text.toLatin1());
        return true;
    }
    // Must be set before fromUnicode runs, since calling an empty std::function throws.
    std::function<QByteArray(QByteArray)> rig;
};

} // namespace

TEST_F(TextEncodingTest, RoundTripAllowsFourBytesDroppedOrAnyAddedAtTheStart)
{
    struct Case
    {
        const char* what;
        std::function<QByteArray(QByteArray)> rig;
        bool expected;
    };
    // The written bytes are compared with the input aligned at the end. With ten bytes in, six
    // coming back as "456789" pass and five do not; 110 pass because their last ten are the input.
    // An 'x' added at the end shifts the alignment, so 'x' meets '9' and the check fails.
    const Case cases[] = {
        {"unchanged", [](QByteArray b) { return b; }, true},
        {"4 dropped at the start", [](QByteArray b) { return b.mid(4); }, true},
        {"5 dropped at the start", [](QByteArray b) { return b.mid(5); }, false},
        {"any number added at the start", [](QByteArray b) { return QByteArray(100, 'x') + b; }, true},
        {"added at the end", [](QByteArray b) { return b + 'x'; }, false},
        {"dropped at the end", [](QByteArray b) { return b.chopped(1); }, false},
        {"changed in the middle",
         [](QByteArray b) {
             b[5] = 'x';
             return b;
         },
         false},
        {"everything dropped", [](QByteArray) { return QByteArray(); }, false},
    };
    RiggedConverter rigged;
    // Takes the place of sim for this test. The object is local and ends with the body, so the
    // first step of TearDown, which resets the converter, must come before further use of one.
    platform::setCodePageConverterForTesting(&rigged);
    TextEncoding encoding;
    encoding.isCodePage = true;
    encoding.id = 1;
    const QByteArray input = "0123456789";
    for (const Case& c : cases) {
        rigged.rig = c.rig;
        EXPECT_EQ(encoding.canDecode(input), c.expected) << c.what;
    }
    // Up to four bytes, everything may go.
    rigged.rig = [](QByteArray) { return QByteArray(); };
    EXPECT_TRUE(encoding.canDecode("0123"));
    EXPECT_FALSE(encoding.canDecode("01234"));
}

// Needs no fixture because no converter is involved. Aliases follow the name in parentheses,
// joined by a comma and a space, and without aliases the parentheses are left out. Those of
// "Cyrillic (Windows)" belong to the name itself.
TEST(TextEncoding, DisplayName)
{
    struct Case
    {
        QString name;
        QStringList aliases;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("UTF-8"), {}, QStringLiteral("UTF-8")},
        {QStringLiteral("ISO-8859-1"),
         {QStringLiteral("A"), QStringLiteral("B")},
         QStringLiteral("ISO-8859-1 (A, B)")},
        {QStringLiteral("Cyrillic (Windows)"), {}, QStringLiteral("Cyrillic (Windows)")},
    };
    for (const Case& c : cases) {
        TextEncoding encoding;
        encoding.name = c.name;
        encoding.aliases = c.aliases;
        EXPECT_EQ(encoding.displayName(), c.expected);
    }
}

TEST(TextEncoding, DecodeOrderForPath)
{
    struct Case
    {
        const char* path;
        int expected;
    };
    // The choice hangs on the last extension of the last path step, in either case of letters and
    // with a query cut off. So "study.arx.txt" counts as txt, "/home/a.arx/include" has no
    // extension since the dot sits in a folder name, and "arx" without a dot is a bare file name.
    const Case cases[] = {
        {"/home/a/study.arx", DecodeOrder::Utf8},
        {"C:\\Studies\\Study.ARXC", DecodeOrder::Utf8},
        {"data.ardat", DecodeOrder::Utf8},
        {"data.ArDatC", DecodeOrder::Utf8},
        {"https://example.org/s/study.arx?v=2", DecodeOrder::Utf8},
        {"/home/a/legacy.exp", DecodeOrder::LocaleUtf8ThenAll},
        {"/home/a/legacy.arv", DecodeOrder::LocaleUtf8ThenAll},
        {"/home/a.arx/include", DecodeOrder::LocaleUtf8ThenAll},
        {"study.arx.txt", DecodeOrder::LocaleUtf8ThenAll},
        {"arx", DecodeOrder::LocaleUtf8ThenAll},
        {"", DecodeOrder::LocaleUtf8ThenAll},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeOrderForPath(QString::fromUtf8(c.path)), c.expected) << c.path;
}
