/*
 * Checks the codec list and the strict conversions codecDecode and codecEncode, which look codecs
 * up by their MIB number. Strict means that one unreadable byte or unwritable character fails the
 * whole call and empties the output, with no substitute characters. The tables also fix how byte
 * order marks behave: decoding drops a leading one, and encoding writes one for 1015 but not for
 * 106 or 1014.
 */
#include "platform/text/TextCodecs.h"
#include "platform/text/CodecTable.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

using namespace arvella::platform;

namespace {

// The bytes of a literal, zero bytes included.
template <size_t N> QByteArray bytes(const char (&literal)[N])
{
    // N counts the terminating zero of the literal, hence N - 1. The length comes from the type,
    // so "a\0b" keeps its inner zero and gives three bytes.
    return QByteArray(literal, qsizetype(N - 1));
}

// The result points into the caller's list, which must stay alive and unchanged while it is used.
// Null means that no codec has that name.
const CodecInfo* codecNamed(const QList<CodecInfo>& codecs, const char* name)
{
    for (const CodecInfo& codec : codecs) {
        if (codec.name == QLatin1String(name))
            return &codec;
    }
    return nullptr;
}

} // namespace

TEST(TextCodecs, ListFollowsTheTableWithIanaAliases)
{
    const QList<CodecInfo> codecs = availableCodecs();
    ASSERT_EQ(codecs.size(), qsizetype(codecTable().size()));
    EXPECT_EQ(codecs.front().mib, mib::Utf8);
    EXPECT_EQ(codecs.front().name, QStringLiteral("UTF-8"));

    const CodecInfo* latin1 = codecNamed(codecs, "ISO-8859-1");
    ASSERT_NE(latin1, nullptr);
    EXPECT_EQ(latin1->mib, mib::Latin1);
    EXPECT_TRUE(latin1->aliases.contains(QStringLiteral("latin1")));
    EXPECT_TRUE(latin1->aliases.contains(QStringLiteral("ISO_8859-1:1987")));
    for (const CodecInfo& codec : codecs) {
        for (const QString& alias : codec.aliases)
            EXPECT_NE(alias.compare(codec.name, Qt::CaseInsensitive), 0)
                << "own name among aliases of " << codec.name.toStdString();
    }
}

TEST(TextCodecs, StrictDecoding)
{
    struct Case
    {
        qint32 mib;
        QByteArray bytes;
        bool ok;
        QString expected;
    };
    // 1015 takes its byte order from the mark, so FE FF 00 61 and FF FE 61 00 both give a, while
    // 1013 and 1014 have a fixed order and drop their own mark. In 1014 the bytes 00 D8 make
    // 0xD800, a high surrogate that the following 0x0061 cannot complete. In 1019 the bytes 00 00
    // 11 00 make 0x110000, one past the last code point.
    const Case cases[] = {
        {106, bytes("caf\xc3\xa9"), true, QStringLiteral(u"café")},
        // The signature is dropped, and only one of them.
        {106, bytes("\xef\xbb\xbf\x61"), true, QStringLiteral("a")},
        {106, bytes("\xef\xbb\xbf\xef\xbb\xbf\x61"), true, QStringLiteral(u"\ufeffa")},
        {106, bytes("a\xff"), false, QString()},
        {106, bytes("a\xc3"), false, QString()},        // cut inside a character
        {106, bytes("\xed\xa0\x80"), false, QString()}, // an encoded surrogate
        {106, bytes("\xc0\xaf"), false, QString()},     // an overlong form
        {106, bytes("a\0b"), true,
         QString(reinterpret_cast<const QChar*>(u"a\0b"), 3)}, // NUL is text to a codec
        {4, bytes("\xe9\xff"), true, QStringLiteral(u"éÿ")},
        {1015, bytes("\xfe\xff\x00\x61"), true, QStringLiteral("a")},
        {1015, bytes("\xff\xfe\x61\x00"), true, QStringLiteral("a")},
        {1014, bytes("\xff\xfe\x61\x00"), true, QStringLiteral("a")},
        {1013, bytes("\xfe\xff\x00\x61"), true, QStringLiteral("a")},
        {1014, bytes("a\x00\x62"), false, QString()},        // odd length
        {1014, bytes("\x00\xd8\x61\x00"), false, QString()}, // unpaired surrogate
        {1019, bytes("\xff\xfe\x00\x00\x61\x00\x00\x00"), true, QStringLiteral("a")},
        {1019, bytes("\x00\x00\x11\x00"), false, QString()}, // beyond U+10FFFF
        {3, bytes("abc"), true, QStringLiteral("abc")},
        {3, bytes("ab\x80"), false, QString()},
        {2251, bytes("\xcf"), true, QStringLiteral(u"П")},
        {17, bytes("\x93\xfa"), true, QStringLiteral(u"日")},
        {17, bytes("\x93"), false, QString()},
        {99999, bytes("a"), false, QString()}, // no such codec
    };
    for (const Case& c : cases) {
        // Old content shows that a failed call empties text, as the failing cases expect an empty
        // string.
        QString text = QStringLiteral("stale");
        EXPECT_EQ(codecDecode(c.mib, c.bytes, text), c.ok) << c.mib << " " << c.bytes.toHex().constData();
        EXPECT_EQ(text, c.expected) << c.mib << " " << c.bytes.toHex().constData();
    }
}

TEST(TextCodecs, StrictEncoding)
{
    struct Case
    {
        qint32 mib;
        QString text;
        bool ok;
        QByteArray expected;
    };
    // The euro sign separates 4 from 2252: the first has no place for it and fails, the second
    // writes 0x80. The expected bytes for 1015 are those of a little-endian host.
    const Case cases[] = {
        {106, QStringLiteral(u"café"), true, bytes("caf\xc3\xa9")},   // no signature written
        {106, QString(QChar(0xd800)), false, QByteArray()},           // unpaired surrogate
        {1015, QStringLiteral("a"), true, bytes("\xff\xfe\x61\x00")}, // host order, marked
        {1014, QStringLiteral("a"), true, bytes("a\x00")},
        {4, QStringLiteral(u"é"), true, bytes("\xe9")},
        {4, QStringLiteral(u"€"), false, QByteArray()},
        {2252, QStringLiteral(u"€"), true, bytes("\x80")},
        {3, QStringLiteral(u"é"), false, QByteArray()},
        {99999, QStringLiteral("a"), false, QByteArray()},
    };
    for (const Case& c : cases) {
        // As in decoding, a failure must leave out empty, without the part that could be
        // converted.
        QByteArray out = "stale";
        EXPECT_EQ(codecEncode(c.mib, c.text, out), c.ok) << c.mib;
        EXPECT_EQ(out, c.expected) << c.mib;
    }
}
