/*
 * Tests gzip packing and unpacking with round trips, with streams made directly by zlib, and with
 * damaged or oversized ones. The helpers supply the inputs: repeatable random bytes that hardly
 * compress, zlib-wrapped data, and a stream that needs a preset dictionary. A failed unpacking
 * shows as an empty result plus one warning in g_sent. warnings() reads that list and empties it,
 * so each case in a table is judged on its own.
 */
#include "engine/files/Compression.h"

#include "engine/host/RuntimeMessage.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <zlib.h>

#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::recordMessage;

namespace {

class Compression : public ::testing::Test
{
protected:
    // A current script whose run records every message in g_sent.
    arvella::testing::MessageCapture capture;

    // The texts of the warnings sent since the test began; any other kind fails the test.
    static QStringList warnings()
    {
        QStringList texts;
        for (const RuntimeMessage& m : g_sent) {
            EXPECT_EQ(m.kind(), RuntimeMessageKind::ScriptWarning) << m.text().toStdString();
            texts << m.text();
        }
        // Emptied on each call, so the next one returns only what was sent in between; the loops
        // below rely on it.
        g_sent.clear();
        return texts;
    }
};

// The fixed seed makes the same bytes on every run, so a failure can be repeated.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// The zlib-wrapped form, made by the library's own one-shot call.
QByteArray zlibWrapped(const QByteArray& input)
{
    // size goes in as the room available, with compressBound() covering the worst case, and comes
    // back as the length really written; hence the resize afterwards.
    uLongf size = compressBound(uLong(input.size()));
    QByteArray output(qsizetype(size), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(output.data()), &size,
                        reinterpret_cast<const Bytef*>(input.constData()), uLong(input.size()), 6),
              Z_OK);
    output.resize(qsizetype(size));
    return output;
}

