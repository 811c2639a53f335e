/*
 * Supplies makeOrShow with the call that creates a check box; the first-option flag goes unused.
 */
#include "engine/survey/CheckBoxControl.h"

namespace arvella {

bool CheckBoxControl::create(const PixelRect& rect, const QString& caption, bool)
{
    return makeOrShow(rect, [&](RunControls& controls, int id, bool rightToLeft) {
        return controls.createCheckBox(id, caption, rect, rightToLeft);
    });
}

} // namespace arvella
