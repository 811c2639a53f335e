#pragma once

#include "engine/survey/OptionControl.h"

namespace arvella {

// A radio button of an item's options: the buttons of one item share a group number no other
// item's buttons use, so that choosing one unchecks only its siblings.
class RadioButtonControl : public OptionControl
{
public:
    RadioButtonControl(RunContext& context, int group) : OptionControl(context), m_group(group) {}

    bool create(const PixelRect& rect, const QString& caption, bool first) override;

private:
    int m_group;
};

} // namespace arvella
