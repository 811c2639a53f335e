#pragma once

#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/ScriptObject.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <memory>

namespace arvella {

class AnimatedGif;
class ARFont;
class ColorSetting;
class RunContext;
// An off-screen bitmap of the renderer; the caller owns one reference (releaseSurface) and keeps
// the generation it was made under beside it.
class GraphicsSurface;

// Vertical-blank modes a renderer answers from verticalBlankMode.
namespace vblankmode {
inline constexpr qint32 NotSupported = 0;
inline constexpr qint32 WaitForVerticalBlank = 1;
inline constexpr qint32 GetVerticalBlankStatus = 2;
inline constexpr qint32 DxgiWaitForVBlank = 3;
} // namespace vblankmode

// The name the display log line gives a mode: "NotSupported", "WaitForVerticalBlank",
// "GetVerticalBlankStatus", "DXGIWaitForVBlankMode"; empty for any other value.
QString verticalBlankModeName(qint32 mode);

// Shapes of createShapeSurface.
namespace shape {
inline constexpr qint32 Ellipse = 0;
inline constexpr qint32 Rectangle = 1;
inline constexpr qint32 Triangle = 2; // apex at the top centre
} // namespace shape

// The engine's display: the renderer through which stimuli, pages and controls draw, and the
// script object "display" with the screen's read-only properties (width, height, refreshrate,
// refreshinterval, colordepth, canvaswidth, canvasheight). The renderer (Direct2DGraphics) fills
// every pure operation; this base keeps what does not depend on the drawing technology:
// - the layout of the run window and of the canvas inside it, from the defaults settings
//   windowsize, windowaspectratio, canvassize, canvasaspectratio and canvasposition;
// - lengths in cm, in, mm, pct, pt and px turned into pixels (it is the extent converter of the
//   run context it was given, so of every ExpressionSetting of that run, while it exists);
// - window and canvas coordinates, mirrored for right-to-left layouts;
// - time in ms and display frames through the refresh rate;
// - the display's log line and the map of loaded animations.
//
// All geometry is in pixels; a rectangle is (x, y, width, height). A refresh rate of 0 (unknown)
// gives 0 frames and a refresh interval of 0; a physical size of 0 gives 0 pixels for lengths in
// cm, in and mm: nothing divides by zero.
//
// One display exists per run: the constructor makes it the current display and the extent
// converter of its run context, the destructor clears both; the context must outlive the display.
// All operations run on the GUI thread; the renderer's drawing and presenting also run under its
// re-entrant lock (lock / unlock, GraphicsLocker).
class GraphicsBase : public ScriptObject, public ExtentConverter
{
public:
    // Every setting reference null, every rectangle, size and flag 0, the object name "display";
    // registers the display properties and becomes the current display and the context's extent
    // converter.
    GraphicsBase(RunContext& context, const QString& rendererName);
    ~GraphicsBase() override;

    // The current display, or null. Observing only.
    static GraphicsBase* current();
    // The run context the display was given.
    RunContext& runContext() const { return m_context; }

    // ---- PropertyBag: "display" by every name, no element, nothing settable.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    qint32 callFunction(FunctionCode code, const ExpressionValueList& arguments,
                        ExpressionValue& result) override;
    // height, width, refreshrate, refreshinterval, colordepth, canvaswidth, canvasheight, all
    // read-only, in that order.
    void registerProperties() override;

    // ---- Layout settings, passed by the defaults element; the settings stay the caller's.
    virtual void setCanvasSize(ExpressionSetting* width, ExpressionSetting* height);
    // The canvas centre, in window pixels.
    virtual void setCanvasPosition(ExpressionSetting* x, ExpressionSetting* y);
    virtual void setCanvasAspectRatio(double width, double height);
    virtual void setWindowSize(ExpressionSetting* width, ExpressionSetting* height);
    virtual void setWindowAspectRatio(double width, double height);

    // ---- Layout
    // The window's width when above 0, else the screen's; likewise the height.
    virtual qint32 windowWidth() const;
    virtual qint32 windowHeight() const;
    // The canvas's width when above 0, else windowWidth; likewise the height.
    virtual qint32 canvasWidth() const;
    virtual qint32 canvasHeight() const;
    // The window rectangle when its width and height are above 0, else the screen rectangle.
    virtual QRect windowRect() const;
    // The canvas rectangle (window pixels) when its width and height are at least 1, else
    // windowRect.
    virtual QRect canvasRect() const;

