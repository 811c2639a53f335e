/*
 * Checks the small modal dialogs for subject codes, file passwords, text encodings and
 * command-line help: their texts, the codes they end with and the values they give back. The
 * dialogs are driven in two ways. Either showModal() shows one and the test sends it real key and
 * mouse events, or execDialog() runs it and the fixture's SimPrompts fill in queued answers and
 * record what was asked. The last test repeats the whole fixture in a child process on an X server
 * and examines the pictures that screenshot() saved there, so the picture names in both places
 * have to agree.
 */
#include "editor/app/ARConfig.h"
#include "editor/shell/CodePageDialog.h"
#include "editor/shell/CommandLineHelpDialog.h"
#include "editor/shell/OpenPasswordDialog.h"
#include "editor/shell/SavePasswordDialog.h"
#include "editor/shell/SubjectCodeDialog.h"
#include "engine/files/TextEncoding.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/QtPrompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <optional>

using arvella::platform::DialogAnswer;
using arvella::platform::SimPrompts;

namespace {

// Set for the child process by the X11 test at the end and read by screenshot(). When it is unset,
// the pictures go to the temporary folder.
constexpr const char* ScreenshotFolderVariable = "ARVELLA_TEST_SCREENSHOTS";

class PromptDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        arvella::platform::setPromptsForTesting(&prompts);
    }
    // The prompts object goes away with the fixture, so the global pointer must not outlive the
    // test.
    void TearDown() override { arvella::platform::setPromptsForTesting(nullptr); }

    // Shows the dialog as exec() would, without its event loop, so that keys can be sent to it.
    static void showModal(QDialog& dialog)
    {
        // Qt applies a change of modality only when a window is shown, so this has to come before
        // show().
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // A line edit takes a Tab's focus (and selects its text) only in the active window, which
        // a busy machine may make active some time after it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Saves a picture of the dialog, in the folder ScreenshotFolderVariable names or else in the
    // test's temporary folder; the picture must not be empty. On X11 it is what the X server shows
    // in the dialog's window; elsewhere the dialog's own rendering.
    static void screenshot(QDialog& dialog, const QString& name)
    {
        QImage image;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // The server shows only a mapped window: a dialog not shown yet is shown for the picture.
            const bool wasVisible = dialog.isVisible();
            // The password saving test takes its picture before it runs the dialog. Showing the
            // dialog here and hiding it again leaves it as the caller had it.
            if (!wasVisible) {
                dialog.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            }
            // An exposed window may still be unpainted on the server, so the picture waits for the
            // first drawing to arrive.
            QTest::qWait(50);
            ASSERT_NE(dialog.screen(), nullptr);
            // Reads the window's pixels back from the server, so the picture also proves that the
            // drawing arrived there.
            image = dialog.screen()->grabWindow(dialog.winId()).toImage();
            if (!wasVisible)
                dialog.hide();
        } else {
            // Here the widget paints itself into a pixmap, which works for a hidden dialog too.
            image = dialog.grab().toImage();
        }
        ASSERT_FALSE(image.isNull());
        ASSERT_GT(image.width(), 0);
        ASSERT_GT(image.height(), 0);
        QString folderPath = qEnvironmentVariable(ScreenshotFolderVariable);
        if (folderPath.isEmpty())
            folderPath = QDir(QString::fromStdString(::testing::TempDir())).filePath(QStringLiteral("arvella-dialogs"));
        const QDir folder(folderPath);
        // Creates the folder with any missing parents, since saving an image does not create
        // folders.
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(name));
        ASSERT_TRUE(image.save(path));
        EXPECT_GT(QFileInfo(path).size(), 0);
    }

    // The class has to fit as well as the name. A failed lookup is reported with the name that was
    // searched for.
    template <typename Widget>
    static Widget* child(QDialog& dialog, const char* name)
    {
        auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A new object for each test, so no queued answer or recorded dialog carries over from another
    // one.
    SimPrompts prompts;
};

// ---- Subject and group codes

