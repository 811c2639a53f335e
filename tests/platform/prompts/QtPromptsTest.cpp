/*
 * Drives the Qt prompts through real message boxes and file dialogs, and checks what they report
 * when nothing can be shown. A prompt call blocks in a modal event loop, so a timer started before
 * the call finds the dialog, copies its properties into locals and answers it; the expectations
 * run once the call has returned. A flag left false tells the test that no dialog was handled. The
 * tests that need no application insist that none exists, so an OffscreenApplication must end with
 * the test that made it. Reports are read back from captured stderr.
 */
#include "platform/prompts/QtPrompts.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <thread>

using namespace arvella::platform;

namespace {

// A widget application on the offscreen platform, so no box can wait for a display or a person.
class OffscreenApplication
{
public:
    OffscreenApplication()
    {
        // Has to come before the QApplication constructor, which loads the platform plugin. A
        // value from the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

private:
    // QApplication keeps using argc and argv, so both are declared above m_application and outlive
    // it.
    int m_argc = 1;
    char m_name[16] = "prompts-test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// Finds the box to act on. The active modal widget is tried first; if that is no message box, the
// visible top-level widgets are searched, so a box that is open but not the active modal widget is
// found too. Null is the normal result of a poll that comes before the box is shown.
QMessageBox* openMessageBox()
{
    if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
            return box;
    }
    return nullptr;
}

// Runs action on the box that the next messageBox() call opens, from a timer inside its event
// loop. When no box turns up, every dialog is rejected so the call cannot stay open, and
// reliable() turns false.
class BoxHandler
{
public:
    // Polling starts at once, but the timer fires only while an event loop runs, which is the one
    // of the box. The handler therefore has to be built before the messageBox() call it serves.
    // The lambda holds this; the connection ends with m_timer, a member, so it cannot outlive the
    // handler.
    explicit BoxHandler(std::function<void(QMessageBox&)> action) : m_action(std::move(action))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // Meant to be read after messageBox() has returned. False means that the action did not run,
    // so the locals it fills still hold their starting values.
    bool reliable() const { return m_handled; }

private:
    void poll()
    {
        if (QMessageBox* box = openMessageBox()) {
            // The timer stops before the action runs, so one handler acts on one box, even if the
            // action lets events be processed while the box closes.
            m_timer.stop();
            m_handled = true;
            m_action(*box);
            return;
        }
        // Polls 1 to 499 without a box just wait for the next tick. The 500th, about 5 seconds
        // after the start at 10 ms, goes on to reject the dialogs.
        if (++m_polls < 500)
            return;
        m_timer.stop();
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
        }
    }

    std::function<void(QMessageBox&)> m_action;
    QTimer m_timer;
    int m_polls = 0;
    bool m_handled = false;
};

} // namespace

TEST(QtPrompts, WithoutAnApplicationTheBoxIsReportedAndAnswersNone)
{
    // An application left over from an earlier test would let the box open and wait for a button,
    // so the test stops here if there is one.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    arvella::testsupport::StderrCapture capture;
    const int answer = QtPrompts().messageBox(QStringLiteral("An Arvella Experiment is already running"),
                                              QStringLiteral("Arvella Experiment"), MessageButtons::Ok,
                                              MessageIcon::Warning);
    const QByteArray output = capture.finish();
    EXPECT_EQ(answer, MessageAnswer::None);
    // The report has to name what is lacking and repeat the text of the box, since nobody gets to
    // see that text otherwise.
    EXPECT_TRUE(output.contains("QApplication")) << output.constData();
    EXPECT_TRUE(output.contains("An Arvella Experiment is already running")) << output.constData();
}

TEST(QtPrompts, WithoutAnApplicationTheSaveDialogFails)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    arvella::testsupport::StderrCapture capture;
    SaveFileQuestion question;
    // Only the title is filled in: the call has to fail before folder, name or filters play a
    // part.
    question.title = QStringLiteral("Save Data File");
    const SaveFileAnswer answer = QtPrompts().askSaveFileName(question);
    const QByteArray output = capture.finish();
    // Failed is kept apart from Cancelled, so a caller can tell a dialog that could not be shown
    // from a person who chose nothing.
    EXPECT_EQ(answer.outcome, SaveFileAnswer::Outcome::Failed);
    EXPECT_EQ(answer.errorCode, SaveFileAnswer::DialogFailure);
    EXPECT_TRUE(output.contains("Save Data File")) << output.constData();
}

