// The renderer's drawing: fills and erases of the primary surface, off-screen surfaces and their
// re-creation, the image cache, text, the Likert labels and the screen file.
//
// The primary surface is 32-bit RGB whose alpha nothing reads, as a window target is: fills and
// erases write the colour's red, green and blue. Off-screen surfaces are premultiplied ARGB;
// surfaces, images and text on a transparent background are blended onto their target
// (source-over), so their transparent pixels let what is below show through.

#include "engine/native/display/Direct2DGraphics.h"

#include "engine/display/ARFont.h"
#include "engine/display/AnimatedGif.h"
#include "engine/files/Path.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/display/PictureDecoder.h"
#include "engine/native/display/QtFont.h"
#include "engine/native/host/ErrorReports.h"
#include "engine/native/media/AnimatedGifLoader.h"
#include "engine/native/window/RunWindow.h"
#include "platform/window/ChildWindowRefresh.h"

#include <QApplication>
#include <QDebug>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace arvella {

namespace {

// Names this source file in the report renderText makes through reportEngineError, which takes the
// file name as an argument. The other reports here go through the class's report functions, which
// take their location from a default argument.
const QString RendererSource = reports::sourceName(__FILE__);

// Result codes of failed decoding steps.
constexpr qint32 WicComponentNotFound = qint32(0x88982F50u);
// Used when the format was recognised but the picture could not be read, whereas the code above
// stands for an unknown format. loadImage picks between them by the decoder's failure value.
constexpr qint32 WicBadImage = qint32(0x88982F60u);

// Alignment codes of the text operations.
constexpr qint32 AlignLeading = 1;
// Any other alignment code, 0 included, centres the text: see the default case of
// horizontalAlignment. drawLabels relies on this and passes 0.
constexpr qint32 AlignTrailing = 2;

// The width of a line that is not wrapped, well inside the layout's fixed-point range.
constexpr qreal UnboundedLineWidth = 1'000'000.0;

// Where the labels of a scale start below the top of their band.
constexpr qint32 LabelTopMargin = 10;

// Keeps the alpha channel, so it suits off-screen surfaces, whose pixels carry opacity. For the
// primary surface use toOpaqueColor.
QColor toColor(ColorSetting& color)
{
    return QColor(color.channelByte(ColorSetting::Red), color.channelByte(ColorSetting::Green),
                  color.channelByte(ColorSetting::Blue), color.channelByte(ColorSetting::Alpha));
}

// The colour a window target keeps of a colour: its red, green and blue.
QColor toOpaqueColor(ColorSetting& color)
{
    // Without a fourth argument QColor takes alpha 255, so a colour of (200, 100, 50) at alpha 128
    // is written at full strength and not mixed with what is below. An alpha of 0 would also come
    // out opaque, which is why the fills test isFullyTransparent first.
    return QColor(color.channelByte(ColorSetting::Red), color.channelByte(ColorSetting::Green),
                  color.channelByte(ColorSetting::Blue));
}

// A colour of constant channels.
struct FixedColor
{
    // Gives code that needs a literal colour the ColorSetting object that the drawing operations
    // take by non-const reference. The object has to outlive the call it is passed to, so callers
    // keep it in a local variable.
    FixedColor(quint8 red, quint8 green, quint8 blue, quint8 alpha)
    {
        setting.setConstant(ColorSetting::Red, red);
        setting.setConstant(ColorSetting::Green, green);
        setting.setConstant(ColorSetting::Blue, blue);
        setting.setConstant(ColorSetting::Alpha, alpha);
    }
    ColorSetting setting;
};

// The colour image, shape and text surfaces start with: fully transparent.
struct TransparentKeyColor : FixedColor
{
    // The alpha of 0 is what counts: createOffScreenSurface skips its fill for such a colour, so
    // the red, green and blue given here never reach the pixels.
    TransparentKeyColor() : FixedColor(254, 0, 254, 0) {}
};

// True for an alpha of exactly 0. An alpha of 1 already counts as visible, and on the primary
// surface it is then painted as a fully opaque colour.
bool isFullyTransparent(ColorSetting& color)
{
    return color.channelByte(ColorSetting::Alpha) == 0;
}

// Line breaks of any platform as the forced line breaks of a text layout.
QString layoutText(const QString& text)
{
    QString result = text;
    // The pair has to be replaced before the single characters. "a\r\nb" then holds one separator
    // and gives two lines; with the single replacements first, it would hold two separators and
    // give an empty line in between.
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    result.replace(u'\n', QChar::LineSeparator);
    result.replace(u'\r', QChar::LineSeparator);
    return result;
}

// The result is relative to the reading direction, so layOut must also set the text direction:
// AlignLeading in right-to-left text puts the lines at the right edge.
Qt::Alignment horizontalAlignment(qint32 alignment)
{
    // Leading and trailing follow the reading direction (Qt mirrors left and right that are not
    // absolute in right-to-left text).
    switch (alignment) {
    case AlignLeading:
        return Qt::AlignLeft;
    case AlignTrailing:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

// A laid-out text: lines stacked from the top of the box, each as high as the font's ascent,
// descent and line gap.
struct TextLines
{
    QSizeF size; // widest line including its trailing white space; the lines' total height
};

// Breaks the text into lines and stacks them from y = 0, leaving them in the layout so that
// renderText can draw them afterwards. Measuring and drawing share this function, so the same
// text, font, direction, wrap mode and width give the same line breaks in both.
TextLines layOut(QTextLayout& layout, const QFont& font, qint32 alignment, bool rightToLeft,
                 bool wrap, qreal width)
{
    QTextOption option(horizontalAlignment(alignment));
    // Wrapping prefers word boundaries but splits a word that is wider than the line. Without
    // wrapping only the forced separators from layoutText start a new line.
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Makes trailing spaces count towards the width of a line, so they also shift text that is
    // centred or aligned to the far edge.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setFont(font);
    layout.setTextOption(option);
    // Keeps the layout's shaping data after endLayout, so a later draw need not work it out again.
    layout.setCacheEnabled(true);

    TextLines result;
    qreal y = 0.0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        // An invalid line means that the text is used up; this is the normal way out of the loop.
        if (!line.isValid())
            break;
        // Has to be set before the height is read below, or the line gap would be missing from the
        // spacing and from the total height.
        line.setLeadingIncluded(true);
        // A negative width, as from a rectangle with its edges reversed, is treated as 0.
        line.setLineWidth(std::max<qreal>(width, 0.0));
        line.setPosition(QPointF(0.0, y));
        y += line.height();
        // A fresh QSizeF has a width of -1, so the first line's advance replaces it. The advance
        // is the length of the text itself and not the width offered to the line, so an unwrapped
        // text does not measure as UnboundedLineWidth.
        result.size.setWidth(std::max(result.size.width(), line.horizontalAdvance()));
    }
    layout.endLayout();
    result.size.setHeight(y);
    return result;
}

// Rounds up so that the last partial pixel of a text still fits in its box. The small tolerance
// absorbs floating-point noise: 12.0000001 gives 12, while 12.3 gives 13. The clamp keeps the
// conversion to qint32 in range and turns a negative value into 0.
qint32 ceilToPixels(qreal value)
{
    const double rounded = std::ceil(value - 1e-6);
    return qint32(std::clamp<double>(rounded, 0.0, std::numeric_limits<qint32>::max()));
}

} // namespace

// ---- Painters ------------------------------------------------------------------------------------

QPainter* Direct2DGraphics::beginTarget(GraphicsSurface* target, std::unique_ptr<QPainter>& own,
                                        qint32 line)
{
    // The two cases differ in ownership. The primary painter belongs to the renderer and stays
    // open for the whole frame, so callers must bracket their state changes with save and restore.
    // They must also call addDirtyRect themselves.
    if (!target) {
        QPainter* painter = beginPrimaryFrame();
        if (!painter)
            reportDirect2DError(d2derr::NotInitialized, line,
                                QStringLiteral("There is no primary surface to draw on."));
        return painter;
    }
    if (target->isNull()) {
        reportDirect2DError(d2derr::NotInitialized, line,
                            QStringLiteral("The surface to draw on has no pixels."));
        return nullptr;
    }
    // The painter is handed to the caller's pointer and ends when that goes out of scope, so the
    // caller must keep it alive until its drawing is done.
    own = std::make_unique<QPainter>(&target->image());
    return own.get();
}

// ---- Fills ---------------------------------------------------------------------------------------

bool Direct2DGraphics::fillScreenRect(const QRect& rect, ColorSetting& color)
{
    GraphicsLocker locker(*this);
    // A colour of no opacity fills nothing (a window target would show it as black).
    if (isFullyTransparent(color))
        return true;
    // Comes after the opacity test, so a fill that draws nothing does not open a frame either.
    QPainter* painter = beginPrimaryFrame();
    if (!painter) {
        reportDirect2DError(d2derr::NotInitialized, __LINE__,
                            QStringLiteral("There is no primary surface to fill."));
        return false;
    }
    // The colour replaces the pixels: no blending; a window keeps red, green and blue.
    painter->save();
    // The painter is shared by all drawing of the frame. Without the surrounding save and restore
    // this mode would carry over to whatever is drawn next.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(rect, toOpaqueColor(color));
    painter->restore();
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
    // Transparent black on a window target: black, where a child window shows through.
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    // Written as opaque black: the primary surface's alpha is not read, so only the zero red,
    // green and blue matter.
    painter->fillRect(rect, Qt::black);
    painter->restore();
    addDirtyRect(rect);
    return true;
}

// Fills part of an off-screen surface and keeps the colour's alpha. Unlike fillScreenRect it does
// write a colour of alpha 0, which makes the rectangle transparent again. There is no dirty
// rectangle to add, as the pixels reach the screen only once the surface is drawn onto the
// primary. A null or empty surface answers false without a report.
bool Direct2DGraphics::fillRect(GraphicsSurface* surface, const QRect& rect, ColorSetting& color)
{
    GraphicsLocker locker(*this);
    if (!surface)
        return false;
    if (surface->isNull())
        return false;
    QPainter painter(&surface->image());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, toColor(color));
    return true;
}

