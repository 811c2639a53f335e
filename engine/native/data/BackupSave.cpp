/*
 * Saves the full text of a data file to a place on disk that the participant chooses, or to a free
 * name on the desktop in a simulated run. The save method settles the target, encodes and perhaps
 * encrypts the text in memory, and only then touches the disk. Both routes write through
 * writeNewFile, which never overwrites; replacing a chosen file goes through a temporary file and
 * a rename. The helpers report a system error where it happens, and save adds the message that the
 * backup failed.
 */
#include "engine/native/data/BackupSave.h"

#include "engine/files/ARCrypt.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/files/TextEncoding.h"
#include "engine/host/EngineReports.h"
#include "engine/host/Logger.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/ErrorReports.h"
#include "engine/native/window/RunWindow.h"
#include "platform/prompts/Prompts.h"
#include "platform/system/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

// How often a name is tried when files keep appearing under the names chosen.
constexpr int MaxNameTries = 1000;

QString lowerSuffix(const QString& fileName)
{
    return fileSuffix(fileName).toLower();
}

void log(const QString& text)
{
    if (Logger* logger = Logger::instance())
        logger->log(text);
}

// Reports the system error code (as errno) of the step at line and returns it.
int reportFailure(int code, qint32 line)
{
    // The code travels in errno, since reportSystemError gets no code as an argument; earlier
    // cleanup calls may have changed errno.
    errno = code;
    reportSystemError(QString(), line, Source);
    return code;
}

// Makes the folder entry of a new or renamed file durable; a failure only costs that guarantee.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// Writes bytes into a file made at path, never replacing one, and makes them durable. 0, or the
// failing step's error code after it was reported; a file begun is removed again. With quietExists
// a file already at path is answered EEXIST without a report.
int writeNewFile(const QString& path, const QByteArray& bytes, bool quietExists = false)
{
    const QByteArray native = QFile::encodeName(path);
    // With O_EXCL the check for an existing name and the creation are one step, so a file that
    // appears at the last moment gives EEXIST and is not overwritten. The process's umask narrows
    // the 0666 permissions.
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        if (quietExists && errno == EEXIST)
            return EEXIST;
        return reportFailure(errno, __LINE__);
    }
    // Takes the code by value, so the caller's errno is read before close and unlink can change
    // it.
    const auto fail = [&](int code, qint32 line) {
        ::close(descriptor);
        ::unlink(native.constData());
        return reportFailure(code, line);
    };
    qsizetype done = 0;
    // One write may take fewer bytes than asked. Of 10 bytes, if the first call takes 4, the next
    // starts at offset 4 and asks for the remaining 6. Empty content skips the loop and leaves an
    // empty file.
    while (done < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0) {
            // A signal interrupted the call before it wrote anything, so the same stretch is tried
            // again.
            if (errno == EINTR)
                continue;
            return fail(errno, __LINE__);
        }
        done += qsizetype(count);
    }
    // Must come before close: a disk error that shows only now can still be reported, and the file
    // removed, while the descriptor is open.
    if (::fdatasync(descriptor) != 0)
        return fail(errno, __LINE__);
    // The fail helper is not used here because it would close the descriptor a second time, and
    // that number may by then belong to another file.
    if (::close(descriptor) != 0) {
        const int code = errno;
        ::unlink(native.constData());
        return reportFailure(code, __LINE__);
    }
    syncFolderOf(path);
    return 0;
}

// Writes bytes as the file at path, replacing one the person chose to replace only once the new
// content is durable beside it: an old file is never left half overwritten.
int replaceFile(const QString& path, const QByteArray& bytes)
{
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system. For data.ardat, process 812 and the first attempt it is
    // data.ardat.arvella-save-812-0.
    const QString base = path + QStringLiteral(".arvella-save-%1").arg(::getpid());
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        const QString temporary = base + QStringLiteral("-%1").arg(attempt);
        const int code = writeNewFile(temporary, bytes, true);
        // A leftover with this name is not touched; the next attempt number is tried. Other
        // failures end the save, already reported by writeNewFile.
        if (code == EEXIST)
            continue;
        if (code != 0)
            return code;
        // The rename swaps the new content in as one step: a reader of the path finds either the
        // old file or the complete new one.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
            // Kept before unlink, which may overwrite errno.
            const int failure = errno;
            ::unlink(QFile::encodeName(temporary).constData());
            return reportFailure(failure, __LINE__);
        }
        // The folder was synced for the temporary name; the rename changed its entries, so it is
        // synced again.
        syncFolderOf(path);
        return 0;
    }
    return reportFailure(EEXIST, __LINE__);
}

bool failed(int code)
{
    notifyExecutionError(QStringLiteral("Backup save failed with error code %1."), code);
    return false;
}

} // namespace

