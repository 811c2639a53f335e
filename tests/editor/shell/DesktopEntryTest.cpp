#include "editor/documents/FileTypes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <set>

namespace {

const QString desktopFolder = QStringLiteral(ARVELLA_SOURCE_DIR "/resources/desktop");

// The type names and glob suffixes of the shared-mime-info file.
struct MimeTypes
{
    QStringList names;
    QMap<QString, QString> typeOfSuffix;
};

MimeTypes readMimeTypes(const QString& path)
{
    MimeTypes types;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return types;
    QXmlStreamReader xml(&file);
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type")) {
            current = xml.attributes().value(QLatin1String("type")).toString();
            types.names.append(current);
        } else if (xml.name() == QLatin1String("glob")) {
            const QString pattern = xml.attributes().value(QLatin1String("pattern")).toString();
            types.typeOfSuffix.insert(pattern.mid(2), current); // "*.arx" -> "arx"
        }
    }
    return types;
}

// The keys of a desktop entry's main group.
QMap<QString, QString> readDesktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// Every script, data and package suffix that the program opens has a file type, and the desktop
// entry claims each of those types; a log is no document of its own and gets none.
TEST(DesktopEntryTest, FileTypesCoverEveryOpenableSuffix)
{
    const MimeTypes types = readMimeTypes(desktopFolder + QStringLiteral("/arvella-mime.xml"));
    ASSERT_FALSE(types.names.isEmpty());

    const QMap<QString, QString> entry = readDesktopEntry(desktopFolder + QStringLiteral("/arvella.desktop"));
    QStringList claimedTypes = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList knownTypes = types.names;
    claimedTypes.sort();
    knownTypes.sort();
    EXPECT_EQ(claimedTypes.join(QLatin1Char(' ')).toStdString(), knownTypes.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("arvella"));
    // One file per start: the program reads a second argument as an option.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("arvella %f"));

    const QMap<QString, int>& table = fileTypeTable();
    for (auto it = table.begin(); it != table.end(); ++it) {
        const bool typed = types.typeOfSuffix.contains(it.key());
        if (it.value() == FileType::Log) {
            EXPECT_FALSE(typed) << it.key().toStdString();
        } else if (it.key() != QLatin1String("dat")) { // too common a suffix to claim for every program
            EXPECT_TRUE(typed) << it.key().toStdString();
        }
    }
    for (auto it = types.typeOfSuffix.begin(); it != types.typeOfSuffix.end(); ++it)
        EXPECT_TRUE(table.contains(it.key())) << it.key().toStdString();
}

// Installing the build puts the entry, the types and the icon where the desktop finds them, and
// the installed entry passes the desktop's own checker.
TEST(DesktopEntryTest, InstallPlacesAValidEntryTypesAndIcon)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (validator.isEmpty() || cmake.isEmpty())
        GTEST_SKIP() << "desktop-file-validate or cmake is not installed";
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.start(cmake, {QStringLiteral("--install"), QFileInfo(QStringLiteral(ARVELLA_PROGRAM)).absolutePath(),
                          QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QDir root(prefix.path());
    const QString desktopFile = root.filePath(QStringLiteral("share/applications/arvella.desktop"));
    ASSERT_TRUE(QFile::exists(desktopFile));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("share/mime/packages/arvella.xml"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("share/icons/hicolor/48x48/apps/arvella.png"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("bin/arvella"))));

    QProcess validate;
    validate.start(validator, {desktopFile});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

} // namespace
