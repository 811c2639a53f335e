#include "engine/data/DataFileBase.h"

#include "engine/data/TrialRunFacts.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/flow/Trial.h"
#include "engine/host/EngineReports.h"
#include "engine/host/Logger.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "platform/files/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

const QLatin1String StartTimeFormat{"yyyy-MM-dd-hh-mm-ss-zzz"};
const QLatin1String UnableToSave{
    "Arvella was unable to save the data to:\n\n%1.\n\nClick OK to save the data file to your local computer. "
    "Contact the researchers for instructions on how to send the data file to them."};
const QLatin1String CannotOpenForWriting{"Arvella could not open the data file for writing. %1"};
const QLatin1String RenamedInvalidFile{"Renamed invalid data file '%1' to '%2'."};
const QLatin1String RenameRefused{
    "Failed to rename invalid data file '%1' to '%2'!\nCowardly refusing to overwrite or append to the file!"};
const QLatin1String WriteValidationFailure{
    "Data file write validation failure! Expected %1 bytes but found %2 bytes in file '%3'"};

void log(const QString& text)
{
    if (Logger* logger = Logger::instance())
        logger->log(text);
}

// The part of a path or URL after its last separator.
QString lastComponent(const QString& path)
{
    const qsizetype separator = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

// The path without its last component (the separator stays).
QString withoutLastComponent(const QString& path)
{
    return path.left(path.size() - lastComponent(path).size());
}

void reportFileError(const QString& path, const platform::FileError& error, qint32 line)
{
    reports::reportFileError(path, error.text, error.code, line, Source);
}

} // namespace

DataFileBase::DataFileBase(Element* owner, bool encrypted, const QString& key, bool separateFiles, bool logFile)
    : m_owner(owner), m_encrypted(encrypted), m_separateFiles(separateFiles), m_logFile(logFile), m_key(key)
{
    const Script* current = script();
    const QDateTime start = current != nullptr && current->startDateTime().isValid()
                                ? current->startDateTime()
                                : QDateTime::currentDateTimeUtc();
    m_startTime = start.toString(StartTimeFormat);
}

DataFileBase::~DataFileBase()
{
    closeLocalFile();
}

Script* DataFileBase::script()
{
    return Script::current();
}

QString DataFileBase::extension() const
{
    if (m_logFile)
        return QStringLiteral("log");
    const Script* current = script();
    if (current != nullptr && isLegacyFile(current->scriptPath()))
        return m_encrypted ? QStringLiteral("arv") : QStringLiteral("dat");
    return m_encrypted ? QStringLiteral("ardatc") : QStringLiteral("ardat");
}

QString DataFileBase::fileNameSafe(const QString& subjectId)
{
    QString safe = subjectId;
    for (QChar& c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    }
    return safe;
}

// ---- Names ---------------------------------------------------------------------------------------

