#include "engine/files/Path.h"

#include "engine/host/EngineReports.h"
#include "platform/files/FileErrorCode.h"
#include "engine/host/RuntimeMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvella {

namespace {

// Reports name this file and the line that found the failure.
const QString Source = reports::sourceName(__FILE__);

// A download's file name: at most this many UTF-8 bytes (file systems allow 255).
constexpr qsizetype MaxSafeNameBytes = 200;

PathMappings g_mappings;

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype lastSeparator(const QString& path)
{
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// "c:" at the start of a path.
bool hasDriveLetter(const QString& path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 128;
}

// The parts of a URL text: scheme and authority, path, and query with fragment. Done on the text
// so that nothing is re-encoded on the way.
struct UrlParts
{
    QString head;
    QString path;
    QString tail;
};

UrlParts splitUrl(const QString& url)
{
    UrlParts parts;
    const qsizetype schemeEnd = url.indexOf(QStringLiteral("://"));
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype pathStart = url.size();
    for (qsizetype i = authorityStart; i < url.size(); ++i) {
        const QChar c = url.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
            pathStart = i;
            break;
        }
    }
    qsizetype tailStart = url.size();
    for (qsizetype i = pathStart; i < url.size(); ++i) {
        if (url.at(i) == QLatin1Char('?') || url.at(i) == QLatin1Char('#')) {
            tailStart = i;
            break;
        }
    }
    parts.head = url.left(pathStart);
    parts.path = url.mid(pathStart, tailStart - pathStart);
    parts.tail = url.mid(tailStart);
    return parts;
}

// The folder cut: a last segment with a dot goes (its slash stays), one without stays whole.
QString cutFileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.left(slash + 1) : path;
}

// Follows name below folder, ignoring case when the exact entry is missing. Several entries that
// differ only in case: the first in name order, so the choice never depends on directory order.
QString findEntry(const QString& folder, const QString& name)
{
    const QString exact = folder.isEmpty() ? name : folder + name;
    struct stat info;
    if (::lstat(QFile::encodeName(exact).constData(), &info) == 0)
        return exact;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return exact;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.isEmpty() ? entry : folder + entry;
    }
    return exact;
}

// The path with each missing component matched ignoring case (the last one only when
// includeLast); the path unchanged when it exists as it is.
QString matchIgnoringCase(const QString& path, bool includeLast)
{
    if (QFileInfo::exists(path) || path.isEmpty())
        return path;
    QString built;
    qsizetype start = 0;
    if (path.startsWith(QLatin1Char('/'))) {
        built = QStringLiteral("/");
        start = 1;
    }
    const QStringList components = path.mid(start).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < components.size(); ++i) {
        const bool last = i == components.size() - 1;
        if (!built.isEmpty() && !built.endsWith(QLatin1Char('/')))
            built += QLatin1Char('/');
        if (last && !includeLast)
            built += components.at(i);
        else
            built = findEntry(built, components.at(i));
    }
    return built;
}

// The file-system name of a Local or Unc path, with drive letters and shares mapped.
// Empty when it maps to nothing.
QString mappedName(const QString& path)
{
    bool absolute = false;
    const PathKind kind = Path::kind(path, &absolute);
    if (kind != PathKind::Local && kind != PathKind::Unc)
        return QString();
    const QString cleaned = Path::clean(path);
    if (kind == PathKind::Unc) {
        // "//server/share/rest": the share decides the folder.
        const QStringList parts = cleaned.mid(2).split(QLatin1Char('/'));
        if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
            return QString();
        const QString share = QStringLiteral("//%1/%2").arg(parts.at(0), parts.at(1)).toLower();
        const auto found = g_mappings.shares.constFind(share);
        if (found == g_mappings.shares.constEnd() || found->isEmpty())
            return QString();
        const QString rest = parts.mid(2).join(QLatin1Char('/'));
        return rest.isEmpty() ? *found : Path::clean(*found + QLatin1Char('/') + rest);
    }
    if (hasDriveLetter(cleaned)) {
        const QChar letter = cleaned.at(0).toLower();
        const auto found = g_mappings.drives.constFind(letter);
        if (found == g_mappings.drives.constEnd() || found->isEmpty())
            return QString();
        // The folder is the drive's root: a drive-relative name ("c:../a") climbs no higher.
        const QString rest = Path::clean(QLatin1Char('/') + cleaned.mid(2));
        return Path::clean(*found + rest);
    }
    return cleaned;
}

