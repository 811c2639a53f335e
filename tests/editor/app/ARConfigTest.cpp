/*
 * Drives ARConfig against a real settings file in the private config folder: where the file lies,
 * how its keys are laid out, which defaults it gives, when setters signal, and what a failed write
 * leaves behind. The fixture empties the store before and after a test, so a test may start from
 * defaults and compare exact values. Several tests open a second handle on the same store, which
 * shows that a value went through the store and did not just stay in one object. The password test
 * also follows the value into the engine, whose default password is process state outside the
 * store.
 */
#include "editor/app/ARConfig.h"
#include "engine/files/EncryptedDocument.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <functional>

namespace {

class ARConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { editortest::clearSettings(); }
    void TearDown() override
    {
        editortest::clearSettings();
        // Emptying the store does not touch the engine's password, so it is set back separately;
        // otherwise one test's password would still be in force for the next test in the process.
        arvella::setDefaultFilePassword(QString());
    }
};

TEST_F(ARConfigTest, TheStoreIsAnIniFileUnderTheXdgConfigFolder)
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The variable is set by a static object before main runs. Without it the expected path below
    // would be built from the current folder and prove nothing.
    ASSERT_FALSE(configHome.isEmpty());
    EXPECT_EQ(editortest::settingsFilePath(), QDir(configHome).filePath(QStringLiteral("Ternwick/Arvella.conf")));

    ARConfig config;
    EXPECT_EQ(config.group(), QStringLiteral("4"));
    ASSERT_TRUE(config.setScriptEditorFontSize(14));
    // A plain QSettings opened by file name goes round ARConfig's own getters, so this pins the
    // key path itself: group "4", a slash, then the key's name.
    QSettings ini(editortest::settingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("4/ScriptEditorFontSize")).toInt(), 14);
}

TEST_F(ARConfigTest, AFreshStoreGivesEveryDefault)
{
    ARConfig config;
    EXPECT_FALSE(config.enableLineNumbers());
    EXPECT_EQ(config.tabWidth(), 4);
    EXPECT_EQ(config.scriptEditorFontFamily(), QStringLiteral("Consolas"));
    EXPECT_EQ(config.scriptEditorFontSize(), 11);
    EXPECT_EQ(config.dataEditorFontFamily(), QStringLiteral("Lucida Grande"));
    EXPECT_EQ(config.dataEditorFontSize(), 13);
    EXPECT_EQ(config.defaultExplorerMode(), 0);

    // An invalid QVariant as default marks a key without one; value() must then hand back the same
    // invalid variant from an empty store.
    const struct
    {
        int key;
        const char* name;
        QVariant defaultValue;
    } cases[] = {
        {ARConfig::MainFramePerspective, "MainFramePerspective", QVariant()},
        {ARConfig::ScriptExplorerPaneInfo, "ScriptExplorerPaneInfo", QVariant()},
        {ARConfig::EnableIndent, "EnableIndent", false},
        {ARConfig::WordWrap, "WordWrap", false},
        {ARConfig::EnableScriptEditor, "EnableScriptEditor", false},
        {ARConfig::DefaultExplorerMode, "DefaultExplorerMode", 0},
        {10, "", QVariant()},
        {18, "", QVariant()},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(ARConfig::keyName(entry.key), QString::fromLatin1(entry.name));
        EXPECT_EQ(ARConfig::defaultValue(entry.key), entry.defaultValue);
        EXPECT_EQ(config.value(entry.key), entry.defaultValue);
    }
}

TEST_F(ARConfigTest, TheGroupIsTheVersionUpToItsFirstDot)
{
    // The part before the first dot is trimmed, so " 12 .3" gives "12". When nothing stands before
    // the dot the whole text comes back untouched, which is why " .5" keeps its space.
    const struct
    {
        const char* version;
        const char* group;
    } cases[] = {
        {"4", "4"}, {"4.0.10.0", "4"}, {" 12 .3", "12"}, {".5", ".5"}, {" .5", " .5"}, {"", "4"}, {"beta", "beta"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ARConfig::groupForVersion(QString::fromLatin1(entry.version)), QString::fromLatin1(entry.group))
            << entry.version;
}

TEST_F(ARConfigTest, SettersAnnounceOnlyChangesAndWriteThrough)
{
    using Setter = std::function<bool(ARConfig&, const QVariant&)>;
    // Signals are kept as SIGNAL strings and values as QVariant so that one loop serves bool, int
    // and string settings. A row's changed value must differ from the key's default, or no signal
    // would be due.
    const struct
    {
        const char* signal;
        int key;
        Setter set;
        QVariant changed;
    } cases[] = {
        {SIGNAL(EnableLineNumbersChanged(bool)), ARConfig::EnableLineNumbers,
         [](ARConfig& c, const QVariant& v) { return c.setEnableLineNumbers(v.toBool()); }, true},
        {SIGNAL(ScriptEditorFontFamilyChanged(QString)), ARConfig::ScriptEditorFontFamily,
         [](ARConfig& c, const QVariant& v) { return c.setScriptEditorFontFamily(v.toString()); },
         QStringLiteral("DejaVu Sans Mono")},
        {SIGNAL(ScriptEditorFontSizeChanged(int)), ARConfig::ScriptEditorFontSize,
         [](ARConfig& c, const QVariant& v) { return c.setScriptEditorFontSize(v.toInt()); }, 16},
        {SIGNAL(DataEditorFontFamilyChanged(QString)), ARConfig::DataEditorFontFamily,
         [](ARConfig& c, const QVariant& v) { return c.setDataEditorFontFamily(v.toString()); },
         QStringLiteral("Liberation Sans")},
        {SIGNAL(DataEditorFontSizeChanged(int)), ARConfig::DataEditorFontSize,
         [](ARConfig& c, const QVariant& v) { return c.setDataEditorFontSize(v.toInt()); }, 9},
        {SIGNAL(DefaultExplorerModeChanged(int)), ARConfig::DefaultExplorerMode,
         [](ARConfig& c, const QVariant& v) { return c.setDefaultExplorerMode(v.toInt()); }, 2},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.signal);
        ARConfig config;
        QSignalSpy spy(&config, entry.signal);
        // A misspelt signature in a SIGNAL string shows up only at run time. An invalid spy would
        // count 0 and let the first check below pass for the wrong reason.
        ASSERT_TRUE(spy.isValid());

        // The default again: nothing changes, nothing is announced.
        EXPECT_TRUE(entry.set(config, ARConfig::defaultValue(entry.key)));
        EXPECT_EQ(spy.count(), 0);

        EXPECT_TRUE(entry.set(config, entry.changed));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0), entry.changed);
        // Setting the stored value again succeeds but is silent. For the script font size: 11 (the
        // default) leaves the count at 0, 16 makes it 1, and 16 again leaves it at 1.
        EXPECT_TRUE(entry.set(config, entry.changed));
        EXPECT_EQ(spy.count(), 1);

        // Another handle on the store reads it at once.
        ARConfig other;
        // Compared as text, because an INI store may give a string back where the table holds a
        // bool or a number.
        EXPECT_EQ(other.value(entry.key).toString(), entry.changed.toString());
    }
}

