#pragma once

// GIF files for the tests, written by giflib's encoder from a description: a logical screen with
// an optional global colour table and background index, and frames with their geometry, colour
// indices, optional local table and optional graphic control extension.

#include <gif_lib.h>

#include <QByteArray>
#include <QFile>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace arvella::testing {

struct GifFrameSpec
{
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    // Colour indices, width x height, row by row; all 0 when empty.
    std::vector<GifByteType> pixels;
    // Without a control extension the frame has no delay, disposal or transparency of its own.
    bool control = true;
    int delayHundredths = 0;
    int disposal = 0;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    // Empty: the frame uses the global table. Sizes are powers of two (2 to 256).
    std::vector<QRgb> localTable;
};

struct GifSpec
{
    int width = 1;
    int height = 1;
    // Empty: no global table.
    std::vector<QRgb> globalTable;
    int backgroundIndex = 0;
    std::vector<GifFrameSpec> frames;
};

namespace gif_fixture {

inline int appendOutput(GifFileType* gif, const GifByteType* bytes, int count)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

inline ColorMapObject* makeTable(const std::vector<QRgb>& table)
{
    if (table.empty())
        return nullptr;
    std::vector<GifColorType> colors;
    for (QRgb rgb : table)
        colors.push_back(GifColorType{GifByteType(qRed(rgb)), GifByteType(qGreen(rgb)), GifByteType(qBlue(rgb))});
    return GifMakeMapObject(int(colors.size()), colors.data());
}

} // namespace gif_fixture

// The file's bytes; empty when giflib refuses the description.
inline QByteArray makeGif(const GifSpec& spec)
{
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, gif_fixture::appendOutput, &error);
    if (!gif)
        return QByteArray();
    EGifSetGifVersion(gif, true);
    gif->SWidth = spec.width;
    gif->SHeight = spec.height;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = spec.backgroundIndex;
    gif->SColorMap = gif_fixture::makeTable(spec.globalTable);
    for (const GifFrameSpec& frameSpec : spec.frames) {
        SavedImage* frame = GifMakeSavedImage(gif, nullptr);
        frame->ImageDesc.Left = frameSpec.left;
        frame->ImageDesc.Top = frameSpec.top;
        frame->ImageDesc.Width = frameSpec.width;
        frame->ImageDesc.Height = frameSpec.height;
        frame->ImageDesc.Interlace = false;
        frame->ImageDesc.ColorMap = gif_fixture::makeTable(frameSpec.localTable);
        const size_t count = size_t(frameSpec.width) * size_t(frameSpec.height);
        frame->RasterBits = static_cast<GifByteType*>(std::calloc(count, 1));
        if (!frameSpec.pixels.empty())
            std::memcpy(frame->RasterBits, frameSpec.pixels.data(), std::min(count, frameSpec.pixels.size()));
        if (frameSpec.control) {
            const GraphicsControlBlock control{frameSpec.disposal, false, frameSpec.delayHundredths,
                                               frameSpec.transparentIndex};
            EGifGCBToSavedExtension(&control, gif, gif->ImageCount - 1);
        }
    }
    if (EGifSpew(gif) != GIF_OK)
        return QByteArray();
    return bytes;
}

// makeGif written to a file; false when it cannot be written.
inline bool writeGif(const QString& path, const GifSpec& spec)
{
    QFile file(path);
    const QByteArray bytes = makeGif(spec);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace arvella::testing
