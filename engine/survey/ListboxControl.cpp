/*
 * Answers which item of the list box is selected and the value kept for it.
 */
#include "engine/survey/ListboxControl.h"

namespace arvella {

namespace {

constexpr qint32 ReshowFailedLine = 71;

} // namespace

ListboxControl::ListboxControl(RunContext& context)
    : OptionListControl(context, true, QStringLiteral("survey\\win\\ListboxControl"), ReshowFailedLine)
{
}

ListboxControl::~ListboxControl() = default;

bool ListboxControl::currentValue(QString& text) const
{
    const qint32 selected = currentSelection();
    if (selected < 0)
        return false;
    text = value(selected);
    return true;
}

bool ListboxControl::isSelected(qint32 index) const
{
    // A negative selection means none, so without the test on index a call with -1 could match it.
    return index >= 0 && currentSelection() == index;
}

} // namespace arvella
