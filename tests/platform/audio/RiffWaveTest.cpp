// The RIFF WAVE reader and writer: what is written reads back unchanged for the formats and rates
// the engine meets, and every way a file can be damaged is caught where a reader meets it, with no
// allocation sized by a declared length the file cannot hold.

#include "platform/audio/RiffWave.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace arvella::platform {
namespace {

QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray le16(quint16 value)
{
    char bytes[2];
    qToLittleEndian<quint16>(value, bytes);
    return QByteArray(bytes, 2);
}

QByteArray chunk(const char* id, const QByteArray& body, qint64 declared = -1)
{
    QByteArray out(id, 4);
    out += le32(quint32(declared < 0 ? body.size() : declared));
    out += body;
    if (body.size() & 1)
        out += '\0';
    return out;
}

// The 16 bytes every format has.
QByteArray formatBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = quint16(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

QByteArray riff(const QByteArray& chunks, qint64 declared = -1)
{
    return QByteArray("RIFF", 4) + le32(quint32(declared < 0 ? chunks.size() + 4 : declared)) + "WAVE" + chunks;
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

TEST(RiffWave, WhatIsWrittenReadsBackForEveryFormatAndRate)
{
    // 20050 Hz is the voice key's recording rate, 22050 the rate the output was set up for.
    for (const quint32 rate : {8000u, 11025u, 20050u, 22050u, 44100u, 48000u}) {
        for (const quint16 channels : {quint16(1), quint16(2)}) {
            for (const quint16 bits : {quint16(8), quint16(16)}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels, " << bits << " bits");
                const WaveFormat format = WaveFormat::pcm(channels, rate, bits);
                // An odd count of bytes where one frame is one byte: the data chunk gets its pad.
                const QByteArray samples = pattern(qsizetype(format.blockAlign) * 1001);
                QByteArray file;
                ASSERT_EQ(writeWave(format, samples, file), 0u);

                EXPECT_EQ(file.left(4), "RIFF");
                EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 4), quint32(file.size() - 8));
                EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
                EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 16), 18u);
                EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 36), 0u) << "cbSize";
                EXPECT_EQ(file.mid(38, 4), "data");
                EXPECT_EQ(file.size() % 2, 0);

                WaveFormat read;
                QByteArray readSamples;
                const WaveReadResult result = readWave(file, read, readSamples);
                ASSERT_TRUE(result.ok()) << result.detail.toStdString();
                EXPECT_EQ(read, format);
                EXPECT_EQ(readSamples, samples);
            }
        }
    }
}

TEST(RiffWave, ReadsTheFormatsAndChunkLayoutsFoundInTheWild)
{
    const QByteArray samples = pattern(6);
    struct Case
    {
        const char* what;
        QByteArray file;
        quint16 tag;
        qsizetype extra;
    };
    const QByteArray extensibleExtra = le16(16) + le32(3) + le16(1) + QByteArray::fromHex("000000001000800000aa00389b71");
    const Case cases[] = {
        // A PCM file with the short 16-byte chunk is kept as an 18-byte block.
        {"16-byte PCM format", riff(chunk("fmt ", formatBody(1, 1, 22050, 16)) + chunk("data", samples)), 1, 0},
        // A PCM chunk of 18 or more bytes: its tail is not kept either.
        {"PCM format with a count", riff(chunk("fmt ", formatBody(1, 1, 22050, 16) + le16(4) + "abcd") + chunk("data", samples)), 1, 0},
        {"float format with a count of 0", riff(chunk("fmt ", formatBody(3, 1, 48000, 32) + le16(0)) + chunk("data", samples)), 3, 0},
        // A float format whose chunk stops after the 16 bytes has no extra bytes: the next
        // chunk's header is not read as a count.
        {"float format without a count", riff(chunk("fmt ", formatBody(3, 1, 48000, 32)) + chunk("data", samples)), 3, 0},
        {"extensible format", riff(chunk("fmt ", formatBody(0xFFFE, 2, 48000, 16) + le16(22) + extensibleExtra) + chunk("data", samples)), 0xFFFE, 22},
        // Other chunks before and between, one of odd size with its pad byte.
        {"chunks around", riff(chunk("LIST", "odd") + chunk("fmt ", formatBody(1, 1, 8000, 8)) + chunk("fact", le32(6)) + chunk("data", samples)), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveFormat format;
        QByteArray read;
        const WaveReadResult result = readWave(c.file, format, read);
        ASSERT_TRUE(result.ok()) << result.detail.toStdString();
        EXPECT_EQ(format.formatTag, c.tag);
        EXPECT_EQ(format.extra.size(), c.extra);
        EXPECT_EQ(format.toBlock().size(), 18 + c.extra);
        EXPECT_EQ(read, samples);
    }
}

TEST(RiffWave, DamagedFilesAreCaughtWhereTheReaderMeetsThem)
{
    using Failure = WaveReadResult::Failure;
    const QByteArray pcm = chunk("fmt ", formatBody(1, 1, 22050, 16));
    const QByteArray data = chunk("data", pattern(100));
    const QByteArray good = riff(pcm + data);
    QByteArray wrongForm = good;
    wrongForm.replace(8, 4, "AVI ");
    struct Case
    {
        const char* what;
        QByteArray file;
        Failure failure;
        quint32 code;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), Failure::Format, RiffError::ChunkNotFound},
        {"header cut short", good.left(11), Failure::Format, RiffError::ChunkNotFound},
        {"not RIFF", QByteArray("RIFX") + good.mid(4), Failure::Format, 0},
        {"not a WAVE form", wrongForm, Failure::Format, 0},
        {"no format chunk", riff(data), Failure::Format, RiffError::ChunkNotFound},
        {"format chunk too short", riff(chunk("fmt ", formatBody(1, 1, 22050, 16).left(14)) + data), Failure::Format, 0},
        {"format chunk cut off", riff(pcm.left(16)), Failure::Format, 0},
        {"count of extra bytes cut off", riff(chunk("fmt ", formatBody(3, 1, 48000, 32) + le16(0)).left(24)), Failure::Format, RiffError::Unspecified},
        {"more extra bytes than the chunk", riff(chunk("fmt ", formatBody(2, 1, 22050, 4) + le16(40) + "xx") + data), Failure::Format, 0},
        {"no data chunk", riff(pcm + chunk("LIST", "info")), Failure::NoData, 0},
        // A form that declares itself shorter than the file ends before its data chunk.
        {"data chunk outside the form", riff(pcm + data, 4 + pcm.size()), Failure::NoData, 0},
        // Sizes the file cannot hold: refused before anything is allocated for them.
        {"data chunk of 4 GB", riff(pcm + chunk("data", pattern(100), 0xFFFFFFFFu)), Failure::DataTooLarge, 0},
        {"data chunk cut short", good.left(good.size() - 1), Failure::DataTooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveFormat format;
        QByteArray samples;
        const WaveReadResult result = readWave(c.file, format, samples);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.errorCode, c.code);
        EXPECT_FALSE(result.detail.isEmpty());
        EXPECT_TRUE(samples.isEmpty());
    }
}

TEST(RiffWave, OnlyPcmIsWritten)
{
    WaveFormat format = WaveFormat::pcm(1, 48000, 32);
    format.formatTag = WaveFormatTag::IeeeFloat;
    QByteArray file("left over");
    EXPECT_EQ(writeWave(format, pattern(8), file), RiffError::Unspecified);
    EXPECT_TRUE(file.isEmpty());
}

} // namespace
} // namespace arvella::platform