QString unmappedText()
{
    return QStringLiteral("No such file or directory (no folder is set for its drive or share)");
}

// A file name for a download: the last segment without query and fragment, decoded, with
// separators and control characters replaced; "download" when nothing usable is left.
QString safeFileName(const QString& path)
{
    QString name = path;
    const PathKind kind = Path::kind(path);
    const bool url = kind == PathKind::Http || kind == PathKind::Https || kind == PathKind::Ftp;
    if (url) {
        // The last segment as sent, decoded afterwards: an encoded slash belongs to the name.
        const QString encoded = splitUrl(path).path;
        name = QUrl::fromPercentEncoding(encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    } else {
        name = name.mid(lastSeparator(name) + 1);
    }
    for (QChar& c : name) {
        if (isSeparator(c) || c.unicode() < 32 || c == QChar(0x7F) || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    // Keep the suffix when shortening: it tells players and decoders the file's type.
    while (name.toUtf8().size() > MaxSafeNameBytes) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const qsizetype cut = dot > 0 && name.size() - dot < 20 ? dot - 1 : name.size() - 1;
        name.remove(cut, 1);
    }
    return name;
}

// Writes bytes to a new or truncated file without following a link in its place.
bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int code = errno;
        reports::reportFileError(path, QString::fromLocal8Bit(std::strerror(code)), code, __LINE__, Source);
        return false;
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        reports::reportFileError(path, file.errorString(), platform::reportedErrorCode(file), __LINE__, Source);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        reports::reportFileError(path, file.errorString(), platform::reportedErrorCode(file), __LINE__, Source);
        return false;
    }
    file.close();
    return true;
}

} // namespace

namespace Path {

PathKind kind(const QString& path, bool* absolute)
{
    PathKind result = PathKind::Local;
    bool isAbsolute = true;
    if (path.isEmpty()) {
        result = PathKind::None;
        isAbsolute = false;
    } else if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        result = PathKind::Http;
    } else if (path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        result = PathKind::Https;
    } else if (path.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
        result = PathKind::Ftp;
    } else if (path.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        result = PathKind::Mailto;
    } else if (path.size() >= 2 && isSeparator(path.at(0)) && isSeparator(path.at(1))) {
        // Two separators of either kind: cleaning makes "/\\server" the "//server" it names.
        result = PathKind::Unc;
    } else {
        // A drive letter's colon on Windows; a leading slash here.
        isAbsolute = path.contains(QLatin1Char(':')) || path.startsWith(QLatin1Char('/'));
    }
    if (absolute)
        *absolute = isAbsolute;
    return result;
}

QString toForwardSlashes(const QString& path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString clean(const QString& path)
{
    const QString text = toForwardSlashes(path);
    if (text.isEmpty())
        return text;

    // The root that ".." never climbs above: "//" of a UNC name, "/", "c:/"; "c:" alone is a
    // drive-relative prefix.
    QString prefix;
    bool rooted = false;
    if (text.startsWith(QLatin1String("//"))) {
        prefix = QStringLiteral("//");
        rooted = true;
    } else if (text.startsWith(QLatin1Char('/'))) {
        prefix = QStringLiteral("/");
        rooted = true;
    } else if (hasDriveLetter(text)) {
        rooted = text.size() > 2 && text.at(2) == QLatin1Char('/');
        prefix = text.left(rooted ? 3 : 2);
    }

    QStringList kept;
    const QStringList segments = text.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else if (!rooted)
                kept.append(segment);
            continue;
        }
        kept.append(segment);
    }
    // A first kept segment that begins with a drive ("./c:x", "a/../c:x") is that drive, as a path
    // that begins with it is (kind reads any colon as one): the steps before it only hid it, and
    // cleaning once more must not change the result again.
    if (prefix.isEmpty() && !kept.isEmpty() && hasDriveLetter(kept.first()))
        return clean(kept.join(QLatin1Char('/')));
    const QString result = prefix + kept.join(QLatin1Char('/'));
    if (result.isEmpty())
        return QStringLiteral(".");
    // A local file whose name begins like an address ("./mailto:x") keeps the "./" that makes it
    // a file: cleaning never turns a file name into an address.
    if (prefix.isEmpty() && kind(result) != PathKind::Local && kind(result) != kind(text))
        return QStringLiteral("./") + result;
    return result;
}

