/*
 * Copies the recent-files list between memory and the settings store, with both directions
 * building their keys through the same helper. Removal changes only the list in memory, so it
 * lasts only if the list is saved afterwards.
 */
#include "editor/documents/RecentFiles.h"

#include "editor/app/ARConfig.h"

#include <QDir>
#include <QSettings>

namespace {

QString recentKey(int position)
{
    return QStringLiteral("File%1").arg(position);
}

} // namespace

void loadRecentFiles(QList<QFileInfo>& files)
{
    files.clear();
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    settings->beginGroup(ARConfig::instance().group());
    for (int position = 1; position <= MaxRecentFiles; ++position) {
        const QString path = settings->value(recentKey(position)).toString();
        if (path.isEmpty())
            break;
        files.append(QFileInfo(path));
    }
    settings->endGroup();
}

void saveRecentFiles(const QList<QFileInfo>& files)
{
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    settings->beginGroup(ARConfig::instance().group());
    int position = 1;
    for (const QFileInfo& file : files) {
        if (position > MaxRecentFiles)
            break;
        settings->setValue(recentKey(position++), QDir::toNativeSeparators(file.absoluteFilePath()));
    }
    // Overwrites what a longer earlier list left behind: after saving three files, position is 4
    // and File4 to File9 become empty, so loading stops there.
    for (; position <= MaxRecentFiles; ++position)
        settings->setValue(recentKey(position), QString());
    settings->endGroup();
    settings->sync();
}

void removeRecentFile(QList<QFileInfo>& files, const QFileInfo& file)
{
    const QString path = file.absoluteFilePath();
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files[i].absoluteFilePath().compare(path, Qt::CaseInsensitive) == 0) {
            // Returning straight after the removal means the shifted indexes are never used.
            files.removeAt(i);
            return;
        }
    }
}
