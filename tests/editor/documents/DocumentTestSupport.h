/*
 * Lets tests of document prompts run without a person at the screen: each prompt passes through a
 * recorder to simulated prompts, and small builders make the dialog answers. The fixture installs
 * the recorder as the active prompts and points the shared last directory at its temporary folder,
 * then undoes both after the test. A test can then compare box texts, dialog names and label texts
 * with what it expected.
 */
#pragma once

#include "editor/documents/DocumentOpening.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace documenttest {

// The simulated prompts with one more record: the texts of every label of each dialog run, as
// the person would have read them (the simulated prompts keep only titles and names).
class RecordingPrompts final : public arvella::platform::IPrompts
{
public:
    int messageBox(const QString& text, const QString& caption, arvella::platform::MessageButtons buttons,
                   arvella::platform::MessageIcon icon) override
    {
        return sim.messageBox(text, caption, buttons, icon);
    }
    std::unique_ptr<arvella::platform::IProgressWindow> createProgressWindow(const QString& title,
                                                                             const QString& line) override
    {
        return sim.createProgressWindow(title, line);
    }
    int execDialog(QDialog& dialog) override
    {
        // Labels are read before the simulated run, so the record shows the dialog as it was
        // handed over. The search is recursive and includes labels inside nested widgets.
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        // Both lists grow by one entry on each run, so the same index in them means the same
        // dialog; a dialog without labels adds an empty list.
        dialogLabels << labels;
        order << dialog.objectName();
        return sim.execDialog(dialog);
    }
    arvella::platform::SaveFileAnswer
    askSaveFileName(const arvella::platform::SaveFileQuestion& question) override
    {
        return sim.askSaveFileName(question);
    }
    QStringList askOpenFileNames(const arvella::platform::FileDialogQuestion& question) override
    {
        return sim.askOpenFileNames(question);
    }
    QString askSaveFileNameFromList(const arvella::platform::FileDialogQuestion& question) override
    {
        return sim.askSaveFileNameFromList(question);
    }
    arvella::platform::FolderAnswer askFolder(const arvella::platform::FolderQuestion& question) override
    {
        return sim.askFolder(question);
    }

    // The box texts asked so far, oldest first.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const arvella::platform::AskedMessageBox& box : sim.askedBoxes())
            texts << box.text;
        return texts;
    }

    arvella::platform::SimPrompts sim;
    QList<QStringList> dialogLabels;
    // Object names of the dialogs run, oldest first.
    QStringList order;
};

// Answers for the password dialogs.
inline arvella::platform::DialogAnswer openPasswordAnswer(const QString& password)
{
    arvella::platform::DialogAnswer answer;
    answer.texts.insert(QStringLiteral("openPassEdit"), password);
    answer.result = QDialog::Accepted;
    return answer;
}

// The same password goes into both edits, so the confirmation matches. This answer names a button,
// where the other two builders set the result directly.
inline arvella::platform::DialogAnswer savePasswordAnswer(const QString& password)
{
    arvella::platform::DialogAnswer answer;
    answer.texts.insert(QStringLiteral("savePassEdit"), password);
    answer.texts.insert(QStringLiteral("confirmPassEdit"), password);
    answer.button = QStringLiteral("okButton");
    return answer;
}

// The row is a position in the combo box, counted from 0, and not a code page number.
inline arvella::platform::DialogAnswer codePageAnswer(int row)
{
    arvella::platform::DialogAnswer answer;
    answer.indexes.insert(QStringLiteral("codepageComboBox"), row);
    answer.result = QDialog::Accepted;
    return answer;
}

// A test with its own prompts, a private folder that is also the last directory, and helpers
// for the files in it.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Widgets need a QApplication, so it is asked for first; a failed assertion here makes
        // GoogleTest skip the test body.
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        ASSERT_TRUE(folder.isValid());
        arvella::platform::setPromptsForTesting(&prompts);
        // lastDirectory() returns a reference to state that outlives the test, so the old value
        // must be copied before the next line overwrites it.
        savedLastDirectory = lastDirectory();
        lastDirectory() = QDir(folder.path());
    }
    void TearDown() override
    {
        lastDirectory() = savedLastDirectory;
        // Must happen here, because the prompts are a member and are destroyed with the fixture
        // after TearDown.
        arvella::platform::setPromptsForTesting(nullptr);
    }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Replaces an existing file. The assertions leave only this helper, so the calling test goes
    // on after a failure unless it checks for one.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives the same empty array as an empty file.
    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    RecordingPrompts prompts;
    QTemporaryDir folder;
    QDir savedLastDirectory;
};

} // namespace documenttest
