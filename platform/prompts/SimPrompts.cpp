#include "platform/prompts/SimPrompts.h"

#include "platform/prompts/Prompts.h"

namespace arvella::platform {

namespace {

// Updates its record in the prompts' log; nothing is shown.
class SimProgressWindow final : public IProgressWindow
{
public:
    SimProgressWindow(std::shared_ptr<SimPrompts::ProgressLog> log, qsizetype index)
        : m_log(std::move(log)), m_index(index)
    {
    }

    ~SimProgressWindow() override
    {
        QMutexLocker lock(&m_log->mutex);
        m_log->windows[m_index].closed = true;
    }

    bool start() override
    {
        QMutexLocker lock(&m_log->mutex);
        m_log->windows[m_index].started = true;
        return true;
    }

private:
    std::shared_ptr<SimPrompts::ProgressLog> m_log;
    qsizetype m_index;
};

} // namespace

SimPrompts::SimPrompts() : m_progressLog(std::make_shared<ProgressLog>()) {}

SimPrompts::~SimPrompts() = default;

int SimPrompts::messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                           MessageIcon icon)
{
    QMutexLocker lock(&m_mutex);
    m_asked.append(AskedMessageBox{text, caption, buttons, icon, promptOwner()});
    if (m_answers.empty())
        return defaultAnswer(buttons);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void SimPrompts::queueAnswer(int answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back(answer);
}

int SimPrompts::queuedAnswerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_answers.size());
}

QList<AskedMessageBox> SimPrompts::askedBoxes() const
{
    QMutexLocker lock(&m_mutex);
    return m_asked;
}

std::unique_ptr<IProgressWindow> SimPrompts::createProgressWindow(const QString& title, const QString& line)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_failProgressWindows)
            return nullptr;
    }
    QMutexLocker lock(&m_progressLog->mutex);
    m_progressLog->windows.append(ShownProgressWindow{title, line, promptOwner(), false, false});
    return std::make_unique<SimProgressWindow>(m_progressLog, m_progressLog->windows.size() - 1);
}

void SimPrompts::failProgressWindows(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failProgressWindows = fail;
}

QList<ShownProgressWindow> SimPrompts::progressWindows() const
{
    QMutexLocker lock(&m_progressLog->mutex);
    return m_progressLog->windows;
}

int SimPrompts::defaultAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return MessageAnswer::Ok;
    case MessageButtons::RetryCancel:
        return MessageAnswer::Retry;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Yes;
    }
    return MessageAnswer::Ok;
}

} // namespace arvella::platform
