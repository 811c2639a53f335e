/*
 * Finds an eye-tracker plug-in by name, brings it to life and carries its messages and samples
 * back into the engine. loadPlugin takes the create and destroy functions from the built-in loader
 * or from a library on disk, creates the object, then gives it its host before the session texts.
 * After a failure the members keep what was reached, and unloadPlugin works from that state in
 * reverse: object first, library last. notify and sendGazeData run the other way, from the plug-in
 * inwards, and use no member of the host, so they need no lock.
 */
#include "engine/eyetracking/EyeTrackerHost.h"

#include "engine/data/DataFileBase.h"
#include "engine/data/DataManager.h"
#include "engine/eyetracking/AREyeTrackerBuiltinLoader.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSettings>
#include <QStringList>

namespace arvella {

namespace {

const QString SettingsOrganization = QStringLiteral("Ternwick");
const QString SettingsApplication = QStringLiteral("Arvella");
// The slash nests groups, so the full key is "4/EyeTrackers/<name>"; in an INI file that is
// section [4] with the key EyeTrackers\<name>.
const QString SettingsGroup = QStringLiteral("4/EyeTrackers");

bool isExistingFile(const QString& path)
{
    // QFileInfo follows symbolic links, so a dangling link counts as missing.
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

// The plug-in's path in one scope of the settings store: the value, or the first entry of a list
// that names an existing file. lastText gets every text read.
QString pluginFromSettings(QSettings::Scope scope, const QString& name, QString& lastText)
{
    QSettings settings(QSettings::NativeFormat, scope, SettingsOrganization, SettingsApplication);
    // With fallbacks on, a lookup in the user scope would also answer from the system scope, and
    // the search order and the log line would no longer tell which store held the value.
    settings.setFallbacksEnabled(false);
    settings.beginGroup(SettingsGroup);
    if (!settings.contains(name)) {
        qDebug().noquote() << QStringLiteral("Eye tracker plugin '%1' is not in %2 (%3 scope)")
                                  .arg(name, settings.fileName(),
                                       scope == QSettings::UserScope ? QStringLiteral("user") : QStringLiteral("system"));
        return QString();
    }
    const QVariant value = settings.value(name);
    // QSettings reads an unquoted comma in an INI value as a list separator: /a/x.so,/b/x.so
    // arrives as two texts, while a plain value is wrapped as a list of one.
    const QStringList texts = value.typeId() == QMetaType::QStringList ? value.toStringList() : QStringList{value.toString()};
    for (const QString& text : texts) {
        // An empty entry ends the list; entries after it are not looked at.
        if (text.isEmpty())
            break;
        // Recorded before the file test, so that a path that names no file can still reach the
        // caller.
        lastText = text;
        if (isExistingFile(text))
            return QFileInfo(text).absoluteFilePath();
    }
    return QString();
}

} // namespace

QString findEyeTrackerPlugin(const QString& name)
{
    if (name.isEmpty())
        return QString();
    // A name is a name, never a path: it must not reach a library outside the search.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return QString();

    const QString folder = qEnvironmentVariable("AREYETRACKERS");
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        // The path is built on the folder as given, so a relative AREYETRACKERS yields a path
        // relative to the working directory.
        for (const QString& fileName : {name + QStringLiteral(".so"), QStringLiteral("lib") + name + QStringLiteral(".so")}) {
            const QString path = dir.filePath(fileName);
            if (isExistingFile(path))
                return path;
        }
        qDebug().noquote() << QStringLiteral("Eye tracker plugin '%1' is not in AREYETRACKERS '%2'").arg(name, folder);
    }

    QString lastText;
    // An existing file in the user scope hides the system scope. Both scopes write the same
    // lastText, so when neither names a file, a system text replaces the user's.
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
        const QString path = pluginFromSettings(scope, name, lastText);
        if (!path.isEmpty())
            return path;
    }
    // loadPlugin treats only an empty result as not found; a text that names no file goes on to
    // QLibrary, whose load error is then reported.
    return lastText;
}

QString eyeTrackerDataDirectory(const Script& script)
{
    // The cast also gives null for a null element, so a script without a matching data element
    // ends at the script's folder, as does a data file that is not local or has no path yet.
    if (auto* data = dynamic_cast<DataManager*>(script.dataElement())) {
        const DataFileBase* file = data->dataFile();
        if (file != nullptr && file->locationKind() == PathKind::Local && !file->filePath().isEmpty())
            return QFileInfo(file->filePath()).absolutePath();
    }
    return script.baseFolder();
}

