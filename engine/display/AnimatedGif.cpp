/*
 * Turns GIF bytes in memory into frame records and one picture per frame. A walk over the block
 * structure checks the declared sizes first; then giflib reads the file through a memory callback,
 * and only a complete read goes on to the step that looks each frame's pixels up in a colour
 * table. The stage that stops the work leaves its reason in out.failure. Frame records and
 * pictures are appended together, so the same index means the same frame in both lists.
 */
#include "engine/display/AnimatedGif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace arvella {

namespace {

// giflib's input function over the bytes in memory.
struct MemoryInput
{
    // Borrowed: the array must outlive the giflib handle that reads through this struct.
    const QByteArray* bytes = nullptr;
    qsizetype position = 0;
};

int readMemory(GifFileType* gif, GifByteType* buffer, int wanted)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const qsizetype left = input->bytes->size() - input->position;
    // giflib may ask for more than is left: with 3 bytes left and 10 wanted, 3 are copied and
    // returned, and the short count tells giflib that the data ended. qMax keeps the upper bound
    // from falling below 0, which std::clamp does not allow.
    const int count = int(std::clamp<qsizetype>(left, 0, qMax(wanted, 0)));
    if (count > 0)
        std::memcpy(buffer, input->bytes->constData() + input->position, size_t(count));
    input->position += count;
    return count;
}

quint16 word(const QByteArray& bytes, qsizetype at)
{
    // Low byte first: 0x40 0x01 gives 0x0140, or 320. The quint8 casts keep bytes above 0x7F from
    // being sign-extended. The caller must have checked that at + 1 lies inside the array.
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// Walks the blocks of the file without decoding anything and says whether its logical screen and
// frames stay within the size limits; giflib would otherwise allocate a frame's whole raster before
// finding out that the data for it is missing. Walking stops quietly at anything malformed or
// truncated: giflib judges that.
bool withinSizeLimits(const QByteArray& bytes, QString& failure)
{
    constexpr qsizetype HeaderSize = 6;
    constexpr qsizetype ScreenDescriptorSize = 7;
    constexpr qsizetype ImageDescriptorSize = 9;
    const qsizetype size = bytes.size();
    if (size < HeaderSize + ScreenDescriptorSize || !bytes.startsWith("GIF"))
        return true;
    // Widened before multiplying, since 65535 x 65535 does not fit 32 bits. A screen of 8192 x
    // 8192 is exactly 1 << 26 pixels and still passes.
    const qint64 screenPixels = qint64(word(bytes, 6)) * word(bytes, 8);
    if (screenPixels > MaxGifFramePixels) {
        failure = QStringLiteral("The logical screen of %1 x %2 pixels is too large.")
                      .arg(word(bytes, 6))
                      .arg(word(bytes, 8));
        return false;
    }
    const auto tableSize = [](quint8 packed) -> qsizetype {
        // The top bit says that a colour table follows and the low three bits give its size: 0x87
        // means 3 * (2 << 7) = 768 bytes, 0x80 means 6, and 0x07 means no table.
        return (packed & 0x80) ? 3 * (qsizetype(2) << (packed & 0x07)) : 0;
    };
    qsizetype at = HeaderSize + ScreenDescriptorSize + tableSize(quint8(bytes[10]));
    const auto skipSubBlocks = [&]() {
        while (at < size) {
            const quint8 length = quint8(bytes[at]);
            // Steps over the length byte and its data, so the terminating zero is consumed too. On
            // truncated data this can move past the end, which the at < size conditions turn into
            // a normal stop.
            at += 1 + length;
            if (length == 0)
                return;
        }
    };
    qint64 totalPixels = 0;
    while (at < size) {
        const quint8 introducer = quint8(bytes[at++]);
        if (introducer == 0x21) { // extension: label, then sub-blocks
            ++at;
            skipSubBlocks();
        } else if (introducer == 0x2C) { // image descriptor
            // All nine descriptor bytes must be there before the sizes at offsets 4 and 6 and the
            // packed byte at offset 8 are read.
            if (at + ImageDescriptorSize > size)
                return true;
            const quint16 width = word(bytes, at + 4);
            const quint16 height = word(bytes, at + 6);
            const qint64 pixels = qint64(width) * height;
            // The sum stops files whose frames are each small enough but too many: four frames of
            // 8192 x 8192 reach the total limit exactly, and any further pixel is refused.
            totalPixels += pixels;
            if (pixels > MaxGifFramePixels || totalPixels > MaxGifTotalPixels) {
                failure = QStringLiteral("A frame of %1 x %2 pixels is too large.").arg(width).arg(height);
                return false;
            }
            at += ImageDescriptorSize + tableSize(quint8(bytes[at + 8]));
            ++at; // LZW minimum code size
            skipSubBlocks();
        } else {
            return true; // the trailer, or something giflib will refuse
        }
    }
    return true;
}

// The graphic control extension among the frame's extension blocks, if it has one.
bool frameControl(const SavedImage& image, GraphicsControlBlock& control)
{
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        // The first block with this code and a length of four decides; later ones are not looked
        // at.
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4)
            return DGifExtensionToGCB(size_t(block.ByteCount), block.Bytes, &control) == GIF_OK;
    }
    return false;
}

