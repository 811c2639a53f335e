/*
 * Drives the log viewer dialog on a log file in a temporary data folder. The fixture redirects
 * XDG_DATA_HOME before a dialog is built, because the dialog opens the log while it is
 * constructed, and puts in simulated prompts for the Save As question. Tests append bytes, call
 * the dialog's change handler themselves and compare text, title and status line. The dialog shows
 * decoded lines without a trailing empty one, while saving turns line ends back into CR LF.
 */
#include "editor/tools/LogViewDialog.h"

#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class LogViewDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        ASSERT_TRUE(dataHome.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        logPath = QDir(dataHome.path()).filePath(QStringLiteral("Arvella/Logs/Arvella.log"));
        arvella::platform::setPromptsForTesting(&prompts);
    }
    void TearDown() override
    {
        // Dialogs are locals of the test bodies and are gone by now, so none is left that could
        // still ask through prompts.
        arvella::platform::setPromptsForTesting(nullptr);
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    void appendToLog(const QByteArray& bytes)
    {
        // Opening a file for appending creates the file but not its folders, so they are made
        // first.
        QDir().mkpath(QFileInfo(logPath).path());
        QFile file(logPath);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // What the file watcher does when the log changes.
    void notifyChange(LogViewDialog& dialog)
    {
        // Called by name, so the slot need not be public, and a renamed slot fails here at run
        // time rather than when compiling. The call is direct, as the dialog lives in this thread,
        // so the handler has run on return.
        ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "fileChanged", Q_ARG(QString, logPath)));
    }

    static QPushButton* button(LogViewDialog& dialog, const char* name)
    {
        auto* found = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTemporaryDir dataHome;
    QByteArray previousDataHome;
    QString logPath;
    arvella::platform::SimPrompts prompts;
};

TEST_F(LogViewDialogTest, WithoutALogNothingIsShownAndBothButtonsAreOff)
{
    LogViewDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Arvella - Log Viewer"));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Unable to find log file!"));
    EXPECT_FALSE(dialog.isLogOpen());
    EXPECT_FALSE(button(dialog, "copyButton")->isEnabled());
    EXPECT_FALSE(button(dialog, "saveAsButton")->isEnabled());
}

TEST_F(LogViewDialogTest, TheLogShowsAsUtf8AndGrowsWithoutEmptyLines)
{
    appendToLog("first line\r\nsecond caf\xC3\xA9\r\n");
    LogViewDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Arvella - Log Viewer - Arvella.log"));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Opened Arvella.log"));
    EXPECT_TRUE(button(dialog, "copyButton")->isEnabled());
    EXPECT_TRUE(button(dialog, "saveAsButton")->isEnabled());
    EXPECT_EQ(dialog.logText(), QStringLiteral("first line\nsecond caf\u00e9"));

    appendToLog("third\r\n");
    notifyChange(dialog);
    EXPECT_EQ(dialog.logText(), QStringLiteral("first line\nsecond caf\u00e9\nthird"));
    // A write may end inside a character, or inside a line.
    appendToLog("na\xC3");
    notifyChange(dialog);
    // C3 AF is the UTF-8 form of one character, U+00EF. The C3 from the previous change has to be
    // held back until AF arrives, and "ve" has to continue the line begun with "na".
    appendToLog("\xAFve\r\n");
    notifyChange(dialog);
    EXPECT_EQ(dialog.logText(), QStringLiteral("first line\nsecond caf\u00e9\nthird\nna\u00efve"));
    notifyChange(dialog); // nothing new
    EXPECT_EQ(dialog.logText(), QStringLiteral("first line\nsecond caf\u00e9\nthird\nna\u00efve"));

    // Save As: UTF-8 with CR LF.
    const QString saved = dataHome.filePath(QStringLiteral("copy.log"));
    prompts.queueFileDialogAnswer({saved});
    button(dialog, "saveAsButton")->click();
    ASSERT_EQ(prompts.askedFileDialogs().size(), 1);
    const arvella::platform::FileDialogQuestion question = prompts.askedFileDialogs()[0].question;
    EXPECT_EQ(question.caption, QStringLiteral("Save Arvella Log File As..."));
    EXPECT_EQ(question.start, QStringLiteral("Arvella.log"));
    EXPECT_EQ(question.filters, QStringLiteral("Log files (*.log);;Text files (*.txt);;All files (*.*)"));
    EXPECT_EQ(question.parent, &dialog);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The shown text has no final line end, so the copy has none either and is two bytes shorter
    // than the log.
    EXPECT_EQ(file.readAll(), QByteArray("first line\r\nsecond caf\xC3\xA9\r\nthird\r\nna\xC3\xAFve"));

    dialog.closeLog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Arvella - Log Viewer"));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Closed log file."));
    EXPECT_TRUE(dialog.logText().isEmpty());
    // Closing emptied the text, so reloading has to read the file from its start, not from where
    // the last change ended.
    dialog.reloadLog();
    EXPECT_EQ(dialog.logText(), QStringLiteral("first line\nsecond caf\u00e9\nthird\nna\u00efve"));
}

TEST_F(LogViewDialogTest, ALogWithANulShowsTheTextBeforeIt)
{
    // Without the length 5 the array would end at the NUL and the file would hold just "x".
    appendToLog(QByteArray("x\0y\r\n", 5));
    LogViewDialog dialog(nullptr);
    EXPECT_EQ(dialog.logText(), QStringLiteral("x"));
}

TEST_F(LogViewDialogTest, ASaveThatFailsSaysSoInTheStatusBar)
{
    appendToLog("a line\r\n");
    LogViewDialog dialog(nullptr);
    // The device takes the open but not the bytes: only the flush tells.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        EXPECT_FALSE(dialog.saveLogText(QStringLiteral("/dev/full")));
        EXPECT_TRUE(dialog.statusText().startsWith(QStringLiteral("Failed to write to '/dev/full' for write! Error: ")))
            << dialog.statusText().toStdString();
    }
    // The folder in this path does not exist, so the open itself fails and the message differs
    // from the one for a failed write.
    const QString unwritable = dataHome.filePath(QStringLiteral("no-such-folder/copy.log"));
    EXPECT_FALSE(dialog.saveLogText(unwritable));
    EXPECT_TRUE(dialog.statusText().startsWith(QStringLiteral("Failed to open '%1' for write! Error: ").arg(unwritable)))
        << dialog.statusText().toStdString();
}

} // namespace
