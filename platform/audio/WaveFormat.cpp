/*
 * Builds PCM format descriptions, serializes them to the little-endian block and converts byte
 * lengths to frames.
 */
#include "platform/audio/WaveFormat.h"

#include <QtEndian>

namespace arvella::platform {

WaveFormat WaveFormat::pcm(quint16 channels, quint32 samplesPerSecond, quint16 bitsPerSample)
{
    WaveFormat format;
    format.formatTag = WaveFormatTag::Pcm;
    format.channels = channels;
    format.samplesPerSecond = samplesPerSecond;
    format.bitsPerSample = bitsPerSample;
    // Bits round up to whole bytes: 2 channels of 12 bits give 2 * 2 = 4 bytes a frame, and at
    // 48000 frames a second 192000 bytes.
    format.blockAlign = quint16(channels * ((bitsPerSample + 7) / 8));
    format.averageBytesPerSecond = samplesPerSecond * format.blockAlign;
    return format;
}

QByteArray WaveFormat::toBlock() const
{
    QByteArray block(18, '\0');
    char* data = block.data();
    qToLittleEndian<quint16>(formatTag, data);
    qToLittleEndian<quint16>(channels, data + 2);
    qToLittleEndian<quint32>(samplesPerSecond, data + 4);
    qToLittleEndian<quint32>(averageBytesPerSecond, data + 8);
    qToLittleEndian<quint16>(blockAlign, data + 12);
    qToLittleEndian<quint16>(bitsPerSample, data + 14);
    qToLittleEndian<quint16>(quint16(extra.size()), data + 16);
    block.append(extra);
    return block;
}

qint64 WaveFormat::frameCount(qint64 dataBytes) const
{
    // Integer division drops an incomplete last frame: 10 bytes at alignment 4 are 2 frames.
    return blockAlign == 0 ? 0 : dataBytes / blockAlign;
}

} // namespace arvella::platform
