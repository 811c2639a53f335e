/*
 * Runs a question that allows several choices, each option having its own answer and data column,
 * with one more for the text of the other box when there is one. While the item has windows they
 * hold the live state: readAnswer copies it into the item, and answer and validateAnswer call that
 * first. Answers and columns are counted from 0, the response property from 1.
 */
#include "engine/survey/CheckboxItem.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/host/RunContext.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"
#include "engine/survey/CheckBoxControl.h"
#include "engine/survey/SurveyPage.h"
#include "engine/survey/TextboxItem.h"

#include <cmath>
#include <exception>

namespace arvella {

CheckboxItem::CheckboxItem(const QString& name) : OptionItem(name, element::checkboxes) {}

CheckboxItem::~CheckboxItem() = default;

bool CheckboxItem::setAttribute(AttributeCommand& command)
{
    if (command.code != attr::range)
        return OptionItem::setAttribute(command);
    try {
        // A negative result answers false; an exception from the parsing is turned into a reported
        // error instead of leaving the method.
        return parseRange(command.value, m_rangeMinimum, m_rangeMaximum) >= 0;
    } catch (const std::exception&) {
        return reportUnparsable();
    }
}

// ---- Properties --------------------------------------------------------------------------------

void CheckboxItem::registerProperties()
{
    OptionItem::registerProperties();
    addProperty(prop::maxvalue, false, -1, -1);
    addProperty(prop::minvalue, false, -1, -1);
}

void CheckboxItem::registerOptions()
{
    OptionItem::registerOptions();
    if (optionCount() > 0)
        addIndexedProperties(prop::response, true, 1, optionCount(), -1);
}

bool CheckboxItem::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::response:
        // response with index 3 is answer(2); without an index it falls through to the combined
        // answer, as the two selected properties give it.
        if (property.index() >= 1) {
            value.setQuotedString(answer(property.index() - 1));
            return true;
        }
        [[fallthrough]];
    case prop::selectedcaption:
    case prop::selectedvalue:
        value.setQuotedString(answer(-1));
        return true;
    case prop::maxvalue:
        readSetting(m_rangeMaximum.get(), value);
        return true;
    case prop::minvalue:
        readSetting(m_rangeMinimum.get(), value);
        return true;
    default:
        return OptionItem::getProperty(property, value);
    }
}

bool CheckboxItem::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::response:
        if (property.index() >= 1)
            return false;
        setAnswer(0, valueToString(value.resolved()));
        return true;
    case prop::maxvalue:
        return writeSetting(m_rangeMaximum, value);
    case prop::minvalue:
        return writeSetting(m_rangeMinimum, value);
    default:
        return OptionItem::setProperty(property, value);
    }
}

// ---- Answers -----------------------------------------------------------------------------------

qint32 CheckboxItem::answerCount() const
{
    // With 4 options and an other box there are 5 answers: 0 to 3 for the options, 4 for the other
    // text.
    return optionCount() + (otherBox() != nullptr ? 1 : 0);
}

// For a base of "q" and 4 options the names run from "qoption1" to "qoption4", then "qother". The
// reference points at m_columnSuffixed, which the next call may overwrite, so a name that is kept
// must be copied.
const QString& CheckboxItem::columnName(qint32 index, const SurveyPage* page)
{
    static const QString none;
    const QString base = SurveyItem::columnName(index, page);
    if (index >= 0 && index < optionCount())
        m_columnSuffixed = QStringLiteral("%1option%2").arg(base).arg(index + 1);
    else if (index == optionCount() && otherBox() != nullptr)
        m_columnSuffixed = base + QStringLiteral("other");
    else
        return none;
    return m_columnSuffixed;
}

std::unique_ptr<OptionControl> CheckboxItem::createOptionControl()
{
    Script* script = Script::current();
    if (script == nullptr)
        return nullptr;
    return std::make_unique<CheckBoxControl>(script->runContext());
}

void CheckboxItem::readAnswer()
{
    // Without windows the last answers stay, so they can still be read after the page has gone.
    if (!hasControl())
        return;
    const auto checked = [this](qint32 position) { return controlAt(position)->isChecked(); };
    readChosen(qint32(controls().size()), checked, m_optionAnswers);
    TextboxItem* box = otherBox();
    // Text left in an unchecked other box does not count.
    m_otherText = box != nullptr && isOtherChecked() ? normalizeAnswerText(box->answer(0)) : QString();
}

