#pragma once

#include "platform/prompts/IPrompts.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>

namespace arvella::platform {

// One box as it was asked of SimPrompts.
struct AskedMessageBox
{
    QString text;
    QString caption;
    MessageButtons buttons;
    MessageIcon icon;
    // promptOwner() when the box was asked.
    QPointer<QWidget> owner = {};
};

// One progress window as it was made through SimPrompts, and what happened to it since.
struct ShownProgressWindow
{
    QString title;
    QString line;
    QPointer<QWidget> owner; // promptOwner() when it was made
    bool started = false;
    bool closed = false;
};

// What a person does in a dialog that SimPrompts runs: fills its fields, found by object name, in
// this order (ticking a box may clear an edit, so boxes come first), then presses a button.
struct DialogAnswer
{
    QHash<QString, bool> checks;   // checkable buttons (check boxes, radio buttons)
    QHash<QString, int> indexes;   // combo boxes: the current row
    QHash<QString, QString> texts; // line edits, text edits, combo boxes: the text
    // The object name of the button to click, which runs the dialog's own slots. Empty: the
    // dialog ends with done(result) instead.
    QString button;
    int result = QDialog::Rejected;
};

// One dialog as it was run through SimPrompts. Field values are never recorded: they may be
// passwords.
struct AskedDialog
{
    QString objectName;
    QString title;
    QPointer<QWidget> parent = {};
    // The code the dialog ended with.
    int result = QDialog::Rejected;
    // Answers taken for it (more than one when a press left the dialog open, as a refused entry
    // does).
    int answersTaken = 0;
    // Fields and buttons the answers named that the dialog does not have.
    QStringList missing;
};

// One save question as it was asked of SimPrompts.
struct AskedSaveFile
{
    SaveFileQuestion question;
    QPointer<QWidget> owner = {};
    SaveFileAnswer answer;
};

// One file question of the authoring program as it was asked of SimPrompts.
struct AskedFileDialog
{
    enum class Kind
    {
        Open,
        Save,
    };
    Kind kind = Kind::Open;
    FileDialogQuestion question;
    // The paths answered; empty when the question was cancelled.
    QStringList answer;
};

// One folder question as it was asked of SimPrompts.
struct AskedFolder
{
    FolderQuestion question;
    FolderAnswer answer;
};

// Simulated prompts for tests and scripted runs: nothing is shown and nothing blocks. Each box
// takes the oldest queued answer, or its default button when the queue is empty, and is recorded.
// Queued answers are returned as they are, even when the box has no such button: that is how a
// failed box (MessageAnswer::None) or an unexpected answer is injected. Progress windows are
// recorded with their start and close; failProgressWindows injects a platform without one.
// Open and save questions of the authoring program take the oldest queued file answer, cancelled
// when none is left. Dialogs are never shown: each takes the oldest queued dialog answer, and again the next one
// while a button press leaves it open; with no answer left it is rejected, as Escape would, so
// that no dialog goes on by itself. Save questions take the oldest queued save answer; with none
// left they are cancelled, as closing the dialog would. Thread-safe, except that dialogs are run
// on their own thread.
class SimPrompts final : public IPrompts
{
public:
    SimPrompts();
    ~SimPrompts() override;

    int messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                   MessageIcon icon) override;
    // A recorded window, or null while failProgressWindows is set.
    std::unique_ptr<IProgressWindow> createProgressWindow(const QString& title, const QString& line) override;
    int execDialog(QDialog& dialog) override;
    SaveFileAnswer askSaveFileName(const SaveFileQuestion& question) override;
    QStringList askOpenFileNames(const FileDialogQuestion& question) override;
    QString askSaveFileNameFromList(const FileDialogQuestion& question) override;

    // Adds an answer for a coming open or save question of the authoring program, after those
    // already queued: the paths chosen (a save question takes the first), none for a cancel.
    // Relative paths are taken in the question's start folder, as typed names would be. With no
    // answer queued, a question is cancelled.
    void queueFileDialogAnswer(const QStringList& paths);
    int queuedFileDialogAnswerCount() const;
    // Every open and save question asked so far, oldest first, with its answer.
    QList<AskedFileDialog> askedFileDialogs() const;

    // The oldest queued folder answer; with none left the question is cancelled.
    FolderAnswer askFolder(const FolderQuestion& question) override;

    // Adds an answer for a coming box, after those already queued.
    void queueAnswer(int answer);
    // Answers queued and not yet taken.
    int queuedAnswerCount() const;
    // Every box asked so far, oldest first.
    QList<AskedMessageBox> askedBoxes() const;

    // Adds an answer for a coming dialog, after those already queued.
    void queueDialogAnswer(const DialogAnswer& answer);
    int queuedDialogAnswerCount() const;
    // Every dialog run so far, oldest first.
    QList<AskedDialog> askedDialogs() const;

    // Adds an answer for a coming save question, after those already queued. A Chosen answer
    // with a relative path is taken inside the question's folder, as a typed name would be.
    void queueSaveFileAnswer(const SaveFileAnswer& answer);
    int queuedSaveFileAnswerCount() const;
    // Every save question asked so far, oldest first, with the answer it got.
    QList<AskedSaveFile> askedSaveFiles() const;

    // Adds an answer for a coming folder question, after those already queued.
    void queueFolderAnswer(const FolderAnswer& answer);
    // Every folder question asked so far, oldest first, with the answer it got.
    QList<AskedFolder> askedFolders() const;

    // From now on, progress windows cannot be made (true) or can again (false).
    void failProgressWindows(bool fail);
    // Every progress window made so far, oldest first, as it stands now.
    QList<ShownProgressWindow> progressWindows() const;

    // The answer of a box's first button, which a person pressing Enter gives: Ok for Ok and
    // OkCancel, Retry for RetryCancel, Yes for YesNo and YesNoCancel, Abort for AbortIgnore; Ok for
    // unknown buttons.
    static int defaultAnswer(MessageButtons buttons);

    // The progress windows' records, shared with the windows, which may outlive the prompts.
    struct ProgressLog
    {
        QMutex mutex;
        QList<ShownProgressWindow> windows;
    };

private:
    QStringList takeFileDialogAnswer(AskedFileDialog::Kind kind, const FileDialogQuestion& question);

    mutable QMutex m_mutex;
    std::deque<int> m_answers;
    QList<AskedMessageBox> m_asked;
    std::deque<DialogAnswer> m_dialogAnswers;
    QList<AskedDialog> m_dialogs;
    std::deque<SaveFileAnswer> m_saveAnswers;
    QList<AskedSaveFile> m_saveFiles;
    std::deque<QStringList> m_fileDialogAnswers;
    QList<AskedFileDialog> m_fileDialogs;
    std::deque<FolderAnswer> m_folderAnswers;
    QList<AskedFolder> m_folders;
    bool m_failProgressWindows = false;
    std::shared_ptr<ProgressLog> m_progressLog;
};

} // namespace arvella::platform
