#pragma once

#include "engine/language/KeywordCodes.h"
#include "engine/survey/OptionItem.h"

namespace arvella {

// A list of options of which the participant chooses one, a radio button each. The answer is the
// chosen option's value; with an other choice, its box's text is a second answer, kept only while
// the other option is the one chosen.
class RadioButtonItem : public OptionItem
{
public:
    explicit RadioButtonItem(const QString& name);
    ~RadioButtonItem() override;

    // 0: the chosen value, 1: the other text; any other index an empty text.
    const QString& answer(qint32 index) override;
    // 0: chooses the option whose value (else text) is text; 1: the other box's text.
    void setAnswer(qint32 index, const QString& text) override;
    // Chooses the option /monkeyresponse names (the first when none does), else one at random; a
    // chosen other option gets its box and an answer in it.
    void simulateAnswer() override;
    std::unique_ptr<OptionControl> createOptionControl() override;

protected:
    void readAnswer() override;

private:
    // The buttons' group: no other item's.
    int m_group;
};

} // namespace arvella
