#pragma once

#include "engine/display/ARFont.h"

#include <QFont>

namespace arvella {

// The toolkit font for a platform font description: the one conversion of the run window's
// controls (survey and instruction pages) and of the renderer, which measures and draws text in
// it, so that a control sized by a measured text shows it in the same face. A negative height is
// a character height and a positive one a cell height; both become a pixel size, as the toolkit
// knows only one. Weights run from 1 to 950, the heaviest text is drawn in (0, "don't care", is
// normal). The character set has no counterpart: the toolkit picks fallback fonts per character.
QFont toQFont(const LogicalFont& font);

// toQFont of the font's platform font at its current height.
QFont toQFont(ARFont& font);

} // namespace arvella
