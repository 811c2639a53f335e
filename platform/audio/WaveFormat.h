#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace arvella::platform {

// The format tags of a WAV file's "fmt " chunk that the engine knows by name.
namespace WaveFormatTag {
inline constexpr quint16 Pcm = 1;
inline constexpr quint16 IeeeFloat = 3;
inline constexpr quint16 Extensible = 0xFFFE;
} // namespace WaveFormatTag

// The format block of a WAV file (the layout of the "fmt " chunk): the 16 bytes every format has,
// then, for formats other than PCM, a 16-bit count of extra bytes and the extra bytes themselves.
// A PCM format always has no extra bytes; its block is 18 bytes long with the count 0.
struct WaveFormat
{
    quint16 formatTag = WaveFormatTag::Pcm;
    quint16 channels = 1;
    quint32 samplesPerSecond = 0;
    quint32 averageBytesPerSecond = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    // The bytes behind the count (cbSize bytes).
    QByteArray extra;

    // A PCM format with its derived fields (block alignment and byte rate) filled in.
    static WaveFormat pcm(quint16 channels, quint32 samplesPerSecond, quint16 bitsPerSample);

    // The format block as it is stored: 18 + extra bytes, little-endian.
    QByteArray toBlock() const;
    // The sample data's length in whole frames (blocks); 0 for a block alignment of 0.
    qint64 frameCount(qint64 dataBytes) const;

    bool operator==(const WaveFormat& other) const = default;
};

} // namespace arvella::platform
