/*
 * Chooses the prompt that answers credential demands and implements the simulated one. An
 * installed prompt wins whatever the backend; only without one does the selected backend decide.
 * The simulated prompt keeps its queued answers and its record of questions under one mutex.
 */
#include "platform/web/SimCredentialsPrompt.h"

#include "platform/core/Platform.h"

#include <QMutexLocker>

#include <atomic>

namespace arvella::platform {

namespace {

// Not owned. The release store pairs with the acquire load, so a thread that sees the pointer also
// sees the prompt fully set up.
std::atomic<ICredentialsPrompt*> installedPrompt{nullptr};

} // namespace

ICredentialsPrompt* credentialsPrompt()
{
    if (ICredentialsPrompt* installed = installedPrompt.load(std::memory_order_acquire))
        return installed;
    static SimCredentialsPrompt simulated;
    if (selectedBackend() == Backend::Sim)
        return &simulated;
    return nullptr;
}

void setCredentialsPrompt(ICredentialsPrompt* prompt)
{
    installedPrompt.store(prompt, std::memory_order_release);
}

bool SimCredentialsPrompt::askCredentials(const QString& url, const QString& realm, QString& user,
                                          QString& password)
{
    QMutexLocker lock(&m_mutex);
    // Recorded before the queue is checked, so cancelled questions count too; a cancel leaves user
    // and password untouched.
    m_asked.append({url, realm});
    if (m_answers.empty())
        return false;
    user = m_answers.front().first;
    password = m_answers.front().second;
    m_answers.pop_front();
    return true;
}

void SimCredentialsPrompt::queueCredentials(const QString& user, const QString& password)
{
    QMutexLocker lock(&m_mutex);
    m_answers.emplace_back(user, password);
}

QList<AskedCredentials> SimCredentialsPrompt::asked() const
{
    QMutexLocker lock(&m_mutex);
    return m_asked;
}

void SimCredentialsPrompt::clear()
{
    QMutexLocker lock(&m_mutex);
    m_answers.clear();
    m_asked.clear();
}

} // namespace arvella::platform