// The names by the kind of location:
//
// | kind         | base name                           | file name               | full path                       |
// |--------------|-------------------------------------|-------------------------|---------------------------------|
// | Local        | given, else the location's          | per run: base_subject_  | per run: the location's folder  |
// |              | complete base name                  | start.ext; else the     | and the file name; else the     |
// |              |                                     | full path's file name   | folder, base name and extension |
// | Unc          | given, else the complete base name  | base_subject_start.ext  | the location's folder and the   |
// |              | of the location's file name         |                         | file name                       |
// | Ftp          | given, else that of the URL path's  | base.start.ext          | the location without its file   |
// |              | file name                           |                         | name, then the file name        |
// | Mailto, Http | given                               | base.start.ext          | the location                    |
//
// "Per run" is an encrypted file or one with separate files. The subject id in a name is made
// safe for a file name (fileNameSafe); everything else comes from the script.
bool DataFileBase::openLocation(const QString& location, const QString& baseName)
{
    const Script* current = script();
    const QString subject = fileNameSafe(current != nullptr ? current->subjectId() : QString());
    const QString extension = this->extension();

    m_location = location.isEmpty() && current != nullptr ? current->scriptPath() : location;
    bool absolute = false;
    Path::kind(m_location, &absolute);
    if (!absolute && !m_location.isEmpty()) {
        QString resolved;
        if (Path::resolve(m_location, current != nullptr ? current->baseFolder() : QString(), resolved))
            m_location = resolved;
    }
    // A last part without a dot names a folder.
    if (!Path::completeBaseName(m_location).isEmpty() && fileSuffix(m_location).isEmpty())
        Path::ensureTrailingSeparator(m_location);

    m_kind = Path::kind(m_location);
    switch (m_kind) {
    case PathKind::Local: {
        m_baseName = baseName.isEmpty() ? Path::completeBaseName(m_location) : baseName;
        QString folder;
        if (!Path::folder(m_location, folder))
            return false;
        if (m_encrypted || m_separateFiles) {
            m_fileName = QStringLiteral("%1_%2_%3.%4").arg(m_baseName, subject, m_startTime, extension);
            m_fullPath = folder + m_fileName;
        } else {
            Path::combine(m_fullPath, folder, m_baseName, extension);
            m_fileName = lastComponent(m_fullPath);
        }
        break;
    }
    case PathKind::Unc:
        m_baseName = baseName.isEmpty() ? Path::completeBaseName(lastComponent(m_location)) : baseName;
        m_fileName = QStringLiteral("%1_%2_%3.%4").arg(m_baseName, subject, m_startTime, extension);
        m_fullPath = withoutLastComponent(m_location) + m_fileName;
        break;
    case PathKind::Ftp: {
        const QString urlName = lastComponent(QUrl(m_location).path());
        m_baseName = baseName.isEmpty() ? Path::completeBaseName(urlName) : baseName;
        m_fileName = QStringLiteral("%1.%2.%3").arg(m_baseName, m_startTime, extension);
        QString folder = m_location;
        if (!urlName.isEmpty() && folder.endsWith(urlName))
            folder.chop(urlName.size());
        m_fullPath = folder + m_fileName;
        break;
    }
    case PathKind::Mailto:
    case PathKind::Http:
    case PathKind::Https:
        m_baseName = baseName;
        m_fileName = QStringLiteral("%1.%2.%3").arg(m_baseName, m_startTime, extension);
        m_fullPath = m_location;
        break;
    default:
        return false;
    }

    if (m_kind != PathKind::Local)
        return true;
    // A file that is not there yet must be creatable: made and removed again to find out.
    const QString path = systemPath();
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path))
        return true;
    platform::IFileSystem& files = platform::fileSystem();
    platform::FileError error;
    std::unique_ptr<platform::IOpenFile> probe = files.open(path, platform::FileOpenMode::CreateNew, error);
    if (!probe)
        return false;
    probe->close();
    files.remove(path, error);
    return true;
}

QString DataFileBase::systemPath() const
{
    return Path::localFileName(m_fullPath);
}

// ---- Local plain files ---------------------------------------------------------------------------

qint64 DataFileBase::existingSize(const QString& header)
{
    if (!isLocalPlain())
        return 0;
    if (m_localFile)
        return qMax<qint64>(m_localFile->size(), 0);
    const QFileInfo info(systemPath());
    if (!info.exists() || info.isDir() || info.size() == 0)
        return 0;
    if (!openForAppend(header))
        return 0;
    const qint64 size = qMax<qint64>(m_localFile->size(), 0);
    closeLocalFile();
    return size;
}

