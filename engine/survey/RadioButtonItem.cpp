/*
 * Keeps the answer of a radio-button item in step with its buttons. While the buttons exist they
 * are the source: readAnswer copies their state into the stored answer, other text and checks.
 * Without them answer returns the stored values, and setAnswer writes the chosen value there
 * directly.
 */
#include "engine/survey/RadioButtonItem.h"

#include "engine/host/RunContext.h"
#include "engine/script/Script.h"
#include "engine/survey/RadioButtonControl.h"
#include "engine/survey/TextboxItem.h"

namespace arvella {

namespace {

// Group numbers of radio-button items, one each for the life of the process.
int nextGroup()
{
    static int last = 0;
    return ++last;
}

} // namespace

RadioButtonItem::RadioButtonItem(const QString& name)
    : OptionItem(name, element::radiobuttons), m_group(nextGroup())
{
}

RadioButtonItem::~RadioButtonItem() = default;

std::unique_ptr<OptionControl> RadioButtonItem::createOptionControl()
{
    Script* script = Script::current();
    if (script == nullptr)
        return nullptr;
    return std::make_unique<RadioButtonControl>(script->runContext(), m_group);
}

void RadioButtonItem::readAnswer()
{
    // Without controls the last stored answer stays, including one that setAnswer kept.
    if (!hasControl())
        return;
    m_answerText.clear();
    m_checked.clear();
    for (qint32 position = 0; position < qint32(controls().size()); ++position) {
        const bool checked = controlAt(position)->isChecked();
        if (checked) {
            QString value;
            optionValue(position, value);
            m_answerText = normalizeAnswerText(value);
        }
        m_checked.append(checked);
    }
    // The other text counts only while the other option is the one chosen.
    TextboxItem* box = otherBox();
    m_otherText = box != nullptr && isOtherChecked() ? normalizeAnswerText(box->answer(0)) : QString();
}

const QString& RadioButtonItem::answer(qint32 index)
{
    static const QString none;
    // The buttons are read first, so the text behind a returned reference can change with the next
    // call.
    readAnswer();
    if (index == 0)
        return m_answerText;
    if (index == 1)
        return m_otherText;
    return none;
}

void RadioButtonItem::setAnswer(qint32 index, const QString& text)
{
    TextboxItem* box = otherBox();
    if (index == 1 && box != nullptr) {
        box->setAnswer(0, text);
        // Text for an other option that is not chosen goes into its box but counts only once that
        // option is chosen.
        if (isOtherChecked())
            showOtherBox();
        return;
    }
    if (index != 0)
        return;
    // Text that matches no option is ignored and leaves the present choice.
    const qint32 found = indexOfAnswer(text);
    if (found < 0)
        return;
    // Without windows (before the page shows the item, or after) the answer is kept as given.
    if (!hasControl()) {
        m_answerText = text;
        return;
    }
    // found numbers the options, while controlAt counts positions as displayed, hence the
    // conversion.
    if (OptionControl* control = controlAt(displayPosition(found))) {
        control->setChecked(true);
        if (control->isOther())
            showOtherBox();
    }
}

void RadioButtonItem::simulateAnswer()
{
    const qint32 count = qint32(controls().size());
    // Without buttons there is no position to pick from.
    if (count == 0)
        return;
    OptionControl* control = controlAt(simulatedPosition(count));
    if (control == nullptr)
        return;
    control->setChecked(true);
    if (TextboxItem* box = otherBox(); box != nullptr && control->isOther()) {
        showOtherBox();
        box->simulateAnswer();
    }
}

} // namespace arvella