bool Direct2DGraphics::writeScreenFile(const QString& path)
{
    return captureWindowToBitmap(path);
}

// ---- Images --------------------------------------------------------------------------------------

bool Direct2DGraphics::loadImage(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const QString key = ImageCache::keyFor(fileName);
    {
        GraphicsLocker locker(*this);
        if (m_images.contains(key))
            return true;
    }

    QByteArray bytes;
    if (!Path::fetch(bytes, fileName)) {
        notifyExecutionError(QStringLiteral("Unable to open file '%1'. %2").arg(fileName, lastErrorDetail()));
        return false;
    }

    // The decoder is given a pixel limit, and a picture beyond it comes back as TooLarge and is
    // reported with the out-of-memory code. Each failure case returns, so the code after the
    // switch has a decoded picture to work with.
    const DecodedPicture picture = decodePicture(bytes, maxPicturePixels());
    switch (picture.failure) {
    case DecodedPicture::Failure::None:
        break;
    case DecodedPicture::Failure::UnknownFormat:
        reportWicError(WicComponentNotFound, __LINE__, QStringLiteral("%1: %2").arg(fileName, picture.detail));
        return false;
    case DecodedPicture::Failure::Unreadable:
        reportWicError(WicBadImage, __LINE__, QStringLiteral("%1: %2").arg(fileName, picture.detail));
        return false;
    case DecodedPicture::Failure::TooLarge:
        reportWicError(hresult::OutOfMemory, __LINE__, QStringLiteral("%1: %2").arg(fileName, picture.detail));
        return false;
    case DecodedPicture::Failure::OutOfMemory:
        reportWicError(hresult::OutOfMemory, __LINE__, fileName);
        return false;
    }
    const QImage& decoded = picture.image;

    // Widened before multiplying, so the product of two large sides cannot overflow an int.
    const qint64 pixels = qint64(decoded.width()) * decoded.height();
    const QRect screen = screenRect();
    // Compares areas, not sides: on a 1920x1080 screen (2,073,600 pixels) a 3000x100 picture
    // passes without a warning. A 4000x3000 one has 12,000,000 pixels and is announced as
    // 48,000,000 bytes, at 4 bytes a pixel. It is only a warning: the picture is cached all the
    // same.
    if (pixels > qint64(screen.width()) * screen.height()) {
        notifyScriptWarning(QStringLiteral("Loaded image %1 that is larger (%2x%3) than the screen "
                                           "(%4x%5) and will take up %6 bytes of VRAM.\nConsider "
                                           "scaling down the image to ensure it works on all systems.")
                                .arg(fileName)
                                .arg(decoded.width())
                                .arg(decoded.height())
                                .arg(screen.width())
                                .arg(screen.height())
                                .arg(pixels * 4));
    }

    GraphicsLocker locker(*this);
    // Checked again because the lock was free during decoding and another thread may have stored
    // the same picture meanwhile. The entry that is already there is kept.
    if (!m_images.contains(key))
        m_images.insert(key, decoded);
    return true;
}

