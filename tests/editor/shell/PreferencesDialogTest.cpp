/*
 * Checks the settings dialog against ARConfig: what the dialog shows, what Apply, OK and Cancel do
 * to the stored values, and which change signals go out. Each test starts from cleared settings,
 * with SimPrompts standing in for real message boxes. Where signals matter, the spies are
 * connected before the dialog is built, so that a signal sent while it opens would be counted as
 * well. The widgets are found by object name, so renaming one in the dialog breaks these tests.
 */
#include "editor/app/ARConfig.h"
#include "editor/shell/PreferencesDialog.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>

#include <memory>
#include <vector>

using arvella::platform::SimPrompts;

namespace {

class PreferencesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        // The tests compare the complete list of stored keys, so nothing an earlier test wrote may
        // be left.
        editortest::clearSettings();
        arvella::platform::setPromptsForTesting(&prompts);
    }
    // The prompts object is a member of the fixture and dies with it, so the global pointer has to
    // be reset first.
    void TearDown() override { arvella::platform::setPromptsForTesting(nullptr); }

    // Records the change signals of the six preferences, by signal name.
    struct ChangeSignals
    {
        // The order of these calls is the order in which emitted() lists the names.
        explicit ChangeSignals(ARConfig& config)
        {
            add(config, &ARConfig::EnableLineNumbersChanged, "EnableLineNumbersChanged");
            add(config, &ARConfig::ScriptEditorFontFamilyChanged, "ScriptEditorFontFamilyChanged");
            add(config, &ARConfig::ScriptEditorFontSizeChanged, "ScriptEditorFontSizeChanged");
            add(config, &ARConfig::DataEditorFontFamilyChanged, "DataEditorFontFamilyChanged");
            add(config, &ARConfig::DataEditorFontSizeChanged, "DataEditorFontSizeChanged");
            add(config, &ARConfig::DefaultExplorerModeChanged, "DefaultExplorerModeChanged");
        }
        // The signal's type is a template parameter because the signals need not share one
        // signature. A QSignalSpy can be neither copied nor moved, so the growing vector holds
        // pointers to them.
        template <typename Signal> void add(ARConfig& config, Signal signal, const char* name)
        {
            spies.push_back({name, std::make_unique<QSignalSpy>(&config, signal)});
        }
        // The names of the signals emitted, each as often as it was.
        QStringList emitted() const
        {
            // The result is grouped by signal and is not in order of time. A font size signal sent
            // twice appears as two equal names side by side, whatever was sent between them.
            QStringList names;
            for (const auto& [name, spy] : spies)
                for (int i = 0; i < spy->count(); ++i)
                    names << QString::fromLatin1(name);
            return names;
        }
        std::vector<std::pair<const char*, std::unique_ptr<QSignalSpy>>> spies;
    };

    // Reads through a new settings object and not through ARConfig's getters, so a default value
    // that was never written does not show up here.
    static QStringList storedKeys() { return ARConfig::createSettings()->allKeys(); }

    // The lookup matches the widget's class as well as its name, so T has to be the widget's class
    // or a base of it.
    template <typename T> static T* child(PreferencesDialog& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QPushButton* button(PreferencesDialog& dialog, const char* name)
    {
        return child<QPushButton>(dialog, name);
    }

    // GoogleTest builds a new fixture for each test, so the recorded boxes start out empty.
    SimPrompts prompts;
};

