/*
 * Encrypts and decrypts whole documents with a password, and sorts file names into encrypted,
 * legacy and current kinds by their suffix. Both directions replace an empty password with a
 * process-wide setting, turn the text into key bytes and run ARCrypt over the whole array. A zero
 * byte appended before encryption is the sole check on decryption, which may try a second password
 * encoding. The two password settings share one mutex, and their accessors exchange copies, so
 * callers never hold the lock.
 */
#include "engine/files/EncryptedDocument.h"

#include "engine/files/Path.h"

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <initializer_list>

namespace arvella {

namespace {

// Built-in values of the two password settings: GUIDs of our own, in the form the settings hold.
const QString BuiltInDefaultFilePassword = QStringLiteral("b291804f-15D4-4dBc-895c-53971A60664c");
const QString BuiltInHostPasswordKey = QStringLiteral("{50763c48-4D11-4FDD-9650-9AF3F028fA34}");

struct PasswordSettings
{
    QMutex mutex;
    QString defaultFilePassword = BuiltInDefaultFilePassword;
    QString hostPasswordKey = BuiltInHostPasswordKey;
};

PasswordSettings& passwordSettings()
{
    // Built on first use; C++ lets just one thread run the initialisation, so the mutex exists
    // before anyone locks it.
    static PasswordSettings settings;
    return settings;
}

bool suffixIsOneOf(const QString& suffix, std::initializer_list<const char*> suffixes)
{
    for (const char* candidate : suffixes) {
        if (suffix.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString passwordOrDefault(const QString& password)
{
    // defaultFilePassword() takes the settings mutex, which is not recursive, so this must not be
    // called with that mutex held.
    return password.isEmpty() ? defaultFilePassword() : password;
}

// The plaintext under one key encoding, or an empty array when its last byte is not zero.
bool decryptWith(const QByteArray& fileBytes, const QString& password, PasswordEncoding encoding,
                 QByteArray& plain)
{
    return ARCrypt::decrypt(fileBytes, passwordBytes(password, encoding), plain) && !plain.isEmpty() &&
           plain.back() == '\0';
}

} // namespace

QString defaultFilePassword()
{
    PasswordSettings& settings = passwordSettings();
    QMutexLocker lock(&settings.mutex);
    // The returned copy is made before the lock is released.
    return settings.defaultFilePassword;
}

void setDefaultFilePassword(const QString& password)
{
    PasswordSettings& settings = passwordSettings();
    QMutexLocker lock(&settings.mutex);
    // The stored value is therefore never empty, so passwordOrDefault always yields a password.
    settings.defaultFilePassword = password.isEmpty() ? BuiltInDefaultFilePassword : password;
}

QString hostPasswordKey()
{
    PasswordSettings& settings = passwordSettings();
    QMutexLocker lock(&settings.mutex);
    return settings.hostPasswordKey;
}

void setHostPasswordKey(const QString& key)
{
    PasswordSettings& settings = passwordSettings();
    QMutexLocker lock(&settings.mutex);
    settings.hostPasswordKey = key.isEmpty() ? BuiltInHostPasswordKey : key;
}

QString fileSuffix(const QString& path)
{
    const PathKind kind = Path::kind(path);
    if (kind == PathKind::Http || kind == PathKind::Https || kind == PathKind::Ftp) {
        // The query and the fragment of a URL are no part of its file name.
        const QString urlPath = QUrl(path).path();
        if (urlPath != path)
            return fileSuffix(urlPath);
    }
    const qsizetype nameStart =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers a dot in a folder name as well as no dot: in "dir.v2/readme" the dot is at 3 and the
    // name starts at 7.
    if (dot < nameStart)
        return QString();
    return path.mid(dot + 1);
}

bool isEncryptedExtension(const QString& suffix)
{
    return suffixIsOneOf(suffix, {"arv", "arxc", "ardatc"});
}

bool isLegacyExtension(const QString& suffix)
{
    return suffixIsOneOf(suffix, {"arv", "exp", "dat"});
}

bool isCurrentExtension(const QString& suffix)
{
    return suffixIsOneOf(suffix, {"arx", "arxc", "ardat", "ardatc"});
}

bool isLegacyFile(const QString& path)
{
    return isLegacyExtension(fileSuffix(path));
}

bool isCurrentFormatFile(const QString& path)
{
    return isCurrentExtension(fileSuffix(path));
}

QByteArray EncryptedDocument::encrypt(const QByteArray& document, const QString& password,
                                      PasswordEncoding encoding)
{
    QByteArray plain = document;
    // Even an empty document becomes one byte of ciphertext, so decrypt can report a file of no
    // bytes as Empty.
    plain.append('\0');
    QByteArray cipher;
    ARCrypt::encrypt(plain, passwordBytes(passwordOrDefault(password), encoding), cipher);
    return cipher;
}

EncryptedDocument::Status EncryptedDocument::decrypt(const QByteArray& fileBytes, const QString& password,
                                                     PasswordEncoding encoding, QByteArray& document,
                                                     PasswordEncoding* usedEncoding)
{
    if (fileBytes.isEmpty())
        return Status::Empty;
    // Fetched once, so both attempts use the same password even if another thread changes the
    // setting in between.
    const QString effective = passwordOrDefault(password);

    QByteArray plain;
    PasswordEncoding used = encoding;
    if (!decryptWith(fileBytes, effective, used, plain)) {
        // Only a non-ASCII password has a second, different key to try.
        if (!hasNonAsciiCharacters(effective))
            return Status::WrongPassword;
        used = otherPasswordEncoding(encoding);
        // Equal key bytes would only repeat the failed attempt. For "é" they differ: E9 in
        // Latin-1, C3 A9 in UTF-8.
        if (passwordBytes(effective, used) == passwordBytes(effective, encoding) ||
            !decryptWith(fileBytes, effective, used, plain))
            return Status::WrongPassword;
    }
    // decryptWith has established that plain is not empty and ends in zero, so this removes only
    // the added byte.
    plain.chop(1);
    document = plain;
    if (usedEncoding != nullptr)
        *usedEncoding = used;
    return Status::Ok;
}

} // namespace arvella