// Returns a QImage by value. Its pixels are implicitly shared, so the caller can go on using it
// after the lock is released, without a deep copy being made here.
QImage Direct2DGraphics::cachedImage(const QString& fileName, quint32 transparentColor)
{
    if (fileName.isEmpty())
        return QImage();
    const QString key = ImageCache::keyFor(fileName);
    {
        GraphicsLocker locker(*this);
        if (m_images.contains(key))
            return m_images.image(key, transparentColor);
    }
    // A name built at run time (an item with an expression in it) reaches here first: load it now.
    if (!loadImage(fileName))
        return QImage();
    // The lookup is repeated because loadImage answers only true or false. It stores the picture
    // as decoded, and the variant for the transparent colour is asked for here.
    GraphicsLocker locker(*this);
    return m_images.image(key, transparentColor);
}

// Uses the same key function as cachedImage, so a frame stored here is found by its name without a
// file being opened. Unlike loadImage, it inserts without looking for an existing entry.
bool Direct2DGraphics::cacheImage(const QString& name, const QImage& image)
{
    GraphicsLocker locker(*this);
    m_images.insert(ImageCache::keyFor(name), image);
    return true;
}

// Decodes the picture when it is not cached yet, so the first call for a file can be slow. On
// failure width and height keep the values they came with.
bool Direct2DGraphics::imageSize(const QString& fileName, qint32& width, qint32& height)
{
    const QImage image = cachedImage(fileName);
    if (image.isNull())
        return false;
    width = image.width();
    height = image.height();
    return true;
}

