/*
 * Builds the texts of file, engine and web transfer errors and sends them as runtime messages.
 * File and web failures also store a detail in one shared string, which stays until it is
 * overwritten or cleared, so a reader must clear it before the operation whose failure it wants to
 * quote.
 */
#include "engine/host/EngineReports.h"

#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"
#include "platform/files/FileErrorCode.h"

#include <QFileDevice>

namespace arvella::reports {

namespace {

QString g_lastErrorDetail;

} // namespace

QString lastErrorDetail()
{
    return g_lastErrorDetail;
}

void setLastErrorDetail(const QString& detail)
{
    g_lastErrorDetail = detail;
}

void clearLastErrorDetail()
{
    g_lastErrorDetail.clear();
}

QString sourceName(const char* path)
{
    // For example, "/src/engine/host/Logger.cpp" is cut after the last "/engine/" (8 characters)
    // to "host/Logger.cpp", loses its extension and ends as "host\Logger". Backslashes become
    // slashes first so that one set of searches serves both spellings.
    QString name = QString::fromUtf8(path);
    name.replace(u'\\', u'/');
    const qsizetype engine = name.lastIndexOf(QStringLiteral("/engine/"));
    if (engine >= 0)
        name = name.mid(engine + 8);
    else if (name.startsWith(QStringLiteral("engine/")))
        name = name.mid(7);
    else
        name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder name and must not cut the path.
    if (dot > name.lastIndexOf(u'/'))
        name.truncate(dot);
    name.replace(u'/', u'\\');
    return name;
}

bool scriptIsBuilding()
{
    const Script* script = Script::current();
    return script != nullptr && script->isBuilding();
}

void reportFileError(const QString& fileName, const QString& errorText, qint32 code, qint32 line,
                     const QString& source)
{
    const QString lineText = QString::number(line);
    // One arg call with all the values fills the places in a single pass, so a "%1" inside a file
    // name stays as it is.
    const QString report = code != 0 ? QStringLiteral("File error %1 (%2) '%3'\nLine %4, File %5")
                                           .arg(errorText, QString::number(code), fileName, lineText, source)
                                     : QStringLiteral("File error '%1'\nLine %2, File %3").arg(fileName, lineText, source);
    // Stored before the message goes out, and also when code is 0.
    g_lastErrorDetail = QStringLiteral("%1 (Error code: %2)").arg(errorText, QString::number(code));
    // While building, the builder reports its own script error quoting the detail.
    if (scriptIsBuilding())
        notifyDebug(report);
    else
        notifyExecutionError(report);
}

void reportFileError(const QFileDevice& file, qint32 line, const QString& source)
{
    reportFileError(file.fileName(), file.errorString(), platform::reportedErrorCode(file), line, source);
}

qint32 reportEngineError(qint32 line, const QString& source)
{
    notifyDebug(QStringLiteral("Arvella Error: Line %1, File %2.\n").arg(QString::number(line), source));
    return -1;
}

bool reportEngineError(const QString& detail, qint32 line, const QString& source)
{
    notifyExecutionError(
        QStringLiteral("Arvella Error: %1, Line %2, File %3.\n").arg(detail, QString::number(line), source));
    return false;
}

quint32 reportInternetError(quint32 code, const QString& text)
{
    // Code 0 leaves the stored detail untouched.
    if (code == 0)
        return 0;
    // Trimming comes first, since a trailing line break would hide the full stop from the check
    // below.
    QString description = text.trimmed();
    if (description.endsWith(QLatin1Char('.')))
        description.chop(1);
    g_lastErrorDetail = QStringLiteral("%1 (Error code: %2)").arg(description, QString::number(code));
    notifyExecutionError(QStringLiteral("Internet error %1: %2.").arg(QString::number(code), description));
    return code;
}

} // namespace arvella::reports
