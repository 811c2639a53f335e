#pragma once

#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/native/display/GraphicsSurface.h"
#include "engine/native/display/ImageCache.h"
#include "engine/native/display/RendererLock.h"
#include "engine/native/display/RunWindowDisplay.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <source_location>

class QFont;
class QPainter;
class QThread;
class QWidget;

namespace arvella::platform {
class IPresenter;
} // namespace arvella::platform

namespace arvella {

class RunWindow;

// Result codes of the renderer's reports, as the engine keeps them.
namespace d2derr {
// The render target must be re-created (a lost device).
inline constexpr qint32 RecreateTarget = qint32(0x8899000Cu);
inline constexpr qint32 WrongState = qint32(0x88990001u);
inline constexpr qint32 NotInitialized = qint32(0x88990002u);
} // namespace d2derr

namespace dxgierr {
inline constexpr qint32 InvalidCall = qint32(0x887A0001u);
inline constexpr qint32 NotFound = qint32(0x887A0002u);
inline constexpr qint32 MoreData = qint32(0x887A0003u);
inline constexpr qint32 Unsupported = qint32(0x887A0004u);
inline constexpr qint32 DeviceRemoved = qint32(0x887A0005u);
inline constexpr qint32 DeviceHung = qint32(0x887A0006u);
inline constexpr qint32 DeviceReset = qint32(0x887A0007u);
inline constexpr qint32 WasStillDrawing = qint32(0x887A000Au);
inline constexpr qint32 FrameStatisticsDisjoint = qint32(0x887A000Bu);
inline constexpr qint32 GraphicsVidPnSourceInUse = qint32(0x887A000Cu);
inline constexpr qint32 DriverInternalError = qint32(0x887A0020u);
inline constexpr qint32 Nonexclusive = qint32(0x887A0021u);
inline constexpr qint32 NotCurrentlyAvailable = qint32(0x887A0022u);
inline constexpr qint32 RemoteClientDisconnected = qint32(0x887A0023u);
inline constexpr qint32 RemoteOutOfMemory = qint32(0x887A0024u);
} // namespace dxgierr

// The text of a renderer result code: the renderer's own table, else errorCodeText.
QString direct2DErrorText(qint32 code);
// The constant name of a presentation result code ("DXGI_ERROR_UNSUPPORTED"), else
// errorCodeText.
QString dxgiErrorName(qint32 code);

// The engine's renderer: the one GraphicsBase every stimulus, page and player draws through.
// It draws into a retained QImage of the window's size in 32-bit RGB (the primary surface: alpha is
// ignored as on a window; the back buffer keeps the last frame between presents, so a frame only
// draws what changed) and shows each finished frame
// through a presenter of the platform: OpenGL on the run window, or the simulated display with
// its vertical-blank grid and frame log under ARVELLA_PLATFORM=sim. It reports "OpenGL" as its
// renderer name; its vertical-blank mode is 1 ("WaitForVerticalBlank") when the presenter has a
// blocking vertical-blank wait, else 0. The class keeps the engine's name.
//
// Frames: the first drawing on the primary surface (beginPrimaryFrame) or a forced present opens
// a frame; every drawing adds its rectangle to the frame's dirty rectangle; present ends it, hands
// the image to the presenter (which uploads the dirty part; a forced present of a frame nothing
// was drawn into hands it over as the last frame shown again) and, when asked, returns at the
// vertical blank at which the frame became visible: no second vertical-blank wait follows. A lost
// device is recovered up to four times in a row: the primary surface is made again, restored from
// the backup screen (or filled with the screen colour), and primaryRecreated tells the caller once
// to redraw. Only a good present ends a run of recoveries; after the fourth, every further loss is
// reported until open makes a primary surface again.
//
// Off-screen surfaces (GraphicsSurface) are premultiplied ARGB; surfaces, images and text are
// drawn onto other pixels with source-over blending, fills and erases replace pixels. Images are
// decoded once into the image cache (ImageCache), keyed by canonical path, with a variant per
// transparent colour. Text is laid out with QTextLayout in the font's face, weight, style and pixel
// size.
//
// Every drawing, surface and presentation operation runs under the renderer's re-entrant lock.
// While it exists the renderer is the run window's display in the run context it was given
// (RunContext::setRunWindowDisplay) and gives the run window its picture (RunWindow::setFrameSource)
// for painting and captures. The context must outlive the renderer.
class Direct2DGraphics : public GraphicsBase
{
public:
    // With the process's presenter (platform::createPresenter).
    explicit Direct2DGraphics(RunContext& context);
    Direct2DGraphics(RunContext& context, std::unique_ptr<platform::IPresenter> presenter);
    ~Direct2DGraphics() override;
    Direct2DGraphics(const Direct2DGraphics&) = delete;
    Direct2DGraphics& operator=(const Direct2DGraphics&) = delete;

