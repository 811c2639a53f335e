#pragma once

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTabBar>

namespace shelltest {

// Whether the picture holds a pixel of exactly this colour.
inline bool holdsColor(const QImage& image, const QColor& color)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) == color.rgb())
                return true;
    return false;
}

// The tab bar of the window's layout that holds this many tabified panels; null when none does.
inline QTabBar* panelTabBar(const QMainWindow& window, int tabs)
{
    for (QTabBar* bar : window.findChildren<QTabBar*>())
        if (bar->count() == tabs)
            return bar;
    return nullptr;
}

} // namespace shelltest
