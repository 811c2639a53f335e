/*
 * Presents the frame again after the drop-down list closes, on those systems that need it. made()
 * installs the handler on the list, and each closing then asks redrawsAfterCloseUp() before it
 * touches the display.
 */
#include "engine/survey/DropdownControl.h"

#include "engine/display/GraphicsBase.h"
#include "engine/host/ComputerBase.h"

namespace arvella {

namespace {

constexpr qint32 ReshowFailedLine = 71;

} // namespace

DropdownControl::DropdownControl(RunContext& context)
    : OptionListControl(context, false, QStringLiteral("survey\\win\\DropdownControl"), ReshowFailedLine)
{
}

DropdownControl::~DropdownControl() = default;

bool DropdownControl::redrawsAfterCloseUp()
{
    // An unknown system (no code) is none of the old ones.
    const ComputerBase* computer = ComputerBase::current();
    return computer != nullptr && computer->osCode() >= oscode::Win32s && computer->osCode() <= oscode::WinXp;
}

void DropdownControl::made(RunList& list)
{
    // The handler captures this control, so the list must not call it once the control is gone.
    list.setCloseUpHandler([this] { closedUp(); });
}

void DropdownControl::closedUp()
{
    if (!redrawsAfterCloseUp())
        return;
    if (GraphicsBase* display = GraphicsBase::current())
        display->present(true, true);
}

} // namespace arvella