    // ---- Devices and presentation
    // Starts the presenter, reads the screen (rectangle, 96 dots per inch, physical size, colour
    // depth), binds the vertical blank and finds the refresh rate; logs the display line. On
    // failure reports "Direct2D initialization failed. ..." and leaves no device behind, so a
    // later open tries again.
    bool initialize() override;
    // initialize when no device exists, then createPrimary; false (primary released) on failure.
    bool open() override;
    // Keeps a copy of the primary surface, from which the next lost-device recovery restores.
    bool backupScreen() override;
    // 1 with a blocking vertical-blank wait, else 0.
    qint32 verticalBlankMode() override;
    void releasePrimary() override;
    bool waitForVerticalBlank() override;
    // Not offered: a debug line and false.
    bool waitForVerticalBlankEnd() override;
    bool pollVerticalBlankEnd() override;
    bool present(bool waitForVerticalBlank, bool force) override;
    bool primaryRecreated() override;
    bool lock() override;
    bool unlock() override;
    // Adds the stamp to the presenter's frame log (and so to its file under ARVELLA_FRAMELOG).
    void noteAcceptedInput(qint64 counterStamp) override;
    void noteMediaPicture(qint64 counterStamp) override;
    // The frame log's latest frame onset.
    qint64 latestFrameOnset() const override;

