#include "engine/script/ScriptReader.h"

#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/files/TextEncoding.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"

#include <QByteArray>

namespace arvella {

namespace {

// The host kind of the desktop shell, which hands passwords over as they were typed.
constexpr qint32 DesktopHost = 0;

QString effectivePassword(const QString& password)
{
    if (password.isEmpty())
        return defaultFilePassword();
    if (webIdentity().applicationMode != DesktopHost)
        return decryptString(password, hostPasswordKey());
    return password;
}

// Scripts saved by this system are UTF-8; older encrypted ones hold 8-bit text, which Latin-1
// reads byte for byte.
QString decodeDecryptedScript(const QByteArray& bytes)
{
    QString text;
    if (decodeText(bytes, text, DecodeOrder::Utf8))
        return text;
    return QString::fromLatin1(bytes);
}

bool readEncryptedScript(QString& text, const QString& path, const QString& password, const QString& ftpUser,
                         const QString& ftpPassword)
{
    const QString key = effectivePassword(password);
    QByteArray bytes;
    if (!Path::fetch(bytes, path, ftpUser, ftpPassword)) {
        notifyExecutionError(QStringLiteral("File not found. Please verify that the file path '%1' is correct."), path);
        return false;
    }

    QByteArray plain;
    switch (EncryptedDocument::decrypt(bytes, key, PasswordEncoding::Utf8, plain)) {
    case EncryptedDocument::Status::Ok:
        break;
    case EncryptedDocument::Status::Empty:
        notifyExecutionError(QStringLiteral("Failed to read '%1'. The file is empty."), path);
        return false;
    case EncryptedDocument::Status::WrongPassword:
        notifyExecutionError(QStringLiteral("Failed to read '%1'. The password is incorrect."), path);
        return false;
    }

    const qsizetype end = plain.indexOf('\0');
    if (end >= 0)
        plain.truncate(end);
    if (plain.isEmpty()) {
        // An empty script would build nothing and report nothing: say why instead.
        notifyExecutionError(QStringLiteral("Failed to read '%1'. The file is empty."), path);
        return false;
    }
    text = decodeDecryptedScript(plain);
    return true;
}

bool readPlainScript(QString& text, const QString& path, const QString& suffix, const QString& ftpUser,
                     const QString& ftpPassword)
{
    QByteArray bytes;
    if (!Path::fetch(bytes, path, ftpUser, ftpPassword)) {
        notifyExecutionError(QStringLiteral("Unable to open file '%1'. %2"), path, reports::lastErrorDetail());
        return false;
    }
    QString decoded;
    const int order = isCurrentExtension(suffix) ? DecodeOrder::Utf8 : DecodeOrder::LocaleUtf8ThenAll;
    if (!decodeText(bytes, decoded, order)) {
        // A warning, and the script is read as empty: the build that follows has nothing to build
        // and says so, so the run still fails.
        notifyScriptWarning(QStringLiteral("Could not find a valid encoding for: '%1'.").arg(path));
        text.clear();
        return true;
    }
    text = decoded;
    return true;
}

} // namespace

bool readScript(QString& text, const QString& path, const QString& password, const QString& ftpUser,
                const QString& ftpPassword)
{
    const QString suffix = fileSuffix(path);
    if (isEncryptedExtension(suffix))
        return readEncryptedScript(text, path, password, ftpUser, ftpPassword);
    return readPlainScript(text, path, suffix, ftpUser, ftpPassword);
}

} // namespace arvella