const QString& CheckboxItem::answer(qint32 index)
{
    static const QString none;
    readAnswer();
    // Tested before the empty list, so an answer that setAnswer kept without windows can still be
    // read.
    if (index == -1)
        return m_answerText;
    if (m_optionAnswers.isEmpty())
        return none;
    if (index >= 0 && index < qint32(m_optionAnswers.size()))
        return m_optionAnswers.at(index);
    if (index == optionCount() && otherBox() != nullptr)
        return m_otherText;
    return m_answerText;
}

void CheckboxItem::check(qint32 position, bool checked)
{
    OptionControl* control = controlAt(position);
    if (control == nullptr)
        return;
    control->setChecked(checked);
    if (checked && control->isOther())
        showOtherBox();
}

void CheckboxItem::setAnswer(qint32 index, const QString& text)
{
    TextboxItem* box = otherBox();
    // The index just past the options is the other box; it has to be handled before the range
    // check, which would refuse it.
    if (index == optionCount() && box != nullptr) {
        box->setAnswer(0, text);
        if (isOtherChecked())
            showOtherBox();
        return;
    }
    if (index < 0 || index >= optionCount())
        return;
    QString option;
    QString value;
    optionText(index, option);
    optionValue(index, value);
    // Without windows (before the page shows the item, or after) the answer is kept as given.
    if (!hasControl()) {
        m_answerText = text;
        return;
    }
    // An option "Red" with the value "1" is checked by either text; a different text unchecks it.
    check(index, text == value || text == option);
}

// A failed test only clears valid and the rest still run, so a checked other box gets its own
// validateAnswer even when the item has already failed.
bool CheckboxItem::validateAnswer()
{
    readAnswer();
    const qint32 checked = qint32(m_checked.count(true));
    bool valid = true;
    TextboxItem* box = otherBox();
    const bool otherChecked = box != nullptr && isOtherChecked();
    if (validValues().hasValues()) {
        // Only what was chosen is checked against the valid values: unchecked options answer
        // nothing.
        const auto matches = [this](const QString& text) {
            ResponseEvent event;
            event.text = text;
            return validValues().matches(page(), event, InputDeviceSurveyPage);
        };
        for (qint32 position = 0; position < qint32(m_checked.size()); ++position) {
            if (m_checked.at(position) && !matches(m_optionAnswers.value(position)))
                valid = false;
        }
        if (otherChecked && !matches(m_otherText))
            valid = false;
    }
    if (isRequired() && !validValues().acceptsNoResponse() && checked == 0)
        valid = false;
    if (otherChecked && !box->validateAnswer())
        valid = false;
    // The range counts checked boxes, both ends included, and applies only with both bounds: for 2
    // to 3, one or four checked boxes fail. The settings are evaluated anew at each validation.
    if (m_rangeMinimum && m_rangeMaximum) {
        const qint64 minimum = m_rangeMinimum->evaluateInteger();
        const qint64 maximum = m_rangeMaximum->evaluateInteger();
        if (checked < minimum || checked > maximum)
            valid = false;
    }
    return valid;
}

void CheckboxItem::simulateAnswer()
{
    const qint32 count = qint32(controls().size());
    if (List* list = monkeyResponse()) {
        QStringList drawn;
        // Draws as many responses as the list has items; a value drawn twice checks nothing more,
        // and boxes whose text was not drawn are unchecked.
        for (int i = 0; i < list->itemCount(); ++i) {
            QString value;
            drawMonkeyResponse(value);
            drawn.append(value);
        }
        for (qint32 position = 0; position < count; ++position)
            check(position, drawn.contains(optionTextCopy(optionAtPosition(position))));
    } else {
        for (qint32 position = 0; position < count; ++position) {
            RandomGenerator generator;
            // Checks about one box in three: a draw of 0.5 becomes 16384, which leaves 1 on
            // division by 3, so that box is unchecked.
            check(position, std::lround(generator.uniform() * 32767.0) % 3 == 0);
        }
    }
    // Comes last, because the draws above decide whether the other box is checked.
    if (TextboxItem* box = otherBox(); box != nullptr && isOtherChecked())
        box->simulateAnswer();
}

} // namespace arvella