    // ---- Images, text and surfaces
    bool loadImage(const QString& fileName) override;
    bool imageSize(const QString& fileName, qint32& width, qint32& height) override;
    // Decodes an animated GIF once (AnimatedGifLoader): its frames into the image cache, the
    // animation into the animation map under the lower-cased file name.
    bool loadAnimation(const QString& fileName) override;
    bool measureText(const QString& text, ARFont* font, qint32 alignment, qint32& width,
                     qint32& height) override;
    // The run window's client area through captureWindowToBitmap.
    bool writeScreenFile(const QString& path) override;
    bool fillRect(GraphicsSurface* surface, const QRect& rect, ColorSetting& color) override;
    // Sets the pixels of the rectangle (clipped to the primary surface) to the colour, without
    // blending.
    bool fillScreenRect(const QRect& rect, ColorSetting& color) override;
    bool setTransparentColor(const QString& imageName, ColorSetting& color) override;
    bool drawSurface(const QRect& destination, GraphicsSurface* source, const QRect& sourceRect,
                     qint32 unused, GraphicsSurface* target) override;
    bool drawText(const QString& text, ColorSetting& textColor, ColorSetting& backgroundColor,
                  bool transparentBackground, qint32 alignment, ARFont* font, const QRect& rect,
                  const QRect* textRect, bool rightToLeft, GraphicsSurface* target) override;
    // Clears the rectangle of the primary surface to transparent black.
    bool eraseRect(const QRect& rect) override;
    bool createOffScreenSurface(qint32 width, qint32 height, ColorSetting& fill,
                                GraphicsSurface*& surface, quint64* generation) override;
    bool createImageSurface(const QString& imageName, qint32 width, qint32 height, qint32 unused,
                            ColorSetting& color, GraphicsSurface*& surface,
                            quint64* generation) override;
    bool drawImage(const QString& imageName, GraphicsSurface* target, const QRect& rect,
                   qint32 unused, ColorSetting& color) override;
    bool createShapeSurface(qint32 width, qint32 height, qint32 shape, ColorSetting& color,
                            GraphicsSurface*& surface, quint64* generation) override;
    bool createTextSurface(qint32 width, qint32 height, const QString& text,
                           ColorSetting& textColor, ColorSetting& backgroundColor,
                           bool transparentBackground, qint32 alignment, ARFont* font,
                           const QRect* textRect, bool rightToLeft, GraphicsSurface*& surface,
                           quint64* generation) override;
    bool drawLabels(const QRect& band, const QRect& line, ARFont* font, const QList<QRect>& rects,
                    const QStringList& texts) override;
    bool releaseSurface(GraphicsSurface* surface) override;
    // The ensure forms: a surface made under the current generation (or held without one) stays;
    // a stale one is released and made again, and its owner draws its content again.
    bool ensureOffScreenSurface(qint32 width, qint32 height, ColorSetting& fill,
                                GraphicsSurface*& surface, quint64* generation,
                                bool& created) override;
    bool ensureImageSurface(const QString& imageName, qint32 width, qint32 height, qint32 unused,
                            ColorSetting& color, GraphicsSurface*& surface,
                            quint64* generation) override;
    bool ensureShapeSurface(qint32 width, qint32 height, qint32 shape, ColorSetting& color,
                            GraphicsSurface*& surface, quint64* generation) override;
    bool ensureTextSurface(qint32 width, qint32 height, const QString& text,
                           ColorSetting& textColor, ColorSetting& backgroundColor,
                           bool transparentBackground, qint32 alignment, ARFont* font,
                           const QRect* textRect, bool rightToLeft, GraphicsSurface*& surface,
                           quint64* generation) override;

    // ---- The renderer's own
    // (Re)makes the primary surface at windowWidth x windowHeight for the run window; each
    // success starts a new surface generation. False when it cannot, or when the size is 0.
    virtual bool createPrimary();
    // With a window size set: the screen position of the run window's client area; else 0, 0.
    virtual bool windowOrigin(qint32& x, qint32& y);
    // Waits once for the vertical blank; reports and answers false when it cannot.
    virtual bool initVerticalBlank();

    // The display mode's rate when it lies in 2..499 Hz (rounded half up: 59.94 is 60), else the
    // measured one, which must lie there too.
    bool detectRefreshRate();
    // 1 / the shortest of 101 intervals between vertical blanks, with the thread raised to
    // real-time priority meanwhile; false when a wait fails.
    bool measureRefreshRate(quint32& rate);
    // Opens the frame on the primary surface unless it is open and returns the painter that draws
    // into it until present; null without a primary surface. Under the lock.
    QPainter* beginPrimaryFrame();
    // Marks part of the primary surface as drawn in this frame.
    void addDirtyRect(const QRect& rect);
    // The cached image of a name (its transparent-colour variant for a colour other than
    // ImageCache::NoTransparentColor), decoded first when it is not cached; null when it cannot be
    // (reported by loadImage).
    QImage cachedImage(const QString& fileName, quint32 transparentColor = ImageCache::NoTransparentColor);
    // Stores a picture made in memory (a frame of an animation) under its name; true.
    bool cacheImage(const QString& name, const QImage& image);
    ImageCache& imageCache() { return m_images; }

    // ---- Reports: execution errors naming the calling source file (where, as error reports name
    // files: "native\display\Direct2DGraphics") and line. detail carries what the platform said.
    using Where = std::source_location;
    static void reportDirect2DError(qint32 code, qint32 line, const QString& detail = QString(),
                                    Where where = Where::current());
    static void reportDirect2DWarning(qint32 code, const QString& extra, qint32 line, Where where = Where::current());
    static void reportDirectWriteError(qint32 code, qint32 line, const QString& detail = QString(),
                                       Where where = Where::current());
    static void reportWicError(qint32 code, qint32 line, const QString& detail = QString(),
                               Where where = Where::current());
    static void reportDxgiError(qint32 code, qint32 line, const QString& detail = QString(),
                                Where where = Where::current());