// Whether a name stands on its own rather than below a folder: it is absolute, and still is once
// cleaned. A colon makes a name absolute (a drive), but one in a segment that a ".." step takes
// away (":x/../a.png") leaves a relative name, which belongs below the folder like any other.
static bool absoluteName(const QString& name)
{
    bool absolute = false;
    const PathKind nameKind = kind(name, &absolute);
    if (!absolute || (nameKind != PathKind::Local && nameKind != PathKind::Unc))
        return absolute;
    kind(clean(name), &absolute);
    return absolute;
}

void combine(QString& out, const QString& folder, const QString& name, const QString& extension)
{
    QString result;
    const bool absolute = absoluteName(name);
    if (folder.isEmpty() || absolute)
        result = name;
    else if (isSeparator(folder.back()))
        result = folder + name; // "/" + "a" must not become the UNC-looking "//a"
    else
        result = folder + QLatin1Char('/') + name;
    if (!extension.isEmpty())
        result += QLatin1Char('.') + extension;
    out = result.isEmpty() ? result : clean(result);
}

bool folder(const QString& path, QString& out)
{
    if (path.isEmpty())
        return false;
    bool absolute = false;
    const PathKind pathKind = kind(path, &absolute);
    switch (pathKind) {
    case PathKind::Local:
    case PathKind::Unc:
        if (!absolute) {
            reports::reportEngineError(__LINE__, Source);
            return false;
        }
        out = cutFileName(clean(path));
        return true;
    case PathKind::Http:
    case PathKind::Https: {
        const UrlParts parts = splitUrl(path);
        out = parts.head + cutFileName(parts.path);
        return true;
    }
    default:
        return false;
    }
}

QString completeBaseName(const QString& path)
{
    const QString name = path.mid(lastSeparator(path) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool resolve(const QString& name, const QString& base, QString& out)
{
    if (name.isEmpty())
        return false;
    const PathKind nameKind = kind(name);
    if (absoluteName(name)) {
        out = nameKind == PathKind::Local || nameKind == PathKind::Unc ? clean(name) : name;
        return true;
    }
    switch (kind(base)) {
    case PathKind::Http:
    case PathKind::Https: {
        QString folderUrl = base;
        ensureTrailingSeparator(folderUrl);
        out = folderUrl + toForwardSlashes(name);
        return true;
    }
    case PathKind::Ftp:
    case PathKind::Mailto:
        return false;
    default:
        combine(out, base, name);
        return true;
    }
}

bool readLocalFile(QByteArray& out, const QString& path, qint64 maximum)
{
    out.clear();
    reports::clearLastErrorDetail();
    const QString name = localFileName(path);
    if (name.isEmpty()) {
        reports::reportFileError(path, unmappedText(), ENOENT, __LINE__, Source);
        return false;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        reports::reportFileError(file, __LINE__, Source);
        return false;
    }
    QByteArray bytes = maximum > 0 ? file.read(maximum) : file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reports::reportFileError(file, __LINE__, Source);
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool writeLocalFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || bytes.isEmpty())
        return false;
    const QString mapped = mappedName(path);
    if (mapped.isEmpty()) {
        reports::reportFileError(path, unmappedText(), ENOENT, __LINE__, Source);
        return false;
    }
    // Folders are found ignoring case as for reading; the file itself is written as named.
    QFile file(matchIgnoringCase(mapped, false));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reports::reportFileError(file, __LINE__, Source);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        reports::reportFileError(file, __LINE__, Source);
        return false;
    }
    return true;
}

bool exists(const QString& path, const QString& ftpUser, const QString& ftpPassword)
{
    switch (kind(path)) {
    case PathKind::Local:
    case PathKind::Unc: {
        const QString name = localFileName(path);
        return !name.isEmpty() && QFileInfo::exists(name);
    }
    case PathKind::Ftp:
        return ftpExists(path, ftpUser, ftpPassword);
    case PathKind::Http:
    case PathKind::Https:
        return urlExists(path);
    default:
        return false;
    }
}

bool fetch(QByteArray& out, const QString& path, const QString& ftpUser, const QString& ftpPassword, qint64 maximum)
{
    reports::clearLastErrorDetail();
    switch (kind(path)) {
    case PathKind::Local:
    case PathKind::Unc:
        return readLocalFile(out, path, maximum);
    case PathKind::Ftp:
        return ftpFetch(out, path, ftpUser, ftpPassword, maximum);
    case PathKind::Http:
    case PathKind::Https:
        return httpDownload(out, path, maximum);
    default:
        out.clear();
        return false;
    }
}

bool hasFileName(const QString& path)
{
    return !path.mid(lastSeparator(path) + 1).isEmpty();
}

