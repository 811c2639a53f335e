#pragma once

#include "engine/display/ARFont.h"

#include <QFont>

namespace arvella {

// The toolkit font for a platform font description: the run window's controls (survey and
// instruction pages) take their fonts from here. A negative height is a character height and a
// positive one a cell height; both become a pixel size, as the toolkit knows only one. Weights are
// the same 1-1000 scale on both sides (0, "don't care", is normal). The character set has no
// counterpart: the toolkit picks fallback fonts per character.
QFont toQFont(const LogicalFont& font);

// toQFont of the font's platform font at its current height.
QFont toQFont(ARFont& font);

} // namespace arvella
