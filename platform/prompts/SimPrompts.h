#pragma once

#include "platform/prompts/IPrompts.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>

namespace arvella::platform {

// One box as it was asked of SimPrompts.
struct AskedMessageBox
{
    QString text;
    QString caption;
    MessageButtons buttons;
    MessageIcon icon;
    // promptOwner() when the box was asked.
    QPointer<QWidget> owner = {};
};

// One progress window as it was made through SimPrompts, and what happened to it since.
struct ShownProgressWindow
{
    QString title;
    QString line;
    QPointer<QWidget> owner; // promptOwner() when it was made
    bool started = false;
    bool closed = false;
};

// Simulated prompts for tests and scripted runs: nothing is shown and nothing blocks. Each box
// takes the oldest queued answer, or its default button when the queue is empty, and is recorded.
// Queued answers are returned as they are, even when the box has no such button: that is how a
// failed box (MessageAnswer::None) or an unexpected answer is injected. Progress windows are
// recorded with their start and close; failProgressWindows injects a platform without one.
// Thread-safe.
class SimPrompts final : public IPrompts
{
public:
    SimPrompts();
    ~SimPrompts() override;

    int messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                   MessageIcon icon) override;
    // A recorded window, or null while failProgressWindows is set.
    std::unique_ptr<IProgressWindow> createProgressWindow(const QString& title, const QString& line) override;

    // Adds an answer for a coming box, after those already queued.
    void queueAnswer(int answer);
    // Answers queued and not yet taken.
    int queuedAnswerCount() const;
    // Every box asked so far, oldest first.
    QList<AskedMessageBox> askedBoxes() const;

    // From now on, progress windows cannot be made (true) or can again (false).
    void failProgressWindows(bool fail);
    // Every progress window made so far, oldest first, as it stands now.
    QList<ShownProgressWindow> progressWindows() const;

    // The answer of a box's first button, which a person pressing Enter gives: Ok for Ok and
    // OkCancel, Retry for RetryCancel, Yes for YesNo and YesNoCancel; Ok for unknown buttons.
    static int defaultAnswer(MessageButtons buttons);

    // The progress windows' records, shared with the windows, which may outlive the prompts.
    struct ProgressLog
    {
        QMutex mutex;
        QList<ShownProgressWindow> windows;
    };

private:
    mutable QMutex m_mutex;
    std::deque<int> m_answers;
    QList<AskedMessageBox> m_asked;
    bool m_failProgressWindows = false;
    std::shared_ptr<ProgressLog> m_progressLog;
};

} // namespace arvella::platform
