#pragma once

#include "editor/documents/ARFile.h"

// A password-encrypted document (".arxc", ".ardatc", ".arv"): the whole file is the RC4 cipher
// text of the document's bytes followed by one zero byte. The shell makes the key from the
// password's Latin-1 bytes (the UTF-8 bytes for a password with characters beyond Latin-1, which
// Latin-1 would turn into "?"); decrypt() also accepts files keyed the engine's way (UTF-8), and
// an empty password means the default file password, as the engine's script reader does.
// Loaded, the object holds the cipher text and text() is empty; decrypted, it holds the document.
class ARencryptedFile final : public ARFile
{
public:
    explicit ARencryptedFile(const QString& fileName);

    // Empty until decrypted; then the document up to its first zero byte: UTF-8 when it is valid
    // UTF-8, else Latin-1 (older encrypted files hold 8-bit text).
    QString text() const override;
    bool isEncrypted() const override;
    // Forgets the decryption (and the kind it found), then reads as ARFile::load.
    bool load() override;
    // 0: the bytes become the document, the password is kept and the kind is re-detected from
    // the text (data table or script). 1: nothing to decrypt (no bytes). 2: wrong password.
    // Nothing changes on 1 or 2. A decrypted file answers 0 for its own password, else 2.
    int decrypt(const QString& password) override;
    // The bytes (the document) followed by one zero byte become the cipher text; the password is
    // kept. False, with the bytes unchanged, when the cipher fails.
    bool encrypt(const QString& password) override;

    bool isDecrypted() const { return m_decrypted; }

private:
    bool m_decrypted = false;
};
