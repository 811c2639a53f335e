/*
 * Turns a package into a script path in a fixed sequence: open the archive, pick a free folder
 * name beside it, extract, close, optionally delete the package, then search the folder. A failing
 * step returns at once with its own errorText; only the deletion merely warns. The base name
 * serves twice, for the folder and as the first script name tried.
 */
#include "engine/script/ScriptPackage.h"

#include "engine/files/UnZipFile.h"
#include "engine/host/RuntimeMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace arvella {

namespace {

const QLatin1String UnableToOpen{"Unable to open file '%1'."};
const QLatin1String NoUniqueFolder{
    "Giving up trying to create a unique directory name to extract '%1' into."};
const QLatin1String ExtractionFailed{"Failed to extract experiment from '%1'.\nError: %2"};
const QLatin1String DeleteFailed{"Failed to delete '%1' after extraction."};
const QLatin1String EnterFailed{"Failed to enter directory '%1'."};
const QLatin1String NoScript{"Failed to find any experiments in '%1' extracted from %2."};

// Numbered names tried after the base name itself.
constexpr int MaxFolderNumber = 1000;

// A name for the new folder that no entry of parent holds yet; false when none is left.
bool uniqueFolderName(const QDir& parent, const QString& base, QString& name)
{
    name = base;
    // With "demo" and "demo (1)" taken, the loop tries both and stops at "demo (2)". On false,
    // name holds the last occupied candidate.
    for (int number = 1; parent.exists(name); ++number) {
        if (number > MaxFolderNumber)
            return false;
        // Both arguments go into one arg call, so a "%2" inside the base name is not replaced in
        // turn.
        name = QStringLiteral("%1 (%2)").arg(base, QString::number(number));
    }
    return true;
}

// The script of the extracted package: base.arx, base.arxc, else the first script file by name.
QString chooseScript(const QDir& folder, const QString& base)
{
    for (const QString& suffix : {QStringLiteral(".arx"), QStringLiteral(".arxc")}) {
        const QFileInfo named(folder.filePath(base + suffix));
        // A folder or an unreadable file of this name is passed over, and the search goes on.
        if (named.isFile() && named.isReadable())
            return named.absoluteFilePath();
    }
    const QFileInfoList scripts =
        folder.entryInfoList({QStringLiteral("*.arx"), QStringLiteral("*.arxc")},
                             QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
    return scripts.isEmpty() ? QString() : scripts.first().absoluteFilePath();
}

} // namespace

bool extractScriptPackage(const QString& packagePath, QString& scriptPath, QString& errorText,
                          bool deletePackage)
{
    UnZipFile archive;
    if (!archive.open(packagePath)) {
        errorText = QString(UnableToOpen).arg(packagePath);
        return false;
    }

    const QFileInfo package(packagePath);
    const QDir parent = package.absoluteDir();
    QString base = package.baseName();
    // A package named ".arzip" has no base name; its folder needs one all the same.
    if (base.isEmpty())
        base = QStringLiteral("package");
    QString folderName;
    if (!uniqueFolderName(parent, base, folderName)) {
        errorText = QString(NoUniqueFolder).arg(packagePath);
        return false;
    }
    const QString target = parent.filePath(folderName);
    if (!archive.extractAll(target)) {
        errorText = QString(ExtractionFailed).arg(packagePath, archive.errorText());
        return false;
    }
    // Closed before the removal below, since a system such as Windows can refuse to delete a file
    // still held open.
    archive.close();

    if (deletePackage && !QFile::remove(package.absoluteFilePath()))
        notifyScriptWarning(QString(DeleteFailed).arg(packagePath));

    const QDir folder(target);
    // On Unix the execute permission of a directory is the right to enter it.
    if (!folder.exists() || !QFileInfo(target).isExecutable()) {
        errorText = QString(EnterFailed).arg(target);
        return false;
    }
    // Takes base, not folderName: a package extracted into "demo (2)" still holds demo.arx.
    const QString chosen = chooseScript(folder, base);
    if (chosen.isEmpty()) {
        errorText = QString(NoScript).arg(target, packagePath);
        return false;
    }
    scriptPath = chosen;
    return true;
}

} // namespace arvella