TEST_F(PromptDialogsTest, TheSubjectDialogStartsWithOneOrTheGivenIds)
{
    // An id that is not given is shown as "1" and a given id stays as it is. The second row gives
    // only the group "5", so the dialog shows "1" and "5".
    const struct
    {
        const char* subject;
        const char* group;
        bool offerEdit;
        const char* shownSubject;
        const char* shownGroup;
    } cases[] = {
        {"", "", false, "1", "1"},
        {"", "5", true, "1", "5"},
        {"S-12", "", false, "S-12", "1"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.shownSubject);
        SubjectCodeDialog dialog(entry.offerEdit, QString::fromLatin1(entry.subject), QString::fromLatin1(entry.group));
        EXPECT_EQ(dialog.parentWidget(), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Subject and Group Codes"));
        // With this attribute off, closing the dialog does not count as closing the application's
        // last window, so the application does not quit when the dialog ends.
        EXPECT_FALSE(dialog.testAttribute(Qt::WA_QuitOnClose));
        EXPECT_EQ(dialog.subjectId(), QString::fromLatin1(entry.shownSubject));
        EXPECT_EQ(dialog.groupId(), QString::fromLatin1(entry.shownGroup));
        // The dialog has not been shown, so isVisible() would be false for all its widgets.
        // isHidden() tells whether the button itself was hidden.
        EXPECT_EQ(child<QPushButton>(dialog, "editButton")->isHidden(), !entry.offerEdit);
        // Being the default button is what lets Return run the script from inside a line edit.
        EXPECT_TRUE(child<QPushButton>(dialog, "runButton")->isDefault());
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    }
}

// Goes through the ways to leave the dialog and checks that the finished signal and result() carry
// the same code. Closing the window and pressing Escape both count as Cancel.
TEST_F(PromptDialogsTest, KeysAndButtonsEndTheSubjectDialogWithTheirCodes)
{
    using Act = std::function<void(SubjectCodeDialog&)>;
    const struct
    {
        const char* what;
        Act act;
        int code;
    } cases[] = {
        {"Return runs", [](SubjectCodeDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, SubjectCodeDialog::Run},
        {"Escape cancels", [](SubjectCodeDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, SubjectCodeDialog::Cancel},
        {"the close button cancels", [](SubjectCodeDialog& d) { d.close(); }, SubjectCodeDialog::Cancel},
        {"Cancel cancels",
         [](SubjectCodeDialog& d) {
             QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
         },
         SubjectCodeDialog::Cancel},
        {"Edit edits",
         [](SubjectCodeDialog& d) {
             QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("editButton")), Qt::LeftButton);
         },
         SubjectCodeDialog::Edit},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Edit has to be offered, or the last row would have no visible button to click.
        SubjectCodeDialog dialog(true, QString(), QStringLiteral("5"));
        QSignalSpy finished(&dialog, &QDialog::finished);
        showModal(dialog);
        entry.act(dialog);
        // Exactly one signal is expected: a key or click handled twice would end the dialog twice.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), entry.code);
        EXPECT_EQ(dialog.result(), entry.code);
        EXPECT_FALSE(dialog.isVisible());
        // The ids can still be read once the dialog has ended, whichever way it was left.
        EXPECT_EQ(dialog.subjectId(), QStringLiteral("1"));
        EXPECT_EQ(dialog.groupId(), QStringLiteral("5"));
    }
}

TEST_F(PromptDialogsTest, OkReturnsTheTypedIds)
{
    SubjectCodeDialog dialog(false, QString(), QString());
    QSignalSpy finished(&dialog, &QDialog::finished);
    showModal(dialog);
    screenshot(dialog, QStringLiteral("SubjectCodeDialog"));
    auto* subject = child<QLineEdit>(dialog, "subjectEdit");
    auto* group = child<QLineEdit>(dialog, "groupEdit");
    subject->setFocus();
    // The field starts with "1", so without the selection the typed text would be added to it and
    // not replace it.
    subject->selectAll();
    QTest::keyClicks(subject, QStringLiteral("P-042"));
    // Checks the tab order: the group field comes directly after the subject field.
    QTest::keyClick(subject, Qt::Key_Tab);
    EXPECT_TRUE(group->hasFocus());
    group->selectAll();
    QTest::keyClicks(group, QStringLiteral("3"));
    // Return in a line edit reaches the default button, so the result is Run without a click.
    QTest::keyClick(group, Qt::Key_Return);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), SubjectCodeDialog::Run);
    EXPECT_EQ(dialog.subjectId(), QStringLiteral("P-042"));
    EXPECT_EQ(dialog.groupId(), QStringLiteral("3"));
}

