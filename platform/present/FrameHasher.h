#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <vector>

class QRect;

namespace arvella::platform {

// A hash of the image's pixels, in three XXH3 (64 bit) steps: each line's visible bytes (the
// padding at the end of a line is left out) are hashed in pieces of 256 bytes (the last one
// shorter), the line's hash is that of its pieces' hashes, and the image's that of its lines'
// hashes, top to bottom. Equal pixels give equal hashes whatever the line stride. 0 for a null
// image.
quint64 frameImageHash(const QImage& image);

// Hashes the frames a presenter shows one after another, as frameImageHash does, reading only what
// changed: the pieces of the lines that a frame's dirty rectangle covers. The hashes of the other
// pieces are kept from the frames before, as a screen keeps the pixels that a present did not
// change. A frame not drawn into at all keeps the hash of the frame before and is not read.
//
// Not thread-safe: the presenter serialises its presents.
class FrameHasher
{
public:
    // The hash of frame, which differs from the frame hashed last only inside dirty: only the
    // pieces of lines dirty covers are read. Read whole: with a null dirty rectangle, after reset,
    // and when the frame's size or format is not the last one's.
    quint64 hash(const QImage& frame, const QRect& dirty);
    // The hash of frame, not drawn into since it was hashed last: that hash again, reading nothing
    // (read whole when there is no last frame of its size and format).
    quint64 hashAgain(const QImage& frame);
    // Forgets the last frame: the next one is read whole.
    void reset();
    // Lines read (wholly or in part) since construction, also those of frames read whole.
    quint64 linesRead() const { return m_linesRead; }

private:
    static constexpr qsizetype PieceBytes = 256;

    bool continuesLastFrame(const QImage& frame) const;
    // Hashes the pieces that hold the area's pixels again, and the hashes of its lines.
    void read(const QImage& frame, const QRect& area);

    // The last frame's piece hashes, line by line, and line hashes; empty while there is none.
    std::vector<quint64> m_pieces;
    std::vector<quint64> m_lines;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    qsizetype m_lineBytes = 0;
    qsizetype m_piecesPerLine = 0;
    quint64 m_hash = 0;
    quint64 m_linesRead = 0;
};

} // namespace arvella::platform
