#pragma once

#include <QString>

namespace arvella::platform {

// Asks the person at the machine for a user name and password when a web server demands them
// (HTTP 401 or 407).
class ICredentialsPrompt
{
public:
    virtual ~ICredentialsPrompt() = default;

    // True with the credentials to try; false when the person cancels.
    virtual bool askCredentials(const QString& url, const QString& realm, QString& user, QString& password) = 0;
};

// The process's credentials prompt: SimCredentialsPrompt under the Sim backend; under the Real
// backend the one the host installed with setCredentialsPrompt (it owns the windows), else none,
// and a server that demands credentials is then refused as if the person cancelled.
ICredentialsPrompt* credentialsPrompt();

// Installs prompt as the process's (nullptr removes it). The caller keeps ownership.
void setCredentialsPrompt(ICredentialsPrompt* prompt);

} // namespace arvella::platform