bool Direct2DGraphics::loadAnimation(const QString& fileName)
{
    AnimatedGif* loaded = nullptr;
    // An animation that is already in the map is not decoded again.
    if (findAnimation(fileName, loaded))
        return true;
    std::shared_ptr<AnimatedGif> animation;
    AnimatedGifLoader loader;
    // The loader gets the renderer itself so that it can put the frames into the image cache. The
    // animation is added to the map only after a complete load, so a failed one can be tried
    // again.
    if (!loader.load(fileName, animation, *this))
        return false;
    addAnimation(fileName, std::move(animation));
    return true;
}

bool Direct2DGraphics::setTransparentColor(const QString& imageName, ColorSetting& color)
{
    GraphicsLocker locker(*this);
    const QString key = ImageCache::keyFor(imageName);
    // Does not load the picture: a name that is not in the cache yet gives false, without a
    // report.
    if (!m_images.contains(key))
        return false;
    // A variant of its own: other pictures of the same file keep their pixels.
    m_images.image(key, color.toRgb());
    return true;
}

bool Direct2DGraphics::drawImage(const QString& imageName, GraphicsSurface* target,
                                 const QRect& rect, qint32, ColorSetting& color)
{
    // Fetched before this method takes the lock, so a first use does not add the decoding time to
    // the lock held here.
    const QImage image = cachedImage(imageName, color.toRgb());
    if (image.isNull())
        return false;
    GraphicsLocker locker(*this);
    std::unique_ptr<QPainter> own;
    QPainter* painter = beginTarget(target, own, __LINE__);
    if (!painter)
        return false;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The whole picture is stretched to the rectangle, whatever its proportions, with smooth
    // scaling. drawSurface turns the same hint off, so a picture is best scaled here, once, and
    // then copied at its own size.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(QRectF(rect), image, QRectF(image.rect()));
    painter->restore();
    if (!target)
        addDirtyRect(rect);
    return true;
}

// ---- Surfaces ------------------------------------------------------------------------------------

