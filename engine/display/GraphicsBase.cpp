/*
 * Lays out the run window and the canvas, converts lengths to pixels, and answers the display
 * properties that scripts read. Borrowed settings and aspect ratios are stored first;
 * updateLayout() then turns them into two rectangles, which the size getters, percent units,
 * clipping and coordinate conversions read, falling back from canvas to window to screen while a
 * rectangle is empty. The settings must be in place before that call, because a window that has a
 * size is not laid out again. Constructing an object makes it the current display and the
 * context's extent converter, and the conversions between frames and milliseconds use the refresh
 * rate of that current display.
 */
#include "engine/display/GraphicsBase.h"

#include "engine/host/ComputerBase.h"
#include "engine/host/Logger.h"
#include "engine/host/NumberFormat.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arvella {

namespace {

// Not owned. The display constructed last is the current one; when it is destroyed this becomes
// null, and an earlier display does not come back.
GraphicsBase* g_display = nullptr;

const QString DisplayObjectName = QStringLiteral("display");

// The registration order of the display properties.
constexpr PropertyCode DisplayProperties[] = {
    prop::height,     prop::width,      prop::refreshrate, prop::refreshinterval,
    prop::colordepth, prop::canvaswidth, prop::canvasheight,
};

// Saturates instead of wrapping: 3000000000 becomes 2147483647, not a negative size.
qint32 clampTo32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// A size or position setting in pixels (through this display as extent converter).
qint32 settingPixels(ExpressionSetting* setting)
{
    return clampTo32(setting->evaluateInteger());
}

} // namespace

QString verticalBlankModeName(qint32 mode)
{
    switch (mode) {
    case vblankmode::NotSupported:
        return QStringLiteral("NotSupported");
    case vblankmode::WaitForVerticalBlank:
        return QStringLiteral("WaitForVerticalBlank");
    case vblankmode::GetVerticalBlankStatus:
        return QStringLiteral("GetVerticalBlankStatus");
    case vblankmode::DxgiWaitForVBlank:
        return QStringLiteral("DXGIWaitForVBlankMode");
    default:
        // An unknown mode gives a null string, which logDisplayInfo() writes as an empty field.
        return QString();
    }
}

GraphicsBase::GraphicsBase(RunContext& context, const QString& rendererName)
    : ScriptObject(DisplayObjectName), m_rendererName(rendererName), m_context(context)
{
    g_display = this;
    m_context.setExtentConverter(this);
    // A derived class is not yet constructed here, so an override of its own could not be reached;
    // the qualified name makes that plain.
    GraphicsBase::registerProperties();
}

GraphicsBase::~GraphicsBase()
{
    // Both registrations are cleared only while they still point here. Destroying an older display
    // after a newer one took over must leave the newer one registered.
    if (g_display == this)
        g_display = nullptr;
    if (m_context.extentConverter() == this)
        m_context.setExtentConverter(nullptr);
}

GraphicsBase* GraphicsBase::current()
{
    return g_display;
}

// ---- PropertyBag ---------------------------------------------------------------------------------

bool GraphicsBase::getProperty(Property& property, ExpressionValue& value)
{
    // height and width report the run window, not the screen, although the screen's size stands in
    // while the window has none. The canvas sizes fall back to the window's in the same way.
    switch (property.code()) {
    case prop::height:
        value.setInt(windowHeight());
        return true;
    case prop::width:
        value.setInt(windowWidth());
        return true;
    case prop::refreshrate:
        value.setUnsigned(m_refreshRate);
        return true;
    case prop::refreshinterval:
        value.setDouble(refreshInterval());
        return true;
    case prop::colordepth:
        value.setUnsigned(m_colorDepth);
        return true;
    case prop::canvaswidth:
        value.setInt(canvasWidth());
        return true;
    case prop::canvasheight:
        value.setInt(canvasHeight());
        return true;
    default:
        return false;
    }
}

bool GraphicsBase::setProperty(Property&, const ExpressionValue&)
{
    // Writes are refused for every property, whatever the value.
    return false;
}

qint32 GraphicsBase::callFunction(FunctionCode, const ExpressionValueList&, ExpressionValue&)
{
    return 3;
}

