/*
 * Adds a cipher layer over the byte store of ARFile, with m_decrypted telling whether the bytes
 * have been turned into the document. Reading takes load(), decrypt() and text() in that order;
 * writing takes setBytes(), encrypt() and save(). Both directions derive the key and its first
 * encoding by the same rule, which has to stay the same in both for a saved file to open again.
 */
#include "editor/documents/ARencryptedFile.h"

#include "editor/app/ARConfig.h"
#include "editor/documents/FileTypes.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/TextEncoding.h"

namespace {

// An empty password stands for the default one, as in the engine's script reader.
QString effectivePassword(const QString& password)
{
    return password.isEmpty() ? ARConfig::instance().defaultFilePassword() : password;
}

bool beyondLatin1(const QString& text)
{
    // An é (0xE9) still fits one Latin-1 byte, while a euro sign (0x20AC) does not and switches
    // the key to UTF-8.
    for (const QChar character : text) {
        if (character.unicode() > 0xFF)
            return true;
    }
    return false;
}

// The document up to its first zero byte.
QByteArray documentPart(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

} // namespace

ARencryptedFile::ARencryptedFile(const QString& fileName) : ARFile(fileName, ARFile::fileTypeOf(fileName)) {}

QString ARencryptedFile::text() const
{
    if (!m_decrypted)
        return QString();
    if (m_textCurrent)
        return m_text;
    const QByteArray document = documentPart(m_bytes);
    QString decoded;
    if (arvella::decodeText(document, decoded, arvella::DecodeOrder::Utf8))
        return decoded;
    // Every byte value is a Latin-1 character, so this fallback cannot fail.
    return QString::fromLatin1(document);
}

bool ARencryptedFile::isEncrypted() const
{
    return true;
}

bool ARencryptedFile::load()
{
    m_decrypted = false;
    // decrypt() may have replaced the kind by the one it found in the text; the suffix decides
    // again until the next decryption.
    m_fileType = ARFile::fileTypeOf(m_fileName);
    return ARFile::load();
}

int ARencryptedFile::decrypt(const QString& password)
{
    const QString key = effectivePassword(password);
    // Both sides go through effectivePassword(), so an empty password and the default one typed
    // out count as the same.
    if (m_decrypted)
        return key == effectivePassword(m_password) ? 0 : 2;

    // The encoding encrypt() would have used first; the other one is tried for non-ASCII keys.
    const arvella::PasswordEncoding encoding =
        beyondLatin1(key) ? arvella::PasswordEncoding::Utf8 : arvella::PasswordEncoding::Latin1;
    QByteArray document;
    switch (arvella::EncryptedDocument::decrypt(m_bytes, key, encoding, document)) {
    case arvella::EncryptedDocument::Status::Ok:
        break;
    case arvella::EncryptedDocument::Status::Empty:
        return 1;
    case arvella::EncryptedDocument::Status::WrongPassword:
        return 2;
    }
    m_bytes = document;
    m_text.clear();
    m_textCurrent = false;
    m_decrypted = true;
    m_password = password;
    m_fileType = detectTextKind(QString::fromLatin1(documentPart(m_bytes)));
    return 0;
}

bool ARencryptedFile::encrypt(const QString& password)
{
    const QString key = effectivePassword(password);
    const arvella::PasswordEncoding encoding =
        beyondLatin1(key) ? arvella::PasswordEncoding::Utf8 : arvella::PasswordEncoding::Latin1;
    const QByteArray cipher = arvella::EncryptedDocument::encrypt(m_bytes, key, encoding);
    // The cipher text is one byte longer than the document: 100 bytes must give 101, and another
    // size means failure.
    if (cipher.size() != m_bytes.size() + 1)
        return false;
    m_bytes = cipher;
    m_decrypted = false;
    m_password = password;
    return true;
}
