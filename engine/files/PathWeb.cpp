/*
 * Tests for and downloads files over http, https and ftp through the platform's web transport, and
 * builds the texts that present the engine to web servers. An http(s) address is first made
 * canonical, and its origin then selects any stored credentials. urlExists may ask a person for
 * credentials and store them, while httpDownload only reuses what is stored; the ftp functions
 * take theirs from the caller. Each request carries the user agent, which is built from the shared
 * web identity on first use and kept until setWebIdentity replaces that identity.
 */
#include "engine/files/Path.h"

#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/web/GzipInflater.h"
#include "platform/web/ICredentialsPrompt.h"
#include "platform/web/WebTransport.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <sys/utsname.h>

namespace arvella {

namespace {

// Reports name this file and the line that found the failure.
const QString Source = reports::sourceName(__FILE__);

constexpr qint64 ChunkBytes = 65536;

// The maker's web domain; the site URL and the service base are on its "www" host.
const QString MakerDomain = QStringLiteral("arvella.org");

// Indexed directly by applicationMode, so the order is part of the contract: a new name goes at
// the end, and editionName picks up the new length through std::size.
const char* const EditionNames[] = {
    "ArvellaDesktop", "ArvellaActiveX", "ArvellaWeb", "ArvellaDotNet", "ArvellaJava", "ArvellaPlayer",
};

// The web identity and the texts built from it; engine thread only, like the rest of this module.
WebIdentity g_identity;
// Empty means not built yet. Both cached texts depend on g_identity, so whatever changes the
// identity has to clear them as well.
QString g_userAgent;
QString g_siteUrl;

// Simulated runs (monkey or fast) never ask for credentials; outside a run nothing is simulated.
bool isSimulatedRun()
{
    const RunContext* context = RunContext::current();
    return context != nullptr && context->isSimulatedRun();
}

// Credentials a person gave for an origin ("scheme://host:port"), reused for later requests there
// as a browser session would.
struct Credentials
{
    QString user;
    QString password;
};
// Keyed by originOf. Only urlExists inserts, and only after the server has accepted the request;
// httpDownload reads it, and forgetCredentials empties it.
QHash<QString, Credentials> g_credentials;

QString originOf(const QString& url)
{
    const QUrl parsed(url);
    return QStringLiteral("%1://%2:%3")
        .arg(parsed.scheme().toLower(), parsed.host().toLower())
        .arg(parsed.port(parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

// Gives system name, release and machine in the form "Linux 6.1.0; x86_64", or plain "Linux" when
// uname fails, so the user agent never has an empty system part.
QString unameDescription()
{
    utsname names{};
    if (::uname(&names) != 0)
        return QStringLiteral("Linux");
    return QStringLiteral("%1 %2; %3")
        .arg(QString::fromLocal8Bit(names.sysname), QString::fromLocal8Bit(names.release),
             QString::fromLocal8Bit(names.machine));
}

platform::WebRequest requestFor(const QString& url)
{
    platform::WebRequest request;
    request.url = url;
    request.userAgent = userAgent().toUtf8();
    return request;
}

// The status text kept for a failed status: the server's text, else "HTTP status code %1".
QString statusDetail(const platform::IWebTransfer& transfer)
{
    const QByteArray text = transfer.statusText().trimmed();
    if (!text.isEmpty())
        return QString::fromLatin1(text);
    return QStringLiteral("HTTP status code %1").arg(transfer.status());
}

// A proxy (407) sends its challenge in a different header from a web server (401). Only a quoted
// realm is recognised: a challenge of Basic realm="Files" gives "Files", anything else an empty
// text.
QString realmOf(const platform::IWebTransfer& transfer)
{
    const QByteArray challenge =
        transfer.header(transfer.status() == 407 ? "Proxy-Authenticate" : "WWW-Authenticate");
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("realm=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption)
            .match(QString::fromLatin1(challenge));
    return match.hasMatch() ? match.captured(1) : QString();
}

void reportTransferError(const platform::WebError& error)
{
    platform::setLastWebError(error);
    reports::reportInternetError(error.code, error.text);
}

} // namespace

namespace Path {

QString normalizeSiteUrl(const QString& url)
{
    QUrl parsed(url);
    const QString host = parsed.host().toLower();
    const bool site = host == MakerDomain || host.endsWith(QLatin1Char('.') + MakerDomain);
    if (!parsed.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive) || !site)
        return url;
    // Only the path is lowered, since query values may depend on case: "/Docs/A.txt?Key=B" becomes
    // "/docs/a.txt?Key=B".
    parsed.setPath(parsed.path().toLower());
    return parsed.toString();
}

bool canonicalUrl(const QString& url, QString& out)
{
    const QUrl parsed(normalizeSiteUrl(url));
    // A scheme and a host are required on top of QUrl's own check, because QUrl also accepts
    // relative references such as "a/b.png" as valid. On failure out keeps its old value.
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) {
        reportTransferError({platform::WebErrorCode::UrlMalformed,
                             QStringLiteral("URL using bad/illegal format or missing URL: %1").arg(url)});
        return false;
    }
    // toEncoded yields pure ASCII, so the Latin-1 conversion loses nothing.
    out = QString::fromLatin1(parsed.toEncoded());
    return true;
}

// Length is a limit on the way in and a byte count on the way out. It is written only on success;
// after a failure it still holds the limit, and the buffer is empty.
bool ftpDownload(const QString& url, const QString& user, const QString& password, qint64& length, QByteArray& buffer)
{
    reports::clearLastErrorDetail();
    buffer.clear();
    platform::WebRequest request = requestFor(url);
    request.user = user;
    request.password = password;
    platform::WebError error;
    std::unique_ptr<platform::IWebTransfer> transfer = platform::webTransport().open(request, error);
    if (!transfer) {
        reportTransferError(error);
        return false;
    }
    if (!platform::readWebBody(*transfer, buffer, length > 0 ? length : 0, ChunkBytes)) {
        reportTransferError(transfer->error());
        // A transfer that breaks off may have delivered some bytes already; they are dropped so
        // that a caller never sees part of a file.
        buffer.clear();
        return false;
    }
    length = buffer.size();
    return true;
}

bool ftpFetch(QByteArray& out, const QString& url, const QString& user, const QString& password, qint64 maximum)
{
    // ftpDownload overwrites its length argument, so it gets a local copy of the limit.
    qint64 length = maximum;
    QByteArray buffer;
    const bool read = ftpDownload(url, user, password, length, buffer);
    out = read ? buffer : QByteArray();
    return read;
}

bool ftpExists(const QString& url, const QString& user, const QString& password)
{
    platform::WebRequest request = requestFor(url);
    request.user = user;
    request.password = password;
    platform::WebError error;
    // Opened is enough: closing the transfer unread ends it.
    if (!platform::webTransport().open(request, error)) {
        reportTransferError(error);
        return false;
    }
    return true;
}

bool urlExists(const QString& url, bool quiet)
{
    reports::clearLastErrorDetail();
    QString canonical;
    if (!canonicalUrl(url, canonical))
        return false;
    const QString origin = originOf(canonical);
    Credentials credentials = g_credentials.value(origin);
    // Each pass opens a new transfer with the current credentials, first the stored ones or none.
    // The prompt edits the same variables, so a further pass sends what was just entered. The loop
    // ends with a transport failure, a status below 400, or an error status for which no new
    // credentials were given.
    for (;;) {
        platform::WebRequest request = requestFor(canonical);
        request.user = credentials.user;
        request.password = credentials.password;
        platform::WebError error;
        std::unique_ptr<platform::IWebTransfer> transfer = platform::webTransport().open(request, error);
        if (!transfer) {
            if (quiet)
                reports::setLastErrorDetail(QStringLiteral("%1 (Error code: %2)").arg(error.text).arg(error.code));
            else
                reportTransferError(error);
            return false;
        }
        const qint32 status = transfer->status();
        // In a simulated run, or when the prompt is missing or declined, 401 and 407 fall through
        // and are handled like any other failed status.
        if ((status == 401 || status == 407) && !isSimulatedRun()) {
            platform::ICredentialsPrompt* prompt = platform::credentialsPrompt();
            if (prompt && prompt->askCredentials(canonical, realmOf(*transfer), credentials.user, credentials.password))
                continue;
        }
        if (status < 400) {
            // Stored only now, after the server has accepted them, so a mistyped password never
            // reaches the later requests to this origin.
            if (!credentials.user.isEmpty())
                g_credentials.insert(origin, credentials);
            return true;
        }
        reports::setLastErrorDetail(statusDetail(*transfer));
        if (!quiet)
            notifyExecutionError(QStringLiteral("Could not load file %1. %2"), canonical, reports::lastErrorDetail());
        return false;
    }
}

// Never prompts: a 401 here is an ordinary failure unless an earlier urlExists stored credentials
// for the origin. The result is moved into out only at the very end, so out is empty after every
// failure.
bool httpDownload(QByteArray& out, const QString& url, qint64 maximum)
{
    out.clear();
    reports::clearLastErrorDetail();
    QString canonical;
    if (!canonicalUrl(url, canonical))
        return false;

    platform::WebRequest request = requestFor(canonical);
    request.headers = {{"Accept-Encoding", "gzip"}};
    const Credentials credentials = g_credentials.value(originOf(canonical));
    request.user = credentials.user;
    request.password = credentials.password;
    platform::WebError error;
    std::unique_ptr<platform::IWebTransfer> transfer = platform::webTransport().open(request, error);
    if (!transfer) {
        reportTransferError(error);
        return false;
    }

    if (transfer->status() >= 400) {
        reports::setLastErrorDetail(statusDetail(*transfer));
        // While a script is built, its builder reports the failure with the element it belongs to.
        if (!reports::scriptIsBuilding())
            notifyExecutionError(QStringLiteral("Could not load file %1. %2"), canonical, reports::lastErrorDetail());
        return false;
    }

    // A gzip body is read whole and inflated before any cut: the limit counts inflated bytes.
    const bool gzip = transfer->header("Content-Encoding").trimmed().compare("gzip", Qt::CaseInsensitive) == 0;
    QByteArray body;
    if (!platform::readWebBody(*transfer, body, gzip ? 0 : maximum, ChunkBytes)) {
        reportTransferError(transfer->error());
        return false;
    }
    // A reply without any bytes counts as a failure even when its status is good. The test looks
    // at the body as received, before inflation.
    if (body.isEmpty()) {
        reports::reportEngineError(__LINE__, Source);
        return false;
    }
    if (gzip) {
        const qint64 inflatedLimit = request.settings.maxInflatedBytes;
        // The smaller of the two limits applies, and which one it is decides what reaching it
        // means. With maximum 1000 and a transport limit of 5000, inflation stops at 1000 and the
        // download succeeds; with maximum 9000 it stops at 5000 and is reported as too large. A
        // transport limit of 0 or less leaves the caller's as the only one.
        const bool cutByCaller = maximum > 0 && (inflatedLimit <= 0 || maximum <= inflatedLimit);
        QByteArray inflated;
        switch (platform::GzipInflater::inflate(body, cutByCaller ? maximum : inflatedLimit, inflated)) {
        case platform::GzipInflater::Result::Corrupt:
            reportTransferError({platform::WebErrorCode::BadContentEncoding,
                                 QStringLiteral("The reply's gzip data could not be inflated")});
            return false;
        case platform::GzipInflater::Result::LimitReached:
            if (!cutByCaller) {
                reportTransferError({platform::WebErrorCode::FileSizeExceeded,
                                     QStringLiteral("The inflated reply is larger than %1 bytes").arg(inflatedLimit)});
                return false;
            }
            break;
        case platform::GzipInflater::Result::Inflated:
            break;
        }
        body = std::move(inflated);
    }
    // Holds the caller's limit for plain and inflated bodies alike, whatever amount the reading
    // step delivered.
    if (maximum > 0 && body.size() > maximum)
        body.truncate(qsizetype(maximum));
    out = std::move(body);
    return true;
}

void forgetCredentials()
{
    g_credentials.clear();
}

} // namespace Path

// Numbers outside the table give an empty text instead of reading past its end: 5 is the last
// valid one, 6 and -1 are empty.
QString editionName(qint32 applicationMode)
{
    if (applicationMode < 0 || applicationMode >= qint32(std::size(EditionNames)))
        return QString();
    return QString::fromLatin1(EditionNames[applicationMode]);
}

QString editionName()
{
    return editionName(g_identity.applicationMode);
}

QString userAgent()
{
    if (g_userAgent.isEmpty()) {
        const QString system = g_identity.osVersionName.isEmpty() ? unameDescription() : g_identity.osVersionName;
        // The three texts are filled in by a single arg call, so a "%1" inside the version or
        // system name is not taken for a placeholder.
        g_userAgent = QStringLiteral("Mozilla/5.0 (compatible; %1/%2; %3)")
                          .arg(editionName(), g_identity.versionText, system);
    }
    return g_userAgent;
}

QString siteUrl()
{
    if (g_siteUrl.isEmpty())
        g_siteUrl = QStringLiteral("http://www.%1/%2").arg(MakerDomain, editionName());
    return g_siteUrl;
}

QString makerDomain()
{
    return MakerDomain;
}

QUrl serviceHostUrl(const QString& servicePath)
{
    QUrl base;
    if (qEnvironmentVariableIsSet("AR4SERVICEHOST"))
        base = QUrl(qEnvironmentVariable("AR4SERVICEHOST"));
    else
        base = QUrl(QStringLiteral(ARVELLA_SERVICE_HOST));
    // A path beside a host needs its slash to be written out at all.
    QString path = servicePath;
    if (!base.host().isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // setPath takes decoded text, so a "?" or "%" in servicePath becomes part of the path itself;
    // a query has to be added to the returned URL.
    base.setPath(path);
    return base;
}

QUrl addRunInfoQuery(const QUrl& url, qint32 groupId, qint32 subjectId)
{
    return addRunInfoQuery(url, QString::number(groupId), QString::number(subjectId));
}

// Existing query items stay in front, and nothing is checked for duplicates, so a second call on
// the result adds a second set. Empty values are still sent, as in "UserID=".
QUrl addRunInfoQuery(const QUrl& url, const QString& groupId, const QString& subjectId)
{
    const std::pair<const char*, QString> items[] = {
        {"ScriptPath", g_identity.runScriptPath},
        {"UserID", g_identity.runUserId},
        {"Version", g_identity.versionText},
        {"GroupID", groupId},
        {"SubjectID", subjectId},
        {"IpAddress", g_identity.ipAddress},
        {"MacAddress", g_identity.macAddress},
    };
    // Built as encoded text: every byte but letters, digits and "-._~" is escaped, and nothing
    // may decode it again on the way.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // A value such as "c:\exp a" becomes "c%3A%5Cexp%20a", so "&" or "=" inside a value cannot
        // split the query.
        query += QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl result = url;
    result.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return result;
}

WebIdentity webIdentity()
{
    return g_identity;
}

// Replaces the whole identity. To change one field, start from a copy given by webIdentity(), or
// the fields set by others are lost.
void setWebIdentity(const WebIdentity& identity)
{
    g_identity = identity;
    g_userAgent.clear();
    g_siteUrl.clear();
}

} // namespace arvella