void GraphicsBase::registerProperties()
{
    for (PropertyCode code : DisplayProperties)
        addProperty(code, true, -1, -1);
}

// ---- Settings ------------------------------------------------------------------------------------

void GraphicsBase::setCanvasSize(ExpressionSetting* width, ExpressionSetting* height)
{
    // Only the pointers are kept, and they are evaluated later in updateLayout(), so the settings
    // must still exist then. This holds for the canvas position and the window size too.
    m_canvasWidthSetting = width;
    m_canvasHeightSetting = height;
}

void GraphicsBase::setCanvasPosition(ExpressionSetting* x, ExpressionSetting* y)
{
    m_canvasXSetting = x;
    m_canvasYSetting = y;
}

void GraphicsBase::setCanvasAspectRatio(double width, double height)
{
    // A ratio counts only when both parts are above 0. The size settings then become upper limits
    // instead of the size itself.
    m_canvasAspectWidth = width;
    m_canvasAspectHeight = height;
}

void GraphicsBase::setWindowSize(ExpressionSetting* width, ExpressionSetting* height)
{
    m_windowWidthSetting = width;
    m_windowHeightSetting = height;
}

void GraphicsBase::setWindowAspectRatio(double width, double height)
{
    m_windowAspectWidth = width;
    m_windowAspectHeight = height;
}

// ---- Layout --------------------------------------------------------------------------------------

qint32 GraphicsBase::windowWidth() const
{
    // Width and height fall back separately, while windowRect() needs both: a window rectangle of
    // 800 x 0 gives 800 here but the whole screen from windowRect().
    return m_windowRect.width() > 0 ? m_windowRect.width() : m_screenRect.width();
}

qint32 GraphicsBase::windowHeight() const
{
    return m_windowRect.height() > 0 ? m_windowRect.height() : m_screenRect.height();
}

qint32 GraphicsBase::canvasWidth() const
{
    // Before the canvas is laid out this is the window's width, or the screen's when the window
    // has none either, so percent lengths have a base to refer to from the start.
    return m_canvasRect.width() > 0 ? m_canvasRect.width() : windowWidth();
}

qint32 GraphicsBase::canvasHeight() const
{
    return m_canvasRect.height() > 0 ? m_canvasRect.height() : windowHeight();
}

QRect GraphicsBase::windowRect() const
{
    return m_windowRect.width() > 0 && m_windowRect.height() > 0 ? m_windowRect : m_screenRect;
}

QRect GraphicsBase::canvasRect() const
{
    return m_canvasRect.width() >= 1 && m_canvasRect.height() >= 1 ? m_canvasRect : windowRect();
}

