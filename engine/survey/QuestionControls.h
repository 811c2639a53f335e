#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella::survey {

// What response collection needs of a question trial (a likert or openended element) that is
// answered through window controls: the controls live while its response window is open, and the
// answer's text comes from them. The question classes implement it; a question without it shows
// no controls, a rating answer is recorded as its number and an open-ended answer as the text that
// arrived.
class QuestionControls
{
public:
    virtual ~QuestionControls() = default;

    // Places the question's controls on the run window (the start of the response window).
    virtual void createControls() = 0;
    // Removes them again (the end of the response window).
    virtual void destroyControls() = 0;
    // A rating question: the value of the 1-based answer's button; others: the answer in decimal.
    virtual QString answerText(qint32 answer) = 0;
    // An open-ended question: the text of its edit control; others: empty.
    virtual QString editText() = 0;
};

} // namespace arvella::survey
