#pragma once

#include "platform/web/ICredentialsPrompt.h"

#include <QList>
#include <QMutex>

#include <deque>

namespace arvella::platform {

// One question as SimCredentialsPrompt was asked it.
struct AskedCredentials
{
    QString url;
    QString realm;
};

// Simulated credentials prompt: answers with queued credentials, oldest first, and cancels when
// none are queued. Every question is recorded. Thread-safe.
class SimCredentialsPrompt final : public ICredentialsPrompt
{
public:
    bool askCredentials(const QString& url, const QString& realm, QString& user, QString& password) override;

    void queueCredentials(const QString& user, const QString& password);
    QList<AskedCredentials> asked() const;
    void clear();

private:
    mutable QMutex m_mutex;
    std::deque<std::pair<QString, QString>> m_answers;
    QList<AskedCredentials> m_asked;
};

} // namespace arvella::platform