quint32 tableColor(const ColorMapObject* table, int index)
{
    // A missing entry is 0, fully transparent, and so differs from an opaque black entry, which is
    // 0xFF000000.
    if (!table || index < 0 || index >= table->ColorCount)
        return 0;
    const GifColorType& entry = table->Colors[index];
    return 0xFF000000u | (quint32(entry.Red) << 16) | (quint32(entry.Green) << 8) | entry.Blue;
}

// The frame's pixels: the transparent index and indices beyond the table are transparent.
QImage framePicture(const SavedImage& image, const ColorMapObject* table, int transparentIndex)
{
    const int width = image.ImageDesc.Width;
    const int height = image.ImageDesc.Height;
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    // With 256 entries any raster byte is a valid position, so the pixel loop needs no range
    // check. The entries have alpha 0 with no colour or alpha 255, which makes them valid
    // premultiplied values without any conversion.
    std::array<quint32, 256> colors{};
    for (int index = 0; index < 256; ++index)
        colors[size_t(index)] = index == transparentIndex ? 0u : tableColor(table, index);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        const GifByteType* raster = image.RasterBits + qsizetype(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = colors[raster[x]];
    }
    return picture;
}

void setColor(ColorSetting& color, quint32 argb)
{
    color.setConstant(ColorSetting::Red, quint8(argb >> 16));
    color.setConstant(ColorSetting::Green, quint8(argb >> 8));
    color.setConstant(ColorSetting::Blue, quint8(argb));
    color.setConstant(ColorSetting::Alpha, quint8(argb >> 24));
}

QString gifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1.").arg(code);
}

bool fillAnimation(const GifFileType& gif, AnimatedGif& animation, DecodedGifPictures& out)
{
    if (gif.ImageCount <= 0) {
        out.failure = QStringLiteral("The file has no frames.");
        return false;
    }
    animation.width = gif.SWidth;
    animation.height = gif.SHeight;
    // Transparent black unless the global table has the background index.
    setColor(animation.backgroundColor, tableColor(gif.SColorMap, gif.SBackGroundColor));
    animation.frames.clear();
    out.pictures.clear();
    for (int index = 0; index < gif.ImageCount; ++index) {
        const SavedImage& image = gif.SavedImages[index];
        if (!image.RasterBits || image.ImageDesc.Width <= 0 || image.ImageDesc.Height <= 0) {
            out.failure = QStringLiteral("Frame %1 has no pixels.").arg(index);
            return false;
        }
        // A local table replaces the global one as a whole. With neither, tableColor() gives 0 for
        // each index and the frame comes out transparent.
        const ColorMapObject* table = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif.SColorMap;
        AnimatedGifFrame frame;
        frame.name = QStringLiteral("%1-%2").arg(animation.name).arg(index);
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        // frameControl() also returns false when giflib rejects the block, so the defaults are put
        // back in case control was partly written.
        if (!frameControl(image, control))
            control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        // The file counts in hundredths of a second: 7 becomes 70 ms, and 0 is raised to the
        // minimum of 5 ms.
        frame.delay = qMax(control.DelayTime * 10, AnimatedGif::MinimumFrameDelay);
        frame.disposal = control.DisposalMode;
        frame.transparent = control.TransparentColor != NO_TRANSPARENT_COLOR;
        if (frame.transparent)
            frame.transparentColor = tableColor(table, control.TransparentColor);
        QImage picture = framePicture(image, table, control.TransparentColor);
        if (picture.isNull()) {
            out.failure = QStringLiteral("No picture of %1 x %2 pixels can be made for frame %3.")
                              .arg(frame.width)
                              .arg(frame.height)
                              .arg(index);
            return false;
        }
        animation.frames.append(frame);
        out.pictures.append(std::move(picture));
    }
    animation.frameCount = qint32(animation.frames.size());
    return true;
}

} // namespace

bool decodeAnimatedGif(const QByteArray& bytes, AnimatedGif& animation, DecodedGifPictures& out)
{
    out.pictures.clear();
    out.failure.clear();
    if (!withinSizeLimits(bytes, out.failure))
        return false;

    MemoryInput input{&bytes, 0};
    int error = D_GIF_SUCCEEDED;
    GifFileType* gif = DGifOpen(&input, readMemory, &error);
    if (!gif) {
        out.failure = gifError(error);
        return false;
    }
    bool decoded = DGifSlurp(gif) == GIF_OK;
    if (!decoded)
        out.failure = gifError(gif->Error);
    else
        decoded = fillAnimation(*gif, animation, out);
    // Reached after success and failure alike once the handle is open. Closing frees giflib's
    // images and colour tables, so the pixels have been copied out and gif->Error has been read
    // before this point.
    DGifCloseFile(gif, &error);
    // A failure at a later frame leaves the pictures of the earlier ones behind; they are dropped
    // so that the caller gets no partial set.
    if (!decoded)
        out.pictures.clear();
    return decoded;
}

} // namespace arvella
