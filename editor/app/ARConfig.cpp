/*
 * Turns preference ids into names and defaults through two tables, and reads and writes the values
 * in a QSettings group chosen once, at construction, from the application version. Typed getters
 * go through value() and convert what comes back, while the setters compare with the getter, write
 * through store() and emit only after that succeeds. The default file password takes its own path:
 * it is encrypted on the way in, decrypted on the way out, and handed to the engine as well. The
 * application version therefore has to be set before the first instance() call.
 */
#include "editor/app/ARConfig.h"

#include "engine/files/ARCrypt.h"
#include "engine/files/EncryptedDocument.h"

#include <QCoreApplication>
#include <QHash>
#include <QSettings>

namespace {

// The version the program announces when start-up has not set one (tests, tools).
const QString EngineVersionText = QStringLiteral("4.0.10.0");

// These strings are the keys under which values are stored, so renaming one leaves values saved
// under the old name unread. An id missing here yields an empty name.
const QHash<int, QString>& keyNames()
{
    static const QHash<int, QString> names = {
        {ARConfig::MainFramePerspective, QStringLiteral("MainFramePerspective")},
        {ARConfig::ScriptExplorerPaneInfo, QStringLiteral("ScriptExplorerPaneInfo")},
        {ARConfig::EnableLineNumbers, QStringLiteral("EnableLineNumbers")},
        {ARConfig::TabWidth, QStringLiteral("TabWidth")},
        {ARConfig::EnableIndent, QStringLiteral("EnableIndent")},
        {ARConfig::EnableFolding, QStringLiteral("EnableFolding")},
        {ARConfig::ViewEOL, QStringLiteral("ViewEOL")},
        {ARConfig::ShowIndentationGuides, QStringLiteral("ShowIndentationGuides")},
        {ARConfig::ViewWhiteSpace, QStringLiteral("ViewWhiteSpace")},
        {ARConfig::WordWrap, QStringLiteral("WordWrap")},
        {ARConfig::EnableScriptExplorer, QStringLiteral("EnableScriptExplorer")},
        {ARConfig::EnableScriptEditor, QStringLiteral("EnableScriptEditor")},
        {ARConfig::ScriptEditorFontFamily, QStringLiteral("ScriptEditorFontFamily")},
        {ARConfig::ScriptEditorFontSize, QStringLiteral("ScriptEditorFontSize")},
        {ARConfig::DataEditorFontFamily, QStringLiteral("DataEditorFontFamily")},
        {ARConfig::DataEditorFontSize, QStringLiteral("DataEditorFontSize")},
        {ARConfig::DefaultExplorerMode, QStringLiteral("DefaultExplorerMode")},
        {ARConfig::DefaultFilePassword, QStringLiteral("DefaultFilePassword")},
    };
    return names;
}

// The script editor's font: the face the program was designed with (Windows XP lacked it and
// used "Courier New"; no such system exists here).
const QHash<int, QVariant>& defaultValues()
{
    // Window layout ids and the password have no entry, so looking them up gives an invalid
    // QVariant, which toString() turns into the empty text that the password code takes as "none
    // stored".
    static const QHash<int, QVariant> defaults = {
        {ARConfig::EnableLineNumbers, false},
        {ARConfig::TabWidth, 4},
        {ARConfig::EnableIndent, false},
        {ARConfig::EnableFolding, false},
        {ARConfig::ViewEOL, false},
        {ARConfig::ShowIndentationGuides, false},
        {ARConfig::ViewWhiteSpace, false},
        {ARConfig::WordWrap, false},
        {ARConfig::EnableScriptExplorer, false},
        {ARConfig::EnableScriptEditor, false},
        {ARConfig::ScriptEditorFontFamily, QStringLiteral("Consolas")},
        {ARConfig::ScriptEditorFontSize, 11},
        {ARConfig::DataEditorFontFamily, QStringLiteral("Lucida Grande")},
        {ARConfig::DataEditorFontSize, 13},
        {ARConfig::DefaultExplorerMode, 0},
    };
    return defaults;
}

// An INI value can come back as text: "11" converts to 11, while "wide" fails and gives the
// fallback. The range is not checked, so a stored 0 or negative number passes through.
int toIntOr(const QVariant& value, int fallback)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

} // namespace

ARConfig& ARConfig::instance()
{
    static ARConfig config;
    // A default file password set by the user reaches the engine before any file is read.
    static const bool passwordHandedOver = [] {
        // Tests the raw stored text, because defaultFilePassword() falls back to the engine's
        // password and so could not show whether the user had set one.
        const QString stored = config.value(DefaultFilePassword).toString();
        if (!stored.isEmpty())
            arvella::setDefaultFilePassword(config.defaultFilePassword());
        return true;
    }();
    Q_UNUSED(passwordHandedOver);
    return config;
}

// The group is worked out here and kept for the object's life; a later change of the application
// version does not move it.
ARConfig::ARConfig(QObject* parent)
    : QObject(parent), m_settings(createSettings()), m_group(groupForVersion(QCoreApplication::applicationVersion()))
{
    m_settings->beginGroup(m_group);
}

ARConfig::~ARConfig()
{
    m_settings->endGroup();
}

std::unique_ptr<QSettings> ARConfig::createSettings()
{
    // QSettings objects on the same store within one process share their unsaved changes, so a
    // value set through one handle is seen at once by the others. A caller who wants the
    // preferences must enter the group itself.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, OrganizationName,
                                       ApplicationName);
}