// False means that the window already had a size and nothing was done. Without a window size the
// window rectangle stays empty, so a later call gets past the first check, works out the canvas
// again and returns true.
bool GraphicsBase::updateLayout()
{
    // The window is laid out once: the run window is made to its size.
    if (m_windowRect.width() != 0 || m_windowRect.height() != 0)
        return false;

    GraphicsBase* display = g_display ? g_display : this;
    if (hasWindowSize()) {
        qint32 width = 0;
        qint32 height = 0;
        // The ratio is enlarged or reduced until it touches the nearer limit. For 4:3 on a 1920 x
        // 1080 screen without size settings, the scales are 1080 / 3 = 360 and 1920 / 4 = 480; the
        // smaller one gives 1440 x 1080.
        if (m_windowAspectWidth > 0 && m_windowAspectHeight > 0) {
            double w = m_windowAspectWidth;
            double h = m_windowAspectHeight;
            const double maxWidth =
                m_windowWidthSetting ? settingPixels(m_windowWidthSetting) : m_screenRect.width();
            const double maxHeight =
                m_windowHeightSetting ? settingPixels(m_windowHeightSetting) : m_screenRect.height();
            display->fitToAspect(w, h, maxWidth, maxHeight);
            width = clampTo32(roundHalfUp(w));
            height = clampTo32(roundHalfUp(h));
        } else if (m_windowWidthSetting && m_windowHeightSetting) {
            width = settingPixels(m_windowWidthSetting);
            height = settingPixels(m_windowHeightSetting);
        }
        // Must be stored before the canvas is worked out: the canvas limits and its centring read
        // windowWidth() and windowHeight(), and on the first layout percent sizes of the canvas
        // refer to the window through the same fallback.
        m_windowRect = QRect(0, 0, width, height);
    }

    if (!hasCanvasSize())
        return true;

    qint32 width = 0;
    qint32 height = 0;
    if (m_canvasAspectWidth > 0 && m_canvasAspectHeight > 0) {
        double w = m_canvasAspectWidth;
        double h = m_canvasAspectHeight;
        const double maxWidth =
            m_canvasWidthSetting ? settingPixels(m_canvasWidthSetting) : windowWidth();
        const double maxHeight =
            m_canvasHeightSetting ? settingPixels(m_canvasHeightSetting) : windowHeight();
        display->fitToAspect(w, h, maxWidth, maxHeight);
        width = clampTo32(roundHalfUp(w));
        height = clampTo32(roundHalfUp(h));
    } else if (m_canvasWidthSetting && m_canvasHeightSetting) {
        width = settingPixels(m_canvasWidthSetting);
        height = settingPixels(m_canvasHeightSetting);
    }

    // Kept in 64 bits so that subtracting half a size from an extreme position cannot overflow
    // before the result is clamped.
    qint64 x;
    qint64 y;
    // Both coordinates are needed; one alone is ignored and the canvas is centred. With x at 960
    // and a width of 800, the left edge lands at 960 - 400 = 560.
    if (m_canvasXSetting && m_canvasYSetting) {
        // The position names the canvas centre.
        x = qint64(settingPixels(m_canvasXSetting)) - roundHalfUp(width * 0.5);
        y = qint64(settingPixels(m_canvasYSetting)) - roundHalfUp(height * 0.5);
    } else {
        // A canvas of 1440 in a window of 1920 starts at 240. A canvas larger than the window gets
        // a negative offset and sticks out on both sides.
        x = roundHalfUp((double(windowWidth()) - width) * 0.5);
        y = roundHalfUp((double(windowHeight()) - height) * 0.5);
    }
    m_canvasRect = QRect(clampTo32(x), clampTo32(y), width, height);
    return true;
}

// Scales w and h in place by one common factor so that they fit both maxima, and returns the new
// h. The sizes can grow as well as shrink: 400 x 300 within 1000 x 600 has the scales 2.5 and 2,
// and becomes 800 x 600.
double GraphicsBase::fitToAspect(double& w, double& h, double maxWidth, double maxHeight)
{
    // Nothing to scale: 0 / 0 would make both sizes NaN.
    if (w == 0.0 && h == 0.0)
        return h;
    const double heightScale = maxHeight / h;
    const double widthScale = maxWidth / w;
    const double scale = heightScale <= widthScale ? heightScale : widthScale;
    w *= scale;
    h *= scale;
    return h;
}

void GraphicsBase::fitToAspectRounded(qint32& w, qint32& h, qint32 maxWidth, qint32 maxHeight)
{
    // The scaling runs in doubles and each size is rounded once at the end, so no rounding error
    // enters the common factor.
    double width = w;
    double height = h;
    fitToAspect(width, height, maxWidth, maxHeight);
    w = clampTo32(roundHalfUp(width));
    h = clampTo32(roundHalfUp(height));
}

bool GraphicsBase::isActive() const
{
    return m_active;
}

qint64 GraphicsBase::toPixels(double value, bool vertical, qint32 unit)
{
    switch (unit) {
    case ARExtent::Cm:
        return centimetersToPixels(value, vertical);
    case ARExtent::In:
        return inchesToPixels(value, vertical);
    case ARExtent::Mm:
        return millimetersToPixels(value, vertical);
    case ARExtent::Pct:
        // Percentages refer to the canvas, not the screen, so the result changes with the layout:
        // 50% of a canvas 1080 high is 540.
        return roundHalfUp(double(vertical ? canvasHeight() : canvasWidth()) * value / 100.0);
    case ARExtent::Pt: {
        // Points count by their whole magnitude: 12.7pt is 12 points, -12pt too.
        const double points = std::trunc(std::fabs(value));
        // The sign is gone after this: at 96 dpi, -16pt becomes 96 * 16 / 72 = 21.33 and so 21
        // pixels. A caller for whom a negative height has a meaning must keep the sign itself.
        return roundHalfUp(double(vertical ? m_dpiY : m_dpiX) * points / 72.0);
    }
    default:
        // Pixels and units without a case of their own are both taken as a pixel count.
        return roundHalfUp(value);
    }
}

