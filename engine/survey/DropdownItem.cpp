/*
 * Sizes a drop-down list for the page and reads the participant's choice from it. sizeControl()
 * stacks the options first, then gives the page only the closed height, which closedListHeight()
 * measures from text. readAnswer() turns the list's selection into one checked flag per option and
 * the answer text.
 */
#include "engine/survey/DropdownItem.h"

#include "engine/host/RunContext.h"
#include "engine/survey/DropdownControl.h"
#include "engine/survey/SurveyPage.h"

namespace arvella {

namespace {

// What the closed list adds to its text line (its frame and the button's edges).
constexpr qint32 ClosedListFrame = 8;

} // namespace

DropdownItem::DropdownItem(const QString& name) : OptionListItem(name, element::dropdown) {}

DropdownItem::~DropdownItem() = default;

std::unique_ptr<OptionListControl> DropdownItem::makeControl()
{
    RunContext* context = RunContext::current();
    return context != nullptr ? std::make_unique<DropdownControl>(*context) : nullptr;
}

qint32 DropdownItem::closedListHeight()
{
    SurveyPage* surveyPage = page();
    PixelRect rect{m_frame.left, 0, m_frame.width, 0};
    if (surveyPage == nullptr ||
        !surveyPage->measureCaption(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                                    responseFont(), rect))
        return -1;
    return optionSpacing() + rect.height;
}

bool DropdownItem::sizeControl(bool reentry)
{
    if (!stackOptions(true))
        return false;
    const qint32 lineHeight = closedListHeight();
    if (lineHeight < 0)
        return false;
    // A measured text height of 16 with an option spacing of 4 gives a line of 20 and a closed box
    // of 28.
    const qint32 closed = lineHeight + ClosedListFrame;
    if (orientation() != 0) {
        // The open list lies over what follows: the page advances by the closed box only.
        if (hasListSize() || optionCount() > 0)
            uniteNonEmpty(m_itemRect, PixelRect{m_optionsRect.left, m_optionsRect.top, m_optionsRect.width, closed});
        return true;
    }
    return placeBeside(closed, reentry);
}

void DropdownItem::readAnswer()
{
    const DropdownControl* box = static_cast<DropdownControl*>(control());
    // Without a window the last answer read is kept, because the clearing comes after this test.
    if (box == nullptr || !box->exists())
        return;
    m_answerText.clear();
    m_checked.clear();
    // With nothing selected this is -1, which matches no position: every flag becomes false and no
    // value is fetched.
    const qint32 selected = box->currentSelection();
    for (qint32 position = 0; position < optionCount(); ++position)
        m_checked.append(position == selected);
    if (selected != -1)
        m_answerText = box->value(selected);
    m_answerText = normalizeAnswerText(m_answerText);
}

} // namespace arvella