bool Direct2DGraphics::createOffScreenSurface(qint32 width, qint32 height, ColorSetting& fill,
                                              GraphicsSurface*& surface, quint64* generation)
{
    GraphicsLocker locker(*this);
    if (width <= 0 || height <= 0) {
        reportDirect2DError(hresult::InvalidArgument, __LINE__,
                            QStringLiteral("A surface of %1 x %2 pixels has no area.").arg(width).arg(height));
        return false;
    }
    auto* made = new GraphicsSurface(QSize(width, height));
    if (made->isNull()) {
        releaseSurface(made);
        reportDirect2DError(hresult::OutOfMemory, __LINE__,
                            QStringLiteral("No surface of %1 x %2 pixels can be made.").arg(width).arg(height));
        return false;
    }
    const QColor colour = toColor(fill);
    // A fill of alpha 0 is skipped, leaving the pixels as GraphicsSurface made them.
    if (colour.alpha() != 0)
        made->image().fill(colour);
    surface = made;
    // Remembers the primary surface's generation at creation. The ensure methods compare it with
    // the current one to tell whether the surface is stale.
    if (generation)
        *generation = m_generation;
    return true;
}

bool Direct2DGraphics::createImageSurface(const QString& imageName, qint32 width, qint32 height,
                                          qint32 unused, ColorSetting& color,
                                          GraphicsSurface*& surface, quint64* generation)
{
    GraphicsLocker locker(*this);
    TransparentKeyColor transparent;
    if (!createOffScreenSurface(width, height, transparent.setting, surface, generation))
        return false;
    if (drawImage(imageName, surface, QRect(0, 0, width, height), unused, color))
        return true;
    // A surface without its picture is no use to the caller, who gets none.
    releaseSurface(std::exchange(surface, nullptr));
    return false;
}

bool Direct2DGraphics::createShapeSurface(qint32 width, qint32 height, qint32 shapeCode,
                                          ColorSetting& color, GraphicsSurface*& surface,
                                          quint64* generation)
{
    // A shape without area is a success that makes no surface: the pointer keeps its value, so a
    // caller has to allow for null after true. A negative size goes on to createOffScreenSurface,
    // which reports it.
    if (width == 0 || height == 0)
        return true;
    GraphicsLocker locker(*this);
    TransparentKeyColor transparent;
    if (!createOffScreenSurface(width, height, transparent.setting, surface, generation))
        return false;
    QPainter painter(&surface->image());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toColor(color));
    const QRectF box(0.0, 0.0, width, height);
    // An unknown shape code draws nothing and still succeeds, with a fully transparent surface.
    switch (shapeCode) {
    case shape::Ellipse:
        painter.drawEllipse(box);
        break;
    case shape::Rectangle:
        painter.fillRect(box, toColor(color));
        break;
    case shape::Triangle: {
        // The apex is at the middle of the top edge and the base runs along the bottom: 101 x 80
        // gives (50.5, 0), (0, 80) and (101, 80). Dividing by 2.0 keeps the half pixel that an
        // integer division would drop.
        const QPointF points[] = {{width / 2.0, 0.0}, {0.0, qreal(height)}, {qreal(width), qreal(height)}};
        painter.drawPolygon(points, 3);
        break;
    }
    default:
        break;
    }
    return true;
}

bool Direct2DGraphics::createTextSurface(qint32 width, qint32 height, const QString& text,
                                         ColorSetting& textColor, ColorSetting& backgroundColor,
                                         bool transparentBackground, qint32 alignment, ARFont* font,
                                         const QRect* textRect, bool rightToLeft,
                                         GraphicsSurface*& surface, quint64* generation)
{
    // As for shapes, a size of 0 succeeds without making a surface. An empty text of a real size
    // does make one, which stays transparent because renderText returns before it paints a
    // background.
    if (width == 0 || height == 0)
        return true;
    TransparentKeyColor transparent;
    if (!createOffScreenSurface(width, height, transparent.setting, surface, generation))
        return false;
    if (drawText(text, textColor, backgroundColor, transparentBackground, alignment, font,
                 QRect(0, 0, width, height), textRect, rightToLeft, surface))
        return true;
    releaseSurface(std::exchange(surface, nullptr));
    return false;
}

