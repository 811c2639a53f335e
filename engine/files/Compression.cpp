#include "engine/files/Compression.h"

#include "engine/host/RuntimeMessage.h"

#include <QString>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace arvella {

namespace {

constexpr uInt ChunkSize = 65536;
constexpr int GzipWindowBits = 15 + 16;      // 32 KB window, gzip wrapper
constexpr int AnyHeaderWindowBits = 15 + 32; // 32 KB window, gzip or zlib wrapper detected
constexpr int MemoryLevel = 8;

// zlib counts its input in 32-bit units; larger arrays are offered in slices of this size.
constexpr qsizetype MaxSlice = std::numeric_limits<uInt>::max();

// Warnings of a failed initialisation; the same texts for both directions.
QString startMessage(const char* prefix, int result)
{
    const QString p = QLatin1String(prefix);
    switch (result) {
    case Z_VERSION_ERROR:
        return p + QStringLiteral("The version of zlib.h and the library linked do not match.");
    case Z_MEM_ERROR:
        return p + QStringLiteral("Insufficient memory.");
    case Z_STREAM_ERROR:
        return p + QStringLiteral("Invalid parameter passed to function");
    default:
        return QStringLiteral("Unknown error code %1.").arg(result);
    }
}

// Warnings of a stream that did not end; "other" codes carry the prefix only when inflating.
QString processMessage(const char* prefix, int result, bool inflating)
{
    const QString p = QLatin1String(prefix);
    switch (result) {
    case Z_MEM_ERROR:
        return p + QStringLiteral("Memory could not be allocated for processing");
    case Z_STREAM_ERROR:
        return p + QStringLiteral("The stream state was inconsistent.");
    case Z_BUF_ERROR:
        return p + QStringLiteral("Ran out of output buffer for writing compressed bytes.");
    case Z_DATA_ERROR:
        return p + QStringLiteral("The deflate data was invalid or incomplete.");
    case Z_ERRNO:
        return p + QStringLiteral("Error occured while reading data.");
    case Z_NEED_DICT:
        if (inflating)
            return p + QStringLiteral("The uncompression dictionary is missing.");
        break;
    default:
        break;
    }
    const QString text = QStringLiteral("Unknown error code %1.").arg(result);
    return inflating ? p + text : text;
}

// Offers the next slice of input once zlib has taken all of the previous one.
void feedInput(z_stream& stream, const QByteArray& bytes, qsizetype& offered)
{
    if (stream.avail_in != 0 || offered >= bytes.size())
        return;
    const qsizetype slice = std::min(bytes.size() - offered, MaxSlice);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + offered));
    stream.avail_in = uInt(slice);
    offered += slice;
}

} // namespace

QByteArray gzCompress(const QByteArray& bytes)
{
    constexpr const char* Prefix = "gzCompress: ";
    if (bytes.isEmpty())
        return QByteArray();

    z_stream stream{};
    int result = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindowBits, MemoryLevel,
                              Z_DEFAULT_STRATEGY);
    if (result != Z_OK) {
        notifyScriptWarning(startMessage(Prefix, result));
        return QByteArray();
    }

    QByteArray output;
    output.reserve(qsizetype(double(bytes.size()) * 1.01) + 12);
    const auto buffer = std::make_unique<Bytef[]>(ChunkSize);
    qsizetype offered = 0;
    bool moreInput = false;
    do {
        feedInput(stream, bytes, offered);
        moreInput = offered < bytes.size();
        stream.next_out = buffer.get();
        stream.avail_out = ChunkSize;
        result = deflate(&stream, moreInput ? Z_NO_FLUSH : Z_FINISH);
        output.append(reinterpret_cast<const char*>(buffer.get()), ChunkSize - stream.avail_out);
    } while (result == Z_OK && (stream.avail_out == 0 || moreInput));
    deflateEnd(&stream);

    if (result != Z_STREAM_END) {
        notifyScriptWarning(processMessage(Prefix, result, false));
        return QByteArray();
    }
    return output;
}

QByteArray gzUncompress(const QByteArray& bytes, qint64 maxInflatedSize)
{
    constexpr const char* Prefix = "gzUncompress: ";
    z_stream stream{};
    int result = inflateInit2(&stream, AnyHeaderWindowBits);
    if (result != Z_OK) {
        notifyScriptWarning(startMessage(Prefix, result));
        return QByteArray();
    }

    QByteArray output;
    output.reserve(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, maxInflatedSize)));
    const auto buffer = std::make_unique<Bytef[]>(ChunkSize);
    qsizetype offered = 0;
    bool inputLeft = false;
    do {
        feedInput(stream, bytes, offered);
        stream.next_out = buffer.get();
        stream.avail_out = ChunkSize;
        result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = ChunkSize - stream.avail_out;
        if (qint64(output.size()) + produced > maxInflatedSize) {
            inflateEnd(&stream);
            notifyScriptWarning(
                QStringLiteral("gzUncompress: The inflated data exceeds the limit of %1 bytes.")
                    .arg(maxInflatedSize));
            return QByteArray();
        }
        output.append(reinterpret_cast<const char*>(buffer.get()), produced);
        // zlib stops early only when the current slice of input is used up.
        inputLeft = stream.avail_in == 0 && offered < bytes.size();
    } while (result == Z_OK && (stream.avail_out == 0 || inputLeft));
    inflateEnd(&stream);

    if (result != Z_STREAM_END) {
        // A stream that stops before its final block leaves zlib answering Z_OK with room to
        // spare; it is reported as code 0.
        notifyScriptWarning(processMessage(Prefix, result, true));
        return QByteArray();
    }
    return output;
}

} // namespace arvella
