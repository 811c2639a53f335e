#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

// A document file as the shell reads and writes it: its name and kind (FileType), its raw bytes
// and their text. A plain file decodes its bytes itself; an encrypted one (ARencryptedFile) holds
// the cipher text until decrypt() and then the document's bytes. Nothing stays open: load() reads
// the whole file, save() writes it whole. Held by QSharedPointer, never copied. GUI thread only.
class ARFile
{
public:
    // The object for a path, nothing read yet: an ARencryptedFile when the suffix is a key of
    // fileTypeTable (exactly) and an encrypted suffix, else a plain ARFile, also for suffixes
    // that are no key.
    static QSharedPointer<ARFile> create(const QString& path);
    // The document kind of the path's suffix by fileTypeTable; FileType::Unknown for others.
    static int fileTypeOf(const QString& path);

    virtual ~ARFile();
    ARFile(const ARFile&) = delete;
    ARFile& operator=(const ARFile&) = delete;

    // The stored text while it is current (a new object, or after setText), else the bytes
    // decoded: UTF-8 only for the current formats (".arx", ".ardat" and their encrypted kinds),
    // the locale encoding, UTF-8 and then every encoding for the others. Empty when no encoding
    // fits; the caller checks decodability itself.
    virtual QString text() const;
    virtual bool isEncrypted() const;
    // Reads the whole file (local, UNC, ftp or web) into the bytes, after clearing the bytes and
    // the text; false, with the failure reported and no bytes, when it cannot be read.
    virtual bool load();
    // 0 decrypted, 1 the cipher failed or the file is not encrypted, 2 wrong password.
    virtual int decrypt(const QString& password);
    // Encrypts the bytes (the document's encoded text) in place; false for a plain file.
    virtual bool encrypt(const QString& password);

    // Writes the bytes to the file (a local or UNC path), replacing it only once all of them are
    // written, so that a failed save never destroys the previous file. False, with the failure
    // reported as a file error, when the file cannot be written.
    bool save();

    QString fileName() const { return m_fileName; }
    // The password that decrypted or encrypted the file; empty for plain files.
    QString password() const { return m_password; }
    int fileType() const { return m_fileType; }
    const QByteArray& bytes() const { return m_bytes; }
    // Replaces the bytes (the text to save, encoded); the stored text is no longer current.
    void setBytes(const QByteArray& bytes);
    // Makes text the current text (the document as its editor holds it).
    void setText(const QString& text);

protected:
    ARFile(const QString& fileName, int fileType);

    QString m_fileName;
    int m_fileType = -1;
    QString m_text;
    bool m_textCurrent = true;
    QByteArray m_bytes;
    QString m_password;
};
