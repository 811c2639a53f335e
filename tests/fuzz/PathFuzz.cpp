// Paths and URLs as scripts name files: the kind of a path, cleaning, combining with a folder,
// resolving against the bases a script may have, the folder of a path, the download name of a
// path or URL, the canonical form of a URL and the file a Windows name maps to.
//
// Properties (each aborts when it fails):
// - cleaning is idempotent, never empty, and survives a round trip through Windows separators;
// - cleaning keeps the kind of a local or UNC path and never makes a relative one absolute;
// - a name resolved against an absolute folder is absolute;
// - a resolved local or UNC name is clean;
// - a download name stays in the download folder;
// - a canonical URL is its own canonical form;
// - a name on a mapped drive never leaves the drive's folder.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/Path.h"
#include "engine/files/TextEncoding.h"

#include <QFileInfo>

using namespace arvella;

namespace {

QString describe(const QString& path, const QString& result)
{
    return QStringLiteral("'%1' -> '%2'").arg(path, result);
}

QString withBackslashes(QString path)
{
    // A leading "//" stays: it is what makes a UNC name, and "\\\\" is the same name.
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

const char* const Bases[] = {
    "", "/home/u/exp", "c:/exp", "c:", "//server/share/exp", "http://example.org/exp/", "https://example.org",
    "ftp://example.org/exp/",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString path;
    if (!decodeText(fuzz::bytesOf(data, size), path, DecodeOrder::Utf8) || path.isEmpty())
        return 0;
    fuzz::Session session;

    bool absolute = false;
    const PathKind kind = Path::kind(path, &absolute);
    const QString slashed = Path::toForwardSlashes(path);

    // Cleaning.
    const QString cleaned = Path::clean(path);
    fuzz::check(!cleaned.isEmpty(), "a cleaned path is never empty", describe(path, cleaned));
    fuzz::check(Path::clean(cleaned) == cleaned, "cleaning twice changes nothing",
                describe(path, cleaned) + QStringLiteral(" -> '%1'").arg(Path::clean(cleaned)));
    fuzz::check(Path::clean(withBackslashes(cleaned)) == cleaned, "a cleaned path survives Windows separators",
                describe(path, cleaned));
    if (kind == PathKind::Local || kind == PathKind::Unc) {
        bool cleanedAbsolute = false;
        const PathKind cleanedKind = Path::kind(cleaned, &cleanedAbsolute);
        bool slashedAbsolute = false;
        Path::kind(slashed, &slashedAbsolute);
        fuzz::check(cleanedKind == kind, "cleaning keeps the kind of a path", describe(path, cleaned));
        // The other way is allowed: a colon counts as a drive, but ":x/../a" names no drive.
        fuzz::check(slashedAbsolute || !cleanedAbsolute, "cleaning never makes a relative path absolute",
                    describe(path, cleaned));
    }

    // Resolving and combining.
    for (const char* base : Bases) {
        QString resolved;
        if (!Path::resolve(path, QString::fromLatin1(base), resolved))
            continue;
        bool resolvedAbsolute = false;
        const PathKind resolvedKind = Path::kind(resolved, &resolvedAbsolute);
        if (resolvedKind == PathKind::Local || resolvedKind == PathKind::Unc)
            fuzz::check(Path::clean(resolved) == resolved, "a resolved file name is clean",
                        describe(path, resolved) + QStringLiteral(" against ") + QString::fromLatin1(base));
        bool baseAbsolute = false;
        const PathKind baseKind = Path::kind(QString::fromLatin1(base), &baseAbsolute);
        if (baseAbsolute && (baseKind == PathKind::Local || baseKind == PathKind::Unc))
            fuzz::check(resolvedAbsolute, "a name resolved against an absolute folder is absolute",
                        describe(path, resolved) + QStringLiteral(" against ") + QString::fromLatin1(base));
    }
    QString combined;
    Path::combine(combined, QStringLiteral("/home/u/exp"), path, QStringLiteral("txt"));
    QString folder;
    Path::folder(path, folder);
    Path::completeBaseName(path);
    Path::hasFileName(path);
    QString separated = path;
    Path::ensureTrailingSeparator(separated);

    // Downloads.
    QString download;
    Path::temporaryFileFor(path, download);
    if (!download.isEmpty()) {
        const QFileInfo info(download);
        fuzz::check(info.absolutePath() == QFileInfo(Path::downloadFolder()).absoluteFilePath(),
                    "a download lands in the download folder", describe(path, download));
        fuzz::check(info.fileName() != QLatin1String(".") && info.fileName() != QLatin1String(".."),
                    "a download has a file name", describe(path, download));
    }

    // URLs.
    Path::normalizeSiteUrl(path);
    QString canonical;
    if (Path::canonicalUrl(path, canonical)) {
        QString again;
        fuzz::check(Path::canonicalUrl(canonical, again) && again == canonical,
                    "a canonical URL is its own canonical form", describe(path, canonical) + QStringLiteral(" -> '%1'").arg(again));
    }

    // Mapped drives and shares.
    static const QString driveFolder = QStringLiteral("/mapped/drive/c");
    static const QString shareFolder = QStringLiteral("/mapped/share");
    PathMappings mappings;
    mappings.drives.insert(QLatin1Char('c'), driveFolder);
    mappings.shares.insert(QStringLiteral("//server/share"), shareFolder);
    Path::setMappings(mappings);
    const QString local = Path::localFileName(path);
    const QString localCleaned = Path::clean(slashed);
    if (localCleaned.size() >= 2 && localCleaned.at(1) == QLatin1Char(':') && localCleaned.at(0).toLower() == u'c'
        && !local.isEmpty())
        fuzz::check(local == driveFolder || local.startsWith(driveFolder + u'/'),
                    "a name on a mapped drive stays in its folder", describe(path, local));
    if (localCleaned.startsWith(QLatin1String("//server/share/"), Qt::CaseInsensitive) && !local.isEmpty())
        fuzz::check(local == shareFolder || local.startsWith(shareFolder + u'/'),
                    "a name on a mapped share stays in its folder", describe(path, local));
    Path::setMappings(PathMappings());
    return 0;
}