bool readFile(const QString& path, QString& temporaryPath, const QString& ftpUser, const QString& ftpPassword)
{
    if (path.isEmpty())
        return false;
    reports::clearLastErrorDetail();

    QByteArray bytes;
    bool read = false;
    switch (kind(path)) {
    case PathKind::Local:
    case PathKind::Unc:
        read = readLocalFile(bytes, path, 0);
        break;
    case PathKind::Ftp: {
        qint64 length = 0;
        read = ftpDownload(path, ftpUser, ftpPassword, length, bytes);
        break;
    }
    case PathKind::Http:
    case PathKind::Https:
        read = httpDownload(bytes, path, 0);
        break;
    default:
        break;
    }
    if (!read) {
        notifyExecutionError(QStringLiteral("Unable to open file '%1'. %2"), path, reports::lastErrorDetail());
        return false;
    }

    QString target;
    temporaryFileFor(path, target);
    // The copy goes to the private folder without following links; an empty file is a valid copy.
    if (target.isEmpty() || !writePrivateFile(target, bytes)) {
        notifyExecutionError(QStringLiteral("Unable to save temporary file '%1'. %2"), target,
                             reports::lastErrorDetail());
        return false;
    }
    temporaryPath = target;
    return true;
}

void ensureTrailingSeparator(QString& path)
{
    const qsizetype backslash = path.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0) {
        if (backslash != path.size() - 1)
            path += QLatin1Char('\\');
        return;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && slash != path.size() - 1)
        path += QLatin1Char('/');
}

QString downloadFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/arvella-downloads-%1").arg(::getuid());
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        const int code = errno;
        reports::setLastErrorDetail(
            QStringLiteral("%1 (Error code: %2)").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code));
        return QString();
    }
    // Someone else's folder, or a link planted in our folder's place, must never receive our files.
    struct stat info;
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        reports::setLastErrorDetail(QStringLiteral("The download folder %1 is not private").arg(folder));
        return QString();
    }
    if ((info.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0) {
        reports::setLastErrorDetail(QStringLiteral("The download folder %1 is not private").arg(folder));
        return QString();
    }
    return folder;
}

void temporaryFileFor(const QString& path, QString& out)
{
    const QString folder = downloadFolder();
    out = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + safeFileName(path);
}

void findFilesBySuffix(const QString& folder, const QStringList& suffixes, QStringList& out)
{
    if (folder.isEmpty())
        return;
    const QString root = localFileName(folder);
    if (root.isEmpty())
        return;

    // Each folder is searched once, so links that lead back up cannot loop.
    QSet<QString> visited;
    std::function<void(const QString&)> search = [&](const QString& current) {
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            return;
        visited.insert(canonical);
        const QFileInfoList entries =
            QDir(canonical).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Drives, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir()) {
                search(entry.canonicalFilePath());
                continue;
            }
            const QString file = entry.canonicalFilePath();
            if (file.isEmpty())
                continue;
            for (const QString& suffix : suffixes) {
                if (file.endsWith(suffix, Qt::CaseInsensitive))
                    out.append(file);
            }
        }
    };
    search(root);
}

QString localFileName(const QString& path)
{
    const QString mapped = mappedName(path);
    if (mapped.isEmpty())
        return mapped;
    return matchIgnoringCase(mapped, true);
}

void setMappings(const PathMappings& mappings)
{
    PathMappings normalised;
    for (auto it = mappings.drives.constBegin(); it != mappings.drives.constEnd(); ++it)
        normalised.drives.insert(it.key().toLower(), it.value());
    for (auto it = mappings.shares.constBegin(); it != mappings.shares.constEnd(); ++it)
        normalised.shares.insert(clean(it.key()).toLower(), it.value());
    g_mappings = normalised;
}

PathMappings mappings()
{
    return g_mappings;
}

PathMappings mappingsFromSettings(QSettings& settings)
{
    PathMappings result;
    settings.beginGroup(QStringLiteral("PathMappings"));
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        const QString folder = settings.value(key).toString();
        if (folder.isEmpty())
            continue;
        if (key.startsWith(QLatin1String("Drive/"), Qt::CaseInsensitive) && key.size() == 7 && key.at(6).isLetter())
            result.drives.insert(key.at(6).toLower(), folder);
        else if (key.startsWith(QLatin1String("Share/"), Qt::CaseInsensitive))
            result.shares.insert(QStringLiteral("//") + key.mid(6).toLower(), folder);
    }
    settings.endGroup();
    return result;
}

} // namespace Path

} // namespace arvella