    // ---- State
    platform::IPresenter& presenter() const { return *m_presenter; }
    // How the presenter finds the vertical blank ("GLX_OML_sync_control", "swap throttling",
    // "simulated" ...).
    QString vblankSourceName() const;
    quint32 surfaceGeneration() const;
    // The primary surface (null while released). Read under the lock.
    QImage primaryImage() const;
    // What the run window shows: the primary surface (a copy of it while a frame is being drawn).
    QImage screenImage() const;
    bool isFrameOpen() const;
    bool hasBackup() const;
    int recreationCount() const;
    // The screen colour that clearing and a recovery without backup fill with; not owned (null:
    // white, the defaults' screen colour).
    void setScreenColor(ColorSetting* color);
    ColorSetting& screenColor();

private:
    class RunWindowAdapter final : public RunWindowDisplay
    {
    public:
        explicit RunWindowAdapter(Direct2DGraphics& display) : m_display(display) {}
        void updateLayout() override;
        QRect windowRect() const override;
        QRect screenRect() const override;
        bool hasWindowSize() const override;
        bool clearScreen() override;
        bool present(bool waitForVerticalBlank, bool force) override;
        bool primaryRecreated() override;
        bool isActive() const override;
        void windowRecreated() override;

    private:
        Direct2DGraphics& m_display;
    };

    bool recreatePrimary();
    bool makePrimary();
    // The run window's native window was made anew: the presenter's surface went with the old one.
    void reattachToWindow();
    void endPrimaryFrame();
    // A painter on the target surface, or the primary frame's painter for a null target; null
    // (reported) when there is none.
    QPainter* beginTarget(GraphicsSurface* target, std::unique_ptr<QPainter>& own, qint32 line);
    bool renderText(const QString& text, ColorSetting& textColor, ColorSetting& backgroundColor,
                    bool transparentBackground, qint32 alignment, ARFont* font, const QRect& rect,
                    const QRect* textRect, bool rightToLeft, GraphicsSurface* target);
    // The font of a text (the run window's font without one); false for a size of 0.
    bool textFont(ARFont* font, QFont& out);
    // "VBlankSource=<how>" and the reasons for the choice, to the log.
    void logVBlankSource();
    // Measures how many vertical blanks a frame takes from present to screen on the run window's
    // surface and logs "PresentToScanout=<frames>" with how it was measured.
    void logPresentToScanout();
    void connectRunWindow();
    void disconnectRunWindow();

    std::unique_ptr<platform::IPresenter> m_presenter;
    mutable RendererLock m_lock;
    QImage m_primary;
    ImageCache m_images;
    std::unique_ptr<QPainter> m_painter;
    QRect m_dirty;
    quint32 m_generation = 0;
    QImage m_backup;
    bool m_frameOpen = false;
    bool m_deviceReady = false;
    QThread* m_creatingThread = nullptr;
    int m_recreationCount = 0;
    bool m_recreated = false;
    ColorSetting m_defaultScreenColor;
    ColorSetting* m_screenColor = nullptr;
    QPointer<RunWindow> m_frameWindow;
    QString m_loggedVBlankSource;
    RunWindowAdapter m_runWindowAdapter{*this};
};

// Keeps the run window's child windows (browser views, video windows, survey controls) visible
// over frames the presenter draws into the window: each visible child is made a native window if
// it is not one, raised above the frame and repainted (unless it paints itself: see
// platform::PaintsItselfProperty); the keyboard focus stays where it was. Run window's thread only.
void refreshChildWindows(QWidget* runWindow);

} // namespace arvella