bool DataFileBase::openForAppend(const QString& header)
{
    closeLocalFile();
    platform::IFileSystem& files = platform::fileSystem();
    const QString path = systemPath();
    platform::FileError error;

    m_localFile = files.open(path, platform::FileOpenMode::Append, error);
    if (!m_localFile) {
        reportFileError(path.isEmpty() ? m_fullPath : path, error, __LINE__);
        notifyExecutionError(QString(CannotOpenForWriting), m_fileName);
        return false;
    }
    const qint64 size = m_localFile->size();
    log(QStringLiteral("Opened DataFile='%1'. Found FileSize=%2 bytes.").arg(path).arg(size));
    m_initialSize = qMax<qint64>(size, 0);
    m_bytesWritten = 0;
    if (size == 0)
        return true;

    // The file must end with a whole line: anything else is the rest of a broken write, and a
    // new row behind it would be joined to it.
    if (size < 0) {
        log(QStringLiteral("Failed to read validation data from DataFile='%1'. Error: %2")
                .arg(path, m_localFile->error().text));
    } else if (size < 3) {
        log(QStringLiteral("Invalid content length of %1 byte(s) for DataFile='%2'!").arg(size).arg(path));
    } else {
        QByteArray end;
        if (!m_localFile->readAt(size - 2, 2, end) || end.size() < 2) {
            log(QStringLiteral("Failed to read validation data from DataFile='%1'. Error: %2")
                    .arg(path, m_localFile->error().text));
        } else if (end == "\r\n") {
            if (header.isEmpty() || beginsWithHeader(path, size, header))
                return true;
        } else {
            log(QStringLiteral("Found invalid line termination at end of DataFile='%1'.").arg(path));
        }
    }

    // An invalid file is moved aside, never written to, and a new one started at its name.
    log(QStringLiteral("Closed invalid DataFile='%1'. Final FileSize=%2 bytes!").arg(path).arg(size));
    m_localFile->close();
    m_localFile.reset();
    const QString suffix = fileSuffix(path);
    const QString alteredName = QStringLiteral("%1_%2.altered.%3").arg(Path::completeBaseName(path), m_startTime, suffix);
    const QString alteredPath = withoutLastComponent(path) + alteredName;
    if (!files.renameNoReplace(path, alteredPath, error)) {
        notifyExecutionError(QString(RenameRefused), path, alteredName);
        log(QStringLiteral("Failed to rename invalid DataFile='%1'. Error: %2").arg(path, error.text));
        notifyExecutionError(QString(CannotOpenForWriting), m_fileName);
        return false;
    }
    const QString renamed = QString(RenamedInvalidFile).arg(path, alteredPath);
    notifyOwner(RuntimeMessageKind::ScriptWarning, renamed);
    notifyOwner(RuntimeMessageKind::Data, alteredPath);
    log(renamed);

    // The new file must be new: should one have appeared at the name meanwhile, it is not ours
    // to empty.
    m_localFile = files.open(path, platform::FileOpenMode::CreateNew, error);
    if (!m_localFile) {
        reportFileError(path, error, __LINE__);
        notifyExecutionError(QString(CannotOpenForWriting), m_fileName);
        return false;
    }
    const qint64 newSize = qMax<qint64>(m_localFile->size(), 0);
    log(QStringLiteral("Opened new DataFile='%1'. Found FileSize=%2 bytes.").arg(path).arg(newSize));
    m_initialSize = newSize;
    m_bytesWritten = 0;
    return true;
}

bool DataFileBase::beginsWithHeader(const QString& path, qint64 size, const QString& header)
{
    const QByteArray expected = header.toUtf8();
    QByteArray start;
    if (size >= expected.size() && (!m_localFile->readAt(0, expected.size(), start) || start.size() < expected.size())) {
        log(QStringLiteral("Failed to read validation data from DataFile='%1'. Error: %2")
                .arg(path, m_localFile->error().text));
        return false;
    }
    // The header ends with its line break, so equal bytes are an equal first line.
    if (start == expected)
        return true;
    log(QStringLiteral("Found another header in DataFile='%1': its rows have another layout than this run's.").arg(path));
    return false;
}

bool DataFileBase::writeBytes(const QByteArray& bytes)
{
    if (!m_localFile)
        return false;
    if (!m_localFile->append(bytes)) {
        reportFileError(systemPath(), m_localFile->error(), __LINE__);
        return false;
    }
    if (!m_localFile->sync()) {
        reportFileError(systemPath(), m_localFile->error(), __LINE__);
        return false;
    }
    m_bytesWritten += bytes.size();
    return true;
}

void DataFileBase::closeLocalFile()
{
    if (!m_localFile)
        return;
    m_localFile->close();
    m_localFile.reset();
    const QString path = systemPath();
    platform::FileError error;
    const qint64 found = platform::fileSystem().fileSize(path, error);
    const qint64 expected = m_initialSize + m_bytesWritten;
    if (found == expected) {
        log(QStringLiteral("Closed DataFile='%1'. Final FileSize=%2 bytes.").arg(path).arg(found));
        return;
    }
    log(QStringLiteral("Closed DataFile='%1'. Write size validation failure! Expected %2 bytes but found %3 bytes!")
            .arg(path)
            .arg(expected)
            .arg(found));
    notifyScriptWarning(QString(WriteValidationFailure).arg(expected).arg(found).arg(path));
}

// ---- Writing -------------------------------------------------------------------------------------

void DataFileBase::startRunIfFinished()
{
    if (!m_finished)
        return;
    m_finished = false;
    m_buffer.clear();
    m_pendingHeader.clear();
    m_hasRecords = false;
    m_writeFailed = false;
}

bool DataFileBase::write(const QString& text, bool isRecord)
{
    if (text.isEmpty())
        return true;
    startRunIfFinished();
    if (isRecord)
        m_hasRecords = true;
    if (!m_hasRecords) {
        m_pendingHeader += text;
        return true;
    }

    // The header goes with the first record.
    const QString lines = m_pendingHeader + text;
    m_pendingHeader.clear();
    m_buffer += lines;
    if (!isLocalPlain())
        return true;
    if (m_writeFailed)
        return false;

    if ((m_localFile || openForAppend()) && writeBytes(lines.toUtf8()))
        return true;
    // The rows stay in the run's text, and the file takes no more of them: at the end they go
    // to the backup save, whole.
    m_writeFailed = true;
    reportUnableToSave(m_fullPath);
    return false;
}