// The first field must have the focus with its text selected, so that a participant can simply
// type. With "9" given, typing 42 has to yield "42" and not "942".
TEST_F(PromptDialogsTest, TypingReplacesThePreFilledSubjectId)
{
    for (const char* given : {"", "9"}) {
        SCOPED_TRACE(given);
        SubjectCodeDialog dialog(false, QString::fromLatin1(given), QString());
        showModal(dialog);
        auto* subject = child<QLineEdit>(dialog, "subjectEdit");
        // The keys below go to whichever widget has the focus, so the test stops here if that is
        // the wrong one.
        ASSERT_EQ(dialog.focusWidget(), subject);
        EXPECT_EQ(subject->selectedText(), subject->text());
        // Typed where the dialog's focus is, as a participant types: no click, no Tab.
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("42"));
        EXPECT_EQ(dialog.subjectId(), QStringLiteral("42"));
        // Moving by Tab selects the text of the next field, so the "3" replaces the group's "1"
        // and does not make it "13".
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("3"));
        EXPECT_EQ(dialog.groupId(), QStringLiteral("3"));
    }
}

// Runs the dialog through the installed SimPrompts, which set its fields and press a button
// without showing it. With no answer queued, the dialog is cancelled, so a forgotten answer cannot
// block a test.
TEST_F(PromptDialogsTest, SimPromptsAnswerTheSubjectDialogWithoutShowingIt)
{
    const struct
    {
        const char* what;
        // An answer lists check boxes, combo boxes and line edits by object name, in that order,
        // then the button to press. In place of a button it can name a result code, as the last
        // row does. That row's QDialog::Rejected comes back as Run, so compare this dialog's
        // result with its own codes and not with QDialog's.
        std::optional<DialogAnswer> answer;
        int code;
        const char* subject;
    } cases[] = {
        {"nothing queued cancels", std::nullopt, SubjectCodeDialog::Cancel, "1"},
        {"Run with typed ids", DialogAnswer{{}, {}, {{"subjectEdit", "77"}, {"groupEdit", "2"}}, "runButton"},
         SubjectCodeDialog::Run, "77"},
        {"Edit", DialogAnswer{{}, {}, {}, "editButton"}, SubjectCodeDialog::Edit, "1"},
        {"a rejection", DialogAnswer{{}, {}, {}, QString(), QDialog::Rejected}, SubjectCodeDialog::Run, "1"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        SubjectCodeDialog dialog(true, QString(), QString());
        if (entry.answer)
            prompts.queueDialogAnswer(*entry.answer);
        EXPECT_EQ(arvella::platform::prompts().execDialog(dialog), entry.code);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.subjectId(), QString::fromLatin1(entry.subject));
        // The rows share one SimPrompts, so an answer left in the queue would be used by the next
        // row.
        EXPECT_EQ(prompts.queuedDialogAnswerCount(), 0);
        // The records pile up over the rows, and the last one belongs to the dialog just run.
        const arvella::platform::AskedDialog asked = prompts.askedDialogs().last();
        EXPECT_EQ(asked.title, QStringLiteral("Subject and Group Codes"));
        EXPECT_EQ(asked.result, entry.code);
        EXPECT_TRUE(asked.missing.isEmpty());
    }
}