// Gives back one reference. True means that the surface was deleted; false means that there was
// none or that others still hold it, so false is not an error. In either case the caller must not
// use its own pointer any more.
bool Direct2DGraphics::releaseSurface(GraphicsSurface* surface)
{
    if (!surface)
        return false;
    if (!surface->dropReference())
        return false;
    delete surface;
    return true;
}

bool Direct2DGraphics::ensureOffScreenSurface(qint32 width, qint32 height, ColorSetting& fill,
                                              GraphicsSurface*& surface, quint64* generation,
                                              bool& created)
{
    GraphicsLocker locker(*this);
    if (surface) {
        // A caller that passes no generation keeps its surface for good. With one, a surface made
        // under generation 3 is stale as soon as the primary surface has been made again as
        // generation 4.
        if (!generation || *generation == m_generation) {
            created = false;
            return true;
        }
        qDebug().noquote() << QStringLiteral("ensureOffScreenSurface() need to re-create surface.");
        releaseSurface(surface);
        surface = nullptr;
    }
    // Tells the caller that the content has to be drawn again; the sibling methods need no such
    // flag because they draw the content themselves. It is set before the attempt, so the return
    // value must be checked first.
    created = true;
    return createOffScreenSurface(width, height, fill, surface, generation);
}

bool Direct2DGraphics::ensureImageSurface(const QString& imageName, qint32 width, qint32 height,
                                          qint32 unused, ColorSetting& color,
                                          GraphicsSurface*& surface, quint64* generation)
{
    // Held from the generation check to the end of the new surface's creation, so the primary
    // surface cannot be made again in between. The inner calls take the same re-entrant lock
    // again.
    GraphicsLocker locker(*this);
    if (surface) {
        if (!generation || *generation == m_generation)
            return true;
        // The pointer is cleared before the new attempt. If the picture cannot be drawn, the
        // caller is left with null and the next call tries again.
        releaseSurface(surface);
        surface = nullptr;
    }
    return createImageSurface(imageName, width, height, unused, color, surface, generation);
}

bool Direct2DGraphics::ensureShapeSurface(qint32 width, qint32 height, qint32 shapeCode,
                                          ColorSetting& color, GraphicsSurface*& surface,
                                          quint64* generation)
{
    GraphicsLocker locker(*this);
    if (surface) {
        if (!generation || *generation == m_generation)
            return true;
        releaseSurface(surface);
        surface = nullptr;
    }
    // For a width or height of 0 this answers true with a null surface, also when a stale one has
    // just been released.
    return createShapeSurface(width, height, shapeCode, color, surface, generation);
}

bool Direct2DGraphics::ensureTextSurface(qint32 width, qint32 height, const QString& text,
                                         ColorSetting& textColor, ColorSetting& backgroundColor,
                                         bool transparentBackground, qint32 alignment, ARFont* font,
                                         const QRect* textRect, bool rightToLeft,
                                         GraphicsSurface*& surface, quint64* generation)
{
    GraphicsLocker locker(*this);
    if (surface) {
        if (!generation || *generation == m_generation)
            return true;
        releaseSurface(surface);
        surface = nullptr;
    }
    // Text, colours and font are used only when a surface is made. A changed text does not refresh
    // a current surface: its owner has to release it first.
    return createTextSurface(width, height, text, textColor, backgroundColor, transparentBackground,
                             alignment, font, textRect, rightToLeft, surface, generation);
}

bool Direct2DGraphics::drawSurface(const QRect& destination, GraphicsSurface* source,
                                   const QRect& sourceRect, qint32, GraphicsSurface* target)
{
    // A destination without area draws nothing, successfully.
    if (destination.width() < 1 || destination.height() < 1)
        return true;
    GraphicsLocker locker(*this);
    if (!source || source->isNull()) {
        reportDirect2DError(d2derr::NotInitialized, __LINE__,
                            QStringLiteral("There is no surface to draw."));
        return false;
    }
    std::unique_ptr<QPainter> own;
    QPainter* painter = beginTarget(target, own, __LINE__);
    if (!painter)
        return false;
    painter->save();
    // Blended: the surface's transparent pixels let the target's show through. Nearest neighbour.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The source rectangle is scaled to the destination when their sizes differ. With equal sizes
    // it is a pixel-for-pixel blend.
    painter->drawImage(destination, source->image(), sourceRect);
    painter->restore();
    if (!target)
        addDirtyRect(destination);
    return true;
}

