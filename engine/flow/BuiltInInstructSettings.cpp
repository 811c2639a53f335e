/*
 * Supplies the window, colours and button strip for instruction pages from fixed sizes, the
 * defaults element and the current display, with a fallback for when no display exists.
 */
#include "engine/flow/BuiltInInstructSettings.h"

#include "engine/display/GraphicsBase.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"

#include <algorithm>

namespace arvella {

namespace {

// The labels the page buttons show when the script names no keys and no labels.
constexpr const char* const DefaultLabels[] = {
    "Press [Enter] for next page",
    "Press [Enter] for previous page",
    "Press [Enter] to continue",
};

// The buttons stand this much below the labels' height, halved, above the window's bottom edge.
constexpr qint32 ButtonStripMargin = 70;

} // namespace

BuiltInInstructSettings::BuiltInInstructSettings(Script* script) : m_script(script)
{
    if (Defaults* defaults = script ? script->defaults() : nullptr) {
        copyColorSetting(m_screenColor, defaults->screenColor());
        copyColorSetting(m_textColor, defaults->textColor());
    }
}

BuiltInInstructSettings::~BuiltInInstructSettings() = default;

QRect BuiltInInstructSettings::instructionWindow()
{
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return QRect(0, 0, WindowWidth, WindowHeight);
    // The origin is worked out in canvas pixels, then converted in place to window pixels: a 1024
    // x 768 canvas gives (192, 144) before the conversion. A canvas narrower than 640 gives a
    // negative left edge.
    QRect window((display->canvasWidth() - WindowWidth) / 2, (display->canvasHeight() - WindowHeight) / 2,
                 WindowWidth, WindowHeight);
    display->canvasToWindow(window);
    return window;
}

qint32 BuiltInInstructSettings::buttonAreaHeight()
{
    GraphicsBase* display = GraphicsBase::current();
    ARFont* pageFont = m_script && m_script->defaults() ? m_script->defaults()->font() : nullptr;
    qint32 tallest = 0;
    for (const char* label : DefaultLabels) {
        qint32 width = 0;
        qint32 height = 0;
        // One label that cannot be measured ends the loop with the fixed height, so a partly
        // measured set is not used.
        if (!display || !display->measureText(QString::fromLatin1(label), pageFont, 0, width, height))
            return ButtonStripMargin / 2;
        tallest = std::max(tallest, height);
    }
    // Integer division drops the half pixel: a tallest label of 21 gives (21 + 70) / 2 = 45.
    return (tallest + ButtonStripMargin) / 2;
}

} // namespace arvella
