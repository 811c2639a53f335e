/*
 * Moves a document between disk and memory as raw bytes, with the decoded text beside them. load()
 * fills the bytes and setBytes() replaces them; both make the stored text stale, so text() then
 * decodes on demand, while setText() makes a stored text count again. save() writes the bytes and
 * never the text, so a changed text must be encoded and passed to setBytes() first.
 */
#include "editor/documents/ARFile.h"

#include "editor/documents/ARencryptedFile.h"
#include "editor/documents/FileTypes.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/files/TextEncoding.h"
#include "engine/host/EngineReports.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {

const QString Source = arvella::reports::sourceName(__FILE__);

} // namespace

QSharedPointer<ARFile> ARFile::create(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (fileTypeTable().contains(suffix) && arvella::isEncryptedExtension(suffix))
        return QSharedPointer<ARFile>(new ARencryptedFile(path));
    // The constructor is protected, so the object is made with new here rather than by
    // QSharedPointer::create.
    return QSharedPointer<ARFile>(new ARFile(path, fileTypeOf(path)));
}

int ARFile::fileTypeOf(const QString& path)
{
    return fileTypeTable().value(QFileInfo(path).suffix(), FileType::Unknown);
}

ARFile::ARFile(const QString& fileName, int fileType) : m_fileName(fileName), m_fileType(fileType) {}

ARFile::~ARFile() = default;

QString ARFile::text() const
{
    if (m_textCurrent)
        return m_text;
    QString decoded;
    arvella::decodeText(m_bytes, decoded, arvella::decodeOrderForPath(m_fileName));
    return decoded;
}

bool ARFile::isEncrypted() const
{
    return false;
}

bool ARFile::load()
{
    // Cleared before the read, so that after a failure text() decodes no bytes instead of showing
    // the previous content.
    m_text.clear();
    m_bytes.clear();
    m_textCurrent = false;
    QByteArray bytes;
    if (!arvella::Path::fetch(bytes, m_fileName))
        return false;
    m_bytes = bytes;
    return true;
}

int ARFile::decrypt(const QString&)
{
    return 1;
}

bool ARFile::encrypt(const QString&)
{
    return false;
}

bool ARFile::save()
{
    const QString local = arvella::Path::localFileName(m_fileName);
    if (local.isEmpty()) {
        arvella::reports::reportFileError(m_fileName, QStringLiteral("The path names no file on this computer."),
                                          ENOENT, __LINE__, Source);
        return false;
    }
    // Written beside the file and renamed over it at the end: a full disk or a refused write
    // leaves the previous file whole.
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly)) {
        arvella::reports::reportFileError(file, __LINE__, Source);
        return false;
    }
    // A short write counts as a failure too; cancelWriting() makes sure the partial temporary file
    // never replaces the target.
    if (file.write(m_bytes) != m_bytes.size()) {
        arvella::reports::reportFileError(file, __LINE__, Source);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        arvella::reports::reportFileError(file, __LINE__, Source);
        return false;
    }
    return true;
}

void ARFile::setBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
    m_textCurrent = false;
    m_text.clear();
}

void ARFile::setText(const QString& text)
{
    // The bytes stay as they are. Call setBytes() first, since it drops the text stored here.
    m_text = text;
    m_textCurrent = true;
}
