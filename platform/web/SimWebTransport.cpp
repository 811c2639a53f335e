/*
 * Plays the web from a table in memory. Each openOnce records the request, then lets an injected
 * failure, the address's latency, its own failure and its credentials decide in that order, and
 * only then serves the body. The table, accounts, failures and record share one mutex, which is
 * held for the lookup but not while the clock sleeps. Transfers work on their own copy of the
 * response, so later changes to the table do not reach a reply already open.
 */
#include "platform/web/SimWebTransport.h"

#include "platform/core/PerformanceCounter.h"

#include <QMutexLocker>
#include <QUrl>

#include <cstring>

namespace arvella::platform {

namespace {

constexpr qint64 CountsPerMs = CountsPerSecond / 1000;

class SimWebTransfer final : public IWebTransfer
{
public:
    // The status is passed apart from the response because ftp replies and the 401 refusal do not
    // use the one stored there.
    SimWebTransfer(const QString& url, const SimWebResponse& response, qint32 status, QByteArray statusText)
        : m_url(url), m_response(response), m_status(status), m_statusText(std::move(statusText))
    {
    }

    qint32 status() const override { return m_status; }
    QByteArray statusText() const override { return m_statusText; }
    WebHeaders headers() const override { return m_response.headers; }
    QString url() const override { return m_url; }
    WebError error() const override { return m_error; }

