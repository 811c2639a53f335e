#pragma once

#include "engine/files/ARCrypt.h"

#include <QByteArray>
#include <QString>

namespace arvella {

// The password of every encrypted file for which no password was given: one setting shared by all
// components that encrypt or decrypt, so that they agree. Its built-in value is a GUID of our own;
// a deployment that must read files of another origin sets theirs. Never print or log it.
// Safe to call from any thread.
QString defaultFilePassword();
// An empty value returns to the built-in one.
void setDefaultFilePassword(const QString& password);

// The key with which a host other than the desktop shell encrypts the password it hands over
// (a GUID in braces). Same rules as defaultFilePassword.
QString hostPasswordKey();
void setHostPasswordKey(const QString& key);

// The text after the last dot of the path's file name (for a URL, of its path: the query and the
// fragment do not count); empty without a dot.
QString fileSuffix(const QString& path);

// Suffix tests, ignoring case: encrypted "arv", "arxc", "ardatc"; legacy "arv", "exp", "dat";
// current "arx", "arxc", "ardat", "ardatc".
bool isEncryptedExtension(const QString& suffix);
bool isLegacyExtension(const QString& suffix);
bool isCurrentExtension(const QString& suffix);
bool isLegacyFile(const QString& path);
bool isCurrentFormatFile(const QString& path);

// The one format of encrypted files (".arxc", ".ardatc", ".arv"): the RC4 ciphertext of the
// document's bytes followed by one zero byte, with no header. A wrong password cannot be told from
// damage; it shows as a last plaintext byte that is not zero.
class EncryptedDocument
{
public:
    enum class Status
    {
        Ok,            // the document was decrypted
        Empty,         // the file holds no bytes at all
        WrongPassword, // the last plaintext byte was not zero under every key tried
    };

    // The file bytes for the document. An empty password means defaultFilePassword().
    static QByteArray encrypt(const QByteArray& document, const QString& password,
                              PasswordEncoding encoding);

    // Decrypts file bytes into the document (the plaintext without its final zero byte). An empty
    // password means defaultFilePassword(). When the final byte is not zero and the password has
    // non-ASCII characters, the other password encoding is tried once: files written by the other
    // side of the system (engine UTF-8, shell Latin-1) stay readable. usedEncoding, when given,
    // receives the encoding that worked. On failure the document is left unchanged.
    static Status decrypt(const QByteArray& fileBytes, const QString& password, PasswordEncoding encoding,
                          QByteArray& document, PasswordEncoding* usedEncoding = nullptr);
};

} // namespace arvella