    // Reads the screen (rectangle, dots per inch, physical size, colour depth, refresh rate),
    // prepares the drawing back end and logs logDisplayInfo; false on failure.
    virtual bool initialize() = 0;
    // Computes the window rectangle (once: false when it has a width or height already) and the
    // canvas rectangle from the settings; true when it computed.
    virtual bool updateLayout();
    // Scales (w, h) by the larger factor that keeps both within the maxima; returns the new h.
    virtual double fitToAspect(double& w, double& h, double maxWidth, double maxHeight);
    // fitToAspect on the values as doubles, both results rounded half up.
    virtual void fitToAspectRounded(qint32& w, qint32& h, qint32 maxWidth, qint32 maxHeight);
    // Prepares the display for a run (the primary surface of the run window); false on failure.
    virtual bool open() = 0;
    virtual bool isActive() const;
    // value in unit (ARExtent::Unit; any other unit counts as px) as pixels along the vertical
    // axis or the horizontal one.
    virtual qint64 toPixels(double value, bool vertical, qint32 unit);

    // ---- Images and text
    // Decodes an image into the renderer's cache; true at once when cached.
    virtual bool loadImage(const QString& fileName) = 0;
    // The size of a cached image; false when not cached.
    virtual bool imageSize(const QString& fileName, qint32& width, qint32& height) = 0;
    // The loaded animation of the file (its lower-cased name); false when none.
    virtual bool findAnimation(const QString& fileName, AnimatedGif*& animation);
    // Loads an animated GIF into the animation map; true when loaded already.
    virtual bool loadAnimation(const QString& fileName) = 0;
    // The laid-out size of text; a width above 0 going in makes the layout wrap at it.
    virtual bool measureText(const QString& text, ARFont* font, qint32 alignment, qint32& width,
                             qint32& height) = 0;
    // Both window size settings exist, or both window aspect values are above 0.
    virtual bool hasWindowSize() const;
    // Cuts destination to the canvas and source to the part of it that still shows (source x and
    // y become offsets from the source's origin); true.
    virtual bool clipToCanvas(QRect& destination, QRect& source);
    virtual bool prepareSurface(GraphicsSurface* surface);
    // Writes the run window's client area as a bitmap file.
    virtual bool writeScreenFile(const QString& path) = 0;

    // ---- Drawing
    // fillScreenRect(windowRect, color).
    virtual bool clearScreen(ColorSetting& color);
    virtual bool fillRect(GraphicsSurface* surface, const QRect& rect, ColorSetting& color) = 0;
    virtual bool fillScreenRect(const QRect& rect, ColorSetting& color) = 0;
    virtual bool setTransparentColor(const QString& imageName, ColorSetting& color) = 0;
    // target null: the primary surface.
    virtual bool drawSurface(const QRect& destination, GraphicsSurface* source,
                             const QRect& sourceRect, qint32 unused, GraphicsSurface* target) = 0;
    virtual bool drawText(const QString& text, ColorSetting& textColor, ColorSetting& backgroundColor,
                          bool transparentBackground, qint32 alignment, ARFont* font,
                          const QRect& rect, const QRect* textRect, bool rightToLeft,
                          GraphicsSurface* target) = 0;
    // Clears the rectangle of the primary surface to transparent.
    virtual bool eraseRect(const QRect& rect) = 0;
    // Keeps a copy of the screen from which a re-created primary surface is restored; true.
    virtual bool backupScreen();
    // One of vblankmode.
    virtual qint32 verticalBlankMode() = 0;
    virtual void releasePrimary() = 0;

