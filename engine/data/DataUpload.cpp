/*
 * Takes the finished text of a data file to its destination, whole and in one piece. deliver turns
 * the text into bytes, then loops over the writer that fits the location kind: writeWholeFile,
 * sendByFtp, or uploadQuery followed by sendByHttp. The loop and the senders share m_attempts:
 * deliver counts with it, the senders read it to learn whether the participant must be told of a
 * failure, and sendByHttp raises it to end the loop early. When the attempts are used up, the
 * caller's backupSave decides the result.
 */
#include "engine/data/DataUpload.h"

#include "engine/files/ARCrypt.h"
#include "engine/files/Compression.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/host/EngineReports.h"
#include "engine/host/Logger.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/core/IClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/web/WebTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

const QString BuiltInUploadPassKey = QStringLiteral("{7d3f9a21-5c6e-4b8a-9e12-30c4f1a8b6d5}");
// Read afresh by each uploadQuery call, so a change takes effect with the next upload attempt.
QString g_uploadPassKey = BuiltInUploadPassKey;

const QString UnableToSave =
    QStringLiteral("Arvella was unable to save the data to:\n\n%1.\n\nClick OK to save the data file to your local "
                   "computer. Contact the researchers for instructions on how to send the data file to them.");

// Items of a query in encoded form: every byte but letters, digits and "-._~" escaped.
void appendQueryItem(QByteArray& query, const char* name, const QString& value)
{
    // The query may already hold items from the location itself, so the separator depends on its
    // content, not on which item comes first.
    if (!query.isEmpty())
        query += '&';
    // The name goes in unescaped and must be plain ASCII; a value may hold '&' or '=' because
    // these are escaped.
    query += QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

// Makes the folder entry of a new file durable too; a failure only costs that guarantee.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // fsync needs a descriptor of the folder itself; a read-only one is enough, and O_DIRECTORY
    // refuses anything that is not a folder.
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

QString uploadPassKey()
{
    return g_uploadPassKey;
}

void setUploadPassKey(const QString& key)
{
    g_uploadPassKey = key.isEmpty() ? BuiltInUploadPassKey : key;
}

DataUpload::DataUpload(const DataUploadSettings& settings) : m_settings(settings) {}

qint32 DataUpload::attemptLimit(PathKind kind)
{
    return kind == PathKind::Local || kind == PathKind::Unc ? 1 : MaxAttempts;
}

QByteArray DataUpload::deliveryBytes(const QString& text, bool encrypted, const QString& key)
{
    const QByteArray bytes = text.toUtf8();
    if (!encrypted)
        return bytes;
    return EncryptedDocument::encrypt(bytes, key, PasswordEncoding::Latin1);
}

bool DataUpload::deliver(const QString& text, const std::function<bool()>& backupSave)
{
    m_attempts = 0;
    // Formed once before the loop, so that each attempt sends the same bytes.
    const QByteArray bytes = deliveryBytes(text, m_settings.encrypted, m_settings.key);
    const qint32 limit = attemptLimit(m_settings.locationKind);
    for (;;) {
        bool delivered = false;
        switch (m_settings.locationKind) {
        case PathKind::Local:
        case PathKind::Unc:
            delivered = writeWholeFile(bytes);
            break;
        case PathKind::Ftp:
            delivered = sendByFtp(bytes);
            break;
        case PathKind::Mailto:
            // Nothing is sent to a mail address.
            delivered = true;
            break;
        case PathKind::Http:
        case PathKind::Https: {
            QString url;
            if (uploadQuery(url)) {
                delivered = sendByHttp(url, bytes);
            } else {
                // Counts as a failed attempt like any other: the loop waits and asks uploadQuery
                // again, which reads the host's identity anew.
                log(QStringLiteral("Cannot upload DataFile='%1': the upload address needs a base name and the "
                                   "script path and user id of the host.")
                        .arg(m_settings.fileName));
                reportUnableToSaveOnLastAttempt();
            }
            break;
        }
        default:
            reports::reportEngineError(__LINE__, Source);
            return false;
        }
        // Counted after the attempt, so while a sender runs m_attempts holds the number of earlier
        // attempts: 0, 1, then 2 in the last of three.
        ++m_attempts;
        if (delivered)
            return true;
        // With a limit of 3, failures bring the count to 1 and 2, each followed by a wait, then to
        // 3, which runs the backup save without waiting. With a limit of 1 the first failure leads
        // straight there.
        if (m_attempts >= limit)
            return backupSave ? backupSave() : false;
        // Converts milliseconds to clock counts, multiplying first so that the integer division
        // loses nothing: 5000 ms become 5 * CountsPerSecond.
        platform::clock().sleepFor(RetryWaitMs * platform::CountsPerSecond / 1000);
        // An upload may have made its attempt the last one.
        if (m_attempts >= limit)
            return backupSave ? backupSave() : false;
    }
}

bool DataUpload::uploadQuery(QString& url) const
{
    const WebIdentity identity = webIdentity();
    const QString signature = encryptString(identity.runScriptPath, uploadPassKey());
    if (m_settings.baseName.isEmpty() || identity.runScriptPath.isEmpty() || identity.runUserId.isEmpty())
        return false;

    // Items already in the location's query are kept in front: with "a=1", extension "ardat" and
    // base name "x" the query begins "a=1&Extension=.ardat&AltName=x".
    QUrl address(m_settings.fullPath);
    QByteArray query = address.query(QUrl::FullyEncoded).toLatin1();
    appendQueryItem(query, "Extension", QLatin1Char('.') + m_settings.extension);
    appendQueryItem(query, "AltName", m_settings.baseName);
    appendQueryItem(query, "Signature", signature);
    // The items are percent-encoded already; decoded mode would escape their '%' signs a second
    // time.
    address.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    address = addRunInfoQuery(address, m_settings.groupId, m_settings.subjectId);
    url = QString::fromLatin1(address.toEncoded());
    return true;
}

bool DataUpload::sendByHttp(const QString& url, const QByteArray& bytes)
{
    const QByteArray body = gzCompress(bytes);
    // Even empty input has a gzip header and trailer, so an empty result can only mean that
    // compression failed.
    if (body.isEmpty()) {
        // gzCompress reported why.
        reportUnableToSaveOnLastAttempt();
        return false;
    }

    platform::WebRequest request;
    request.method = platform::WebMethod::Post;
    request.url = url;
    request.userAgent = userAgent().toUtf8();
    request.headers = {
        {"Content-Type", "application/arvella"},
        {"Content-Encoding", "gzip"},
        {"Referer", siteUrl().toUtf8()},
        {"Accept", "*/*"},
        {"Pragma", "no-cache"},
        {"Cache-Control", "no-cache"},
    };
    request.body = body;
    request.user = m_settings.userId;
    request.password = m_settings.password;
    request.followRedirects = false;

    platform::WebError error;
    const std::unique_ptr<platform::IWebTransfer> transfer = platform::webTransport().open(request, error);
    // No transfer means no HTTP status to judge by; m_attempts stays as it is, so deliver may try
    // again.
    if (!transfer) {
        platform::setLastWebError(error);
        reports::reportInternetError(error.code, error.text);
        reportUnableToSaveOnLastAttempt();
        return false;
    }

    const qint32 status = transfer->status();
    if (status >= 200 && status < 300) {
        log(QStringLiteral("Uploaded DataFile='%1'. Sent %2 bytes (%3 compressed), HTTP status %4.")
                .arg(m_settings.fileName)
                .arg(bytes.size())
                .arg(body.size())
                .arg(status));
        return true;
    }
    const QByteArray statusText = transfer->statusText().trimmed();
    log(QStringLiteral("Upload of DataFile='%1' failed with HTTP status %2 %3.")
            .arg(m_settings.fileName)
            .arg(status)
            .arg(QString::fromLatin1(statusText)));
    // Only a server error may pass; the same request would meet any other answer again.
    if (status < 500)
        m_attempts = MaxAttempts - 1;
    // Must follow the raise above. A 404 on the first attempt sets m_attempts to 2, so the message
    // appears now and deliver counts 3 and turns to the backup save; a 503 leaves it at 0, so
    // nothing is shown and a retry follows.
    reportUnableToSaveOnLastAttempt();
    return false;
}

bool DataUpload::sendByFtp(const QByteArray& bytes)
{
    QUrl address(m_settings.fullPath);
    const QString path = address.path();
    // Keeps the folder and replaces the last part: "/data/old.dat" with file name "new.dat" gives
    // "/data/new.dat". setPath takes decoded text, so a blank or '%' in the name is escaped when
    // the address is encoded.
    address.setPath(path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + m_settings.fileName);

    platform::WebRequest request;
    request.method = platform::WebMethod::Upload;
    request.url = QString::fromLatin1(address.toEncoded());
    request.userAgent = userAgent().toUtf8();
    request.body = bytes;
    request.user = m_settings.userId;
    request.password = m_settings.password;

    platform::WebError error;
    const std::unique_ptr<platform::IWebTransfer> transfer = platform::webTransport().open(request, error);
    // The outcome rests on the transfer alone; no status is examined afterwards as it is for HTTP.
    if (!transfer) {
        platform::setLastWebError(error);
        reports::reportInternetError(error.code, error.text);
        reportUnableToSaveOnLastAttempt();
        return false;
    }
    // The password never goes into the log: the address is logged without its user information.
    log(QStringLiteral("Stored DataFile='%1' by ftp. Sent %2 bytes.")
            .arg(address.toDisplayString(QUrl::RemoveUserInfo))
            .arg(bytes.size()));
    return true;
}

bool DataUpload::writeWholeFile(const QByteArray& bytes)
{
    const QString path = Path::localFileName(m_settings.fullPath);
    bool written = false;
    // An empty result means the path has no local counterpart, so there is nothing to open and
    // ENOENT is reported in its place.
    if (path.isEmpty()) {
        reports::reportFileError(m_settings.fullPath, QStringLiteral("No such file or directory (no folder is set for its drive or share)"),
                                 ENOENT, __LINE__, Source);
    } else {
        QFile file(path);
        // Truncate discards the old content as soon as the open succeeds, so a later failure does
        // not bring it back.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reports::reportFileError(file, __LINE__, Source);
        } else if (file.write(bytes) != bytes.size()) {
            reports::reportFileError(file, __LINE__, Source);
        } else if (!file.flush()) {
            // Has to come before fdatasync, which covers only what the system has received, not
            // what QFile still buffers.
            reports::reportFileError(file, __LINE__, Source);
        } else if (::fdatasync(file.handle()) != 0) {
            // Saved at once, since the calls that build the message may change errno. QFile knows
            // nothing of this error, so the code is passed on by hand.
            const int code = errno;
            reports::reportFileError(path, QString::fromLocal8Bit(std::strerror(code)), code, __LINE__, Source);
        } else {
            written = true;
        }
        file.close();
        if (written) {
            syncFolderOf(path);
            const qint64 size = QFileInfo(path).size();
            // Compares the size the file system reports with the bytes sent. A mismatch is logged
            // and raised as a script warning, but the result stays true, so neither the message
            // below nor the backup save follows.
            if (size == bytes.size()) {
                log(QStringLiteral("Wrote DataFile='%1'. Final FileSize=%2 bytes.").arg(path).arg(size));
            } else {
                log(QStringLiteral("Wrote DataFile='%1'. File size validation failure! Expected %2 bytes but found %3 "
                                   "bytes!")
                        .arg(path)
                        .arg(bytes.size())
                        .arg(size));
                notifyScriptWarning(QStringLiteral("Data file write size validation failure! Expected %1 bytes but "
                                                   "found %2 bytes in file '%3'")
                                        .arg(bytes.size())
                                        .arg(size)
                                        .arg(path));
            }
        }
    }
    // Told directly, because a local or UNC file has a single attempt, during which m_attempts is
    // 0 and reportUnableToSaveOnLastAttempt would stay silent.
    if (!written)
        notifyExecutionError(UnableToSave, m_settings.fileName);
    return written;
}

void DataUpload::reportUnableToSaveOnLastAttempt() const
{
    // Holds when two attempts have gone before, or when sendByHttp has raised the count; earlier
    // failures stay silent because a retry may still succeed.
    if (m_attempts >= MaxAttempts - 1)
        notifyExecutionError(UnableToSave, m_settings.fileName);
}

void DataUpload::log(const QString& text) const
{
    // Without a logger the text is dropped and delivery goes on.
    if (Logger* logger = Logger::instance())
        logger->log(text);
}

} // namespace arvella
