/*
 * Fills one single-selection window with option texts and keeps the matching values beside it by
 * row index. create must succeed before a selection can be made or read; until then select returns
 * false and currentSelection returns -1.
 */
#include "engine/survey/OptionListControl.h"

#include "engine/survey/ARButton.h"

namespace arvella {

OptionListControl::OptionListControl(RunContext& context, bool listBox, QString source, qint32 reshowFailedLine)
    : SurveyControl(context), m_listBox(listBox), m_source(std::move(source)), m_reshowFailedLine(reshowFailedLine)
{
}

OptionListControl::~OptionListControl() = default;

bool OptionListControl::create(const PixelRect& rect, ARFont* font, const QStringList& texts,
                               const QStringList& values)
{
    // A repeated call ignores texts and values, so m_values keeps matching the rows of the first
    // fill.
    if (exists())
        return reshow(rect, m_reshowFailedLine, m_source);
    RunControls* controls = runControls();
    if (controls == nullptr)
        return false;
    std::unique_ptr<RunList> window =
        controls->createList(takeControlId(), rect, m_listBox, ARButton::scriptIsRightToLeft());
    // Taken before the move into adopt, which leaves window empty.
    RunList* created = window.get();
    if (!adopt(std::move(window), font))
        return false;
    created->setItems(texts);
    m_values = values;
    made(*created);
    setRect(rect);
    return true;
}

bool OptionListControl::select(qint32 index)
{
    RunList* box = list();
    return box != nullptr && box->select(index);
}

qint32 OptionListControl::currentSelection() const
{
    const RunList* box = list();
    return box != nullptr ? box->selectedIndex() : -1;
}

void OptionListControl::setFocus()
{
    if (RunList* box = list())
        box->setFocus();
}

RunList* OptionListControl::list() const
{
    // The downcast relies on create adopting the RunList that createList made.
    return exists() ? static_cast<RunList*>(window()) : nullptr;
}

} // namespace arvella
