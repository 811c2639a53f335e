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
#include <vector>

namespace arvella::testing {

struct GifFramePlan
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

struct GifPlan
{
    int width = 1;
    int height = 1;
    // Empty: no global table.
    std::vector<QRgb> globalTable;
    int backgroundIndex = 0;
    std::vector<GifFramePlan> frames;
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
inline QByteArray makeGif(const GifPlan& plan)
{
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, gif_fixture::appendOutput, &error);
    if (!gif)
        return QByteArray();
    EGifSetGifVersion(gif, true);
    // giflib copies the tables it is given.
    ColorMapObject* globalTable = gif_fixture::makeTable(plan.globalTable);
    bool written = EGifPutScreenDesc(gif, plan.width, plan.height, 8, plan.backgroundIndex, globalTable) == GIF_OK;
    GifFreeMapObject(globalTable);
    for (const GifFramePlan& frame : plan.frames) {
        if (!written)
            break;
        if (frame.control) {
            const GraphicsControlBlock control{frame.disposal, false, frame.delayHundredths, frame.transparentIndex};
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&control, extension);
            written = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
        }
        ColorMapObject* localTable = gif_fixture::makeTable(frame.localTable);
        written = written
                  && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, localTable)
                         == GIF_OK;
        GifFreeMapObject(localTable);
        std::vector<GifByteType> pixels = frame.pixels;
        pixels.resize(size_t(frame.width) * size_t(frame.height), 0);
        for (int y = 0; written && y < frame.height; ++y)
            written = EGifPutLine(gif, pixels.data() + size_t(y) * size_t(frame.width), frame.width) == GIF_OK;
        // giflib's copy of a local table is neither freed by the next frame nor by closing.
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    return written ? bytes : QByteArray();
}

// makeGif written to a file; false when it cannot be written.
inline bool writeGif(const QString& path, const GifPlan& plan)
{
    QFile file(path);
    const QByteArray bytes = makeGif(plan);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace arvella::testing
