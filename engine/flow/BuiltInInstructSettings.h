#pragma once

#include "engine/expressions/ColorSetting.h"
#include "engine/flow/InstructSettings.h"

namespace arvella {

class Script;

// The instruct settings a script has before it says anything of its instruction pages: a window
// of 640 x 480 pixels in the middle of the canvas, the defaults element's screen and text colours
// (copied when made) and font, and a button strip as high as the default button labels need
// ("Press [Enter] for next page" and its kin, measured in the page font: (label height + 70) / 2).
class BuiltInInstructSettings final : public InstructSettings
{
public:
    static constexpr qint32 WindowWidth = 640;
    static constexpr qint32 WindowHeight = 480;

    // Copies the colours of the script's defaults element (without one, the colours' own defaults).
    explicit BuiltInInstructSettings(Script* script);
    ~BuiltInInstructSettings() override;

    // Centred on the current display's canvas, in window pixels; the size alone at (0, 0) without
    // a display.
    QRect instructionWindow() override;
    // 35 pixels when the labels cannot be measured (no display, a failed measurement).
    qint32 buttonAreaHeight() override;
    ColorSetting& screenColor() override { return m_screenColor; }
    ColorSetting& textColor() override { return m_textColor; }
    ARFont* font() override { return nullptr; }
    InstructWnd* pageWindow() override { return nullptr; }

private:
    Script* m_script;
    ColorSetting m_screenColor;
    ColorSetting m_textColor;
};

} // namespace arvella
