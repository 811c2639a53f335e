#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QDialog;

namespace arvella::platform {

// The buttons of a message box; the numbers are the engine's style values.
enum class MessageButtons
{
    Ok = 0,
    OkCancel = 1,
    RetryCancel = 2,
    YesNo = 3,
    YesNoCancel = 4,
    AbortIgnore = 5
};

// The icon of a message box; the numbers are the engine's style values (shifted out of place).
enum class MessageIcon
{
    None = 0,
    Information = 1,
    Warning = 2,
    Error = 3
};

// The answers of a message box, as the engine compares them: the button pressed, or None when
// the box could not be shown.
namespace MessageAnswer {
inline constexpr int None = 0;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Retry = 3;
inline constexpr int Yes = 4;
inline constexpr int No = 5;
inline constexpr int Abort = 6;
inline constexpr int Ignore = 7;
} // namespace MessageAnswer

// A "save as" question: where to store a file. The dialog starts in folder with fileName filled in,
// offers one file type (filterDescription, matching filterPatterns such as "*.ardat"), adds
// defaultSuffix to a name typed without one, and asks before replacing an existing file.
struct SaveFileQuestion
{
    QString title;
    QString folder;
    QString fileName;
    QString filterDescription;
    QStringList filterPatterns;
    QString defaultSuffix; // without the dot
};

// How a save question ended.
struct SaveFileAnswer
{
    enum class Outcome
    {
        Chosen,    // path holds the absolute path chosen (and confirmed, when it existed)
        Cancelled, // closed without choosing
        Failed,    // no dialog could be shown; errorCode says why
    };

    Outcome outcome = Outcome::Cancelled;
    QString path;
    // The dialog's failure code when it Failed; the engine reports it. Never 0 then.
    quint32 errorCode = 0;

    // The code of a dialog that could not be shown at all.
    static constexpr quint32 DialogFailure = 0xFFFF;
};

// A file question of the authoring program, asked as Qt's own file dialogs ask it: a caption,
// where to start (a folder, or a file whose folder is shown and whose name is filled in), a filter
// list in Qt's form ("Scripts (*.arx);;All Files (*)"), the window the dialog belongs to, and, for
// an open question, whether the dialog offers no way to change files (no renaming, no new folder).
struct FileDialogQuestion
{
    QString caption;
    QString start;
    QString filters;
    QPointer<QWidget> parent = {};
    bool readOnly = false;
};

// A folder question: a chooser of folders only, titled title, starting in folder.
struct FolderQuestion
{
    QString title;
    QString folder;
};

// How a folder question ended: Chosen with the absolute path of the folder, or Cancelled.
struct FolderAnswer
{
    enum class Outcome
    {
        Chosen,
        Cancelled,
        Failed, // no dialog could be shown
    };

    Outcome outcome = Outcome::Cancelled;
    QString path;
};

// A window that tells the person at the machine to wait (the run shows one while it stores its
// results): a title, one line of text, a busy indicator, no buttons and no time estimate. Nothing
// shows until start(); destroying the object closes the window.
class IProgressWindow
{
public:
    virtual ~IProgressWindow() = default;

    // Shows the window; false when it could not be shown. Starting again does nothing more.
    virtual bool start() = 0;
};

// Questions the engine asks the person at the machine. Every one goes through here so that tests
// and scripted runs can answer without a modal window ever blocking them. While a run window
// exists it owns every box and window shown here (see setPromptOwner), so none of them can open
// hidden behind the full-screen run.
class IPrompts
{
public:
    virtual ~IPrompts() = default;

    // Shows a modal box with text and caption (both plain text), waits for a button and returns
    // its MessageAnswer; MessageAnswer::None when no box could be shown. Buttons or icons outside
    // the enumerations show an OK box and no icon.
    virtual int messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                           MessageIcon icon) = 0;

    // Makes (without showing it) a progress window with title and line, both plain text; null
    // when none can be made. The window and every box belong to promptOwner() when there is one.
    virtual std::unique_ptr<IProgressWindow> createProgressWindow(const QString& title,
                                                                  const QString& line) = 0;

    // Runs a modal dialog that the caller made (with its parent, fields and slots) until it ends,
    // and returns the code it ended with (QDialog::done). A dialog that cannot be shown is ended
    // as if rejected (Escape), and that code is returned. The caller reads the dialog's fields
    // afterwards, as after QDialog::exec.
    virtual int execDialog(QDialog& dialog) = 0;

    // Asks where to save a file (the system's "save as" dialog) and waits for the answer.
    virtual SaveFileAnswer askSaveFileName(const SaveFileQuestion& question) = 0;

    // Asks for existing files to open; their absolute paths, none when the dialog was cancelled
    // or could not be shown.
    virtual QStringList askOpenFileNames(const FileDialogQuestion& question) = 0;
    // Asks where to save a document, offering the question's filters; the absolute path chosen
    // (the dialog asks before replacing a file), empty when cancelled or when it could not be shown.
    virtual QString askSaveFileNameFromList(const FileDialogQuestion& question) = 0;
    // Asks for a folder (the system's folder chooser) and waits for the answer. Prompts that have
    // no folder chooser (stand-ins made for one purpose) answer Failed, as a dialog that cannot be
    // shown does.
    virtual FolderAnswer askFolder(const FolderQuestion& question)
    {
        Q_UNUSED(question);
        return {FolderAnswer::Outcome::Failed, QString()};
    }
};

} // namespace arvella::platform