TEST(QtPrompts, TheSaveDialogOffersTheFileTypeAndAddsItsSuffix)
{
    OffscreenApplication application;
    // The folder is new and empty, so the typed name cannot exist yet and accept() is not held up
    // by the question whether to overwrite.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SaveFileQuestion question;
    question.title = QStringLiteral("Save Data File");
    question.folder = folder.path();
    question.fileName = QStringLiteral("stroop_P07.ardatc");
    question.filterDescription = QStringLiteral("Data File (*.ardatc, *.arv)");
    question.filterPatterns = {QStringLiteral("*.ardatc"), QStringLiteral("*.arv")};
    question.defaultSuffix = QStringLiteral("ardatc");

    struct Case
    {
        QString typed; // empty: the dialog is left with Escape
        SaveFileAnswer::Outcome outcome;
        QString path;
    };
    // The first case types a bare name: "typed" has to come back as typed.ardatc in the temporary
    // folder, the ending supplied by defaultSuffix. The second case chooses nothing and has to
    // give an empty path.
    const Case cases[] = {
        {QStringLiteral("typed"), SaveFileAnswer::Outcome::Chosen, QDir(folder.path()).filePath("typed.ardatc")},
        {QString(), SaveFileAnswer::Outcome::Cancelled, QString()},
    };
    for (const Case& c : cases) {
        // Filled while the dialog is open, as it may be gone after the call. The starting values
        // of mode and confirmsOverwrite are the opposite of what is expected, so a value that was
        // not copied cannot pass.
        QString title;
        QStringList filters;
        QString suffix;
        QString directory;
        QString offeredName;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        bool confirmsOverwrite = false;
        bool handled = false;
        // Each case gets a new timer. It is destroyed at the end of the pass, before the locals
        // declared above it that its lambda writes to.
        QTimer timer;
        int polls = 0;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // A dialog that exists but is not yet visible is passed over, so that its
                // properties are read only once it is really open.
                if (auto* found = qobject_cast<QFileDialog*>(widget); found != nullptr && found->isVisible())
                    dialog = found;
            }
            if (dialog == nullptr) {
                // After 501 empty polls the dialogs are rejected, which lets askSaveFileName()
                // return with handled still false.
                if (++polls > 500) {
                    timer.stop();
                    for (QWidget* widget : QApplication::allWidgets()) {
                        if (auto* other = qobject_cast<QDialog*>(widget))
                            other->reject();
                    }
                }
                return;
            }
            timer.stop();
            handled = true;
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            directory = dialog->directory().absolutePath();
            mode = dialog->acceptMode();
            // The option is a negative one, so its absence means that the dialog asks before
            // replacing an existing file.
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // fileNameEdit is the object name of the name field in Qt's own file dialog. A native
            // dialog has no such child, and the pointer is then null.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            offeredName = edit != nullptr ? edit->text() : QString();
            // An empty typed name means leaving the dialog, and reject() is where Escape ends in a
            // QDialog. A missing name field also closes it: the call returns, and the empty
            // offeredName fails the comparison below.
            if (c.typed.isEmpty() || edit == nullptr) {
                dialog->reject();
            } else {
                edit->setText(c.typed);
                // QFileDialog declares accept() protected, so the slot is invoked by name. The
                // dialog lives in this thread, so the call is made directly and not queued.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        timer.start();
        const SaveFileAnswer answer = QtPrompts().askSaveFileName(question);
        if (!handled)
            ARVELLA_ENVIRONMENT_SKIP("the offscreen platform showed no file dialog");
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.path, c.path);
        EXPECT_EQ(title, question.title);
        // The shown filter is the description followed by the patterns, joined by spaces, in
        // parentheses. This description already lists the patterns, so they appear twice.
        EXPECT_EQ(filters, QStringList{QStringLiteral("Data File (*.ardatc, *.arv) (*.ardatc *.arv)")});
        EXPECT_EQ(suffix, QStringLiteral("ardatc"));
        EXPECT_EQ(directory, QDir(folder.path()).absolutePath());
        EXPECT_EQ(offeredName, question.fileName);
        EXPECT_EQ(mode, QFileDialog::AcceptSave);
        EXPECT_TRUE(confirmsOverwrite);
    }
}

TEST(QtPrompts, WithoutAnApplicationFileQuestionsAreCancelled)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    arvella::testsupport::StderrCapture capture;
    FileDialogQuestion question;
    question.caption = QStringLiteral("Select data files to merge");
    // Both questions answer with an empty result, the same as a cancelled dialog; only the report
    // on stderr tells the two apart.
    EXPECT_TRUE(QtPrompts().askOpenFileNames(question).isEmpty());
    EXPECT_TRUE(QtPrompts().askSaveFileNameFromList(question).isEmpty());
    EXPECT_TRUE(capture.finish().contains("Select data files to merge"));
}

