#pragma once

#include "platform/web/IWebTransport.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <deque>

namespace arvella::platform {

// What the simulated web answers for one address.
struct SimWebResponse
{
    qint32 status = 200;            // HTTP status; ignored for ftp
    QByteArray statusText = "OK";
    WebHeaders headers;
    QByteArray body;
    WebError failure;               // when set, the request fails with it and no reply comes
    qint64 breakAfterBytes = -1;    // when >= 0, the body breaks off after this many bytes...
    WebError breakError;            // ...with this failure (PartialFile when unset)
    qint64 latencyMs = 0;           // virtual time before the reply; beyond the connect timeout it
                                    // fails with OperationTimedOut
    QString user;                   // when not empty, the credentials the address demands: http
    QString password;               // replies 401 without them, ftp refuses the login
};

// Simulated web for tests and headless runs: a table of address -> reply, served in small chunks
// on the virtual clock, with failures injected on demand. Addresses are compared in their encoded
// form without fragment. An address missing from the table answers 404 "Not Found" over http and
// RemoteFileNotFound over ftp. Every request is recorded (posts with their bodies). Thread-safe.
//
// An ftp upload (WebMethod::Upload) stores its body under its address, from where later
// downloads are served; an address whose response holds a failure refuses the upload with it.
//
// An ftp server logs every request in before it looks for the file. A server with accounts
// (addFtpAccount) refuses a login that names a user unless the name and password are one of its
// accounts (LoginDenied, whatever file was asked for); anonymous logins (no user name, or
// "anonymous" with any password) are let in, as on a public server. A server without accounts lets
// everyone in.
class SimWebTransport final : public IWebTransport
{
public:
    void setResponse(const QString& url, const SimWebResponse& response);
    void removeResponse(const QString& url);
    // Adds an account to the ftp server of serverUrl (its host and port; the path does not matter).
    void addFtpAccount(const QString& serverUrl, const QString& user, const QString& password);
    // Forgets every response, account, injected failure and recorded request.
    void clear();

    // The next open fails with error before any reply, whatever the table says.
    void failNextOpen(const WebError& error);

    // Every request that reached the simulated network, oldest first.
    QList<WebRequest> requests() const;
    void clearRequests();

    // Bytes each read hands out at most, so that callers' read loops are exercised.
    static constexpr qint64 ChunkBytes = 4096;

protected:
    std::unique_ptr<IWebTransfer> openOnce(const WebRequest& request, WebError& error) override;

private:
    struct FtpAccount
    {
        QString user;
        QString password;
    };

    static QString key(const QString& url);
    static QString ftpServerKey(const QString& url);
    // Whether the ftp server of request.url lets its user in. Call with the mutex held.
    bool ftpLoginAccepted(const WebRequest& request) const;

    mutable QMutex m_mutex;
    QHash<QString, SimWebResponse> m_responses;
    QHash<QString, QList<FtpAccount>> m_ftpAccounts;
    std::deque<WebError> m_openFailures;
    QList<WebRequest> m_requests;
};

} // namespace arvella::platform
