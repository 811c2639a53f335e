#pragma once

#include "engine/language/KeywordCodes.h"
#include "engine/survey/OptionItem.h"

#include <memory>

namespace arvella {

// A list of options of which the participant checks any number, a check box each. Each option
// has an answer and a column of its own (its value when checked, else empty), and the item's
// answer joins the checked values with " & "; with an other choice, the box's text is one more
// answer. /range limits how many may be checked.
class CheckboxItem : public OptionItem
{
public:
    explicit CheckboxItem(const QString& name);
    ~CheckboxItem() override;

    bool setAttribute(AttributeCommand& command) override;
    void registerProperties() override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;

    // One per option, and the other text with an other box.
    qint32 answerCount() const override;
    // The item's name followed by "option" and the option's number; then by "other".
    const QString& columnName(qint32 index, const SurveyPage* page) override;
    // -1: the joined answer; an option's answer by position; the other text after the options.
    const QString& answer(qint32 index) override;
    // index below the options: checks the option at that position when text is its value or text;
    // the index after the options: the other box's text.
    void setAnswer(qint32 index, const QString& text) override;
    // The checked values (and a checked other's text) must be valid; a required item needs one
    // checked; the other box's own checks while checked; the number checked within /range.
    bool validateAnswer() override;
    // Checks the options /monkeyresponse names, else about one in three at random.
    void simulateAnswer() override;
    std::unique_ptr<OptionControl> createOptionControl() override;
    void registerOptions() override;

protected:
    void readAnswer() override;

private:
    // Checks or unchecks the option at position; a checked other option shows its box.
    void check(qint32 position, bool checked);

    // One per display position: the value when checked, else empty.
    QStringList m_optionAnswers;
    std::unique_ptr<ExpressionSetting> m_rangeMinimum;
    std::unique_ptr<ExpressionSetting> m_rangeMaximum;
};

} // namespace arvella
