/*
 * Turns single requests made by a backend into a complete fetch. open calls openOnce again for
 * each redirect it accepts, rewriting its own copy of the request, and wraps the final reply in a
 * transfer that enforces the body limit. Failures of opening and of reading through that wrapper
 * both go into the thread's last error, which is why readWebBody merely returns false.
 */
#include "platform/web/IWebTransport.h"

#include <QUrl>

namespace arvella::platform {

namespace {

bool isRedirectStatus(qint32 status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

// Holds a transfer to the body size limit and keeps the thread's last error up to date.
class LimitedTransfer final : public IWebTransfer
{
public:
    LimitedTransfer(std::unique_ptr<IWebTransfer> inner, qint64 maxBodyBytes)
        : m_inner(std::move(inner)), m_maxBodyBytes(maxBodyBytes)
    {
    }

    qint32 status() const override { return m_inner->status(); }
    QByteArray statusText() const override { return m_inner->statusText(); }
    WebHeaders headers() const override { return m_inner->headers(); }
    QString url() const override { return m_inner->url(); }
    WebError error() const override { return m_error.failed() ? m_error : m_inner->error(); }

    // Once a read has failed, every later read fails too, and the stored error takes precedence
    // over the inner transfer's.
    qint64 read(char* buffer, qint64 maximum) override
    {
        if (m_error.failed())
            return -1;
        // A declared length above the limit fails before anything is received.
        if (m_received == 0 && m_maxBodyBytes > 0) {
            bool known = false;
            const qint64 declared = header("Content-Length").trimmed().toLongLong(&known);
            if (known && declared > m_maxBodyBytes)
                return fail(tooLarge());
        }
        const qint64 count = m_inner->read(buffer, maximum);
        if (count < 0) {
            WebError error = m_inner->error();
            if (!error.failed())
                error = {WebErrorCode::PartialFile, QStringLiteral("The transfer broke off")};
            return fail(error);
        }
        // The total is checked after the read, so the chunk that crosses the limit is not reported
        // to the caller. With a limit of 10000 and chunks of 4096 the third read fails at 12288; a
        // body of exactly 10000 passes.
        m_received += count;
        if (m_maxBodyBytes > 0 && m_received > m_maxBodyBytes)
            return fail(tooLarge());
        return count;
    }

private:
    WebError tooLarge() const
    {
        return {WebErrorCode::FileSizeExceeded,
                QStringLiteral("Maximum file size exceeded: the reply is larger than %1 bytes")
                    .arg(m_maxBodyBytes)};
    }

    qint64 fail(const WebError& error)
    {
        m_error = error;
        setLastWebError(error);
        return -1;
    }

    std::unique_ptr<IWebTransfer> m_inner;
    qint64 m_maxBodyBytes;
    qint64 m_received = 0;
    WebError m_error;
};

} // namespace

std::unique_ptr<IWebTransfer> IWebTransport::open(const WebRequest& request, WebError& error)
{
    error = WebError();
    setLastWebError(error);

    WebRequest current = request;
    const QUrl original(request.url);
    // With maxRedirects 5 the counter runs from 0 to 4 for the five redirects followed; a sixth
    // finds it at 5 and fails.
    for (qint32 redirects = 0;; ++redirects) {
        std::unique_ptr<IWebTransfer> transfer = openOnce(current, error);
        if (!transfer) {
            if (!error.failed())
                error = {WebErrorCode::CouldNotConnect, QStringLiteral("No reply")};
            setLastWebError(error);
            return nullptr;
        }

        const QUrl here(current.url);
        const bool web = here.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                         here.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        const QByteArray location = transfer->header("Location").trimmed();
        if (!web || !current.followRedirects || !isRedirectStatus(transfer->status()) || location.isEmpty())
            return std::make_unique<LimitedTransfer>(std::move(transfer), current.settings.maxBodyBytes);

        const QUrl next = here.resolved(QUrl::fromEncoded(location));
        const QString scheme = next.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            error = {WebErrorCode::UnsupportedProtocol,
                     QStringLiteral("Redirect to an unsupported address refused.")};
        } else if (here.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                   scheme == QLatin1String("http")) {
            // The page was asked for over TLS; its content must not silently come in the clear.
            error = {WebErrorCode::InsecureRedirect, QStringLiteral("Redirect to an insecure address refused.")};
        } else if (redirects >= current.settings.maxRedirects) {
            error = {WebErrorCode::TooManyRedirects,
                     QStringLiteral("Number of redirects hit maximum amount (%1)").arg(current.settings.maxRedirects)};
        }
        if (error.failed()) {
            setLastWebError(error);
            return nullptr;
        }
        // A 303, and a 301 or 302 answering a post, continue as a plain get, as browsers do.
        const qint32 status = transfer->status();
        // The status was read first because this closes the reply, before the next request is
        // sent.
        transfer.reset();
        if (status == 303 || (current.method == WebMethod::Post && (status == 301 || status == 302))) {
            current.method = WebMethod::Get;
            current.body.clear();
            current.contentType.clear();
        }
        current.url = QString::fromLatin1(next.toEncoded());
        // Compared with the first address, not the previous hop. Once cleared, the credentials
        // stay gone even if a later redirect returns to the origin.
        if (!sameOrigin(next, original)) {
            current.user.clear();
            current.password.clear();
        }
    }
}

bool readWebBody(IWebTransfer& transfer, QByteArray& out, qint64 limit, qint64 chunkSize)
{
    if (chunkSize <= 0)
        chunkSize = 65536;
    // With limit 10 and chunks of 4 the reads ask for 4, 4 and 2 bytes. The chunk is never zero
    // when read is called, which matters because a count of 0 means the end of the body.
    qint64 chunk = limit > 0 ? qMin(chunkSize, limit) : chunkSize;
    // Counts this call's bytes only; what out held before does not use up the limit.
    qint64 total = 0;
    QByteArray buffer(qsizetype(chunk), Qt::Uninitialized);
    while (limit <= 0 || total < limit) {
        const qint64 count = transfer.read(buffer.data(), chunk);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        out.append(buffer.constData(), qsizetype(count));
        total += count;
        if (limit > 0)
            chunk = qMin(chunk, limit - total);
    }
    return true;
}

} // namespace arvella::platform