TEST_F(PromptDialogsTest, RealPromptsRunTheDialogModallyUntilItEnds)
{
    // Used directly, past the SimPrompts that SetUp() installed, so that a real modal event loop
    // runs.
    arvella::platform::QtPrompts real;
    SubjectCodeDialog dialog(false, QStringLiteral("9"), QString());
    // execDialog() blocks until the dialog ends, so the Escape has to be arranged beforehand. The
    // timer fires once the dialog's event loop is running, and with the dialog as its context it
    // cannot fire after the dialog is gone.
    QTimer::singleShot(0, &dialog, [&dialog] {
        // This must not be an ASSERT: the Escape has to be sent even when the wait fails, or the
        // dialog would stay open and the test would hang.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(real.execDialog(dialog), SubjectCodeDialog::Cancel);
    EXPECT_EQ(dialog.subjectId(), QStringLiteral("9"));
}

// ---- Passwords

TEST_F(PromptDialogsTest, TheOpenPasswordDialogMasksTheEntryAndOffersTheDefaultPassword)
{
    // The path contains an "&" to test the label. A single "&" marks the mnemonic letter and a
    // doubled one is drawn as a plain character, so "R&D" has to become "R&&D" in the label's
    // text.
    OpenPasswordDialog dialog(QStringLiteral("/data/R&D study.arxc"), nullptr);
    showModal(dialog);
    screenshot(dialog, QStringLiteral("OpenPasswordDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter File Password"));
    auto* label = child<QLabel>(dialog, "openPassLabel");
    auto* edit = child<QLineEdit>(dialog, "openPassEdit");
    auto* box = child<QCheckBox>(dialog, "defaultPassCheckBox");
    // The file's own "&" is a character, not a mnemonic.
    EXPECT_EQ(label->text(), QStringLiteral("&Enter the password for '/data/R&&D study.arxc'"));
    // The mnemonic in the label moves the focus to its buddy, so it needs the password field here
    // to have any effect.
    EXPECT_EQ(label->buddy(), edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(edit->isEnabled());

    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("typed"));
    EXPECT_EQ(dialog.password(), QStringLiteral("typed"));
    // A check box reacts only to clicks on its mark and text, and the widget may be wider than
    // both. The click therefore goes to the left edge, half way down.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
    // Ticking the box clears and disables the field, and password() then answers with the
    // configured default.
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(dialog.password(), ARConfig::instance().defaultFilePassword());
    EXPECT_FALSE(dialog.password().isEmpty());
    // Unticking does not bring the typed text back: the field is enabled but empty, and so is the
    // password.
    box->setChecked(false);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(dialog.password().isEmpty());

    // Without a file name the label falls back to a general wording.
    OpenPasswordDialog unnamed(QString(), nullptr);
    EXPECT_EQ(child<QLabel>(unnamed, "openPassLabel")->text(), QStringLiteral("&Enter the password for this file:"));
}

TEST_F(PromptDialogsTest, SimPromptsTypeAPasswordButNeverRecordIt)
{
    QWidget window;
    OpenPasswordDialog dialog(QStringLiteral("a.arxc"), &window);
    // The text goes into the field as if typed, and the checks below make sure that it does not
    // turn up in the recorded title or object name.
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {{"openPassEdit", "hunter2"}}, "okButton"});
    EXPECT_EQ(arvella::platform::prompts().execDialog(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.password(), QStringLiteral("hunter2"));
    const arvella::platform::AskedDialog asked = prompts.askedDialogs().last();
    EXPECT_EQ(asked.parent, &window);
    EXPECT_FALSE(asked.title.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(asked.objectName.contains(QStringLiteral("hunter2")));

    // The default password box, then OK.
    OpenPasswordDialog other(QStringLiteral("a.arxc"), &window);
    prompts.queueDialogAnswer(DialogAnswer{{{"defaultPassCheckBox", true}}, {}, {}, "okButton"});
    EXPECT_EQ(arvella::platform::prompts().execDialog(other), QDialog::Accepted);
    EXPECT_EQ(other.password(), ARConfig::instance().defaultFilePassword());

    // A field the dialog lacks is recorded, not silently ignored.
    OpenPasswordDialog third(QString(), &window);
    // The unknown field does not stop the answer: its button is still pressed, and the name is
    // reported in the list of missing fields.
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {{"noSuchEdit", "x"}}, "cancelButton"});
    EXPECT_EQ(arvella::platform::prompts().execDialog(third), QDialog::Rejected);
    EXPECT_EQ(prompts.askedDialogs().last().missing, QStringList{QStringLiteral("noSuchEdit")});
}

// The two entries have to match exactly. A difference in case or a trailing space is refused, and
// so are two empty fields, although they are equal.
TEST_F(PromptDialogsTest, TheSavePasswordDialogAcceptsOnlyAConfirmedPassword)
{
    const struct
    {
        const char* password;
        const char* confirmation;
        bool accepted;
    } cases[] = {
        {"", "", false},
        {"Secret", "secret", false},
        {"secret", "secret ", false},
        {"secret", "secret", true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.confirmation);
        // Each row gets its own prompts, so the box count below covers that row alone.
        SimPrompts boxes;
        arvella::platform::setPromptsForTesting(&boxes);
        SavePasswordDialog dialog(nullptr);
        QSignalSpy finished(&dialog, &QDialog::finished);
        showModal(dialog);
        auto* password = child<QLineEdit>(dialog, "savePassEdit");
        auto* confirmation = child<QLineEdit>(dialog, "confirmPassEdit");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(confirmation->echoMode(), QLineEdit::Password);
        QTest::keyClicks(password, QString::fromLatin1(entry.password));
        QTest::keyClicks(confirmation, QString::fromLatin1(entry.confirmation));
        QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);

        // A refused OK ends nothing: there is no finished signal and the dialog stays on the
        // screen for another try.
        EXPECT_EQ(finished.count(), entry.accepted ? 1 : 0);
        EXPECT_EQ(dialog.isVisible(), !entry.accepted);
        if (entry.accepted) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.password(), QString::fromLatin1(entry.password));
            EXPECT_TRUE(boxes.askedBoxes().isEmpty());
        } else {
            ASSERT_EQ(boxes.askedBoxes().size(), 1);
            const arvella::platform::AskedMessageBox box = boxes.askedBoxes().first();
            EXPECT_EQ(box.caption, QStringLiteral("Incorrect Password"));
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("The password was not correctly confirmed.")));
            EXPECT_EQ(box.icon, arvella::platform::MessageIcon::Error);
            // Any text contains the empty string, so looking for the password in the message makes
            // sense only when one was typed.
            if (QString::fromLatin1(entry.password).size() > 0) {
                EXPECT_FALSE(box.text.contains(QString::fromLatin1(entry.password)));
            }
        }
        // The row's own prompts end with this pass of the loop, so the fixture's have to be
        // installed again before that.
        arvella::platform::setPromptsForTesting(&prompts);
    }
}