bool DataFileBase::close()
{
    if (m_finished)
        return true;
    if (!m_hasRecords) {
        // Nothing was written: no file is made and nothing is sent.
        closeLocalFile();
        return true;
    }
    notify(RuntimeMessageKind::Text, QStringLiteral("Data file: %1\n").arg(m_fullPath), -1, QString(), QString());
    notifyOwner(RuntimeMessageKind::Data, m_fullPath);

    bool stored = false;
    if (isLocalPlain()) {
        closeLocalFile();
        stored = !m_writeFailed || backupSave();
    } else if (m_kind >= PathKind::Local && m_kind <= PathKind::Https) {
        // Written or sent in one piece, encrypted when asked, with the backup save when that
        // fails for good.
        DataUpload upload(uploadSettings());
        stored = upload.deliver(m_buffer, [this] { return backupSave(); });
    } else {
        // A location of no usable kind keeps nothing: the rows go to the backup save.
        reports::reportEngineError(__LINE__, Source);
        stored = backupSave();
    }
    m_finished = true;
    return stored;
}

// ---- Delivery ------------------------------------------------------------------------------------

DataUploadSettings DataFileBase::uploadSettings() const
{
    DataUploadSettings settings;
    settings.locationKind = m_kind;
    settings.fullPath = m_fullPath;
    settings.fileName = m_fileName;
    settings.baseName = m_baseName;
    settings.extension = extension();
    settings.encrypted = m_encrypted;
    settings.key = m_key;
    if (const Script* current = script()) {
        settings.groupId = current->groupId();
        settings.subjectId = current->subjectId();
    }
    return settings;
}

// ---- Companion files -----------------------------------------------------------------------------

bool DataFileBase::companionFilePath(QString& out, const QString& subfolder, const QString& extension) const
{
    const Script* current = script();
    // Beside a local or UNC data file; the data of an upload have no folder on this computer,
    // so their companions go beside the script.
    QString folder;
    if (m_kind == PathKind::Local || m_kind == PathKind::Unc)
        folder = Path::localFileName(withoutLastComponent(m_fullPath));
    else if (current != nullptr)
        folder = Path::localFileName(current->baseFolder());
    QString base = Path::completeBaseName(m_fullPath);
    base.remove(QLatin1Char('_'));

    qint32 blockNumber = 0;
    qint32 trialNumber = 0;
    QString subject;
    QString date;
    QString time;
    if (current != nullptr) {
        if (auto* trial = dynamic_cast<Trial*>(current->currentTrial())) {
            const TrialRunFacts facts = trialRunFacts(*trial);
            blockNumber = facts.blockNumber;
            trialNumber = facts.trialNumber;
        }
        subject = fileNameSafe(current->subjectId());
        date = current->startDateText();
        time = current->startTimeText();
        time.remove(QLatin1Char(':'));
    }
    const QString name = QStringLiteral("%1_%2_%3_%4_%5_%6.%7")
                             .arg(base, subject, date, time, QString::number(blockNumber),
                                  QString::number(trialNumber), extension);

    const QString directory = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(subfolder);
    if (!QDir().mkpath(directory)) {
        notifyExecutionError(QStringLiteral("Failed to create output directory: '%1'"), directory);
        return false;
    }
    const QFileInfo info(directory);
    if (!info.isDir()) {
        notifyExecutionError(QStringLiteral("Output directory is not a directory: '%1'"), directory);
        return false;
    }
    if (!info.isExecutable()) {
        notifyExecutionError(QStringLiteral("Can not access output directory: '%1'"), directory);
        return false;
    }
    if (!info.isReadable()) {
        notifyExecutionError(QStringLiteral("Can not access output directory: '%1'"), info.absoluteFilePath());
        return false;
    }
    out = QDir(directory).filePath(name);
    return true;
}

// ---- Messages ------------------------------------------------------------------------------------

void DataFileBase::notifyOwner(RuntimeMessageKind kind, const QString& text) const
{
    notify(kind, text, m_owner != nullptr ? m_owner->elementType() : -1,
           m_owner != nullptr ? m_owner->name() : QString(), QStringLiteral("file"));
}

void DataFileBase::reportUnableToSave(const QString& name) const
{
    notifyExecutionError(QString(UnableToSave), name);
}

} // namespace arvella
