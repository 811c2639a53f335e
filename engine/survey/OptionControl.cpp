/*
 * Ties one option's button to its value and to the box for a free answer. showOption() stores the
 * option's data before create(), because a new button takes its font from m_font. makeOrShow()
 * reuses an existing button or makes and adopts a new one, whose clicks then reach onClicked().
 */
#include "engine/survey/OptionControl.h"

#include "engine/survey/ARButton.h"
#include "engine/survey/TextboxItem.h"

namespace arvella {

namespace {

const QString Source = QStringLiteral("survey\\win\\OptionControl");
constexpr qint32 ReshowFailedLine = 53;

} // namespace

OptionControl::~OptionControl() = default;

bool OptionControl::showOption(const QString& text, const QString& value, const PixelRect& rect, ARFont* font,
                               TextboxItem* otherBox, bool isOther, bool first)
{
    m_value = value;
    m_otherBox = otherBox;
    m_isOther = isOther;
    m_font = font;
    return create(rect, text + QLatin1Char(' '), first);
}

RunOptionButton* OptionControl::button() const
{
    // The cast relies on makeOrShow() adopting a RunOptionButton as this control's window.
    return static_cast<RunOptionButton*>(window());
}

bool OptionControl::isChecked() const
{
    return exists() && button()->isChecked();
}

void OptionControl::setChecked(bool checked)
{
    if (exists())
        button()->setChecked(checked);
}

bool OptionControl::makeOrShow(const PixelRect& rect, const MakeButton& make)
{
    if (exists())
        return reshow(rect, ReshowFailedLine, Source);
    RunControls* controls = runControls();
    if (controls == nullptr)
        return false;
    std::unique_ptr<RunOptionButton> made = make(*controls, takeControlId(), ARButton::scriptIsRightToLeft());
    // The handler is set before adopt(), since the move leaves made empty.
    if (made)
        made->setClickHandler([this] { onClicked(); });
    if (!adopt(std::move(made), m_font))
        return false;
    setRect(rect);
    return true;
}

void OptionControl::onClicked()
{
    if (!m_isOther || m_otherBox == nullptr)
        return;
    // A box made anew is empty: it takes the text it held before (typed earlier, or restored).
    const QString kept = m_otherBox->answer(0);
    // The kept text was read beforehand, because showing the box may replace its window.
    m_otherBox->showEditControl(isChecked());
    m_otherBox->setAnswer(0, kept);
}

} // namespace arvella