// A zlib stream that needs a preset dictionary to inflate.
QByteArray withDictionary(const QByteArray& input)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    const QByteArray dictionary = "the quick brown fox";
    // Has to stand between deflateInit() and the first deflate(). It marks the stream header, so
    // that inflating stops and asks for the dictionary.
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.constData()),
                         uInt(dictionary.size()));
    // The bound is taken after the dictionary is set and is large enough for the whole output, so
    // one call with Z_FINISH reaches the end of the stream.
    QByteArray output(qsizetype(deflateBound(&stream, uLong(input.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    output.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return output;
}

} // namespace

TEST_F(Compression, RoundTrips)
{
    const QByteArray inputs[] = {
        QByteArray("a"),
        QByteArray("<trial t1>\r\n/stimulusframes = [1 = a]\r\n</trial>\r\n"),
        randomBytes(200000, 7),            // incompressible: several output buffers of compressed bytes
        QByteArray(10 * 1024 * 1024, 'x'), // inflates into many output buffers
        QByteArray(65536, '\0'),
    };
    for (const QByteArray& input : inputs) {
        const QByteArray packed = gzCompress(input);
        // A gzip file has a header of at least 10 bytes and a trailer of 8, so less than 18 cannot
        // be complete.
        ASSERT_GE(packed.size(), 18) << input.size();
        EXPECT_EQ(packed.left(3), QByteArray("\x1f\x8b\x08")) << "gzip header, deflate";
        EXPECT_EQ(gzUncompress(packed), input) << input.size();
    }
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(Compression, EmptyInputCompressesToNothingSilently)
{
    // Nothing at all comes back, not even a gzip header. Such a result cannot be unpacked again:
    // empty bytes count as a failure there.
    EXPECT_TRUE(gzCompress(QByteArray()).isEmpty());
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(Compression, InflatesZlibStreamsToo)
{
    // A part that hardly compresses and one that compresses well, so the stream holds both kinds
    // of data.
    const QByteArray input = randomBytes(1000, 3) + QByteArray(5000, 'q');
    EXPECT_EQ(gzUncompress(zlibWrapped(input)), input);
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(Compression, DamagedStreamsWarnAndGiveNothing)
{
    const QByteArray input = randomBytes(3000, 11) + QByteArray(100000, 'z');
    const QByteArray packed = gzCompress(input);
    QByteArray badCrc = packed;
    // The trailer is the CRC in four bytes and then the length in four, lowest byte first. Eight
    // from the end is the first CRC byte; the last byte is the top of the length, so flipping its
    // lowest bit shifts the stated length by 16777216. The compressed data itself stays intact in
    // both.
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 0x01);
    QByteArray badLength = packed;
    badLength[badLength.size() - 1] = char(badLength[badLength.size() - 1] ^ 0x01);

    struct Case
    {
        const char* what;
        QByteArray bytes;
        QString warning;
    };
    // Streams that merely stop early give code 0: zlib met no error, but the end never came. That
    // includes the one whose data is whole and only the trailer is gone. Wrong check values and
    // foreign bytes count as invalid data.
    const Case cases[] = {
        {"empty", QByteArray(),
         QStringLiteral("gzUncompress: Ran out of output buffer for writing compressed bytes.")},
        {"cut in the data", packed.left(packed.size() / 2),
         QStringLiteral("gzUncompress: Unknown error code 0.")},
        {"cut before the trailer", packed.chopped(8), QStringLiteral("gzUncompress: Unknown error code 0.")},
        {"header only", packed.left(10), QStringLiteral("gzUncompress: Unknown error code 0.")},
        {"wrong CRC", badCrc, QStringLiteral("gzUncompress: The deflate data was invalid or incomplete.")},
        {"wrong length", badLength,
         QStringLiteral("gzUncompress: The deflate data was invalid or incomplete.")},
        {"no stream at all", QByteArray("hello, world"),
         QStringLiteral("gzUncompress: The deflate data was invalid or incomplete.")},
        {"preset dictionary", withDictionary(input),
         QStringLiteral("gzUncompress: The uncompression dictionary is missing.")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(gzUncompress(c.bytes).isEmpty()) << c.what;
        // Comparing whole lists also demands that each failure warns exactly once.
        EXPECT_EQ(warnings(), QStringList{c.warning}) << c.what;
    }
}

TEST_F(Compression, BytesBehindTheStreamAreIgnored)
{
    const QByteArray input = "payload";
    // Unpacking stops at the end of the first stream; what follows is neither an error nor part of
    // the result.
    EXPECT_EQ(gzUncompress(gzCompress(input) + "trailing junk"), input);
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(Compression, InflatedSizeIsLimited)
{
    // A small stream that inflates a thousandfold: the limit stops it, not the memory.
    const QByteArray input(3 * 1024 * 1024 + 5, 'b');
    const QByteArray packed = gzCompress(input);
    // Confirms the premise: 3145733 bytes of input shrink to fewer than 10000.
    ASSERT_LT(packed.size(), 10000);

    struct Case
    {
        qint64 limit;
        bool fits;
    };
    // The limit is inclusive: 3145733 lets the data through, one byte less does not. Zero is a
    // real limit and does not mean unlimited.
    const Case cases[] = {
        {input.size(), true}, {input.size() - 1, false},      {65536, false},
        {0, false},           {DefaultMaxInflatedSize, true},
    };
    for (const Case& c : cases) {
        const QByteArray output = gzUncompress(packed, c.limit);
        if (c.fits) {
            EXPECT_EQ(output, input) << c.limit;
            EXPECT_TRUE(warnings().isEmpty()) << c.limit;
        } else {
            // Output that was already inflated when the limit was hit is not returned; the caller
            // gets all of it or nothing.
            EXPECT_TRUE(output.isEmpty()) << c.limit;
            EXPECT_EQ(
                warnings(),
                QStringList{QStringLiteral("gzUncompress: The inflated data exceeds the limit of %1 bytes.")
                                .arg(c.limit)})
                << c.limit;
        }
    }
    // An empty result is within any limit.
    EXPECT_TRUE(gzUncompress(zlibWrapped(QByteArray()), 0).isEmpty());
    // Silence is what marks this empty result as a success. The stream comes from zlibWrapped()
    // because gzCompress() makes none for empty input.
    EXPECT_TRUE(warnings().isEmpty());
}
