#include "engine/files/UnZipFile.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <unzip.h>

#include <cerrno>
#include <memory>
#include <optional>

namespace arvella {

namespace {

constexpr unsigned ReadPieceSize = 4096;
constexpr uLong EncryptedFlag = 1; // general purpose bit 0 of an entry

// The steps of an entry name below the destination, or nothing when the name would leave it.
// Both separators count, since archives made on Windows may use either. Empty and "." steps
// are dropped.
std::optional<QStringList> safeSteps(const QString& name)
{
    if (name.contains(QChar(0)))
        return std::nullopt; // the system would cut the name there
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/'))
        return std::nullopt; // absolute, or a UNC name
    if (path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter())
        return std::nullopt; // a drive prefix, with or without a separator behind it
    QStringList steps;
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u".")
            continue;
        if (step == u"..")
            return std::nullopt;
        steps.append(step);
    }
    return steps;
}

// The first existing symbolic link on the way from the destination to the target, or an empty
// text. A link already in the destination could lead the extraction anywhere.
QString linkOnTheWay(const QString& destination, const QStringList& steps)
{
    QString path = destination;
    for (const QString& step : steps) {
        path += u'/' + step;
        const QFileInfo info(path);
        if (info.isSymLink())
            return path;
        if (!info.exists())
            break;
    }
    return QString();
}

QString refusalText(const QString& name, const QString& destination)
{
    return QStringLiteral("Refused to extract '%1': it would be written outside '%2'.")
        .arg(name, QDir::toNativeSeparators(destination));
}

} // namespace

struct UnZipFile::Private
{
    QString archivePath;
    QString password;
    QString errorText;
    unzFile archive = nullptr;
    quint64 maxExtractedBytes = UnZipFile::DefaultMaxExtractedBytes;

    void closeArchive()
    {
        if (!archive)
            return;
        unzCloseCurrentFile(archive);
        unzClose(archive);
        archive = nullptr;
    }