// ---- Images, animations, clipping --------------------------------------------------------------

bool GraphicsBase::findAnimation(const QString& fileName, AnimatedGif*& animation)
{
    // Names are lower-cased here and in addAnimation(), so lookups ignore case. The pointer handed
    // out stays owned by the map, and on a miss the caller's pointer is left as it was.
    const auto found = m_animations.find(fileName.toLower());
    if (found == m_animations.end())
        return false;
    animation = found->second.get();
    return true;
}

void GraphicsBase::addAnimation(const QString& fileName, std::shared_ptr<AnimatedGif> animation)
{
    // emplace() does not overwrite: when the name is already present, the earlier animation stays
    // and findAnimation() goes on giving it.
    m_animations.emplace(fileName.toLower(), std::move(animation));
}

bool GraphicsBase::hasWindowSize() const
{
    // One size setting alone does not count as a size; it only acts as a limit beside a ratio.
    return (m_windowWidthSetting && m_windowHeightSetting)
           || (m_windowAspectWidth > 0 && m_windowAspectHeight > 0);
}

// Cuts destination to the canvas and source to the matching part. An image 100 wide drawn 200 wide
// at x = -50, on a canvas starting at 0, has scale 2: the destination becomes 0 to 150, and the
// source starts at 50 / 2 = 25 and is 75 wide. The result is true even when nothing overlaps, so
// callers have to look at the sizes.
bool GraphicsBase::clipToCanvas(QRect& destination, QRect& source)
{
    // 1. What came in, and the scale from source to destination.
    const QRect incoming = destination;
    const qint32 sourceWidth = source.width();
    const qint32 sourceHeight = source.height();
    // Taken from the widths alone and used for both axes, so the two rectangles must have the same
    // proportions for the vertical part to match.
    const double scale = sourceWidth != 0 ? double(incoming.width()) / sourceWidth : 0.0;

    // 2. The destination inside the canvas; no overlap leaves no size.
    const QRect canvas = canvasRect();
    // Edges are computed in 64 bits, because a position plus a size near the 32-bit limit would
    // overflow.
    const qint64 left = std::max<qint64>(incoming.x(), canvas.x());
    const qint64 top = std::max<qint64>(incoming.y(), canvas.y());
    const qint64 right = std::min<qint64>(qint64(incoming.x()) + incoming.width(),
                                          qint64(canvas.x()) + canvas.width());
    const qint64 bottom = std::min<qint64>(qint64(incoming.y()) + incoming.height(),
                                           qint64(canvas.y()) + canvas.height());
    qint64 width = right - left;
    qint64 height = bottom - top;
    if (width <= 0 || height <= 0) {
        width = 0;
        height = 0;
    }
    destination = QRect(clampTo32(left), clampTo32(top), clampTo32(width), clampTo32(height));

    // An empty source or destination maps no pixel: nothing of the source shows.
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        // Reached when either width is 0. The destination has already been clipped by now; leaving
        // here avoids the divisions by the scale below.
        source = QRect(0, 0, 0, 0);
        return true;
    }

    // 3. The part of the source that still shows, as offsets from the source's origin.
    const qint64 sourceX = std::max<qint64>(roundHalfUp((left - incoming.x()) / scale), 0);
    const qint64 sourceY = std::max<qint64>(roundHalfUp((top - incoming.y()) / scale), 0);
    qint64 shownWidth = std::min<qint64>(roundHalfUp(width / scale), sourceWidth);
    qint64 shownHeight = std::min<qint64>(roundHalfUp(height / scale), sourceHeight);

    // 4. Rounding may reach one pixel past the source's edge.
    if (sourceX + shownWidth > sourceWidth)
        --shownWidth;
    // For a source 3 high drawn 6 high with 3 pixels cut off at the top, the offset 1.5 and the
    // height 1.5 both round to 2. Since 2 + 2 exceeds 3, the height drops to 1.
    if (sourceY + shownHeight > sourceHeight)
        --shownHeight;
    source = QRect(clampTo32(sourceX), clampTo32(sourceY), clampTo32(shownWidth),
                   clampTo32(shownHeight));
    return true;
}