QString gazeDataFileName(const Script& script)
{
    // The three texts go in through one arg call, which replaces all markers in a single pass;
    // with chained calls a "%2" inside a script name or subject id would be filled in as a marker.
    // completeBaseName drops only the last suffix: demo.v2.txt gives demo.v2.
    return QStringLiteral("%1_gaze_%2_%3.ardat")
        .arg(QFileInfo(script.scriptPath()).completeBaseName(), script.subjectId(),
             script.startDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
}

// ---- EyeTrackerHost ----------------------------------------------------------------------------

EyeTrackerHost::EyeTrackerHost(Element* owner) : m_owner(owner) {}

// QLibrary's own destructor leaves the library loaded, so the unload has to be explicit. QLibrary
// is only declared in the header, and m_library can be destroyed only where the type is complete,
// as here.
EyeTrackerHost::~EyeTrackerHost()
{
    unloadPlugin();
}

bool EyeTrackerHost::loadPlugin(const QString& name)
{
    m_lastError.clear();
    if (m_library)
        unloadPlugin();

    bool builtin = false;
    // A built-in name wins over a library of the same name on disk. The loader fills both function
    // pointers itself, and no QLibrary is made on this path.
    if (AREyeTrackerBuiltinLoader* loader = builtinEyeTrackerLoader(); loader != nullptr && loader->isBuiltin(name)) {
        builtin = true;
        if (!loader->load(name, &m_create, &m_destroy)) {
            m_lastError = QStringLiteral("Failed to load builtin plugin '%1'!").arg(name);
            return false;
        }
    }
    qDebug().noquote() << QStringLiteral("EyeTrackerHost::loadPlugin('%1') builtin=%2").arg(name).arg(builtin);

    if (!builtin) {
        const QString path = findEyeTrackerPlugin(name);
        if (path.isEmpty()) {
            m_lastError = QStringLiteral("Unable to find eye tracker plugin '%1'!").arg(name);
            qDebug().noquote() << m_lastError;
            return false;
        }
        m_library = std::make_unique<QLibrary>(path);
        if (!m_library->load()) {
            m_lastError = QStringLiteral("Failed to load eye tracker: %1 Error: %2").arg(m_library->fileName(), m_library->errorString());
            qDebug().noquote() << m_lastError;
            return false;
        }
        qDebug().noquote() << QStringLiteral("\tLoaded library");
        // resolve returns null for a symbol the library does not export; the checks below catch
        // that for both ways of loading.
        m_create = reinterpret_cast<CreateEyeTrackerFunction>(m_library->resolve(CreateEyeTrackerSymbol));
        m_destroy = reinterpret_cast<DestroyEyeTrackerFunction>(m_library->resolve(DestroyEyeTrackerSymbol));
    }

    if (m_create == nullptr) {
        m_lastError = QStringLiteral("Failed to resove CreateEyeTracker from %1!").arg(name);
        return false;
    }
    // Tested before anything is created, so no object comes into being without a function to
    // destroy it.
    if (m_destroy == nullptr) {
        m_lastError = QStringLiteral("Failed to resove DestroyEyeTracker from %1!").arg(name);
        return false;
    }

    const bool created = m_create(&m_plugin);
    qDebug().noquote() << QStringLiteral("\tCreateEyeTracker: %1 %2").arg(created).arg(quintptr(m_plugin), 0, 16);
    if (!created) {
        m_lastError = QStringLiteral("Failed to create eye tracker from %1!").arg(name);
        return false;
    }
    if (m_plugin == nullptr) {
        m_lastError = QStringLiteral("Failed to create eye tracker from %1! Got success, but no eye tracker pointer.").arg(name);
        return false;
    }
    // The plug-in reports its errors through the host, so it needs the host before the session
    // data.
    if (!m_plugin->setHost(this)) {
        m_lastError = QStringLiteral("Failed to set eye tracker host from %1!").arg(name);
        return false;
    }
    return sendSessionData(name);
}

bool EyeTrackerHost::sendSessionData(const QString& name)
{
    // Without a current script these stay empty, and the plug-in gets six empty texts, not null
    // pointers.
    QString date, time, groupId, subjectId, dataDirectory, fileName;
    if (const Script* script = Script::current()) {
        date = script->startDateText();
        time = script->startTimeText();
        groupId = script->groupId();
        subjectId = script->subjectId();
        dataDirectory = eyeTrackerDataDirectory(*script);
        fileName = gazeDataFileName(*script);
    }
    // The UTF-8 buffers are temporaries that die when this call returns; the plug-in has to copy
    // what it keeps.
    if (!m_plugin->setSessionData(date.toUtf8().constData(), time.toUtf8().constData(), groupId.toUtf8().constData(),
                                  subjectId.toUtf8().constData(), dataDirectory.toUtf8().constData(),
                                  fileName.toUtf8().constData())) {
        m_lastError = QStringLiteral("Failed to set eye tracker session data from %1!").arg(name);
        return false;
    }
    return true;
}

void EyeTrackerHost::unloadPlugin()
{
    m_lastError.clear();
    // Null once an unload is done, so the destructor after an explicit unloadPlugin finds nothing
    // left to destroy.
    if (m_destroy == nullptr)
        return;
    // Must run while the library is still loaded, because the function and the object's code live
    // in it. The pointers are cleared next, as they would dangle after the unload.
    m_destroy(m_plugin);
    m_create = nullptr;
    m_destroy = nullptr;
    m_plugin = nullptr;
    if (m_library) {
        // The error text reads m_library, so it is built before the reset.
        if (m_library->isLoaded() && !m_library->unload())
            m_lastError = QStringLiteral("Failed to unload eye tracker: %1! Error: %2").arg(m_library->fileName(), m_library->errorString());
        m_library.reset();
    }
}

void EyeTrackerHost::notify(int kind, const char* text)
{
    // A null text becomes an empty message, and the kind is cast without a range check.
    const RuntimeMessage message(RuntimeMessageKind(kind), QString::fromUtf8(text != nullptr ? text : ""),
                                 element::eyetracker, QString(), QString());
    dispatchMessage(message);
}

bool EyeTrackerHost::sendGazeData(const GazeSample* sample)
{
    if (sample == nullptr)
        return false;
    // The sample belongs to the plug-in and may be reused once this returns, so the payload holds
    // its own copy, whose size field the copy constructor sets to 200.
    return platform::runQueue().post(platform::RunMessageId::GazeSample, 0, 0, platform::makePayload(GazeSample(*sample)));
}

} // namespace arvella