TEST_F(PromptDialogsTest, ARefusedSavePasswordKeepsTheDialogOpenForTheNextAnswer)
{
    SavePasswordDialog dialog(nullptr);
    // The dialog is not shown yet, so on X11 screenshot() shows it for the picture and hides it
    // again before execDialog() runs it.
    screenshot(dialog, QStringLiteral("SavePasswordDialog"));
    // The first answer differs in case and is refused, which leaves the dialog open. The same
    // execDialog() call then takes the second answer, so a single record counts two answers and
    // there is one error box.
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {{"savePassEdit", "one"}, {"confirmPassEdit", "One"}}, "okButton"});
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {{"savePassEdit", "one"}, {"confirmPassEdit", "one"}}, "okButton"});
    EXPECT_EQ(arvella::platform::prompts().execDialog(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.password(), QStringLiteral("one"));
    EXPECT_EQ(prompts.askedDialogs().last().answersTaken, 2);
    EXPECT_EQ(prompts.askedBoxes().size(), 1);

    // Refused with nothing more queued: the dialog is cancelled, never accepted.
    SavePasswordDialog refused(nullptr);
    // OK on two empty fields is refused, and the queue is then empty.
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {}, "okButton"});
    EXPECT_EQ(arvella::platform::prompts().execDialog(refused), QDialog::Rejected);
}

// ---- Text encodings

TEST_F(PromptDialogsTest, TheCodePageDialogOffersTheGivenEncodingsInOrder)
{
    // The order of this list is the order in the combo box, so an index in the box is also an
    // index in the list.
    const QList<arvella::TextEncoding> encodings = {arvella::localeEncoding(), arvella::utf8Encoding()};
    QWidget window;
    CodePageDialog dialog(encodings, &window);
    EXPECT_EQ(dialog.parentWidget(), &window);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select a Language"));
    auto* combo = child<QComboBox>(dialog, "codepageComboBox");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), encodings[0].displayName());
    EXPECT_EQ(combo->itemText(1), encodings[1].displayName());
    // The name contains markup on purpose. With the plain text format the label shows the tags as
    // characters and does not turn the "a" bold.
    dialog.setLabelText(QStringLiteral("Select the language for the document: %1").arg(QStringLiteral("<b>a</b>.exp")));
    EXPECT_EQ(child<QLabel>(dialog, "codepageLabel")->textFormat(), Qt::PlainText);
    showModal(dialog);
    screenshot(dialog, QStringLiteral("CodePageDialog"));

    // Picks the second entry, index 1, so the chosen encoding has to be the second in the list and
    // not the preselected first.
    prompts.queueDialogAnswer(DialogAnswer{{}, {{"codepageComboBox", 1}}, {}, "okButton"});
    EXPECT_EQ(arvella::platform::prompts().execDialog(dialog), QDialog::Accepted);
    arvella::TextEncoding chosen;
    ASSERT_TRUE(dialog.selectedEncoding(chosen));
    EXPECT_EQ(chosen, encodings[1]);

    // With nothing to choose from, OK still accepts the dialog, but selectedEncoding() returns
    // false. A caller therefore has to check that return value and not just the dialog's result.
    CodePageDialog empty({}, &window);
    EXPECT_EQ(child<QComboBox>(empty, "codepageComboBox")->count(), 0);
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {}, "okButton"});
    EXPECT_EQ(arvella::platform::prompts().execDialog(empty), QDialog::Accepted);
    EXPECT_FALSE(empty.selectedEncoding(chosen));
}

// ---- Command-line syntax