bool GraphicsBase::prepareSurface(GraphicsSurface*)
{
    return true;
}

bool GraphicsBase::clearScreen(ColorSetting& color)
{
    // Covers the whole window, including the area around a smaller canvas.
    return fillScreenRect(windowRect(), color);
}

bool GraphicsBase::backupScreen()
{
    return true;
}

bool GraphicsBase::primaryRecreated()
{
    return false;
}

// ---- Surfaces made when missing ------------------------------------------------------------------

bool GraphicsBase::ensureOffScreenSurface(qint32 width, qint32 height, ColorSetting& fill,
                                          GraphicsSurface*& surface, quint64* generation,
                                          bool& created)
{
    // An existing surface is kept without comparing its size or fill, and generation is not
    // touched. To get one with new values, the caller must pass a null surface.
    if (surface) {
        created = false;
        return true;
    }
    // Set before the attempt, so it is true even when creation fails; only the return value tells
    // whether a surface was made.
    created = true;
    return createOffScreenSurface(width, height, fill, surface, generation);
}

bool GraphicsBase::ensureImageSurface(const QString& imageName, qint32 width, qint32 height,
                                      qint32 unused, ColorSetting& color,
                                      GraphicsSurface*& surface, quint64* generation)
{
    if (surface)
        return true;
    return createImageSurface(imageName, width, height, unused, color, surface, generation);
}

bool GraphicsBase::ensureShapeSurface(qint32 width, qint32 height, qint32 shape,
                                      ColorSetting& color, GraphicsSurface*& surface,
                                      quint64* generation)
{
    if (surface)
        return true;
    return createShapeSurface(width, height, shape, color, surface, generation);
}

bool GraphicsBase::ensureTextSurface(qint32 width, qint32 height, const QString& text,
                                     ColorSetting& textColor, ColorSetting& backgroundColor,
                                     bool transparentBackground, qint32 alignment, ARFont* font,
                                     const QRect* textRect, bool rightToLeft,
                                     GraphicsSurface*& surface, quint64* generation)
{
    // An existing surface is accepted even if the text, font or colours have changed since, so a
    // change shows only after the caller has given up the old surface.
    if (surface)
        return true;
    return createTextSurface(width, height, text, textColor, backgroundColor, transparentBackground,
                             alignment, font, textRect, rightToLeft, surface, generation);
}

bool GraphicsBase::lock()
{
    return true;
}

bool GraphicsBase::unlock()
{
    return true;
}

void GraphicsBase::noteAcceptedInput(qint64)
{
}

void GraphicsBase::noteMediaPicture(qint64)
{
}

qint64 GraphicsBase::latestFrameOnset() const
{
    return -1;
}

// ---- Units ---------------------------------------------------------------------------------------

double GraphicsBase::pixelsToPercent(double pixels, bool vertical)
{
    const qint32 size = vertical ? canvasHeight() : canvasWidth();
    // The reverse of the percent case in toPixels(): 540 pixels on a canvas 1080 high are 50. A
    // canvas without size gives 0 instead of a division by zero.
    return size != 0 ? pixels * 100.0 / size : 0.0;
}

qint64 GraphicsBase::inchesToPixels(double value, bool vertical)
{
    // Inches and centimetres both go through millimetersToPixels(), so they share its check for an
    // unknown physical size, and rounding happens once, at the end.
    return millimetersToPixels(value * 25.4, vertical);
}

qint64 GraphicsBase::millimetersToPixels(double value, bool vertical)
{
    const double screenSize = vertical ? m_screenRect.height() : m_screenRect.width();
    const quint32 physicalSize = vertical ? m_physicalHeightMm : m_physicalWidthMm;
    // An unknown physical size gives no length in pixels rather than a division by zero.
    if (physicalSize == 0)
        return 0;
    // Uses the screen's pixels and physical size, whatever the window measures: on a screen 1920
    // pixels and 480 mm wide, 10 mm are 40 pixels.
    return roundHalfUp(screenSize * value / physicalSize);
}

