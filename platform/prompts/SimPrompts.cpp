#include "platform/prompts/SimPrompts.h"

namespace arvella::platform {

int SimPrompts::messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                           MessageIcon icon)
{
    QMutexLocker lock(&m_mutex);
    m_asked.append(AskedMessageBox{text, caption, buttons, icon});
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
