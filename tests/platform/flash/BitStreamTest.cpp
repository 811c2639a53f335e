// Bit fields read most significant bit first, and the frame size, rate and count of Flash movies.

#include "platform/flash/BitStream.h"
#include "platform/flash/SwfHeader.h"
#include "tests/support/SwfFixture.h"

#include <gtest/gtest.h>

using namespace arvella::platform;
using arvella::testing::SwfBitWriter;
using arvella::testing::SwfPlan;
using arvella::testing::swfMovie;

namespace {

// QByteArray::fromHex passes over characters that are not hex digits, so a typing error in a case
// shortens the bytes instead of raising an error.
QByteArray fromHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

} // namespace

TEST(BitStreamTest, FieldsReadMostSignificantBitFirst)
{
    // 0xb6 is 10110110 in binary: three bits from offset 0 are 101, or 5, and five bits from
    // offset 3 are 10110, or 22. In the last case the field covers bits 4 to 34. Skipping the
    // first digit leaves 1234567f, and its top 31 bits are 0x1234567f >> 1 = 0x091a2b3f.
    const struct
    {
        const char* bytes;
        quint32 offset;
        quint32 count;
        quint32 value;
    } cases[] = {
        {"b6", 3, 5, 22},                           // the low five bits of 182
        {"b6", 0, 3, 5},                            // its high three
        {"b6", 0, 8, 182},
        {"0fa0", 4, 12, 0xfa0},                     // across a byte boundary
        {"00ffffffff", 8, 32, 0xffffffff},          // 32 bits on byte boundaries
        {"0fffffffff", 4, 32, 0xffffffff},          // 32 bits over five bytes
        {"81234567f0", 4, 31, 0x091a2b3f},          // a 31-bit field over five bytes keeps its top bits
    };
    for (const auto& c : cases) {
        const QByteArray bytes = fromHex(c.bytes);
        const BitStream stream(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        // No case expects 0xdead, so a read that reports success without storing a value fails the
        // comparison.
        quint32 value = 0xdead;
        EXPECT_TRUE(stream.read(c.offset, c.count, value)) << c.bytes << " at " << c.offset;
        EXPECT_EQ(value, c.value) << c.bytes << " at " << c.offset;
    }
}

TEST(BitStreamTest, AFieldOutsideTheBufferOrTooWideIsRefused)
{
    const QByteArray bytes = fromHex("ffff");
    const BitStream stream(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    // The buffer holds 16 bits. Offset 9 with 8 bits ends one bit past it, offset 16 starts at its
    // end, 33 bits do not fit the 32-bit result, and a field of no bits is refused too. In 32-bit
    // arithmetic 0xfffffff0 + 32 wraps to 16, which would look like a field that ends exactly with
    // the buffer.
    const struct
    {
        quint32 offset;
        quint32 count;
    } cases[] = {{9, 8}, {16, 1}, {0, 33}, {0, 0}, {0xfffffff0u, 32}};
    for (const auto& c : cases) {
        // Starting at 1 shows that a refused read itself sets the result to 0.
        quint32 value = 1;
        EXPECT_FALSE(stream.read(c.offset, c.count, value)) << c.offset << "+" << c.count;
        EXPECT_EQ(value, 0u);
    }
    const BitStream empty(nullptr, 0);
    quint32 value = 1;
    EXPECT_FALSE(empty.read(0, 1, value));
}

TEST(SwfHeaderTest, TheFrameSizeComesFromAnUncompressedHeader)
{
    quint32 width = 0;
    quint32 height = 0;
    // The rectangle starts at byte 8, where the top five bits of 0x78 give 15 bits per field. The
    // second field, Xmax, is then 11000 and the fourth, Ymax, is 8000. At 20 twips to the pixel
    // that makes 550 by 400.
    ASSERT_TRUE(swfFrameSize(fromHex("46575306150000007800055F00000FA0000C000100"),
                             width, height));
    EXPECT_EQ(width, 550u);
    EXPECT_EQ(height, 400u);

    // The widest fields: n = 31, so Xmax spans five bytes.
    SwfPlan wide;
    wide.rectangleBits = 31;
    wide.xMaxTwips = (1u << 30) + 12345;
    wide.yMaxTwips = 8000;
    quint32 xMax = 0;
    const QByteArray movie = swfMovie(wide);
    const BitStream stream(reinterpret_cast<const unsigned char*>(movie.constData()), movie.size());
    // Xmax follows 64 bits of fixed header, the five-bit field width and a 31-bit Xmin, so it
    // starts at bit 100 and ends at bit 130, touching bytes 12 to 16.
    ASSERT_TRUE(stream.read(64 + 5 + 31, 31, xMax));
    EXPECT_EQ(xMax, 1073754169u);
    ASSERT_TRUE(swfFrameSize(movie, width, height));
    EXPECT_EQ(width, 1073754169u / 20);
    EXPECT_EQ(height, 400u);
}

TEST(SwfHeaderTest, NoSizeWithoutAReadableUncompressedHeader)
{
    SwfPlan plan;
    plan.compressed = true;
    const QByteArray full = swfMovie(SwfPlan{});
    // Each case breaks one condition: seven bytes end inside the fixed eight, twelve leave only
    // four for the rectangle, and the GIF case replaces the first six bytes but keeps the rest. In
    // the last, byte 8 is zero, so the rectangle declares fields of no bits.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"compressed", swfMovie(plan)},
        {"seven bytes", full.left(7)},
        {"rectangle cut short", full.left(12)},
        {"not a movie", QByteArray("GIF89a") + full.mid(6)},
        {"no rectangle bits", fromHex("4657530a0d000000000000")},
    };
    for (const auto& c : cases) {
        quint32 width = 7;
        quint32 height = 7;
        EXPECT_FALSE(swfFrameSize(c.bytes, width, height)) << c.name;
    }
}

TEST(SwfHeaderTest, RateAndFrameCountFollowTheRectangle)
{
    // The rate is in 1/256 frames per second: 0x1d80 is 29 + 128/256 = 29.5. The rectangle takes 5
    // + 4 * bits bits, and the rate starts at the next whole byte, so 14 bits make 61 and leave 3
    // bits of padding, while 15 make 65 and leave 7.
    const struct
    {
        const char* name;
        int bits;
        quint16 rate;
        quint16 count;
        bool compressed;
        double frameRate;
    } cases[] = {
        {"12 per second", 15, 12 << 8, 24, false, 12.0},
        {"a fraction of a frame", 16, 0x1d80, 300, false, 29.5},
        {"compressed", 15, 12 << 8, 24, true, 12.0},
        {"a padded last byte", 14, 25 << 8, 65535, false, 25.0},
    };
    for (const auto& c : cases) {
        SwfPlan plan;
        plan.rectangleBits = c.bits;
        plan.frameRate = c.rate;
        plan.frameCount = c.count;
        plan.compressed = c.compressed;
        plan.hasBackground = true;
        plan.background = qRgb(255, 0, 0);
        SwfHeader header;
        ASSERT_TRUE(readSwfHeader(swfMovie(plan), header)) << c.name;
        EXPECT_EQ(header.width, 550u) << c.name;
        EXPECT_EQ(header.height, 400u) << c.name;
        EXPECT_DOUBLE_EQ(header.frameRate, c.frameRate) << c.name;
        EXPECT_EQ(header.frameCount, c.count) << c.name;
    }
    SwfHeader header;
    EXPECT_FALSE(readSwfHeader(swfMovie(SwfPlan{}).left(18), header)) << "no frame count";
    // The length of 15 is given because the literal contains zero bytes, at which QByteArray would
    // otherwise stop.
    EXPECT_FALSE(readSwfHeader(QByteArray("CWS\x0a\x20\0\0\0garbage", 15), header)) << "not deflated";
}