qint64 GraphicsBase::centimetersToPixels(double value, bool vertical)
{
    return millimetersToPixels(value * 10.0, vertical);
}

bool GraphicsBase::hasCanvasSize() const
{
    // Besides steering the layout, this decides whether the coordinate conversions below apply the
    // canvas offset.
    return (m_canvasWidthSetting && m_canvasHeightSetting)
           || (m_canvasAspectWidth > 0 && m_canvasAspectHeight > 0);
}

QRect GraphicsBase::screenRect() const
{
    return m_screenRect;
}

// ---- Not virtual ---------------------------------------------------------------------------------

qint32 GraphicsBase::extentToPixels(const ExpressionValue& value, bool vertical, qint32 defaultUnit)
{
    const ARExtent extent = value.toExtent();
    // The default applies only to a value without a unit; a unit written in the value wins.
    const qint32 unit = extent.unit == ARExtent::NoUnit ? defaultUnit : extent.unit;
    return clampTo32(toPixels(extent.value, vertical, unit));
}

void GraphicsBase::logDisplayInfo()
{
    Logger* logger = Logger::instance();
    if (!logger)
        return;
    logger->log(QStringLiteral("Graphics=%1\tColorDepth=%2\tScreenWidth=%3\tScreenHeight=%4\t"
                               "RefreshRate=%5\tVidoeSync=%6")
                    .arg(m_rendererName)
                    .arg(m_colorDepth)
                    .arg(m_screenRect.width())
                    .arg(m_screenRect.height())
                    .arg(m_refreshRate)
                    .arg(verticalBlankModeName(verticalBlankMode())));
}

bool GraphicsBase::isRightToLeft() const
{
    // A value of 0 or more settles the direction here, with 1 meaning right to left. A negative
    // one leaves it to the computer object, and without such an object the direction is left to
    // right.
    if (m_bidirectional >= 0)
        return m_bidirectional == 1;
    ComputerBase* computer = ComputerBase::current();
    return computer && computer->isRightToLeft();
}

void GraphicsBase::windowToCanvas(QPoint& point)
{
    // Mirroring comes first because it works in window coordinates; the canvas offset is taken off
    // afterwards. In a right-to-left window 1920 wide with the canvas at 240, x = 1000 becomes 920
    // and then 680.
    if (isRightToLeft())
        point.setX(windowRect().width() - point.x());
    if (hasCanvasSize()) {
        point.rx() -= m_canvasRect.x();
        point.ry() -= m_canvasRect.y();
    }
}

void GraphicsBase::canvasToWindow(QRect& rect)
{
    // The steps of windowToCanvas() in reverse order: first to window coordinates, then the
    // mirroring. Swapping them would apply the canvas offset on the wrong side.
    if (hasCanvasSize())
        rect.translate(m_canvasRect.x(), m_canvasRect.y());
    if (isRightToLeft())
        rect.moveLeft(windowRect().width() - rect.width() - rect.x());
}

double GraphicsBase::refreshInterval() const
{
    // In milliseconds: 60 Hz gives about 16.67. An unknown rate gives 0, which msToFrames() checks
    // for before dividing.
    return m_refreshRate != 0 ? 1000.0 / m_refreshRate : 0.0;
}

qint64 GraphicsBase::msToFrames(qint32 ms)
{
    const double interval = g_display ? g_display->refreshInterval() : 0.0;
    // No refresh rate, no frames: the caller's duration cannot be counted in frames.
    if (interval == 0.0)
        return 0;
    // Rounds to the nearest frame instead of always up: at 60 Hz, 100 ms are 6 frames and 40 ms,
    // or 2.4 frames, are 2.
    return roundHalfUp(ms / interval);
}

qint64 GraphicsBase::framesToMs(qint32 frames)
{
    const double interval = g_display ? g_display->refreshInterval() : 0.0;
    // Without a display or a refresh rate the interval is 0 and so is the result. The way back
    // from msToFrames() is not exact: 40 ms become 2 frames at 60 Hz, and those 2 frames are 33
    // ms.
    return roundHalfUp(frames * interval);
}

} // namespace arvella
