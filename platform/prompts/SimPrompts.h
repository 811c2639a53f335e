#pragma once

#include "platform/prompts/IPrompts.h"

#include <QList>
#include <QMutex>

#include <deque>

namespace arvella::platform {

// One box as it was asked of SimPrompts.
struct AskedMessageBox
{
    QString text;
    QString caption;
    MessageButtons buttons;
    MessageIcon icon;
};

// Simulated prompts for tests and scripted runs: nothing is shown and nothing blocks. Each box
// takes the oldest queued answer, or its default button when the queue is empty, and is recorded.
// Queued answers are returned as they are, even when the box has no such button: that is how a
// failed box (MessageAnswer::None) or an unexpected answer is injected. Thread-safe.
class SimPrompts final : public IPrompts
{
public:
    int messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                   MessageIcon icon) override;

    // Adds an answer for a coming box, after those already queued.
    void queueAnswer(int answer);
    // Answers queued and not yet taken.
    int queuedAnswerCount() const;
    // Every box asked so far, oldest first.
    QList<AskedMessageBox> askedBoxes() const;

    // The answer of a box's first button, which a person pressing Enter gives: Ok for Ok and
    // OkCancel, Retry for RetryCancel, Yes for YesNo and YesNoCancel; Ok for unknown buttons.
    static int defaultAnswer(MessageButtons buttons);

private:
    mutable QMutex m_mutex;
    std::deque<int> m_answers;
    QList<AskedMessageBox> m_asked;
};

} // namespace arvella::platform
