// Encrypted documents: the input as the bytes of an encrypted file, decrypted with the default
// password and with a password given (ASCII and not), then read as an encrypted script (".arxc")
// and as a legacy one (".arv") the way the run reads them. Property: a file that decrypts is
// exactly what encrypting its document again gives.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/EncryptedDocument.h"
#include "engine/script/ScriptReader.h"

using namespace arvella;

namespace {

void decryptBothWays(const QByteArray& file, const QString& password)
{
    for (const PasswordEncoding encoding : {PasswordEncoding::Utf8, PasswordEncoding::Latin1}) {
        QByteArray document;
        PasswordEncoding used = encoding;
        const EncryptedDocument::Status status = EncryptedDocument::decrypt(file, password, encoding, document, &used);
        if (status != EncryptedDocument::Status::Ok)
            continue;
        fuzz::check(EncryptedDocument::encrypt(document, password, used) == file,
                    "a decrypted document encrypts back to its file");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = fuzz::bytesOf(data, size);
    decryptBothWays(file, QString());
    decryptBothWays(file, QStringLiteral("secret"));
    decryptBothWays(file, QStringLiteral("gr\u00fcn"));

    fuzz::Folder folder;
    if (!folder.isValid())
        return 0;
    fuzz::Session session;
    for (const QString& name : {QStringLiteral("script.arxc"), QStringLiteral("legacy.arv")}) {
        if (!folder.write(name, file))
            continue;
        QString text;
        readScript(text, folder.filePath(name), QString());
        readScript(text, folder.filePath(name), QStringLiteral("secret"));
    }
    return 0;
}
