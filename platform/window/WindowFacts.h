#pragma once

#include <QMargins>
#include <QRect>
#include <QSizeF>
#include <QString>

class QScreen;
class QWidget;

namespace arvella::platform {

// What the windowing system says about a screen.
struct ScreenFacts
{
    QRect geometry;           // in the desktop's coordinates
    int colourDepth = 0;      // bits per pixel
    double refreshRate = 0.0; // Hz as the screen reports it, 0 when unknown
    QSizeF physicalSizeMm;
    double logicalDpiX = 0.0;
    double logicalDpiY = 0.0;
};

// What the windowing system says about a top-level window.
struct WindowFacts
{
    QString platformName;  // Qt's platform plug-in: "xcb", "offscreen", "wayland"...
    QRect screenRect;      // the window's screen
    QRect clientRect;      // the client area, in the desktop's coordinates
    QRect frameRect;       // with the decorations a window manager added
    QMargins frameMargins; // the decorations alone (0 without a window manager)
    bool visible = false;
    bool frameless = false;
    bool topmost = false;
    bool hasCloseButton = false;
};

// The facts of screen; empty facts for null.
ScreenFacts screenFacts(const QScreen* screen);
// The facts of the screen window is on (the primary screen before it is shown); requires a
// QGuiApplication.
WindowFacts windowFacts(const QWidget& window);
// True when the program talks to an X11 server (Qt's xcb platform).
bool isX11Session();
// Whether the windowing platform stacks windows (raise, lower). The headless platforms
// ("offscreen", "minimal") have no stacking and complain on every raise, so callers skip it there.
bool canStackWindows();

// Where a window whose outer size is outerSize goes so that it is centred on screen: the screen's
// origin plus half of each difference, divided with truncation toward zero (a window larger than
// the screen sticks out on both sides).
QPoint centredPosition(const QSize& outerSize, const QRect& screen);

} // namespace arvella::platform
