/*
 * Encrypts and decrypts bytes with RC4 under a key derived from an MD5 digest, and wraps this for
 * strings as uppercase hex. Passwords become bytes first, and since the encoding changes the key,
 * helpers tell whether the other encoding could matter and which it is.
 */
#include "engine/files/ARCrypt.h"

#include "engine/files/Rc4.h"

#include <QCryptographicHash>
#include <QList>

namespace arvella {

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// RC4 is symmetric, so this serves both directions. Each call builds a new cipher, because the
// keystream must start from its beginning.
QByteArray applyCipher(const QByteArray& input, const QByteArray& keyBytes)
{
    Rc4 cipher(ARCrypt::deriveKey(keyBytes));
    return cipher.apply(input);
}

} // namespace

QByteArray passwordBytes(const QString& password, PasswordEncoding encoding)
{
    if (encoding == PasswordEncoding::Utf8)
        return password.toUtf8();
    // One "?" per character outside Latin-1, also for a character written as a surrogate pair.
    QByteArray bytes;
    bytes.reserve(password.size());
    // toUcs4 joins surrogate pairs into one character. "é" gives the single byte E9 here but C3 A9
    // in UTF-8, hence two different keys.
    for (const char32_t c : password.toUcs4())
        bytes.append(c <= 0xFF ? char(c) : '?');
    return bytes;
}

PasswordEncoding otherPasswordEncoding(PasswordEncoding encoding)
{
    return encoding == PasswordEncoding::Utf8 ? PasswordEncoding::Latin1 : PasswordEncoding::Utf8;
}

// Up to 0x7F both encodings give the same bytes, so for such a password the other encoding yields
// the same key.
bool hasNonAsciiCharacters(const QString& password)
{
    for (const QChar c : password) {
        if (c.unicode() > 0x7F)
            return true;
    }
    return false;
}

bool ARCrypt::encrypt(const QByteArray& plain, const QByteArray& keyBytes, QByteArray& out)
{
    out = applyCipher(plain, keyBytes);
    return true;
}

bool ARCrypt::decrypt(const QByteArray& cipher, const QByteArray& keyBytes, QByteArray& out)
{
    // True means only that the cipher ran; a wrong key also gives true, with different bytes.
    out = applyCipher(cipher, keyBytes);
    return true;
}

QByteArray ARCrypt::deriveKey(const QByteArray& keyBytes)
{
    // The rest of the key is zero bytes up to KeyLength. Changing either length makes existing
    // data unreadable.
    QByteArray key = md5(keyBytes).left(DigestBytesUsed);
    key.append(KeyLength - DigestBytesUsed, '\0');
    return key;
}

QByteArray ARCrypt::md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QString encryptString(const QString& text, const QString& passPhrase)
{
    if (text.isEmpty() || passPhrase.isEmpty())
        return QString();
    QByteArray cipher;
    if (!ARCrypt::encrypt(passwordBytes(text, PasswordEncoding::Latin1),
                          passwordBytes(passPhrase, PasswordEncoding::Latin1), cipher))
        return QString();
    return QString::fromLatin1(cipher.toHex().toUpper());
}

QString decryptString(const QString& text, const QString& passPhrase)
{
    if (text.isEmpty() || passPhrase.isEmpty())
        return QString();

    // Digits are paired from the end; skipping the non-digits first gives the same pairs.
    QList<int> digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        const int value = hexDigitValue(c);
        if (value >= 0)
            digits.append(value);
    }
    QByteArray cipher;
    cipher.reserve(digits.size() / 2 + 1);
    qsizetype n = 0;
    // An odd count leaves the first digit as a byte of its own: "ABC" gives 0A, then 11 * 16 + 12
    // = 188, which is BC.
    if (digits.size() % 2 != 0)
        cipher.append(char(digits[n++]));
    for (; n < digits.size(); n += 2)
        cipher.append(char(digits[n] * 16 + digits[n + 1]));

    QByteArray plain;
    if (!ARCrypt::decrypt(cipher, passwordBytes(passPhrase, PasswordEncoding::Latin1), plain))
        return QString();
    // The text ends at the first zero byte, and anything after it is dropped.
    const qsizetype end = plain.indexOf('\0');
    return QString::fromLatin1(end < 0 ? plain : plain.left(end));
}

} // namespace arvella
