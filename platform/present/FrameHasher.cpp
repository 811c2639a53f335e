/*
 * Computes a three-level hash of an image and keeps the piece and line hashes, so that a later
 * frame costs only the pieces its dirty rectangle touches. hash chooses between rebuilding the
 * tables and updating them in part; read refreshes the pieces and the line hashes above them, and
 * the image hash is then taken over all lines. The dirty rectangle must cover every change since
 * the last frame, as nothing detects a change outside it.
 */
#include "platform/present/FrameHasher.h"

#include <QRect>

#include <xxhash.h>

#include <algorithm>

namespace arvella::platform {

namespace {

// Bytes of pixel data per line; depth() counts bits and a line may be padded beyond them.
qsizetype visibleLineBytes(const QImage& image)
{
    // Rounded up to whole bytes: 10 pixels at 1 bit take 2 bytes.
    return (qsizetype(image.width()) * image.depth() + 7) / 8;
}

quint64 hashOfHashes(const quint64* hashes, qsizetype count)
{
    return XXH3_64bits(hashes, size_t(count) * sizeof(quint64));
}

} // namespace

quint64 frameImageHash(const QImage& image)
{
    return FrameHasher().hash(image, QRect());
}

quint64 FrameHasher::hash(const QImage& frame, const QRect& dirty)
{
    if (frame.isNull()) {
        reset();
        return 0;
    }
    if (dirty.isNull() || !continuesLastFrame(frame)) {
        m_size = frame.size();
        m_format = frame.format();
        m_lineBytes = visibleLineBytes(frame);
        // Rounded up so that a short tail gets its own piece: 100 pixels at 32 bits make 400
        // bytes, in pieces of 256 and 144.
        m_piecesPerLine = (m_lineBytes + PieceBytes - 1) / PieceBytes;
        m_pieces.assign(size_t(frame.height() * m_piecesPerLine), 0);
        m_lines.assign(size_t(frame.height()), 0);
        read(frame, frame.rect());
    } else {
        // Clipping keeps read inside the tables. If nothing is left, the line hashes stand and the
        // same image hash comes out.
        const QRect changed = dirty & frame.rect();
        if (!changed.isEmpty())
            read(frame, changed);
    }
    m_hash = hashOfHashes(m_lines.data(), qsizetype(m_lines.size()));
    return m_hash;
}

quint64 FrameHasher::hashAgain(const QImage& frame)
{
    if (frame.isNull() || !continuesLastFrame(frame))
        return hash(frame, QRect());
    return m_hash;
}

void FrameHasher::reset()
{
    m_pieces.clear();
    m_lines.clear();
    m_size = QSize();
    m_format = QImage::Format_Invalid;
    m_hash = 0;
}

bool FrameHasher::continuesLastFrame(const QImage& frame) const
{
    return !m_lines.empty() && frame.size() == m_size && frame.format() == m_format;
}

void FrameHasher::read(const QImage& frame, const QRect& area)
{
    // The pieces that hold the area's bytes, whose pixels may start and end inside a byte.
    const qsizetype firstByte = qsizetype(area.left()) * frame.depth() / 8;
    const qsizetype endByte = std::min(m_lineBytes, (qsizetype(area.right() + 1) * frame.depth() + 7) / 8);
    // In that 400-byte line, pixels 60 to 69 span bytes 240 up to 280, so pieces 0 and 1 are both
    // read.
    const qsizetype firstPiece = firstByte / PieceBytes;
    const qsizetype endPiece = (endByte + PieceBytes - 1) / PieceBytes;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = frame.constScanLine(y);
        quint64* pieces = m_pieces.data() + qsizetype(y) * m_piecesPerLine;
        for (qsizetype piece = firstPiece; piece < endPiece; ++piece) {
            const qsizetype offset = piece * PieceBytes;
            pieces[piece] = XXH3_64bits(line + offset, size_t(std::min(PieceBytes, m_lineBytes - offset)));
        }
        // Covers the whole line, with the kept hashes of untouched pieces, so it must follow the
        // loop.
        m_lines[size_t(y)] = hashOfHashes(pieces, m_piecesPerLine);
    }
    m_linesRead += quint64(area.height());
}

} // namespace arvella::platform