    qint64 read(char* buffer, qint64 maximum) override
    {
        if (m_error.failed())
            return -1;
        qint64 end = m_response.body.size();
        // A break point at or past the body's size has no effect. With 10000 bytes and a break at
        // 5000, full-sized reads give 4096, 904 and then -1.
        const bool breaks = m_response.breakAfterBytes >= 0 && m_response.breakAfterBytes < end;
        if (breaks)
            end = m_response.breakAfterBytes;
        if (m_position >= end) {
            if (breaks) {
                m_error = m_response.breakError.failed()
                              ? m_response.breakError
                              : WebError{WebErrorCode::PartialFile, QStringLiteral("Transferred a partial file")};
                return -1;
            }
            return 0;
        }
        const qint64 count = qMin(qMin(maximum, SimWebTransport::ChunkBytes), end - m_position);
        std::memcpy(buffer, m_response.body.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }

private:
    QString m_url;
    SimWebResponse m_response;
    qint32 m_status;
    QByteArray m_statusText;
    qint64 m_position = 0;
    WebError m_error;
};

bool isFtp(const QString& url)
{
    return QUrl(url).scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString SimWebTransport::key(const QString& url)
{
    return QString::fromLatin1(QUrl(url).adjusted(QUrl::RemoveFragment).toEncoded());
}

void SimWebTransport::setResponse(const QString& url, const SimWebResponse& response)
{
    QMutexLocker lock(&m_mutex);
    m_responses.insert(key(url), response);
}

void SimWebTransport::removeResponse(const QString& url)
{
    QMutexLocker lock(&m_mutex);
    m_responses.remove(key(url));
}

QString SimWebTransport::ftpServerKey(const QString& url)
{
    const QUrl parsed(url);
    return QStringLiteral("%1:%2").arg(parsed.host()).arg(parsed.port(21));
}

void SimWebTransport::addFtpAccount(const QString& serverUrl, const QString& user, const QString& password)
{
    QMutexLocker lock(&m_mutex);
    m_ftpAccounts[ftpServerKey(serverUrl)].append({user, password});
}

bool SimWebTransport::ftpLoginAccepted(const WebRequest& request) const
{
    if (request.user.isEmpty() || request.user == QLatin1String("anonymous"))
        return true;
    const auto server = m_ftpAccounts.constFind(ftpServerKey(request.url));
    if (server == m_ftpAccounts.constEnd())
        return true;
    for (const FtpAccount& account : *server) {
        if (account.user == request.user && account.password == request.password)
            return true;
    }
    return false;
}

void SimWebTransport::clear()
{
    QMutexLocker lock(&m_mutex);
    m_responses.clear();
    m_ftpAccounts.clear();
    m_openFailures.clear();
    m_requests.clear();
}

void SimWebTransport::failNextOpen(const WebError& error)
{
    QMutexLocker lock(&m_mutex);
    // Several failures queue up and are used one per openOnce call, oldest first, so the request
    // that follows a redirect can take one as well.
    m_openFailures.push_back(error);
}

QList<WebRequest> SimWebTransport::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Only the record goes; responses, accounts and pending failures stay.
void SimWebTransport::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

std::unique_ptr<IWebTransfer> SimWebTransport::openOnce(const WebRequest& request, WebError& error)
{
    const bool ftp = isFtp(request.url);
    SimWebResponse response;
    bool known = false;
    bool loggedIn = true;
    {
        // Only this block holds the mutex. The upload below locks it again, and a QMutex is not
        // recursive by default, so still holding it there would deadlock.
        QMutexLocker lock(&m_mutex);
        // Recorded first, so failed requests appear too, and each followed redirect adds an entry
        // of its own.
        m_requests.append(request);
        if (!m_openFailures.empty()) {
            error = m_openFailures.front();
            m_openFailures.pop_front();
            return nullptr;
        }
        const auto found = m_responses.constFind(key(request.url));
        known = found != m_responses.constEnd();
        if (known)
            response = *found;
        if (ftp)
            loggedIn = ftpLoginAccepted(request);
    }

    // A missing ftp file is handled after the login, since an unknown address may still be the
    // target of an upload.
    if (!known && !ftp) {
        response.status = 404;
        response.statusText = "Not Found";
    }

    if (response.latencyMs > 0) {
        // The reply takes virtual time; a server slower than the connect timeout never answers.
        const qint64 limit = request.settings.connectTimeoutMs;
        // With a timeout of 3000 ms and a latency of 5000, the clock moves on by 3000 and the
        // request fails; a latency of exactly 3000 still gets its reply. A timeout of 0 or less
        // sets no bound.
        if (limit > 0 && response.latencyMs > limit) {
            clock().sleepFor(limit * CountsPerMs);
            error = {WebErrorCode::OperationTimedOut,
                     QStringLiteral("Timeout was reached: no reply after %1 ms").arg(limit)};
            return nullptr;
        }
        clock().sleepFor(response.latencyMs * CountsPerMs);
    }
    if (response.failure.failed()) {
        error = response.failure;
        return nullptr;
    }

    // An address missing from the table has no user set and so demands nothing.
    const bool authorised = response.user.isEmpty() ||
                            (request.user == response.user && request.password == response.password);
    if (ftp) {
        // The server's login comes first (with the one a file may demand of its own), then the file.
        if (!loggedIn || !authorised) {
            error = {WebErrorCode::LoginDenied, QStringLiteral("Login denied")};
            return nullptr;
        }
        if (request.method == WebMethod::Upload) {
            // The stored file is served to later downloads.
            SimWebResponse stored;
            // Only the new body and the demanded credentials are kept; headers, latency and a
            // break point set earlier for this address fall back to their defaults.
            stored.body = request.body;
            stored.user = response.user;
            stored.password = response.password;
            QMutexLocker lock(&m_mutex);
            m_responses.insert(key(request.url), stored);
            return std::make_unique<SimWebTransfer>(request.url, SimWebResponse{}, 226, QByteArray());
        }
        if (!known) {
            error = {WebErrorCode::RemoteFileNotFound, QStringLiteral("Remote file not found")};
            return nullptr;
        }
        return std::make_unique<SimWebTransfer>(request.url, response, 226, QByteArray());
    }
    if (request.method == WebMethod::Upload) {
        error = {WebErrorCode::UnsupportedProtocol, QStringLiteral("Uploads go to ftp addresses only")};
        return nullptr;
    }
    if (!authorised) {
        // Built afresh, so nothing of the protected response goes out with the 401.
        SimWebResponse denied;
        denied.headers = {{"WWW-Authenticate", "Basic realm=\"sim\""}};
        denied.body = "Unauthorized";
        return std::make_unique<SimWebTransfer>(request.url, denied, 401, "Unauthorized");
    }
    return std::make_unique<SimWebTransfer>(request.url, response, response.status, response.statusText);
}

} // namespace arvella::platform