// The sizes 11 and 13 are defaults, as the store is empty. OK must not write them: the key list
// has to be empty afterwards too.
TEST_F(PreferencesDialogTest, OkWithoutChangesWritesNothing)
{
    ChangeSignals changes(ARConfig::instance());
    PreferencesDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_FALSE(button(dialog, "applyButton")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(dialog, "scriptPointSizeEdit")->value(), 11);
    EXPECT_EQ(child<QSpinBox>(dialog, "dataPointSizeEdit")->value(), 13);
    button(dialog, "okButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(changes.emitted(), QStringList());
    EXPECT_EQ(storedKeys(), QStringList());
}

// Changes one size and expects one signal and one stored key. The two font boxes show substitutes
// for families that are not installed, and Apply must leave those settings alone.
TEST_F(PreferencesDialogTest, ApplyWritesOnlyWhatChangedAndKeepsUninstalledFamiliesAsStored)
{
    ARConfig& config = ARConfig::instance();
    ChangeSignals changes(config);
    PreferencesDialog dialog;
    // The stored families are not installed here, so their boxes show others; those must not be
    // taken for the user's choice.
    ASSERT_FALSE(QFontDatabase::hasFamily(config.scriptEditorFontFamily()));
    // These are preconditions: on a machine that has the fonts, the boxes would show the stored
    // families and the test would prove nothing.
    ASSERT_FALSE(QFontDatabase::hasFamily(config.dataEditorFontFamily()));
    child<QSpinBox>(dialog, "dataPointSizeEdit")->setValue(15);
    EXPECT_TRUE(button(dialog, "applyButton")->isEnabled());
    button(dialog, "applyButton")->click();

    EXPECT_EQ(changes.emitted(), QStringList({"DataEditorFontSizeChanged"}));
    // Apply is disabled again because 15 is now the stored value and nothing is pending.
    EXPECT_FALSE(button(dialog, "applyButton")->isEnabled());
    EXPECT_EQ(config.dataEditorFontSize(), 15);
    EXPECT_EQ(config.scriptEditorFontFamily(), "Consolas");
    EXPECT_EQ(config.dataEditorFontFamily(), "Lucida Grande");
    EXPECT_EQ(storedKeys(), QStringList({"4/DataEditorFontSize"}));
    // Cancel after Apply keeps what was applied.
    button(dialog, "cancelButton")->click();
    // Cancel still ends with Rejected, although the earlier Apply has already taken effect.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(config.dataEditorFontSize(), 15);
}

TEST_F(PreferencesDialogTest, ChosenValuesAreStoredAndSignalled)
{
    ARConfig& config = ARConfig::instance();
    ChangeSignals changes(config);
    PreferencesDialog dialog;
    auto* scriptFonts = child<QFontComboBox>(dialog, "scriptFontComboBox");
    ASSERT_GT(scriptFonts->count(), 0);
    // The family comes from the box itself, so the test does not depend on which fixed-pitch fonts
    // are installed.
    const QString family = scriptFonts->itemText(scriptFonts->count() - 1);
    scriptFonts->setCurrentIndex(scriptFonts->count() - 1);
    child<QComboBox>(dialog, "scriptExplorerModeComboBox")->setCurrentIndex(2);
    child<QCheckBox>(dialog, "scriptLineNumbersCheckbox")->setChecked(true);
    // OK applies what is pending.
    button(dialog, "okButton")->click();

    // The names follow the order in which ChangeSignals registered them. The line number box was
    // ticked last but comes first here.
    EXPECT_EQ(changes.emitted(), QStringList({"EnableLineNumbersChanged", "ScriptEditorFontFamilyChanged",
                                              "DefaultExplorerModeChanged"}));
    EXPECT_EQ(config.defaultExplorerMode(), 2);
    // The mode is stored as the index in the combo box: 2 here, which the second dialog below
    // shows as "Type".
    EXPECT_EQ(ARConfig::createSettings()->value("4/DefaultExplorerMode").toInt(), 2);
    EXPECT_EQ(config.scriptEditorFontFamily(), family);
    EXPECT_TRUE(config.enableLineNumbers());

    // A dialog opened on what was stored shows it.
    PreferencesDialog again;
    EXPECT_EQ(child<QComboBox>(again, "scriptExplorerModeComboBox")->currentText(), "Type");
    EXPECT_TRUE(child<QCheckBox>(again, "scriptLineNumbersCheckbox")->isChecked());
    EXPECT_EQ(child<QFontComboBox>(again, "scriptFontComboBox")->currentText(), family);
}

TEST_F(PreferencesDialogTest, ScriptFontsAreMonospacedOnlyAndDataFontsAll)
{
    PreferencesDialog dialog;
    auto* scriptFonts = child<QFontComboBox>(dialog, "scriptFontComboBox");
    auto* dataFonts = child<QFontComboBox>(dialog, "dataFontComboBox");
    EXPECT_FALSE(scriptFonts->isEditable());
    EXPECT_FALSE(dataFonts->isEditable());
    ASSERT_GT(scriptFonts->count(), 0);
    for (int i = 0; i < scriptFonts->count(); ++i)
        EXPECT_TRUE(QFontDatabase::isFixedPitch(scriptFonts->itemText(i)))
            << scriptFonts->itemText(i).toStdString();
    // The two counts may be equal, on a system where all installed families have a fixed pitch.
    EXPECT_GE(dataFonts->count(), scriptFonts->count());
}

// A failed write has to leave the change pending: the user is told, Apply stays enabled and no
// change signal goes out.
TEST_F(PreferencesDialogTest, StoreThatCannotBeWrittenSaysChangesNotSaved)
{
    // A folder where the settings file belongs: the store can be read (as empty) but not written.
    const QString path = editortest::settingsFilePath();
    // The file has to go first, because mkpath cannot create a folder where a file of that name
    // exists.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    {
        // This test has its own ARConfig, created while the folder blocks the path, and hands it
        // to the dialog. The block ends the dialog, the spies and the config before the folder is
        // removed.
        ARConfig config;
        ChangeSignals changes(config);
        PreferencesDialog dialog(nullptr, &config);
        child<QSpinBox>(dialog, "scriptPointSizeEdit")->setValue(20);
        button(dialog, "applyButton")->click();

        ASSERT_EQ(prompts.askedBoxes().size(), 1);
        EXPECT_EQ(prompts.askedBoxes()[0].caption, "Changes not saved");
        EXPECT_EQ(prompts.askedBoxes()[0].text, "Not Saved");
        EXPECT_EQ(prompts.askedBoxes()[0].icon, arvella::platform::MessageIcon::Information);
        EXPECT_TRUE(button(dialog, "applyButton")->isEnabled());
        EXPECT_EQ(changes.emitted(), QStringList());
        // OK tries again and closes whatever the outcome.
        button(dialog, "okButton")->click();
        // The count includes the box from Apply, so OK has asked once more, and the dialog closes
        // as accepted in spite of the second failure.
        EXPECT_EQ(prompts.askedBoxes().size(), 2);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Without this the folder would still block the settings file for the tests that follow.
    ASSERT_TRUE(QDir(path).removeRecursively());
}

} // namespace