BackupSave::FileType BackupSave::fileType(const QString& fileName)
{
    const QString suffix = lowerSuffix(fileName);
    if (suffix == QLatin1String("log"))
        return {QStringLiteral("Log File (*.log)"), {QStringLiteral("*.log")}, suffix};
    // The legacy twin of each current data suffix, and back.
    QString twin;
    // The pairs work in both directions: data.ardat offers *.ardat and *.dat, while data.dat
    // offers *.dat and *.ardat. The file's own suffix comes first and is the default.
    if (suffix == QLatin1String("ardat"))
        twin = QStringLiteral("dat");
    else if (suffix == QLatin1String("dat"))
        twin = QStringLiteral("ardat");
    else if (suffix == QLatin1String("ardatc"))
        twin = QStringLiteral("arv");
    else if (suffix == QLatin1String("arv"))
        twin = QStringLiteral("ardatc");
    if (suffix.isEmpty())
        return {QStringLiteral("Data File (*.*)"), {QStringLiteral("*")}, QString()};
    if (twin.isEmpty())
        return {QStringLiteral("Data File (*.%1)").arg(suffix), {QStringLiteral("*.") + suffix}, suffix};
    return {QStringLiteral("Data File (*.%1, *.%2)").arg(suffix, twin),
            {QStringLiteral("*.") + suffix, QStringLiteral("*.") + twin},
            suffix};
}

bool BackupSave::encode(const QString& text, const QString& fileName, QByteArray& bytes)
{
    if (!isLegacyExtension(fileSuffix(fileName))) {
        bytes = text.toUtf8();
        return true;
    }
    return localeEncoding().encode(text, bytes);
}

QString BackupSave::freeFileName(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(fileName);
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // Drops the suffix and its dot: data.ardat has 10 characters and a suffix of 5, so the left 4,
    // "data", remain and the next name is "data (2).ardat".
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    // QFileInfo::exists follows links and answers false for a link whose target is gone. Such a
    // link still occupies the name and O_EXCL would refuse it, hence the second test.
    for (int number = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number) {
        const QString name = suffix.isEmpty() ? QStringLiteral("%1 (%2)").arg(base).arg(number)
                                              : QStringLiteral("%1 (%2).%3").arg(base).arg(number).arg(suffix);
        candidate = dir.filePath(name);
    }
    return candidate;
}

bool BackupSave::save(const QString& text, const BackupSaveSettings& settings)
{
    // The participant may have to choose a place: the pointer works again over the run window.
    if (RunWindow* window = RunWindow::current())
        window->setMouseMode(true, true);

    QString desktop;
    const bool haveDesktop = platform::systemInfo().desktopFolder(desktop);

    QString target;
    // Nobody is asked in a simulated run, so without a desktop folder or a file name there is no
    // place to save to.
    if (settings.simulatedRun) {
        if (!haveDesktop || settings.fileName.isEmpty())
            return failed(ENOENT);
    } else {
        const FileType type = fileType(settings.fileName);
        platform::SaveFileQuestion question;
        question.title = QStringLiteral("Save Data File");
        question.folder = haveDesktop ? desktop : QString();
        question.fileName = settings.fileName;
        question.filterDescription = type.description;
        question.filterPatterns = type.patterns;
        question.defaultSuffix = type.defaultSuffix;
        const platform::SaveFileAnswer answer = platform::prompts().askSaveFileName(question);
        switch (answer.outcome) {
        case platform::SaveFileAnswer::Outcome::Cancelled:
            notifyExecutionError(QStringLiteral("Backup save was canceled."));
            return false;
        case platform::SaveFileAnswer::Outcome::Failed:
            return failed(int(answer.errorCode));
        case platform::SaveFileAnswer::Outcome::Chosen:
            target = answer.path;
            break;
        }
    }

    QByteArray bytes;
    // Encoding precedes any disk access, so text the encoding cannot write leaves no file behind.
    // The suffix of the data file's own name decides, whatever name was chosen in the dialog. No
    // system error belongs to this failure, hence code 0.
    if (!encode(text, settings.fileName, bytes))
        return failed(0);
    if (settings.encrypted)
        bytes = EncryptedDocument::encrypt(bytes, settings.key, PasswordEncoding::Latin1);

    int code = 0;
    if (settings.simulatedRun) {
        // Starts as EEXIST so that the loop runs at least once. Another program may take the name
        // between freeFileName and writeNewFile; each round therefore looks for a free name anew.
        code = EEXIST;
        for (int attempt = 0; attempt < MaxNameTries && code == EEXIST; ++attempt) {
            target = freeFileName(desktop, settings.fileName);
            code = writeNewFile(target, bytes, true);
        }
        // The quiet attempts did not report EEXIST, so it is reported once here, after the last
        // try.
        if (code == EEXIST)
            code = reportFailure(EEXIST, __LINE__);
    } else {
        code = replaceFile(target, bytes);
    }
    if (code != 0)
        return failed(code);

    log(QStringLiteral("Backup saved DataFile='%1'. Final FileSize=%2 bytes.").arg(target).arg(bytes.size()));
    notifyMessage(QStringLiteral("Backup save to %1 succeeded.\n").arg(target));
    return true;
}

} // namespace arvella
