#include "platform/flash/SwfHeader.h"

#include "platform/flash/BitStream.h"

#include <zlib.h>

namespace arvella::platform {

namespace {

constexpr quint32 RectangleOffset = 64; // bits: after signature, version and file length
constexpr int TwipsPerPixel = 20;

const unsigned char* unsignedData(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// The size bits of the frame rectangle and the two far corners; false when cut short.
bool readFrameRectangle(const QByteArray& bytes, quint32& bits, quint32& xMax, quint32& yMax)
{
    const BitStream stream(unsignedData(bytes), bytes.size());
    if (!stream.read(RectangleOffset, 5, bits) || bits == 0)
        return false;
    return stream.read(RectangleOffset + 5 + bits, bits, xMax) && stream.read(RectangleOffset + 5 + 3 * bits, bits, yMax);
}

// The header's 8 bytes and what follows them inflated, at most limit bytes in all; empty when the
// stream is broken before that.
QByteArray inflateCompressed(const QByteArray& bytes, int limit)
{
    QByteArray out = bytes.left(8);
    out.resize(limit);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    stream.next_in = const_cast<Bytef*>(unsignedData(bytes) + 8);
    stream.avail_in = uInt(bytes.size() - 8);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + 8);
    stream.avail_out = uInt(limit - 8);
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const qsizetype produced = 8 + qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return QByteArray();
    out.resize(produced);
    return out;
}

} // namespace

bool swfFrameSize(const QByteArray& bytes, quint32& width, quint32& height)
{
    if (bytes.size() < 8 || bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S')
        return false;
    quint32 bits = 0;
    quint32 xMax = 0;
    quint32 yMax = 0;
    if (!readFrameRectangle(bytes, bits, xMax, yMax))
        return false;
    width = xMax / TwipsPerPixel;
    height = yMax / TwipsPerPixel;
    return true;
}

bool readSwfHeader(const QByteArray& bytes, SwfHeader& header)
{
    if (bytes.size() < 8 || bytes[1] != 'W' || bytes[2] != 'S')
        return false;
    QByteArray plain;
    if (bytes[0] == 'F') {
        plain = bytes;
    } else if (bytes[0] == 'C') {
        // The rectangle takes at most 5 + 4 * 31 bits: 17 bytes, then 4 bytes of rate and count.
        plain = inflateCompressed(bytes, 8 + 17 + 4);
        if (plain.isEmpty())
            return false;
        plain[0] = 'F';
    } else {
        return false;
    }
    if (!swfFrameSize(plain, header.width, header.height))
        return false;
    quint32 bits = 0;
    quint32 xMax = 0;
    quint32 yMax = 0;
    readFrameRectangle(plain, bits, xMax, yMax);
    const qsizetype next = (RectangleOffset + 5 + 4 * bits + 7) / 8;
    if (plain.size() < next + 4)
        return false;
    const unsigned char* data = unsignedData(plain) + next;
    header.frameRate = data[1] + data[0] / 256.0;
    header.frameCount = quint32(data[2]) | quint32(data[3]) << 8;
    return true;
}

} // namespace arvella::platform
