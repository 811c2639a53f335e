#pragma once

// A pixel rectangle as "left,top widthxheight", for comparing rectangles readably in tests.

#include "engine/display/PixelRect.h"

#include <QString>

#include <string>

namespace arvella::testsupport {

inline std::string rectText(const PixelRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height).toStdString();
}

} // namespace arvella::testsupport