QString ARConfig::groupForVersion(const QString& version)
{
    QString group = version.isEmpty() ? EngineVersionText : version;
    const qsizetype dot = group.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString major = group.left(dot).trimmed();
        if (!major.isEmpty())
            group = major;
    }
    return group;
}

QString ARConfig::keyName(int keyId)
{
    return keyNames().value(keyId);
}

QVariant ARConfig::defaultValue(int keyId)
{
    return defaultValues().value(keyId);
}

QVariant ARConfig::value(int keyId) const
{
    return m_settings->value(keyName(keyId), defaultValue(keyId));
}

int ARConfig::tabWidth() const
{
    return toIntOr(value(TabWidth), defaultValue(TabWidth).toInt());
}

bool ARConfig::enableLineNumbers() const
{
    // For stored text, toBool() gives false for an empty text, "0" and "false" in any case, and
    // true for anything else.
    return value(EnableLineNumbers).toBool();
}

QString ARConfig::scriptEditorFontFamily() const
{
    return value(ScriptEditorFontFamily).toString();
}

int ARConfig::scriptEditorFontSize() const
{
    return toIntOr(value(ScriptEditorFontSize), defaultValue(ScriptEditorFontSize).toInt());
}

QString ARConfig::dataEditorFontFamily() const
{
    return value(DataEditorFontFamily).toString();
}

int ARConfig::dataEditorFontSize() const
{
    return toIntOr(value(DataEditorFontSize), defaultValue(DataEditorFontSize).toInt());
}

int ARConfig::defaultExplorerMode() const
{
    return toIntOr(value(DefaultExplorerMode), defaultValue(DefaultExplorerMode).toInt());
}

bool ARConfig::store(int keyId, const QVariant& newValue)
{
    const QString key = keyName(keyId);
    // Read before the write and without the default, so that an invalid value means the key was
    // absent; a failed write then removes the key instead of storing the default in its place.
    const QVariant oldValue = m_settings->value(key);
    m_settings->setValue(key, newValue);
    // setValue() alone only changes memory; sync() forces the write, so that status() can report
    // whether it failed.
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    // The store keeps what it could not write in memory; put the old value back there, so that
    // reads (and the setters' "already stored" test) say what the store really holds.
    if (oldValue.isValid())
        m_settings->setValue(key, oldValue);
    else
        m_settings->remove(key);
    return false;
}

bool ARConfig::setEnableLineNumbers(bool value)
{
    // The getter supplies the default for an absent key, so setting false in an empty store
    // returns true and creates no key.
    if (enableLineNumbers() == value)
        return true;
    if (!store(EnableLineNumbers, value))
        return false;
    // Emitted after the write, so a slot that calls the getter already reads the new value.
    emit EnableLineNumbersChanged(value);
    return true;
}

bool ARConfig::setScriptEditorFontFamily(const QString& value)
{
    if (scriptEditorFontFamily() == value)
        return true;
    if (!store(ScriptEditorFontFamily, value))
        return false;
    emit ScriptEditorFontFamilyChanged(value);
    return true;
}

bool ARConfig::setScriptEditorFontSize(int value)
{
    // Compares the converted number, so stored text "11" equals 11 and causes neither a write nor
    // a signal.
    if (scriptEditorFontSize() == value)
        return true;
    if (!store(ScriptEditorFontSize, value))
        return false;
    emit ScriptEditorFontSizeChanged(value);
    return true;
}

bool ARConfig::setDataEditorFontFamily(const QString& value)
{
    if (dataEditorFontFamily() == value)
        return true;
    if (!store(DataEditorFontFamily, value))
        return false;
    emit DataEditorFontFamilyChanged(value);
    return true;
}

bool ARConfig::setDataEditorFontSize(int value)
{
    if (dataEditorFontSize() == value)
        return true;
    if (!store(DataEditorFontSize, value))
        return false;
    emit DataEditorFontSizeChanged(value);
    return true;
}

bool ARConfig::setDefaultExplorerMode(int value)
{
    if (defaultExplorerMode() == value)
        return true;
    if (!store(DefaultExplorerMode, value))
        return false;
    emit DefaultExplorerModeChanged(value);
    return true;
}

QString ARConfig::defaultFilePassword() const
{
    // A stored text that decrypts to nothing is treated like an absent one, and the engine's
    // password is returned.
    const QString stored = value(DefaultFilePassword).toString();
    if (!stored.isEmpty()) {
        // Kept as its UTF-8 bytes, so that no character is lost to the 8-bit cipher text.
        const QString password =
            QString::fromUtf8(arvella::decryptString(stored, arvella::hostPasswordKey()).toLatin1());
        if (!password.isEmpty())
            return password;
    }
    return arvella::defaultFilePassword();
}

bool ARConfig::setDefaultFilePassword(const QString& password)
{
    const QString key = keyName(DefaultFilePassword);
    // The UTF-8 bytes become one Latin-1 character each before encryption: "é" is the bytes C3 A9
    // and is encrypted as two characters. defaultFilePassword() undoes this in reverse order, so
    // both conversions must change together.
    if (password.isEmpty())
        m_settings->remove(key);
    else
        m_settings->setValue(key, arvella::encryptString(QString::fromLatin1(password.toUtf8()),
                                                         arvella::hostPasswordKey()));
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        return false;
    // Reached only once the store has accepted the change, so the engine does not take up a
    // password that would be lost at the next start.
    arvella::setDefaultFilePassword(password);
    return true;
}
