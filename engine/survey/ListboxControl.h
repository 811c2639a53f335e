#pragma once

#include "engine/survey/OptionListControl.h"

namespace arvella {

// The window of a list box item: a list box of single selection.
class ListboxControl final : public OptionListControl
{
public:
    explicit ListboxControl(RunContext& context);
    ~ListboxControl() override;

    // The value kept for the selected item; false (text unchanged) when nothing is selected or
    // there is no window.
    bool currentValue(QString& text) const;
    // Whether the item at index is selected.
    bool isSelected(qint32 index) const;
};

} // namespace arvella
