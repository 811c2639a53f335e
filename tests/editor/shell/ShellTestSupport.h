#pragma once

#include "editor/shell/MessageListDockWidget.h"
#include "editor/shell/OutputDockWidget.h"
#include "editor/shell/SearchResultsDockWidget.h"
#include "engine/language/KeywordLookup.h"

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

// The code of an element type keyword ("trial"); -1 for an unknown one.
inline int elementTypeCode(const QString& keyword)
{
    for (int code = 0; code < arvella::ElementTypeCount; ++code)
        if (arvella::elementTypeKeyword(code) == keyword)
            return code;
    return -1;
}

// The three bottom panels of a window, tabified in the order the program docks them.
struct TabifiedPanels
{
    explicit TabifiedPanels(QMainWindow& window)
        : messages(new MessageListDockWidget(&window)),
          output(new OutputDockWidget(&window)),
          results(new SearchResultsDockWidget(&window))
    {
        for (ARDockWidget* dock : all())
            window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.tabifyDockWidget(messages, output);
        window.tabifyDockWidget(output, results);
    }
    QList<ARDockWidget*> all() const { return {messages, output, results}; }

    MessageListDockWidget* messages;
    OutputDockWidget* output;
    SearchResultsDockWidget* results;
};

} // namespace shelltest