// ---- Text ----------------------------------------------------------------------------------------

bool Direct2DGraphics::textFont(ARFont* font, QFont& out)
{
    qint64 pixels = 0;
    if (font) {
        // The font the window controls get, so that what is measured here is what they show.
        const LogicalFont* logical = font->gdiFont();
        out = toQFont(*logical);
        // A logical font's height may be negative, so -24 and 24 both give 24 pixels. Widening
        // first keeps the most negative 32-bit value from overflowing when its sign is removed.
        pixels = std::llabs(qint64(logical->height));
    } else {
        // The run window's font, as its device context would give it.
        RunWindow* window = RunWindow::current();
        out = window ? window->font() : QApplication::font();
        // Asked of QFontInfo because a QFont set in points answers -1 for its own pixel size.
        pixels = QFontInfo(out).pixelSize();
    }
    if (pixels <= 0)
        return false;
    out.setPixelSize(int(std::min<qint64>(pixels, std::numeric_limits<int>::max())));
    // The same pixels on every machine: grey-scale antialiasing of outlines without hinting,
    // whatever the machine's font configuration says.
    out.setHintingPreference(QFont::PreferNoHinting);
    out.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return true;
}

// Width and height are input and output at once. Coming in as 0 x 0 they ask for the size of
// unwrapped text; otherwise the text is wrapped at the given width. An input of 300 x 0, for
// instance, wraps at 300 and returns the widest line and the total height, which may exceed any
// height passed in.
bool Direct2DGraphics::measureText(const QString& text, ARFont* font, qint32 alignment,
                                   qint32& width, qint32& height)
{
    if (text.isEmpty()) {
        width = 0;
        height = 0;
        return true;
    }
    const bool wrap = width != 0 || height != 0;
    QFont qfont;
    // A size of 0 measures nothing: the size stays as it came.
    if (!textFont(font, qfont))
        return true;
    QTextLayout layout(layoutText(text));
    const qreal layoutWidth = wrap ? qreal(width) : UnboundedLineWidth;
    const TextLines lines = layOut(layout, qfont, alignment, isRightToLeft(), wrap, layoutWidth);
    width = ceilToPixels(lines.size.width());
    height = ceilToPixels(lines.size.height());
    return true;
}

bool Direct2DGraphics::drawText(const QString& text, ColorSetting& textColor,
                                ColorSetting& backgroundColor, bool transparentBackground,
                                qint32 alignment, ARFont* font, const QRect& rect,
                                const QRect* textRect, bool rightToLeft, GraphicsSurface* target)
{
    GraphicsLocker locker(*this);
    return renderText(text, textColor, backgroundColor, transparentBackground, alignment, font, rect,
                      textRect, rightToLeft, target);
}

