/*
 * Decompresses a gzip body held in memory, in steps of at most 64 KB, and stops once the output
 * passes the caller's limit. Each pass grows the output, lets zlib fill the new room and trims
 * what stayed unused. The result starts as Corrupt and changes only when the input ends cleanly
 * after a member or the limit is passed, so the other exits need not set it.
 */
#include "platform/web/GzipInflater.h"

#include <zlib.h>

#include <limits>

namespace arvella::platform {

namespace {

constexpr int GzipWindowBits = 16 + MAX_WBITS; // gzip wrapper only
constexpr qint64 OutputChunk = 65536;

} // namespace

GzipInflater::Result GzipInflater::inflate(const QByteArray& compressed, qint64 limit, QByteArray& out)
{
    out.clear();
    z_stream stream{};
    if (inflateInit2(&stream, GzipWindowBits) != Z_OK)
        return Result::Corrupt;

    const auto* input = reinterpret_cast<const Bytef*>(compressed.constData());
    qint64 remaining = compressed.size();
    Result result = Result::Corrupt;
    // One byte past the limit tells a stream that ends exactly at it from one that goes on.
    const qint64 ceiling = limit > 0 ? limit + 1 : std::numeric_limits<qint64>::max();

    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = uInt(qMin<qint64>(remaining, std::numeric_limits<uInt>::max()));
    remaining -= stream.avail_in;

    for (;;) {
        // With limit 100 the ceiling is 101: a 100-byte stream ends with one byte of room left,
        // while a longer one fills all 101.
        const qint64 room = qMin(OutputChunk, ceiling - out.size());
        if (room <= 0) {
            result = Result::LimitReached;
            break;
        }
        const qsizetype before = out.size();
        out.resize(before + qsizetype(room));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = uInt(room);
        const int status = ::inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));

        // zlib counts input in a uInt, so larger input is fed in slices; next_in already points at
        // the next slice because the input is contiguous.
        if (stream.avail_in == 0 && remaining > 0) {
            stream.avail_in = uInt(qMin<qint64>(remaining, std::numeric_limits<uInt>::max()));
            remaining -= stream.avail_in;
        }
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0 && remaining == 0) {
                result = Result::Inflated;
                break;
            }
            // Another member follows.
            if (inflateReset(&stream) != Z_OK)
                break;
            continue;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0)
            break; // the stream was cut short
        if (status != Z_OK && status != Z_BUF_ERROR)
            break; // damaged data
    }
    inflateEnd(&stream);

    // Drops the extra byte, also when the stream ended exactly on it.
    if (limit > 0 && out.size() > limit) {
        out.truncate(qsizetype(limit));
        result = Result::LimitReached;
    }
    return result;
}

} // namespace arvella::platform