TEST_F(ARConfigTest, ATabWidthThatIsNoNumberReadsAsFour)
{
    ARConfig config;
    // The writes go through another handle while config stays open, so tabWidth() has to look at
    // the store on each call. As 4 is also the default, reading 8 afterwards shows that the stored
    // value counts.
    const std::unique_ptr<QSettings> settings = ARConfig::createSettings();
    settings->setValue(QStringLiteral("4/TabWidth"), QStringLiteral("wide"));
    settings->sync();
    EXPECT_EQ(config.tabWidth(), 4);
    settings->setValue(QStringLiteral("4/TabWidth"), 8);
    settings->sync();
    EXPECT_EQ(config.tabWidth(), 8);
}

TEST_F(ARConfigTest, AStoreThatCannotBeWrittenRefusesTheChangeSilently)
{
    // A folder where the settings file belongs makes every write fail.
    const QString path = editortest::settingsFilePath();
    // A file at this path would keep mkpath from making the folder, so it goes first.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    {
        ARConfig config;
        QSignalSpy spy(&config, &ARConfig::DataEditorFontSizeChanged);
        EXPECT_FALSE(config.setDataEditorFontSize(20));
        EXPECT_EQ(spy.count(), 0);
        // The refused value is not taken for the stored one: a second try fails again.
        EXPECT_EQ(config.dataEditorFontSize(), 13);
        EXPECT_FALSE(config.setDataEditorFontSize(20));
        EXPECT_FALSE(config.setDefaultFilePassword(QStringLiteral("kept out")));
        // A password that the store refused must not reach the engine, or the two would disagree.
        EXPECT_NE(arvella::defaultFilePassword(), QStringLiteral("kept out"));
    }
    // The folder has to go before TearDown, which writes the settings file at this same path.
    ASSERT_TRUE(QDir(path).removeRecursively());
}

TEST_F(ARConfigTest, TheDefaultFilePasswordIsStoredEncryptedAndReachesTheEngine)
{
    const QString builtIn = arvella::defaultFilePassword();
    ARConfig config;
    EXPECT_EQ(config.defaultFilePassword(), builtIn);
    // The built-in password comes from the getter as a fallback; it is not written to the store.
    EXPECT_FALSE(config.value(ARConfig::DefaultFilePassword).isValid());

    for (const QString& password : {QStringLiteral("lab-7 secret"), QStringLiteral("pässwörd"), QStringLiteral("密码")}) {
        SCOPED_TRACE(password.toStdString());
        ASSERT_TRUE(config.setDefaultFilePassword(password));
        EXPECT_EQ(ARConfig().defaultFilePassword(), password);
        EXPECT_EQ(arvella::defaultFilePassword(), password);
        QFile file(editortest::settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // Shows that an entry was written at all; a file without one would pass the two absence
        // checks below.
        EXPECT_TRUE(stored.contains("DefaultFilePassword"));
        EXPECT_FALSE(stored.contains(password.toUtf8()));
        // Both encodings are searched since "ä" is two bytes in UTF-8 and one in Latin-1. The
        // Chinese password has no Latin-1 form, so for it the UTF-8 search is the one that counts.
        EXPECT_FALSE(stored.contains(password.toLatin1()));
    }

    // A null password removes the entry, and both the getter and the engine return to the built-in
    // one.
    ASSERT_TRUE(config.setDefaultFilePassword(QString()));
    EXPECT_EQ(config.defaultFilePassword(), builtIn);
    EXPECT_EQ(arvella::defaultFilePassword(), builtIn);
    EXPECT_FALSE(config.value(ARConfig::DefaultFilePassword).isValid());
}

} // namespace
