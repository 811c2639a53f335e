/*
 * Gives makeOrShow the step that creates a radio button in its item's group, with the id and
 * direction it is handed.
 */
#include "engine/survey/RadioButtonControl.h"

namespace arvella {

bool RadioButtonControl::create(const PixelRect& rect, const QString& caption, bool)
{
    return makeOrShow(rect, [&](RunControls& controls, int id, bool rightToLeft) {
        return controls.createRadioButton(id, caption, rect, m_group, rightToLeft);
    });
}

} // namespace arvella