    // ---- Surfaces. generation (may be null) receives the renderer's surface generation.
    virtual bool createOffScreenSurface(qint32 width, qint32 height, ColorSetting& fill,
                                        GraphicsSurface*& surface, quint64* generation) = 0;
    virtual bool createImageSurface(const QString& imageName, qint32 width, qint32 height,
                                    qint32 unused, ColorSetting& color, GraphicsSurface*& surface,
                                    quint64* generation) = 0;
    virtual bool drawImage(const QString& imageName, GraphicsSurface* target, const QRect& rect,
                           qint32 unused, ColorSetting& color) = 0;
    // True without a surface for a zero width or height.
    virtual bool createShapeSurface(qint32 width, qint32 height, qint32 shape, ColorSetting& color,
                                    GraphicsSurface*& surface, quint64* generation) = 0;
    // True without a surface for a zero width or height.
    virtual bool createTextSurface(qint32 width, qint32 height, const QString& text,
                                   ColorSetting& textColor, ColorSetting& backgroundColor,
                                   bool transparentBackground, qint32 alignment, ARFont* font,
                                   const QRect* textRect, bool rightToLeft,
                                   GraphicsSurface*& surface, quint64* generation) = 0;
    virtual bool drawLabels(const QRect& band, const QRect& line, ARFont* font,
                            const QList<QRect>& rects, const QStringList& texts) = 0;
    // Drops one reference; true when it was the last.
    virtual bool releaseSurface(GraphicsSurface* surface) = 0;

    // ---- Presentation
    // Blocks until the next vertical blank; true on success.
    virtual bool waitForVerticalBlank() = 0;
    virtual bool waitForVerticalBlankEnd() = 0;
    virtual bool pollVerticalBlankEnd() = 0;
    // Ends the frame and shows it; false when nothing could be shown (ask primaryRecreated).
    virtual bool present(bool waitForVerticalBlank, bool force) = 0;
    // True once after present re-created a lost primary surface: redraw everything and present
    // again. False: give up the frame.
    virtual bool primaryRecreated();

    // ---- Surfaces made when missing: a surface present stays; else the create operation runs.
    virtual bool ensureOffScreenSurface(qint32 width, qint32 height, ColorSetting& fill,
                                        GraphicsSurface*& surface, quint64* generation,
                                        bool& created);
    virtual bool ensureImageSurface(const QString& imageName, qint32 width, qint32 height,
                                    qint32 unused, ColorSetting& color, GraphicsSurface*& surface,
                                    quint64* generation);
    virtual bool ensureShapeSurface(qint32 width, qint32 height, qint32 shape, ColorSetting& color,
                                    GraphicsSurface*& surface, quint64* generation);
    virtual bool ensureTextSurface(qint32 width, qint32 height, const QString& text,
                                   ColorSetting& textColor, ColorSetting& backgroundColor,
                                   bool transparentBackground, qint32 alignment, ARFont* font,
                                   const QRect* textRect, bool rightToLeft,
                                   GraphicsSurface*& surface, quint64* generation);

    // The renderer's re-entrant lock; the base only answers true.
    virtual bool lock();
    virtual bool unlock();

    // ---- Units
    // pixels * 100 / (canvasHeight or canvasWidth); 0 for a canvas of no size.
    virtual double pixelsToPercent(double pixels, bool vertical);
    virtual qint64 inchesToPixels(double value, bool vertical);
    // roundHalfUp(screen size * value / physical size) along the axis; 0 when the physical size
    // is 0.
    virtual qint64 millimetersToPixels(double value, bool vertical);
    virtual qint64 centimetersToPixels(double value, bool vertical);
    // Both canvas size settings exist, or both canvas aspect values are above 0.
    virtual bool hasCanvasSize() const;
    virtual QRect screenRect() const;

    // ---- Timing checks
    // The response collection accepted an input at counterStamp (performance-counter counts, the
    // stamp its latency is measured to): a renderer with a frame log adds it there, beside the
    // frames, so that the latency can be checked against the onsets. The base does nothing.
    virtual void noteAcceptedInput(qint64 counterStamp);
    // A media player's first picture went to the screen at counterStamp: logged beside the frames
    // as well. The base does nothing.
    virtual void noteMediaPicture(qint64 counterStamp);
    // When the latest frame presented becomes visible (performance-counter counts), as far as the
    // renderer knows it: a stimulus that starts with its frame but is not drawn (a sound) can be
    // timed to it. -1 when no frame was presented or the renderer cannot tell. The base: -1.
    virtual qint64 latestFrameOnset() const;

