/*
 * Reads and writes WAV files as byte arrays in memory. Reading checks the RIFF header, limits the
 * search to the smaller of the declared form and the real file, then looks up the format chunk and
 * the data chunk separately with findChunk. Sizes taken from the file are compared with its length
 * before the bytes they cover are used, and the caller's format and samples are assigned only when
 * everything has passed. Writing is for PCM alone and works out the total size before it appends
 * anything.
 */
#include "platform/audio/RiffWave.h"

#include <QtEndian>

namespace arvella::platform {

namespace {

constexpr qint64 ChunkHeaderSize = 8;
constexpr qint64 PcmFormatSize = 16;
constexpr qint64 FormatBlockSize = 18;

// A chunk's place in the file: its data begins at offset and declares size bytes.
struct Chunk
{
    // The declared size comes straight from the header and may reach past the end of the file, so
    // users of a found chunk must check it.
    QByteArray id;
    qint64 offset = 0;
    qint64 size = 0;
};

// The read is not bounds-checked: the caller must know that four bytes exist at this place.
quint32 readUint32(const QByteArray& file, qint64 at)
{
    return qFromLittleEndian<quint32>(file.constData() + at);
}

quint16 readUint16(const QByteArray& file, qint64 at)
{
    return qFromLittleEndian<quint16>(file.constData() + at);
}

// Finds the chunk named id among the chunks from start up to end (the parent's end), skipping the
// others with their pad bytes. False when a chunk header does not fit before end.
bool findChunk(const QByteArray& file, qint64 start, qint64 end, const char* id, Chunk& found)
{
    // The caller keeps end within the file, which makes the header reads below valid.
    qint64 at = start;
    while (at + ChunkHeaderSize <= end) {
        const QByteArray name = file.mid(at, 4);
        // Held in 64 bits, so that adding a declared size near 4 GB to the position cannot
        // overflow.
        const qint64 size = readUint32(file, at + 4);
        if (name == id) {
            found.id = name;
            found.offset = at + ChunkHeaderSize;
            found.size = size;
            return true;
        }
        // Each round moves on by at least the 8 header bytes, so the loop ends even on chunks of
        // size 0. A chunk at 12 with 5 bytes of data is followed by one at 12 + 8 + 5 + 1 = 26.
        at += ChunkHeaderSize + size + (size & 1);
    }
    return false;
}

void appendUint32(QByteArray& file, quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    file.append(bytes, 4);
}

} // namespace

WaveReadResult readWave(const QByteArray& file, WaveFormat& format, QByteArray& samples)
{
    WaveReadResult result;
    const qint64 length = file.size();
    const auto formatFailure = [&](quint32 code, const QString& detail) {
        result.failure = WaveReadResult::Failure::Format;
        result.errorCode = code;
        result.detail = detail;
        return result;
    };

    // The RIFF chunk with its form type.
    if (length < ChunkHeaderSize + 4)
        return formatFailure(RiffError::ChunkNotFound, QStringLiteral("The file is too short for a RIFF header."));
    if (file.left(4) != "RIFF" || file.mid(8, 4) != "WAVE")
        return formatFailure(0, QStringLiteral("The file is no RIFF WAVE file."));
    const qint64 riffSize = readUint32(file, 4);
    // A RIFF size larger than the file is tolerated by stopping at the file's end. One below 4
    // puts the end before the first chunk, and the format chunk is then reported as not found.
    const qint64 formEnd = qMin(ChunkHeaderSize + riffSize, length);
    const qint64 formStart = ChunkHeaderSize + 4;

    // The format: the 16 bytes of every format, then what a format other than PCM adds.
    Chunk chunk;
    if (!findChunk(file, formStart, formEnd, "fmt ", chunk))
        return formatFailure(RiffError::ChunkNotFound, QStringLiteral("The file has no \"fmt \" chunk."));
    // Both tests are needed: the chunk must declare 16 bytes, and the file must really hold them.
    if (chunk.size < PcmFormatSize || chunk.offset + PcmFormatSize > length)
        return formatFailure(0, QStringLiteral("The \"fmt \" chunk is shorter than 16 bytes."));
    WaveFormat read;
    read.formatTag = readUint16(file, chunk.offset);
    read.channels = readUint16(file, chunk.offset + 2);
    read.samplesPerSecond = readUint32(file, chunk.offset + 4);
    read.averageBytesPerSecond = readUint32(file, chunk.offset + 8);
    read.blockAlign = readUint16(file, chunk.offset + 12);
    read.bitsPerSample = readUint16(file, chunk.offset + 14);
    // A chunk of 16 or 17 bytes has no room for the count of extra bytes, so such a format is
    // accepted without any.
    if (read.formatTag != WaveFormatTag::Pcm && chunk.size >= FormatBlockSize) {
        if (chunk.offset + FormatBlockSize > length)
            return formatFailure(RiffError::Unspecified,
                                 QStringLiteral("The \"fmt \" chunk ends before its count of extra bytes."));
        const qint64 extra = readUint16(file, chunk.offset + PcmFormatSize);
        const qint64 extraStart = chunk.offset + FormatBlockSize;
        // The extra bytes must fit both the chunk and the file. A chunk of 50 bytes leaves room
        // for 50 - 18 = 32 of them.
        if (extra > chunk.size - FormatBlockSize || extraStart + extra > length)
            return formatFailure(0, QStringLiteral("The \"fmt \" chunk ends before its %1 extra bytes.").arg(extra));
        read.extra = file.mid(extraStart, extra);
    }

    // The samples.
    Chunk data;
    // The search starts again from the beginning of the form, so a data chunk placed before the
    // format chunk is found too.
    if (!findChunk(file, formStart, formEnd, "data", data)) {
        result.failure = WaveReadResult::Failure::NoData;
        result.detail = QStringLiteral("The file has no \"data\" chunk.");
        return result;
    }
    // Never negative, because findChunk returns only chunks whose header ends within the file.
    // With data at 44 in a file of 544 bytes, 500 are available and a declared 1,000 is refused.
    const qint64 available = length - data.offset;
    if (data.size > available) {
        result.failure = WaveReadResult::Failure::DataTooLarge;
        result.detail = QStringLiteral("The \"data\" chunk declares %1 bytes, but the file holds %2 after its header.")
                            .arg(data.size)
                            .arg(available);
        return result;
    }
    format = read;
    samples = file.mid(data.offset, data.size);
    return result;
}

quint32 writeWave(const WaveFormat& format, const QByteArray& samples, QByteArray& file)
{
    // Cleared first, so a refused write leaves the caller an empty array rather than old contents.
    file.clear();
    if (format.formatTag != WaveFormatTag::Pcm)
        return RiffError::Unspecified;
    // A PCM block has no extra bytes, whatever the record holds.
    WaveFormat pcm = format;
    pcm.extra.clear();
    const QByteArray block = pcm.toBlock();
    const qint64 pad = samples.size() & 1;
    // Counts everything after the first 8 bytes. With a block of 18 bytes and 5 bytes of samples
    // it is 4 + 8 + 18 + 8 + 5 + 1 = 44, and the file has 52.
    const qint64 riffSize = 4 + ChunkHeaderSize + block.size() + ChunkHeaderSize + samples.size() + pad;
    // The size field has 32 bits; a larger total would be cut to a wrong number.
    if (riffSize > qint64(0xFFFFFFFFu))
        return RiffError::CannotExpand;
    file.reserve(qsizetype(ChunkHeaderSize + riffSize));
    file.append("RIFF", 4);
    appendUint32(file, quint32(riffSize));
    file.append("WAVE", 4);
    file.append("fmt ", 4);
    appendUint32(file, quint32(block.size()));
    file.append(block);
    file.append("data", 4);
    // The data size leaves out the pad byte, which only the RIFF size includes. A reader skips it
    // because the size is odd.
    appendUint32(file, quint32(samples.size()));
    file.append(samples);
    if (pad)
        file.append('\0');
    return 0;
}

} // namespace arvella::platform
