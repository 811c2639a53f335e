#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The editor's preferences in the one settings store of the program (organisation "Ternwick",
// application "Arvella"; an INI file under the XDG config folders), inside a group named after
// the program's major version ("4"). Each preference has a key id, a key name and a default;
// setters write through at once and announce a change with the preference's signal, so that
// editors and views follow the preferences dialog. Nothing is cached: every read goes to the
// store. GUI thread only.
class ARConfig : public QObject
{
    Q_OBJECT

public:
    // The key ids; 10 to 18 name no key.
    enum Key : int
    {
        MainFramePerspective = 0,
        ScriptExplorerPaneInfo = 1,
        EnableLineNumbers = 2,
        TabWidth = 3,
        EnableIndent = 4,
        EnableFolding = 5,
        ViewEOL = 6,
        ShowIndentationGuides = 7,
        ViewWhiteSpace = 8,
        WordWrap = 9,
        EnableScriptExplorer = 19,
        EnableScriptEditor = 20,
        ScriptEditorFontFamily = 21,
        ScriptEditorFontSize = 22,
        DataEditorFontFamily = 23,
        DataEditorFontSize = 24,
        DefaultExplorerMode = 25,
        // The password of encrypted documents saved or opened without one of their own; stored
        // encrypted (never in the clear), and absent while the built-in one is in use.
        DefaultFilePassword = 26,
    };

    static inline const QString OrganizationName = QStringLiteral("Ternwick");
    static inline const QString ApplicationName = QStringLiteral("Arvella");

    // The process's settings object, made on first use; a stored default file password is then
    // handed to the engine.
    static ARConfig& instance();

    // A settings object of its own on the same store; instance() is the one the program uses.
    explicit ARConfig(QObject* parent = nullptr);
    ~ARConfig() override;

    // A new handle on the program's settings store, at its top level (no group entered).
    static std::unique_ptr<QSettings> createSettings();
    // The group for an application version: the text before its first ".", trimmed, when there
    // is a dot after the first character and that text is not empty; else the version itself.
    // An empty version counts as the engine's version text.
    static QString groupForVersion(const QString& version);

    // The group of the preferences (and of the recent files).
    QString group() const { return m_group; }

    // The stored value of the key, or its default; an id without a name reads the empty key, an
    // id without a default has an invalid default.
    QVariant value(int keyId) const;
    // The key's name; empty for ids that name no key.
    static QString keyName(int keyId);
    // The key's default; invalid for keys without one.
    static QVariant defaultValue(int keyId);

    // The tab width; the default (4) when the stored value is no number.
    int tabWidth() const;
    bool enableLineNumbers() const;
    QString scriptEditorFontFamily() const;
    int scriptEditorFontSize() const;
    QString dataEditorFontFamily() const;
    int dataEditorFontSize() const;
    int defaultExplorerMode() const;

    // Each setter: true with no signal when the value is the stored one; else writes and syncs
    // the store, and true with the key's signal when the store took it; false, with no signal,
    // when the store failed.
    bool setEnableLineNumbers(bool value);
    bool setScriptEditorFontFamily(const QString& value);
    bool setScriptEditorFontSize(int value);
    bool setDataEditorFontFamily(const QString& value);
    bool setDataEditorFontSize(int value);
    bool setDefaultExplorerMode(int value);

    // The default password of encrypted documents: the stored one, else the engine's built-in
    // one. Never print or log it.
    QString defaultFilePassword() const;
    // Stores the password encrypted and hands it to the engine, so that the shell and the engine
    // agree; an empty password removes the stored one and returns both to the built-in one.
    // False when the store failed (the engine then keeps its password).
    bool setDefaultFilePassword(const QString& password);

signals:
    void EnableLineNumbersChanged(bool value);
    void TabWidthChanged(int value);
    void EnableIndentChanged(bool value);
    void EnableFoldingChanged(bool value);
    void ViewEOLChanged(bool value);
    void ShowIndentationGuidesChanged(bool value);
    void ViewWhiteSpaceChanged(bool value);
    void WordWrapChanged(bool value);
    void ScriptEditorFontFamilyChanged(QString value);
    void ScriptEditorFontSizeChanged(int value);
    void DataEditorFontFamilyChanged(QString value);
    void DataEditorFontSizeChanged(int value);
    void DefaultExplorerModeChanged(int value);

private:
    // Writes the value and syncs the store; false when the store failed.
    bool store(int keyId, const QVariant& newValue);

    std::unique_ptr<QSettings> m_settings;
    QString m_group;
};
