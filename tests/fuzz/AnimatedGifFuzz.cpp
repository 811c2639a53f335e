// Animated GIFs as a video stimulus meets them: the decoder on the input's bytes. Properties: a
// refusal says why and gives no pictures; a decoded animation has at least one frame, one picture
// per frame of the frame's own size in premultiplied ARGB with every pixel either transparent or
// opaque, frames named after the animation in order, delays of at least the shortest delay, and
// sizes within the limits; decoding the same bytes again gives the same animation.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/display/AnimatedGif.h"

using namespace arvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    fuzz::Session session;

    AnimatedGif animation;
    animation.name = QStringLiteral("/fuzz/anim.gif");
    DecodedGifPictures decoded;
    const bool ok = decodeAnimatedGif(bytes, animation, decoded);
    fuzz::check(ok == decoded.failure.isEmpty(), "a refusal says why, a decoded GIF says nothing", decoded.failure);
    if (!ok) {
        fuzz::check(decoded.pictures.isEmpty(), "a refused GIF gives no pictures");
        return 0;
    }
    fuzz::check(animation.frameCount > 0 && animation.frameCount == animation.frames.size()
                    && decoded.pictures.size() == animation.frames.size(),
                "one picture per frame, and at least one frame");
    fuzz::check(qint64(animation.width) * animation.height <= MaxGifFramePixels, "the screen is within the limit");
    qint64 totalPixels = 0;
    for (qsizetype index = 0; index < animation.frames.size(); ++index) {
        const AnimatedGifFrame& frame = animation.frames[index];
        const QImage& picture = decoded.pictures[index];
        fuzz::check(frame.name == QStringLiteral("/fuzz/anim.gif-%1").arg(index), "frames are named in order",
                    frame.name);
        fuzz::check(picture.format() == QImage::Format_ARGB32_Premultiplied
                        && picture.size() == QSize(frame.width, frame.height),
                    "a frame's picture is premultiplied ARGB of the frame's size");
        fuzz::check(frame.delay >= AnimatedGif::MinimumFrameDelay, "a frame waits at least the shortest delay");
        fuzz::check(frame.disposal >= 0 && frame.disposal <= 7, "the disposal is a three-bit method");
        totalPixels += qint64(frame.width) * frame.height;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                fuzz::check(line[x] == 0 || (line[x] >> 24) == 0xFF, "a pixel is transparent or opaque");
        }
    }
    fuzz::check(totalPixels <= MaxGifTotalPixels, "the frames are within the limit");

    AnimatedGif again;
    again.name = animation.name;
    DecodedGifPictures decodedAgain;
    fuzz::check(decodeAnimatedGif(bytes, again, decodedAgain) && decodedAgain.pictures == decoded.pictures
                    && again.backgroundColor.toRgb() == animation.backgroundColor.toRgb(),
                "the same bytes decode the same way");
    return 0;
}
