#pragma once

// Flash movies for the tests, written bit by bit: the uncompressed header with its frame
// rectangle, frame rate and frame count, an optional background colour tag and one ShowFrame tag
// per frame.

#include <QByteArray>
#include <QFile>
#include <QRgb>
#include <QString>

#include <zlib.h>

namespace arvella::testing {

// Appends fields most significant bit first; whole bytes are appended as they fill.
class SwfBitWriter
{
public:
    void write(quint32 value, int bits)
    {
        for (int bit = bits - 1; bit >= 0; --bit) {
            m_byte = quint8(m_byte << 1 | ((value >> bit) & 1));
            if (++m_used == 8)
                flush();
        }
    }
    // Pads the last byte with zero bits.
    QByteArray bytes()
    {
        if (m_used > 0)
            write(0, 8 - m_used);
        return m_bytes;
    }

private:
    void flush()
    {
        m_bytes.append(char(m_byte));
        m_byte = 0;
        m_used = 0;
    }

    QByteArray m_bytes;
    quint8 m_byte = 0;
    int m_used = 0;
};

struct SwfPlan
{
    // The far corners of the frame rectangle in twips (the near ones are 0), with bits per field.
    quint32 xMaxTwips = 550 * 20;
    quint32 yMaxTwips = 400 * 20;
    int rectangleBits = 15;
    // 8.8 fixed point: 12 frames per second is 12 << 8.
    quint16 frameRate = 12 << 8;
    quint16 frameCount = 1;
    // A SetBackgroundColor tag when set.
    bool hasBackground = false;
    QRgb background = 0;
    // "CWS": everything after the 8-byte header deflated.
    bool compressed = false;
};

inline QByteArray swfMovie(const SwfPlan& plan)
{
    SwfBitWriter rectangle;
    rectangle.write(quint32(plan.rectangleBits), 5);
    rectangle.write(0, plan.rectangleBits);
    rectangle.write(plan.xMaxTwips, plan.rectangleBits);
    rectangle.write(0, plan.rectangleBits);
    rectangle.write(plan.yMaxTwips, plan.rectangleBits);
    QByteArray body = rectangle.bytes();
    const auto appendShort = [&body](quint16 value) {
        body.append(char(value & 0xff));
        body.append(char(value >> 8));
    };
    // A tag header: code << 6 | length (short form, lengths below 63).
    const auto appendTag = [&appendShort](quint16 code, quint16 length) { appendShort(quint16(code << 6 | length)); };
    appendShort(plan.frameRate);
    appendShort(plan.frameCount);
    if (plan.hasBackground) {
        appendTag(9, 3);
        body.append(char(qRed(plan.background)));
        body.append(char(qGreen(plan.background)));
        body.append(char(qBlue(plan.background)));
    }
    for (int frame = 0; frame < plan.frameCount; ++frame)
        appendTag(1, 0);
    appendTag(0, 0);

    const quint32 length = quint32(8 + body.size());
    QByteArray movie(plan.compressed ? "CWS" : "FWS");
    movie.append(char(10));
    for (int shift = 0; shift < 32; shift += 8)
        movie.append(char((length >> shift) & 0xff));
    if (plan.compressed) {
        uLongf size = compressBound(uLong(body.size()));
        QByteArray deflated(qsizetype(size), '\0');
        compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
                 uLong(body.size()));
        deflated.resize(qsizetype(size));
        body = deflated;
    }
    return movie + body;
}

inline bool writeSwfMovie(const QString& path, const SwfPlan& plan)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(swfMovie(plan)) >= 0;
}

} // namespace arvella::testing
