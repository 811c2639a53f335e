#pragma once

#include "engine/survey/OptionControl.h"

namespace arvella {

// A check box of an item's options; a click toggles it.
class CheckBoxControl : public OptionControl
{
public:
    using OptionControl::OptionControl;

    bool create(const PixelRect& rect, const QString& caption, bool first) override;
};

} // namespace arvella
