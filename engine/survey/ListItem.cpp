/*
 * Runs a single-selection list box as a survey item: it makes the window control, sizes it and
 * copies the selection back into the item. Reading fills one text per option and the item's answer
 * text, and the two selection properties start from answer 0 and look up the matching option.
 */
#include "engine/survey/ListItem.h"

#include "engine/expressions/ExpressionValue.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/survey/ListboxControl.h"

namespace arvella {

ListItem::ListItem(const QString& name) : OptionListItem(name, element::listbox) {}

ListItem::~ListItem() = default;

std::unique_ptr<OptionListControl> ListItem::makeControl()
{
    RunContext* context = RunContext::current();
    return context != nullptr ? std::make_unique<ListboxControl>(*context) : nullptr;
}

bool ListItem::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::selectedcaption:
    case prop::selectedvalue: {
        const QString chosen = answer(0);
        // No answer gives a quoted empty string, whereas an answer whose option text cannot be
        // fetched gives a default-constructed value.
        if (chosen.isEmpty()) {
            value.setQuotedString(chosen);
            return true;
        }
        QString text;
        const qint32 index = indexOfAnswer(chosen);
        const bool found = property.code() == prop::selectedcaption ? rawOptionText(index, text)
                                                                     : rawOptionValue(index, text);
        if (found)
            value.setQuotedString(text);
        else
            value = ExpressionValue();
        return true;
    }
    default:
        return OptionListItem::getProperty(property, value);
    }
}

bool ListItem::sizeControl(bool reentry)
{
    if (!stackOptions(false))
        return false;
    if (orientation() == 0)
        return placeBeside(m_optionsRect.height, reentry);
    uniteNonEmpty(m_itemRect, m_optionsRect);
    return true;
}

void ListItem::readAnswer()
{
    const ListboxControl* box = static_cast<ListboxControl*>(control());
    // Without a window, the answers read earlier stay as they are.
    if (box == nullptr || !box->exists())
        return;
    const auto selected = [box](qint32 position) { return box->isSelected(position); };
    readChosen(optionCount(), selected, m_optionAnswers);
    QString current;
    // With nothing selected, currentValue answers false, so the earlier answer text stays and is
    // only normalized.
    if (box->currentValue(current))
        m_answerText = current;
    m_answerText = normalizeAnswerText(m_answerText);
}

} // namespace arvella
