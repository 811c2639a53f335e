/*
 * Takes snapshots of what Qt reports about screens and top-level windows, and answers small
 * questions about the windowing platform in use. The results are plain values with no link back to
 * the screen or window, so they go stale when either changes and have to be taken again.
 */
#include "platform/window/WindowFacts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace arvella::platform {

ScreenFacts screenFacts(const QScreen* screen)
{
    ScreenFacts facts;
    if (screen == nullptr)
        return facts;
    facts.geometry = screen->geometry();
    facts.colourDepth = screen->depth();
    facts.refreshRate = screen->refreshRate();
    facts.physicalSizeMm = screen->physicalSize();
    facts.logicalDpiX = screen->logicalDotsPerInchX();
    facts.logicalDpiY = screen->logicalDotsPerInchY();
    return facts;
}

WindowFacts windowFacts(const QWidget& window)
{
    WindowFacts facts;
    facts.platformName = QGuiApplication::platformName();
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        facts.screenRect = screen->geometry();
    facts.clientRect = QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
    // Before the native window exists the rectangle comes from the widget and the margins stay 0,
    // so frameRect equals clientRect. Once there is a handle, its geometry, which leaves the frame
    // out, replaces that value.
    if (const QWindow* handle = window.windowHandle()) {
        facts.frameMargins = handle->frameMargins();
        facts.clientRect = handle->geometry();
    }
    facts.frameRect = facts.clientRect.marginsAdded(facts.frameMargins);
    facts.visible = window.isVisible();
    const Qt::WindowFlags flags = window.windowFlags();
    facts.frameless = flags.testFlag(Qt::FramelessWindowHint);
    facts.topmost = flags.testFlag(Qt::WindowStaysOnTopHint);
    facts.hasCloseButton = !facts.frameless && flags.testFlag(Qt::WindowCloseButtonHint);
    return facts;
}

bool isX11Session()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool canStackWindows()
{
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

QPoint centredPosition(const QSize& outerSize, const QRect& screen)
{
    // An 800 wide window on a 1920 wide screen whose left edge is at 1920 lands at 1920 + 560 =
    // 2480.
    return screen.topLeft() +
           QPoint((screen.width() - outerSize.width()) / 2, (screen.height() - outerSize.height()) / 2);
}

} // namespace arvella::platform