TEST(QtPrompts, FileQuestionsRunQtsDialogsWithTheFilterListAndGiveAbsolutePaths)
{
    OffscreenApplication application;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The open question is answered with this file, which is created so that a dialog asking for
    // existing files can accept it. Its name has no ending, so it fits All Files (*) but not
    // *.arx.
    QFile readme(QDir(folder.path()).filePath(QStringLiteral("README")));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();

    FileDialogQuestion question;
    question.caption = QStringLiteral("Select a file to open in Arvella");
    question.filters = QStringLiteral("Arvella 4 Script (*.arx);;All Files (*)");
    question.readOnly = true;

    // The timer fills this with one braced list, so the order of the fields is also the order of
    // the values there. A field added in the middle has to be added at the same place in that
    // list.
    struct Seen
    {
        bool handled = false;
        QString title;
        QStringList filters;
        QString directory;
        QString offeredName;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        bool readOnly = false;
        bool confirmsOverwrite = false;
    };
    // Answers the next file dialog with the name typed under the last filter, and tells what it saw.
    const auto answer = [](QTimer& timer, const QString& typed, Seen& seen) {
        timer.setInterval(10);
        // The lambda runs after the helper has returned. The typed name is therefore copied, while
        // timer and seen are references that the caller has to keep alive until the dialog is
        // answered. The poll count lives in the lambda itself, hence mutable.
        QObject::connect(&timer, &QTimer::timeout, [&timer, typed, &seen, polls = 0]() mutable {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QFileDialog*>(widget); found != nullptr && found->isVisible())
                    dialog = found;
            }
            // A poll counts only when no dialog was found. On the 500th the timer stops and
            // seen.handled stays false.
            if (dialog == nullptr && ++polls < 500)
                return;
            timer.stop();
            if (dialog == nullptr)
                return;
            seen = {true,
                    dialog->windowTitle(),
                    dialog->nameFilters(),
                    dialog->directory().absolutePath(),
                    QString(),
                    dialog->acceptMode(),
                    dialog->testOption(QFileDialog::ReadOnly),
                    !dialog->testOption(QFileDialog::DontConfirmOverwrite)};
            // The last filter is All Files (*), under which README is a match; under the script
            // filter it would not be.
            dialog->selectNameFilter(dialog->nameFilters().constLast());
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (edit == nullptr) {
                dialog->reject();
                return;
            }
            // Read after the assignment above, which set offeredName to an empty string, and
            // before setText() replaces what the dialog offered.
            seen.offeredName = edit->text();
            edit->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer.start();
    };

    Seen opened;
    QTimer openTimer;
    // For opening, start is a folder, and the dialog has to begin in it.
    question.start = folder.path();
    answer(openTimer, QStringLiteral("README"), opened);
    const QStringList chosen = QtPrompts().askOpenFileNames(question);
    if (!opened.handled)
        ARVELLA_ENVIRONMENT_SKIP("the offscreen platform showed no file dialog");
    EXPECT_EQ(chosen, QStringList{QDir(folder.path()).absoluteFilePath(QStringLiteral("README"))});
    EXPECT_EQ(opened.title, question.caption);
    // The filters come as one string in Qt's list form, so splitting it at ";;" gives the two
    // entries the dialog has to show.
    EXPECT_EQ(opened.filters, question.filters.split(QStringLiteral(";;")));
    EXPECT_EQ(opened.directory, QDir(folder.path()).absolutePath());
    EXPECT_EQ(opened.mode, QFileDialog::AcceptOpen);
    EXPECT_TRUE(opened.readOnly);

    Seen saved;
    QTimer saveTimer;
    // For saving, start is a file path: its last part, experiment.arx, has to be the offered name.
    // The timer then types new.arx over it, and the answer has to be new.arx in the same folder.
    question.start = QDir(folder.path()).filePath(QStringLiteral("experiment.arx"));
    answer(saveTimer, QStringLiteral("new.arx"), saved);
    EXPECT_EQ(QtPrompts().askSaveFileNameFromList(question), QDir(folder.path()).absoluteFilePath("new.arx"));
    // An assertion and not a skip, because the open dialog has already shown that this platform
    // can display file dialogs.
    ASSERT_TRUE(saved.handled);
    EXPECT_EQ(saved.offeredName, QStringLiteral("experiment.arx"));
    EXPECT_EQ(saved.mode, QFileDialog::AcceptSave);
    EXPECT_TRUE(saved.confirmsOverwrite);
}

