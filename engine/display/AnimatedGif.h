#pragma once

#include "engine/expressions/ColorSetting.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella {

// One frame of an animated GIF: where its picture goes on the animation's logical screen, how long
// it stays and what happens to its area before the next frame is drawn.
struct AnimatedGifFrame
{
    // The image-cache name of the frame's picture: "<animation name>-<index>".
    QString name;
    qint32 top = 0;
    qint32 left = 0;
    qint32 width = 0;
    qint32 height = 0;
    // In ms, at least MinimumFrameDelay.
    qint32 delay = 0;
    // The disposal method of the graphic control extension (2: restore the area to the
    // background); 0 without one.
    qint32 disposal = 0;
    bool transparent = false;
    // alpha << 24 | red << 16 | green << 8 | blue of the transparent index's table entry; 0 when the
    // index lies beyond the table.
    quint32 transparentColor = 0;
};

// A decoded animated GIF: its logical screen, background colour and frames. The renderer keeps
// it in its animation map (GraphicsBase::findAnimation) under the lower-cased file name; the
// frames' pictures live in the renderer's image cache under their names.
class AnimatedGif
{
public:
    virtual ~AnimatedGif() = default;

    // Shortest delay of a frame, in ms: a GIF that asks for no delay still waits this long.
    static constexpr qint32 MinimumFrameDelay = 5;

    // The normalised file path, lower-cased: the animation map's key and the frames' stem.
    QString name;
    qint32 width = 0;
    qint32 height = 0;
    qint32 frameCount = 0;
    // The global colour table's entry at the background index; transparent black without a
    // global table (or with an index beyond it). Opaque black before loading.
    ColorSetting backgroundColor;
    QList<AnimatedGifFrame> frames;
};

// What decodeAnimatedGif gives besides the animation: each frame's picture in file order, a
// 32-bit premultiplied ARGB image of the frame's own size; or why the bytes were refused.
struct DecodedGifPictures
{
    QList<QImage> pictures;
    QString failure;
};

// Limits past which a GIF is refused before anything is decoded: a frame (or the logical screen)
// of more pixels than MaxFramePixels, or frames that together have more than MaxTotalPixels.
inline constexpr qint64 MaxGifFramePixels = qint64(1) << 26;
inline constexpr qint64 MaxGifTotalPixels = qint64(1) << 28;

// Decodes the bytes of a GIF file with giflib into animation (whose name must be set: the frame
// names derive from it) and out.pictures. Each frame's pixels come from its local colour table,
// else the global one; its transparent index and indices beyond the table are transparent. A
// frame without a graphic control extension has the shortest delay, disposal 0 and no
// transparency. False, with out.failure saying why, for bytes that are no GIF, a GIF giflib cannot
// decode, a GIF without frames, or one over the size limits; the animation is then left partly
// filled and must not be used.
bool decodeAnimatedGif(const QByteArray& bytes, AnimatedGif& animation, DecodedGifPictures& out);

} // namespace arvella
