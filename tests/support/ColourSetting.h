#pragma once

#include "engine/expressions/ColorSetting.h"

#include <QtGlobal>

namespace arvella::testing {

// A colour setting of constant channels, for the drawing tests.
struct Colour
{
    Colour(quint8 red, quint8 green, quint8 blue, quint8 alpha = 255)
    {
        setting.setConstant(ColorSetting::Red, red);
        setting.setConstant(ColorSetting::Green, green);
        setting.setConstant(ColorSetting::Blue, blue);
        setting.setConstant(ColorSetting::Alpha, alpha);
    }
    ColorSetting setting;
};

} // namespace arvella::testing