bool Direct2DGraphics::renderText(const QString& text, ColorSetting& textColor,
                                  ColorSetting& backgroundColor, bool transparentBackground,
                                  qint32 alignment, ARFont* font, const QRect& rect,
                                  const QRect* textRect, bool rightToLeft, GraphicsSurface* target)
{
    // Nothing at all is drawn for an empty text, not even its background.
    if (text.isEmpty())
        return true;
    // Checked before the layout work. Both callers, drawText and drawLabels, hold the lock that
    // reading the primary surface needs.
    if (!target && primaryImage().isNull()) {
        reportEngineError(QStringLiteral("no primary surface to draw text on"), __LINE__, RendererSource);
        return false;
    }
    QFont qfont;
    if (!textFont(font, qfont)) {
        reportDirectWriteError(hresult::InvalidArgument, __LINE__,
                               QStringLiteral("The font size is 0: the text cannot be laid out."));
        return false;
    }
    // The text rectangle, when given, sets where the text starts and the width it wraps at, while
    // rect is then only the background's area. Without it the text starts at rect's top left and
    // breaks only at its own line breaks.
    const bool wrap = textRect != nullptr;
    const QRect box = textRect ? *textRect : rect;
    QTextLayout layout(layoutText(text));
    // Done before a painter is asked for, so a text whose font has no size fails without opening a
    // frame.
    layOut(layout, qfont, alignment, rightToLeft, wrap, box.width());

    std::unique_ptr<QPainter> own;
    QPainter* painter = beginTarget(target, own, __LINE__);
    if (!painter)
        return false;
    painter->save();
    // The background: none when transparent (nor for a colour of no opacity, which a window would
    // show as black); on the primary surface its red, green and blue replace the pixels.
    if (!transparentBackground && !isFullyTransparent(backgroundColor)) {
        const QColor background = target ? toColor(backgroundColor) : toOpaqueColor(backgroundColor);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(rect, background);
        // A text rectangle that reaches beyond rect gets the background as well, so that the text
        // does not stand on old pixels there.
        if (textRect && !rect.contains(*textRect))
            painter->fillRect(*textRect, background);
    }
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // On the primary surface the text colour loses its opacity, as fills do; on an off-screen
    // surface a half-transparent text stays half transparent.
    painter->setPen(target ? toColor(textColor) : toOpaqueColor(textColor));
    layout.draw(painter, QPointF(box.topLeft()));
    painter->restore();
    if (!target) {
        // The two rectangles are marked separately because the text rectangle need not lie inside
        // rect.
        addDirtyRect(rect);
        if (textRect)
            addDirtyRect(*textRect);
    }
    return true;
}

bool Direct2DGraphics::drawLabels(const QRect& band, const QRect& line, ARFont* font,
                                  const QList<QRect>& rects, const QStringList& texts)
{
    GraphicsLocker locker(*this);
    FixedColor whiteColor(255, 255, 255, 255);
    FixedColor blackColor(0, 0, 0, 255);
    ColorSetting& white = whiteColor.setting;
    ColorSetting& black = blackColor.setting;
    // The band is filled first, as the line would be painted over if it lies within it.
    if (!fillScreenRect(band, white) || !fillScreenRect(line, black))
        return false;
    const bool rightToLeft = isRightToLeft();
    // Stops at the shorter of the two lists, so a label without a rectangle, or the reverse, is
    // left out.
    for (int i = 0; i < rects.size() && i < texts.size(); ++i) {
        // Starting from 0 x 0 makes measureText treat the label as unwrapped. The values must be
        // reset for each label, or the size of the previous one would be taken as a width to wrap
        // at.
        qint32 width = 0;
        qint32 height = 0;
        if (!measureText(texts[i], font, 0, width, height))
            return false;
        const QRect& label = rects[i];
        // Centres the text on its rectangle: a label at x = 100 with width 80 and a text 50 wide
        // gives (100 + 180 - 50) / 2 = 115, so the text spans 115 to 165 around the middle at 140.
        // A text wider than its rectangle sticks out equally on both sides.
        const qint64 x = roundHalfUp((double(label.left()) + double(label.x() + label.width()) - width) / 2.0);
        const QRect place(qint32(x), band.top() + LabelTopMargin, width, height);
        // A font of size 0 passes the measuring above and fails here, which ends the whole
        // operation with false. Labels drawn before that stay in the frame.
        if (!renderText(texts[i], black, white, false, 0, font, place, nullptr, rightToLeft, nullptr))
            return false;
    }
    return true;
}

// ---- Child windows -------------------------------------------------------------------------------

void refreshChildWindows(QWidget* runWindow)
{
    if (!runWindow)
        return;
    // Taken before the children are touched, so that the focus can be compared and put back at the
    // end.
    QWidget* focused = QApplication::focusWidget();
    for (QObject* object : runWindow->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Leaves out children that are no widgets, those with a top-level window of their own,
        // such as dialogs, and hidden ones.
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        // Over a frame the presenter draws into the window only native windows stay visible.
        if (!child->testAttribute(Qt::WA_NativeWindow))
            child->winId();
        child->raise();
        if (!child->property(platform::PaintsItselfProperty).toBool())
            child->update();
    }
    // Focus is set only when it has really moved and the earlier widget can still be seen, which
    // avoids needless focus events.
    if (focused && focused != QApplication::focusWidget() && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
}

} // namespace arvella
