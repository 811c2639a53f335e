#pragma once

#include "engine/files/Path.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace arvella {

// The key that signs the script path in upload addresses (the "Signature" item); the receiving
// web service knows the same value. A GUID in braces; a deployment with a service of its own sets
// theirs. An empty value returns to the built-in one. Never print or log it. Engine thread only.
QString uploadPassKey();
void setUploadPassKey(const QString& key);

// What the delivery of one data file needs, as the data file formed it: its kind and names, the
// server login of the script's data element, the run's ids and the encryption. The data file (the
// main data file, the audit file, a summary or survey data file) fills it in.
struct DataUploadSettings
{
    PathKind locationKind = PathKind::None;
    // Local and Unc: the file's path; Ftp: the address of the file on the server; Mailto, Http
    // and Https: the location itself (for Http(s), the web service's upload address).
    QString fullPath;
    // The file name without folder: the name written on the ftp server, the one the upload
    // reports, and the one named in messages.
    QString fileName;
    QString baseName;
    // The data file's extension without the dot ("ardat", "ardatc", "log", "dat").
    QString extension;
    // The data element's /userid and /password: the login of ftp and web servers. The password
    // is never logged, shown or put in an address.
    QString userId;
    QString password;
    // The run's group and subject ids, as the run keeps them.
    QString groupId;
    QString subjectId;
    bool encrypted = false;
    // The key of an encrypted file (empty: the default file password).
    QString key;
};

// The delivery of a data file's whole text at the end of a run: written in one piece to a local or
// UNC file, stored on an ftp server, or posted gzip-compressed to the web service, with up to three
// attempts 5000 ms apart (one for local and UNC files), and the backup save as the last resort.
// The text is delivered whole, ending as it ends (a data text ends with "\r\n"); an encrypted file
// holds the cipher of its UTF-8 bytes followed by one zero byte, the form every reader of
// encrypted documents expects. Waits go through the platform clock, so simulated runs do not
// sleep. Run thread only.
class DataUpload
{
public:
    // Attempts of ftp and web deliveries; local and UNC files get one.
    static constexpr qint32 MaxAttempts = 3;
    // The wait between two attempts.
    static constexpr qint64 RetryWaitMs = 5000;

    explicit DataUpload(const DataUploadSettings& settings);

    const DataUploadSettings& settings() const { return m_settings; }

    // The attempt limit of a location kind: 1 for Local and Unc, MaxAttempts otherwise.
    static qint32 attemptLimit(PathKind kind);

    // The bytes that are delivered for a text: its UTF-8 form, or, when encrypted, the cipher of
    // the UTF-8 form followed by one zero byte, under the key's Latin-1 bytes (an empty key means
    // the default file password).
    static QByteArray deliveryBytes(const QString& text, bool encrypted, const QString& key);

    // Delivers the text by the location kind; when every attempt failed, the result is that of
    // backupSave (which the data file runs with the whole text). Mailto locations deliver
    // nothing and succeed. A kind outside Local to Https is an engine error and fails without a
    // backup save.
    bool deliver(const QString& text, const std::function<bool()>& backupSave);

    // Attempts made by the latest deliver; an upload that need not be tried again raises it to
    // the last attempt.
    qint32 attempts() const { return m_attempts; }
    void setAttempts(qint32 attempts) { m_attempts = attempts; }

    // The web service's upload address: the full path with "Extension" (a dot and the
    // extension), "AltName" (the base name), "Signature" (the script path that the host handed
    // over, encrypted with the upload pass key) and the run information (script path, user id,
    // version, group and subject ids, IP and MAC address) appended to its query. False when the
    // base name, the host's script path or the host's user id is empty.
    bool uploadQuery(QString& url) const;

    // Posts the gzip form of bytes to url as one "application/arvella" request of announced
    // length, logging in with the data element's user id and password. Only a 2xx status is
    // success; a redirect is never followed (data sent to a moved address is not delivered).
    // A status below 500 (and a reply without a status) makes this the last attempt, since
    // trying again cannot change it; a server error or a network failure may be retried. On the
    // last attempt a failure also tells the participant that the data could not be saved.
    bool sendByHttp(const QString& url, const QByteArray& bytes);

    // Stores bytes as the file name in the folder of the full path's address, on the address's
    // port (21 when it names none), logging in with the data element's user id and password
    // (anonymously without a user id); byte for byte.
    bool sendByFtp(const QByteArray& bytes);

    // Writes bytes as the file at the full path (a UNC path through the path mappings),
    // replacing its content, and makes it durable (fdatasync) before it counts as written.
    bool writeWholeFile(const QByteArray& bytes);

private:
    // "Arvella was unable to save the data to: ..." with the file name, on the last attempt.
    void reportUnableToSaveOnLastAttempt() const;
    void log(const QString& text) const;

    DataUploadSettings m_settings;
    qint32 m_attempts = 0;
};

} // namespace arvella
