#pragma once

#include "platform/web/ICredentialsPrompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for the user name and password a web server demands (HTTP 401 or 407), naming the server
// and the realm it gave. The password is masked while typed and never logged.
class CredentialsDialog : public QDialog
{
    Q_OBJECT

public:
    // url is the address asked for: the dialog shows its scheme, host and port only.
    CredentialsDialog(const QString& url, const QString& realm, QWidget* parent);

    // The server as shown: "scheme://host[:port]".
    static QString serverOf(const QString& url);

    void setUser(const QString& user);
    QString user() const;
    QString password() const;

private:
    QLabel* m_serverLabel = nullptr;
    QLabel* m_realmLabel = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
};

// The credentials prompt of the real platform: a CredentialsDialog run through the prompts
// interface (so it belongs to the run window during a run, and tests answer it with SimPrompts),
// on the application's thread whichever thread asks. Without a QApplication it cancels.
class DialogCredentialsPrompt final : public arvella::platform::ICredentialsPrompt
{
public:
    bool askCredentials(const QString& url, const QString& realm, QString& user, QString& password) override;

private:
    bool askHere(const QString& url, const QString& realm, QString& user, QString& password);
};
