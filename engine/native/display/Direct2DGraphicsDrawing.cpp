// The renderer's drawing on the primary surface and its off-screen surfaces.
//
// Filling and erasing the primary surface (what clearing the screen and a lost-device recovery
// need) and the screen file are here. Images, text and off-screen surfaces are not drawn yet:
// those operations answer false, except where the answer needs no drawing (an empty size, a null
// surface, an empty text).

#include "engine/native/display/Direct2DGraphics.h"

#include "engine/native/window/RunWindow.h"

#include <QPainter>

namespace arvella {

namespace {

QColor toColor(ColorSetting& color)
{
    return QColor(color.channelByte(ColorSetting::Red), color.channelByte(ColorSetting::Green),
                  color.channelByte(ColorSetting::Blue), color.channelByte(ColorSetting::Alpha));
}

} // namespace

bool Direct2DGraphics::fillScreenRect(const QRect& rect, ColorSetting& color)
{
    GraphicsLocker locker(*this);
    QPainter* painter = beginPrimaryFrame();
    if (!painter) {
        reportDirect2DError(d2derr::NotInitialized, __LINE__,
                            QStringLiteral("There is no primary surface to fill."));
        return false;
    }
    // The colour replaces the pixels, alpha included: no blending.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(rect, toColor(color));
    addDirtyRect(rect);
    return true;
}

bool Direct2DGraphics::eraseRect(const QRect& rect)
{
    GraphicsLocker locker(*this);
    QPainter* painter = beginPrimaryFrame();
    if (!painter) {
        reportDirect2DError(d2derr::NotInitialized, __LINE__,
                            QStringLiteral("There is no primary surface to erase."));
        return false;
    }
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(rect, Qt::transparent);
    addDirtyRect(rect);
    return true;
}

bool Direct2DGraphics::fillRect(GraphicsSurface*, const QRect&, ColorSetting&)
{
    return false;
}

bool Direct2DGraphics::writeScreenFile(const QString& path)
{
    return captureWindowToBitmap(path);
}

bool Direct2DGraphics::loadImage(const QString&)
{
    return false;
}

bool Direct2DGraphics::imageSize(const QString&, qint32&, qint32&)
{
    return false;
}

bool Direct2DGraphics::loadAnimation(const QString& fileName)
{
    AnimatedGif* loaded = nullptr;
    return findAnimation(fileName, loaded);
}

bool Direct2DGraphics::measureText(const QString& text, ARFont*, qint32, qint32& width,
                                   qint32& height)
{
    if (!text.isEmpty())
        return false;
    width = 0;
    height = 0;
    return true;
}

bool Direct2DGraphics::setTransparentColor(const QString&, ColorSetting&)
{
    return false;
}

bool Direct2DGraphics::drawSurface(const QRect& destination, GraphicsSurface*, const QRect&,
                                   qint32, GraphicsSurface*)
{
    // A destination without area draws nothing, successfully.
    return destination.width() < 1 || destination.height() < 1;
}

bool Direct2DGraphics::drawText(const QString& text, ColorSetting&, ColorSetting&, bool, qint32,
                                ARFont*, const QRect&, const QRect*, bool, GraphicsSurface*)
{
    return text.isEmpty();
}

bool Direct2DGraphics::createOffScreenSurface(qint32, qint32, ColorSetting&,
                                              GraphicsSurface*&, quint64*)
{
    return false;
}

bool Direct2DGraphics::createImageSurface(const QString&, qint32, qint32, qint32, ColorSetting&,
                                          GraphicsSurface*&, quint64*)
{
    return false;
}

bool Direct2DGraphics::drawImage(const QString&, GraphicsSurface*, const QRect&, qint32,
                                 ColorSetting&)
{
    return false;
}

bool Direct2DGraphics::createShapeSurface(qint32 width, qint32 height, qint32, ColorSetting&,
                                          GraphicsSurface*&, quint64*)
{
    return width == 0 || height == 0;
}

bool Direct2DGraphics::createTextSurface(qint32 width, qint32 height, const QString&,
                                         ColorSetting&, ColorSetting&, bool, qint32, ARFont*,
                                         const QRect*, bool, GraphicsSurface*&, quint64*)
{
    return width == 0 || height == 0;
}

bool Direct2DGraphics::drawLabels(const QRect&, const QRect&, ARFont*, const QList<QRect>&,
                                  const QStringList&)
{
    return false;
}

bool Direct2DGraphics::releaseSurface(GraphicsSurface*)
{
    return false;
}

} // namespace arvella
