#pragma once

#include <QByteArray>

#include <zlib.h>

namespace arvella::testing {

// A gzip member holding data, made with zlib at test time.
inline QByteArray gzipOf(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Bytes that do not compress much and hold every byte value.
inline QByteArray noisyBytes(int count, quint32 seed = 12345)
{
    QByteArray out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = char(seed >> 23);
    }
    return out;
}

} // namespace arvella::testing