    // The name of the current entry and whether it is encrypted; false when its information
    // cannot be read.
    bool currentEntry(QString& name, bool* encrypted = nullptr, quint64* size = nullptr)
    {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        QByteArray buffer(qsizetype(info.size_filename) + 1, '\0');
        if (unzGetCurrentFileInfo64(archive, &info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return false;
        name = QString::fromUtf8(buffer.constData(), qsizetype(info.size_filename));
        if (encrypted)
            *encrypted = (info.flag & EncryptedFlag) != 0;
        if (size)
            *size = info.uncompressed_size;
        return true;
    }
};

UnZipFile::UnZipFile() : d(std::make_unique<Private>()) {}

UnZipFile::~UnZipFile()
{
    d->closeArchive();
}

bool UnZipFile::canOverwrite(const QFileInfo&)
{
    return true;
}

bool UnZipFile::open(const QString& archivePath, const QString& password)
{
    d->closeArchive();
    errno = 0;
    d->errorText.clear();
    d->archivePath = archivePath;
    d->password = password;

    d->archive = unzOpen64(archivePath.toUtf8().constData());
    if (d->archive) {
        unz_global_info64 info{};
        unzGetGlobalInfo64(d->archive, &info);
        qDebug().noquote()
            << QStringLiteral("%1 entries in the zip file %2").arg(info.number_entry).arg(archivePath);
        return true;
    }
    // A file that opens but holds no archive leaves the text empty.
    QFile file(archivePath);
    if (errno != 0 && !file.open(QIODevice::ReadOnly))
        d->errorText = QStringLiteral("Unable to open archive.");
    return false;
}

bool UnZipFile::extractAll(const QString& folder)
{
    if (!d->archive) {
        d->errorText = QStringLiteral("Can't unzip when no file has been opened!");
        return false;
    }
    if (unzGoToFirstFile(d->archive) != UNZ_OK) {
        d->errorText = QStringLiteral("Failed to goto first file in '%1'.").arg(d->archivePath);
        return false;
    }
    const QString destination = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QDir().mkpath(destination)) {
        setError(QStringLiteral("Failed to make directory '%1'").arg(QDir::toNativeSeparators(destination)));
        return false;
    }

    // Every name is checked before the first byte is written, so a crafted archive leaves no
    // trace at all.
    quint64 total = 0;
    for (int number = 1;; ++number) {
        QString name;
        quint64 size = 0;
        if (!d->currentEntry(name, nullptr, &size)) {
            setError(QStringLiteral("Error occured while getting info for file number %1.").arg(number));
            return false;
        }
        const std::optional<QStringList> steps = safeSteps(name);
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');
        if (!steps || (steps->isEmpty() && !isFolder) || !linkOnTheWay(destination, *steps).isEmpty()) {
            setError(refusalText(name, destination));
            return false;
        }
        total += size;
        if (size > d->maxExtractedBytes || total > d->maxExtractedBytes) {
            setError(QStringLiteral("Refused to extract '%1': its entries would unpack to more than %2 bytes.")
                         .arg(QDir::toNativeSeparators(d->archivePath), QString::number(d->maxExtractedBytes)));
            return false;
        }
        const int next = unzGoToNextFile(d->archive);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        if (next != UNZ_OK) {
            d->errorText = QStringLiteral("Failed to retrieve file number %1.").arg(number + 1);
            return false;
        }
    }
    if (unzGoToFirstFile(d->archive) != UNZ_OK) {
        d->errorText = QStringLiteral("Failed to goto first file in '%1'.").arg(d->archivePath);
        return false;
    }

    for (int number = 1;; ++number) {
        QString name;
        bool encrypted = false;
        quint64 size = 0;
        if (!d->currentEntry(name, &encrypted, &size)) {
            setError(QStringLiteral("Error occured while getting info for file number %1.").arg(number));
            return false;
        }
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');
        const QStringList steps = safeSteps(name).value_or(QStringList());
        const QString target = steps.isEmpty() ? destination : destination + u'/' + steps.join(u'/');

        // Checked again right before writing: the destination may have changed meanwhile.
        if (!linkOnTheWay(destination, steps).isEmpty()) {
            setError(refusalText(name, destination));
            return false;
        }

        const QString targetFolder = isFolder ? target : QFileInfo(target).absolutePath();
        if (!QFileInfo(targetFolder).isDir() && !QDir().mkpath(targetFolder)) {
            d->errorText =
                QStringLiteral("Failed to make directory '%1'").arg(QDir::toNativeSeparators(targetFolder));
            return false;
        }

        const QFileInfo existing(target);
        if (existing.exists() && !canOverwrite(existing)) {
            d->errorText = QStringLiteral("Failed to overwrite '%1'.")
                               .arg(QDir::toNativeSeparators(existing.absoluteFilePath()));
            return false;
        }

        if (!isFolder) {
            // minizip decrypts every entry opened with a password, so only encrypted ones get it.
            const int opened =
                d->password.isEmpty() || !encrypted
                    ? unzOpenCurrentFile(d->archive)
                    : unzOpenCurrentFilePassword(d->archive, d->password.toLatin1().constData());
            if (opened != UNZ_OK) {
                d->errorText = QStringLiteral("Failed to open file '%1' from archive. Error: %2")
                                   .arg(name, QString::number(opened));
                return false;
            }

            // Written beside the target and renamed over it only once the entry has proved
            // sound, so a damaged entry never replaces a good file with a broken one.
            QSaveFile file(target);
            if (!file.open(QIODevice::WriteOnly)) {
                d->errorText = QStringLiteral("Failed to open '%1' for write! Error: %2")
                                   .arg(QDir::toNativeSeparators(target), file.errorString());
                unzCloseCurrentFile(d->archive);
                return false;
            }
            char piece[ReadPieceSize];
            quint64 copied = 0;
            for (;;) {
                const int read = unzReadCurrentFile(d->archive, piece, ReadPieceSize);
                if (read < 0) {
                    file.cancelWriting();
                    close();
                    d->errorText = QStringLiteral("Failure while reading '%1'").arg(name);
                    return false;
                }
                if (read == 0)
                    break;
                copied += quint64(read);
                if (file.write(piece, read) != read) {
                    d->errorText = QStringLiteral("Failed to write data to '%1'! Error: %2")
                                       .arg(QDir::toNativeSeparators(target), file.errorString());
                    file.cancelWriting();
                    unzCloseCurrentFile(d->archive);
                    return false;
                }
            }
            // Closing the entry is where a CRC that does not match the data shows; but the CRC is
            // only checked when the entry gave all its bytes, and damaged data can end early.
            const int closed = unzCloseCurrentFile(d->archive);
            if (closed != UNZ_OK || copied != size) {
                file.cancelWriting();
                close();
                d->errorText = QStringLiteral("Failure while reading '%1'").arg(name);
                return false;
            }
            if (!file.commit()) {
                d->errorText = QStringLiteral("Failed to write data to '%1'! Error: %2")
                                   .arg(QDir::toNativeSeparators(target), file.errorString());
                return false;
            }
        }

        const int next = unzGoToNextFile(d->archive);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (next != UNZ_OK) {
            d->errorText = QStringLiteral("Failed to retrieve file number %1.").arg(number + 1);
            return false;
        }
    }
}

void UnZipFile::setMaxExtractedBytes(quint64 bytes)
{
    d->maxExtractedBytes = bytes;
}

quint64 UnZipFile::maxExtractedBytes() const
{
    return d->maxExtractedBytes;
}

bool UnZipFile::close()
{
    d->password.clear();
    d->errorText.clear();
    d->closeArchive();
    return true;
}

void UnZipFile::setError(const QString& text)
{
    d->errorText = text;
    d->closeArchive();
}

QString UnZipFile::errorText() const
{
    return d->errorText;
}

QString UnZipFile::archivePath() const
{
    return d->archivePath;
}

bool UnZipFile::isOpen() const
{
    return d->archive != nullptr;
}

} // namespace arvella
