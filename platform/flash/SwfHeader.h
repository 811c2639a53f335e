#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace arvella::platform {

// What the first bytes of a Flash movie tell: the frame size in pixels, the frame rate and the
// number of frames.
struct SwfHeader
{
    quint32 width = 0;
    quint32 height = 0;
    // Frames per second (8.8 fixed point in the file).
    double frameRate = 0;
    quint32 frameCount = 0;
};

// The frame size of an uncompressed movie ("FWS") from its first bytes: the frame rectangle that
// follows the 8-byte header (signature, version, file length) holds n = 5 bits, then Xmin, Xmax,
// Ymin and Ymax of n bits each in twips; width = Xmax / 20, height = Ymax / 20 (Xmin and Ymin are
// not read). False for fewer than 8 bytes, any other signature (compressed movies are not read)
// or a rectangle cut short.
bool swfFrameSize(const QByteArray& bytes, quint32& width, quint32& height);

// The frame size as above, then the frame rate and count that follow the rectangle (on the next
// whole byte, little-endian). A compressed movie ("CWS", zlib after the 8-byte header) is inflated
// first. False when the bytes hold less than that.
bool readSwfHeader(const QByteArray& bytes, SwfHeader& header);

} // namespace arvella::platform