    // ---- Not virtual
    // The value as an extent (its unit, or defaultUnit when it has none) in pixels, clamped to
    // 32 bits. The extent converter of every ExpressionSetting while this display exists.
    qint32 extentToPixels(const ExpressionValue& value, bool vertical, qint32 defaultUnit) override;
    // "Graphics=%1\tColorDepth=%2\tScreenWidth=%3\tScreenHeight=%4\tRefreshRate=%5\tVidoeSync=%6"
    // to the logger, when there is one. (The key is spelt "VidoeSync", as log readers expect.)
    void logDisplayInfo();
    // A window point as a canvas point: mirrored for right-to-left, then relative to the canvas.
    void windowToCanvas(QPoint& point);
    // A canvas rectangle as a window rectangle: moved by the canvas, then mirrored.
    void canvasToWindow(QRect& rect);
    // Whether windowToCanvas and canvasToWindow mirror: the bidirectional setting when given, else
    // the computer's layout direction.
    bool isRightToLeft() const;
    // The defaults' bidirectional setting: -1 not given, 0 left to right, 1 right to left.
    void setBidirectional(qint32 setting) { m_bidirectional = setting; }
    qint32 bidirectional() const { return m_bidirectional; }

    // Time and frames through the current display's refresh rate (0 without display or rate).
    static qint64 msToFrames(qint32 ms);
    static qint64 framesToMs(qint32 frames);
    // 1000 / refresh rate in ms; 0.0 when the rate is 0.
    double refreshInterval() const;

    // ---- Facts
    quint32 refreshRate() const { return m_refreshRate; }
    quint32 colorDepth() const { return m_colorDepth; }
    qint32 dotsPerInchX() const { return m_dpiX; }
    qint32 dotsPerInchY() const { return m_dpiY; }
    quint32 physicalWidthMm() const { return m_physicalWidthMm; }
    quint32 physicalHeightMm() const { return m_physicalHeightMm; }
    const QString& rendererName() const { return m_rendererName; }
    bool smoothing() const { return m_smoothing; }
    void setSmoothing(bool smoothing) { m_smoothing = smoothing; }
    // The window and canvas rectangles as updateLayout left them (0 until then).
    QRect storedWindowRect() const { return m_windowRect; }
    QRect storedCanvasRect() const { return m_canvasRect; }

protected:
    // For renderers that store a loaded animation under its lower-cased name; a name in use keeps
    // its animation.
    void addAnimation(const QString& fileName, std::shared_ptr<AnimatedGif> animation);

    // The settings (not owned; null when not given).
    ExpressionSetting* m_canvasWidthSetting = nullptr;
    ExpressionSetting* m_canvasHeightSetting = nullptr;
    ExpressionSetting* m_canvasXSetting = nullptr;
    ExpressionSetting* m_canvasYSetting = nullptr;
    double m_canvasAspectWidth = 0.0;
    double m_canvasAspectHeight = 0.0;
    ExpressionSetting* m_windowWidthSetting = nullptr;
    ExpressionSetting* m_windowHeightSetting = nullptr;
    double m_windowAspectWidth = 0.0;
    double m_windowAspectHeight = 0.0;

    QRect m_screenRect{0, 0, 0, 0};
    QRect m_windowRect{0, 0, 0, 0};
    QRect m_canvasRect{0, 0, 0, 0};
    qint32 m_dpiX = 0;
    qint32 m_dpiY = 0;
    quint32 m_physicalWidthMm = 0;
    quint32 m_physicalHeightMm = 0;
    bool m_active = false;
    // Lower-cased file name to animation. The map is the only owner; shared_ptr only because an
    // animation's type is complete where animations are made, not here.
    std::map<QString, std::shared_ptr<AnimatedGif>> m_animations;
    quint32 m_refreshRate = 0;
    quint32 m_colorDepth = 0;
    QString m_rendererName;
    bool m_smoothing = false;
    qint32 m_bidirectional = -1;

private:
    RunContext& m_context;
};

// Holds the display's lock for a scope: lock at construction, unlock at destruction.
class GraphicsLocker
{
public:
    explicit GraphicsLocker(GraphicsBase& display) : m_display(display)
    {
        m_display.lock();
        m_held = true;
    }
    ~GraphicsLocker()
    {
        if (m_held)
            m_display.unlock();
        m_held = false;
    }
    GraphicsLocker(const GraphicsLocker&) = delete;
    GraphicsLocker& operator=(const GraphicsLocker&) = delete;

private:
    GraphicsBase& m_display;
    bool m_held = false;
};

} // namespace arvella
