#pragma once

#include "engine/language/KeywordCodes.h"
#include "engine/survey/SurveyItem.h"

namespace arvella {

// A caption and a subcaption between the questions of a survey page: no question number, no
// answer, no data column and no window control.
class CaptionItem : public SurveyItem
{
public:
    explicit CaptionItem(const QString& name, ElementTypeCode type = element::caption);

    bool setAttribute(AttributeCommand& command) override;

    void setFocus() override {}
    bool hasControl() const override { return false; }
    void simulateAnswer() override {}
    bool isQuestion() const override { return false; }
    qint32 answerCount() const override { return 0; }
    const QString& answer(qint32 index) override;
    void setAnswer(qint32, const QString&) override {}
    bool validateAnswer() override { return true; }

protected:
    bool sizeControl(bool) override { return true; }
    bool showControls() override { return true; }
    void readAnswer() override {}
    // A caption is never numbered.
    void numberCaption(qint32 questionNumber) override;
};

} // namespace arvella