TEST_F(PromptDialogsTest, TheSyntaxDialogListsEveryOption)
{
    CommandLineHelpDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Arvella Command Line Syntax"));
    auto* view = child<QTextEdit>(dialog, "helpLabel");
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->width(), 580);
    EXPECT_GE(view->height(), 380);
    // Without wrapping a long line widens the document, so the width check further down can notice
    // a text that does not fit.
    EXPECT_EQ(view->lineWrapMode(), QTextEdit::NoWrap);
    const QString shown = view->toPlainText();
    for (const char* text : {"<scriptpath>", "Fully qualified path of the script file to run.",
                             "Show help for commandline syntax.", "Available options are:", "-s <subjectid>",
                             "Subject id for this session.", "-g <groupid>", "Group id for this session.",
                             "-p <password>", "Password to decrypt an encrypted script file.", "-m monkey | human",
                             "The human option (default) runs in interactive mode.", "-m fast", "Examples:",
                             "Exit codes:"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    // The console's help ("-h" prints it) says the same, line for line.
    const QString console = CommandLineHelpDialog::consoleText();
    // Each row is cut into single lines because its meaning may run over several, and the two
    // outputs may indent or join them differently. Both have to contain each line, so a text
    // changed in one place alone fails here.
    for (const CommandLineHelpDialog::Row& row : CommandLineHelpDialog::rows()) {
        for (const QString& line : (row.term + u'\n' + row.meaning).split(u'\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(shown.contains(line)) << line.toStdString();
            EXPECT_TRUE(console.contains(line)) << line.toStdString();
        }
    }
    EXPECT_TRUE(console.startsWith(QStringLiteral("Usage: arvella \"<scriptpath>\" | -h [options]\n")))
        << console.toStdString();

    QSignalSpy finished(&dialog, &QDialog::finished);
    // The sizes are compared after the dialog is shown, when the layout has given the view its
    // final size.
    showModal(dialog);
    // Without scroll bars, the whole text must fit the view.
    EXPECT_LE(view->document()->size().width(), view->viewport()->width());
    EXPECT_LE(view->document()->size().height(), view->viewport()->height());
    screenshot(dialog, QStringLiteral("CommandLineHelpDialog"));
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The same dialog tests on a real X server (Xvfb), where the window manager's absence, real
// focus and real keyboard delivery apply; each dialog's screenshot is what the server shows.
TEST(PromptDialogsOnX11, EveryDialogOnAnXServerWithAScreenshotEach)
{
    if (!arvella::testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    // The server has to live until the child has ended, as the child draws on it.
    arvella::testsupport::XvfbServer server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The folder is not created here: the child's screenshot() makes it when it saves the first
    // picture. It lies in the temporary folder and is removed along with it.
    const QString shots = runtime.filePath(QStringLiteral("screenshots"));
    const QByteArray lsanOptions = arvella::testsupport::lsanOptionsForX11Child(runtime.path());
    ASSERT_FALSE(lsanOptions.isEmpty());
    // The filter matches the fixture's tests but not this one, whose suite has another name, so
    // the child does not start a child of its own.
    const auto child = arvella::testsupport::runTestInChild(
        QStringLiteral("PromptDialogsTest.*"), {{"QT_QPA_PLATFORM", "xcb"},
                                                {"DISPLAY", server.display()},
                                                {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
                                                {"LSAN_OPTIONS", lsanOptions},
                                                {ScreenshotFolderVariable, QFile::encodeName(shots)}});
    ASSERT_TRUE(child.started);
    // Checked apart from the exit code, so that a crash can be told from failed tests.
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.exitCode, 0);
    for (const char* name :
         {"SubjectCodeDialog", "OpenPasswordDialog", "SavePasswordDialog", "CodePageDialog", "CommandLineHelpDialog"}) {
        SCOPED_TRACE(name);
        // The file name is the one the fixture's test gave to screenshot(). If that test did not
        // save a picture, loading gives a null image.
        const QImage image(QDir(shots).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        ASSERT_FALSE(image.isNull());
        // A dialog drawn on the server has more than one colour: its text and buttons.
        const QRgb first = image.pixel(0, 0);
        // Compares every third pixel of every third row with the top left one and stops at the
        // first difference. A dialog of 300 by 150 pixels needs at most 100 x 50 = 5000
        // comparisons, and only a blank picture needs them all.
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 3) {
            for (int x = 0; x < image.width() && !varied; x += 3)
                varied = image.pixel(x, y) != first;
        }
        EXPECT_TRUE(varied);
    }
}

} // namespace
