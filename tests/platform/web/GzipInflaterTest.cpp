/*
 * Runs the gzip inflater over sound, damaged and cut-off input, checking the result code and,
 * unless the input is corrupt, the exact output. A limit of 0 means no limit; with a positive one
 * the output may never be longer than it.
 */
#include "platform/web/GzipInflater.h"
#include "tests/support/GzipTestData.h"

#include <gtest/gtest.h>

using namespace arvella::platform;
using arvella::testing::gzipOf;
using arvella::testing::noisyBytes;

TEST(GzipInflater, InflatesAndHoldsTheLimit)
{
    const QByteArray text = QByteArray("The quick brown fox. ").repeated(5000); // 105000 bytes
    const QByteArray noise = noisyBytes(200000);
    const QByteArray gz = gzipOf(text);
    QByteArray corrupt = gz;
    // XOR with a value other than zero is sure to change the byte, whatever the compressor put
    // there.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);

    struct Case
    {
        const char* what;
        QByteArray input;
        qint64 limit;
        GzipInflater::Result result;
        QByteArray expected;
    };
    // The limit is inclusive: 105000 lets all 105000 bytes through as Inflated, while 104999 gives
    // LimitReached and keeps the first 104999. The "cut short" row loses the 8-byte gzip trailer
    // and 4 bytes before it.
    const Case cases[] = {
        {"whole stream", gz, 0, GzipInflater::Result::Inflated, text},
        {"barely compressible data", gzipOf(noise), 0, GzipInflater::Result::Inflated, noise},
        {"two members in a row", gzipOf("abc") + gzipOf("def"), 0, GzipInflater::Result::Inflated, "abcdef"},
        {"limit equal to the size", gz, text.size(), GzipInflater::Result::Inflated, text},
        {"limit below the size", gz, 10, GzipInflater::Result::LimitReached, text.left(10)},
        {"limit one short", gz, text.size() - 1, GzipInflater::Result::LimitReached, text.left(text.size() - 1)},
        {"empty data inflated", gzipOf(QByteArray()), 0, GzipInflater::Result::Inflated, QByteArray()},
        {"no bytes at all", QByteArray(), 0, GzipInflater::Result::Corrupt, QByteArray()},
        {"not gzip", "plain text, not compressed", 0, GzipInflater::Result::Corrupt, QByteArray()},
        {"cut short", gz.left(gz.size() - 12), 0, GzipInflater::Result::Corrupt, QByteArray()},
        {"damaged", corrupt, 0, GzipInflater::Result::Corrupt, QByteArray()},
        {"trailing garbage", gzipOf("abc") + "garbage", 0, GzipInflater::Result::Corrupt, QByteArray()},
    };
    for (const Case& c : cases) {
        QByteArray out;
        EXPECT_EQ(GzipInflater::inflate(c.input, c.limit, out), c.result) << c.what;
        // Corrupt input promises nothing about what is left in out, so the expected column of
        // those rows is not compared.
        if (c.result != GzipInflater::Result::Corrupt) {
            EXPECT_EQ(out, c.expected) << c.what;
        }
        if (c.limit > 0) {
            EXPECT_LE(out.size(), c.limit) << c.what;
        }
    }
}
