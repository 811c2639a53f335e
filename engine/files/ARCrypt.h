#pragma once

#include <QByteArray>
#include <QString>

namespace arvella {

// How a password becomes the bytes that are hashed into the key. The engine's script reader uses
// UTF-8; the shell's documents, the data files and the text cipher use 8-bit Latin-1 (a character
// above U+00FF becomes "?"). Both give the same bytes for an ASCII password.
enum class PasswordEncoding
{
    Utf8,
    Latin1,
};

QByteArray passwordBytes(const QString& password, PasswordEncoding encoding);

// The other of the two password encodings.
PasswordEncoding otherPasswordEncoding(PasswordEncoding encoding);

// True when the password holds a character outside ASCII, so its two encodings differ.
bool hasNonAsciiCharacters(const QString& password);

// The cipher of every encrypted file: RC4 under a key derived from an MD5 digest of the key bytes,
// as the Windows base cryptographic provider derives a default-length RC4 key: the first 5 bytes of
// the digest followed by 11 zero bytes. Files written that way must stay readable, so the
// derivation cannot change. The stream starts at its first byte for every call.
class ARCrypt
{
public:
    static constexpr int KeyLength = 16;
    static constexpr int DigestBytesUsed = 5;

    // Sets out to the ciphertext of plain (same length). Always succeeds; the result is kept for
    // callers written against a provider that could fail.
    static bool encrypt(const QByteArray& plain, const QByteArray& keyBytes, QByteArray& out);
    // Sets out to the plaintext of cipher (same length). Always succeeds, see encrypt.
    static bool decrypt(const QByteArray& cipher, const QByteArray& keyBytes, QByteArray& out);

    // The 16-byte RC4 key for the key bytes.
    static QByteArray deriveKey(const QByteArray& keyBytes);

    // MD5 digest (16 bytes).
    static QByteArray md5(const QByteArray& data);
};

// Short texts kept in settings: the Latin-1 bytes of the text, encrypted with the Latin-1 bytes of
// the pass phrase, as upper-case hexadecimal. Empty when the text or the pass phrase is empty.
QString encryptString(const QString& text, const QString& passPhrase);

// Reverses encryptString: hexadecimal digits of either case (other characters skipped; pairs are
// taken from the end, so an odd leftover digit forms the first byte), decrypted with the Latin-1
// bytes of the pass phrase; the text before the first zero byte, one Latin-1 character per byte.
// Empty when the text or the pass phrase is empty.
QString decryptString(const QString& text, const QString& passPhrase);

} // namespace arvella
