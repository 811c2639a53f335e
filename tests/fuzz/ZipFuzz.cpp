// A zip package extracted into a private temporary folder, as a script package (".arzip") is
// opened: into a new folder beside the package, then once more into a folder of its own with a
// password for encrypted entries and a small limit. Whatever the entries' names, links, sizes or
// damage, nothing is written outside the folder the extraction was given, nor more than its limit.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/UnZipFile.h"
#include "engine/script/ScriptPackage.h"

#include <QDirIterator>
#include <QFileInfo>

using namespace arvella;

namespace {

// Every entry below the folder lies in one of the allowed places (the package, the extraction
// folders), counted by where it is, not by where a link in it points; a link found there points
// into the extraction folders too.
void checkConfined(const fuzz::Folder& folder, const QStringList& allowedFolders, const QString& package)
{
    const QString root = QFileInfo(folder.path()).canonicalFilePath();
    QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString relative = entry.mid(folder.path().size() + 1);
        bool allowed = relative == package;
        for (const QString& allowedFolder : allowedFolders)
            allowed = allowed || relative == allowedFolder || relative.startsWith(allowedFolder + u'/');
        fuzz::check(allowed, "an extraction writes below its own folder only", relative);
        const QFileInfo info(entry);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            fuzz::check(target.isEmpty() || target.startsWith(root + u'/'),
                        "no extracted link leads out of the folder", relative + QStringLiteral(" -> ") + target);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Folder folder;
    if (!folder.isValid() || !folder.write(QStringLiteral("package.arzip"), fuzz::bytesOf(data, size)))
        return 0;
    fuzz::Session session;

    QString scriptPath;
    QString errorText;
    if (extractScriptPackage(folder.filePath(QStringLiteral("package.arzip")), scriptPath, errorText, false))
        fuzz::check(QFileInfo(scriptPath).isFile(), "the package's script exists", scriptPath);

    // With a small limit, which no archive gets past.
    constexpr quint64 Limit = 64 * 1024;
    UnZipFile archive;
    archive.setMaxExtractedBytes(Limit);
    if (archive.open(folder.filePath(QStringLiteral("package.arzip")), QStringLiteral("secret")))
        archive.extractAll(folder.filePath(QStringLiteral("private")));
    archive.close();
    quint64 written = 0;
    QDirIterator files(folder.filePath(QStringLiteral("private")), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        written += quint64(QFileInfo(files.next()).size());
    fuzz::check(written <= Limit, "an extraction writes no more than its limit", QString::number(written));

    checkConfined(folder, {QStringLiteral("package"), QStringLiteral("private")}, QStringLiteral("package.arzip"));
    return 0;
}
