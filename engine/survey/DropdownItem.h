#pragma once

#include "engine/survey/OptionListItem.h"

namespace arvella {

// <dropdown>: the options in a drop-down list. The control is made tall enough for every option
// (cut at the screen's bottom edge), but the page lays out only its closed height: the open list
// lies over what follows.
class DropdownItem final : public OptionListItem
{
public:
    explicit DropdownItem(const QString& name);
    ~DropdownItem() override;

    // The height of the closed list's text line: the alphabet measured in the response font at
    // the frame's width, plus the option spacing; -1 when it cannot be measured.
    qint32 closedListHeight();

protected:
    bool sizeControl(bool reentry) override;
    void readAnswer() override;
    std::unique_ptr<OptionListControl> makeControl() override;
};

} // namespace arvella
