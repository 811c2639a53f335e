#pragma once

#include "engine/survey/OptionListControl.h"

namespace arvella {

// The window of a drop-down item: a drop-down list that cannot be edited. When its list closes on
// a system whose code is that of Windows XP or older (the computer's osCode 7 or lower), the
// frame is presented again, waiting for the vertical blank and forced, so that what the open list
// covered is drawn anew; the systems the engine runs on need no such redraw, so it happens only
// where a computer says otherwise.
class DropdownControl final : public OptionListControl
{
public:
    explicit DropdownControl(RunContext& context);
    ~DropdownControl() override;

    // Whether the list's closing presents the frame again on this computer.
    static bool redrawsAfterCloseUp();

protected:
    void made(RunList& list) override;

private:
    void closedUp();
};

} // namespace arvella