TEST(QtPrompts, BoxShowsItsButtonsAndIconAndAnswersTheButtonPressed)
{
    OffscreenApplication application;
    struct Case
    {
        MessageButtons buttons;
        MessageIcon icon;
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon shownIcon;
        // How the box is left: a button, or Escape when none.
        QMessageBox::StandardButton press;
        int expected;
    };
    // A row holds the style and icon asked for, what the box must then show, how it is left, and
    // the answer. RetryCancel with the Error icon, for example, shows Retry and Cancel under the
    // Critical icon with Retry as default, and pressing Retry answers Retry. In each row the
    // default is the first button of the style.
    const Case cases[] = {
        {MessageButtons::Ok, MessageIcon::Warning, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning,
         QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, MessageIcon::Information, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok, QMessageBox::Information, QMessageBox::Cancel, MessageAnswer::Cancel},
        {MessageButtons::RetryCancel, MessageIcon::Error, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Retry, QMessageBox::Critical, QMessageBox::Retry, MessageAnswer::Retry},
        {MessageButtons::YesNo, MessageIcon::None, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
         QMessageBox::NoIcon, QMessageBox::No, MessageAnswer::No},
        {MessageButtons::YesNoCancel, MessageIcon::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Warning,
         QMessageBox::Yes, MessageAnswer::Yes},
        {MessageButtons::AbortIgnore, MessageIcon::Error, QMessageBox::Abort | QMessageBox::Ignore,
         QMessageBox::Abort, QMessageBox::Critical, QMessageBox::Ignore, MessageAnswer::Ignore},
        // Escape leaves through Cancel where there is one, and through OK on an OK box.
        {MessageButtons::Ok, MessageIcon::None, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon,
         QMessageBox::NoButton, MessageAnswer::Ok},
        {MessageButtons::YesNoCancel, MessageIcon::None,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::NoIcon,
         QMessageBox::NoButton, MessageAnswer::Cancel},
        // ... and through Abort on an Abort and Ignore box.
        {MessageButtons::AbortIgnore, MessageIcon::Error, QMessageBox::Abort | QMessageBox::Ignore,
         QMessageBox::Abort, QMessageBox::Critical, QMessageBox::NoButton, MessageAnswer::Abort},
        // Values the engine never passes show a plain OK box.
        {MessageButtons(9), MessageIcon(7), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon,
         QMessageBox::Ok, MessageAnswer::Ok},
    };
    // Script text is shown as it is, never as rich text.
    const QString text = QStringLiteral("<b>not bold</b> & <a href=\"x\">no link</a>");
    const QString caption = QStringLiteral("Arvella Experiment");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.buttons) << " press " << int(c.press));
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QString shownText;
        QString shownTitle;
        Qt::TextFormat format = Qt::AutoText;
        Qt::WindowModality modality = Qt::NonModal;
        // Declared after the locals it captures by reference, so it is destroyed before them, and
        // before the messageBox() call, so it is already polling when the box opens.
        BoxHandler handler([&](QMessageBox& box) {
            shown = box.standardButtons();
            // defaultButton() gives a pointer, which standardButton() turns back into its
            // enumerator. A box without a default gives NoButton, which no row expects.
            defaultButton = box.standardButton(box.defaultButton());
            shownIcon = box.icon();
            shownText = box.text();
            shownTitle = box.windowTitle();
            format = box.textFormat();
            modality = box.windowModality();
            if (c.press != QMessageBox::NoButton) {
                box.button(c.press)->click();
            } else {
                // A real key event is sent, and not reject() called, because the box itself has to
                // work out which of its buttons Escape stands for.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&box, &escape);
            }
        });
        const int answer = QtPrompts().messageBox(text, caption, c.buttons, c.icon);
        if (!handler.reliable())
            ARVELLA_ENVIRONMENT_SKIP("the offscreen platform showed no modal box to press");
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(defaultButton, c.defaultButton);
        EXPECT_EQ(shownIcon, c.shownIcon);
        EXPECT_EQ(shownText, text);
        EXPECT_EQ(shownTitle, caption);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(modality, Qt::ApplicationModal);
    }
}

TEST(QtPrompts, BoxAskedFromAnotherThreadIsReportedNotShown)
{
    // With an application present, the refusal can only come from asking outside the thread that
    // runs it.
    OffscreenApplication application;
    int answer = -1;
    arvella::testsupport::StderrCapture capture;
    std::thread worker([&answer] {
        answer = QtPrompts().messageBox(QStringLiteral("from a worker"), QStringLiteral("c"),
                                        MessageButtons::Ok, MessageIcon::None);
    });
    // Joining first makes it correct to read answer and completes the captured report. This thread
    // runs no event loop meanwhile, so a messageBox() that passed the box over to it and waited
    // would hang here.
    worker.join();
    const QByteArray output = capture.finish();
    EXPECT_EQ(answer, MessageAnswer::None);
    EXPECT_TRUE(output.contains("from a worker")) << output.constData();
    // The refused call must not leave a widget behind either.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}
