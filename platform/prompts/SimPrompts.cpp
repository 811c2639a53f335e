/*
 * Answers prompts from queues filled in advance and records each question, so that code asking
 * them can run without a person. Each kind of question takes from the front of its own queue and
 * has a fallback for an empty one. One mutex guards the queues, their records and the failure
 * flag; the progress windows' records have a mutex of their own, in a log shared with the windows.
 * Answers must be queued before the question is asked, since no question waits for one.
 */
#include "platform/prompts/SimPrompts.h"

#include "platform/prompts/Prompts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>

namespace arvella::platform {

namespace {

// Updates its record in the prompts' log; nothing is shown.
class SimProgressWindow final : public IProgressWindow
{
public:
    SimProgressWindow(std::shared_ptr<SimPrompts::ProgressLog> log, qsizetype index)
        : m_log(std::move(log)), m_index(index)
    {
    }

    ~SimProgressWindow() override
    {
        // The lock is a local, so it is released before the member m_log drops its reference: the
        // mutex still exists at that moment, even if this window holds the last reference to the
        // log.
        QMutexLocker lock(&m_log->mutex);
        m_log->windows[m_index].closed = true;
    }

    bool start() override
    {
        QMutexLocker lock(&m_log->mutex);
        m_log->windows[m_index].started = true;
        return true;
    }

private:
    std::shared_ptr<SimPrompts::ProgressLog> m_log;
    // An index and not a pointer, since appending to the list may move its records. It stays right
    // because records are never removed.
    qsizetype m_index;
};

// Searches the whole tree of children, so fields inside group boxes are found too. Null when the
// name is absent or belongs to a widget of another type.
template <typename Widget>
Widget* findNamed(QDialog& dialog, const QString& name)
{
    return dialog.findChild<Widget*>(name);
}

bool applyText(QDialog& dialog, const QString& name, const QString& text)
{
    if (auto* edit = findNamed<QLineEdit>(dialog, name)) {
        edit->setText(text);
        return true;
    }
    if (auto* edit = findNamed<QTextEdit>(dialog, name)) {
        edit->setPlainText(text);
        return true;
    }
    if (auto* edit = findNamed<QPlainTextEdit>(dialog, name)) {
        edit->setPlainText(text);
        return true;
    }
    // An editable combo box takes any text; a fixed list only changes to a matching row. With rows
    // "Low" and "High", the text "Medium" leaves the row as it was, yet the field counts as found.
    if (auto* combo = findNamed<QComboBox>(dialog, name)) {
        combo->setCurrentText(text);
        return true;
    }
    return false;
}

// Fills the dialog's fields and presses the answer's button (or ends the dialog with its result).
void applyAnswer(QDialog& dialog, const DialogAnswer& answer, QStringList& missing)
{
    // QHash has no fixed order, so an answer cannot rely on one box being ticked before another.
    for (auto it = answer.checks.cbegin(); it != answer.checks.cend(); ++it) {
        auto* button = findNamed<QAbstractButton>(dialog, it.key());
        // A button that is not checkable is listed as missing, because setChecked() would do
        // nothing to it.
        if (button != nullptr && button->isCheckable())
            button->setChecked(it.value());
        else
            missing.append(it.key());
    }
    for (auto it = answer.indexes.cbegin(); it != answer.indexes.cend(); ++it) {
        if (auto* combo = findNamed<QComboBox>(dialog, it.key()))
            combo->setCurrentIndex(it.value());
        else
            missing.append(it.key());
    }
    // Texts follow rows, so if both name the same combo box, the text is applied last.
    for (auto it = answer.texts.cbegin(); it != answer.texts.cend(); ++it) {
        if (!applyText(dialog, it.key(), it.value()))
            missing.append(it.key());
    }
    // done() ends the dialog directly, past any checks made in its buttons' slots; naming a button
    // lets those run.
    if (answer.button.isEmpty()) {
        dialog.done(answer.result);
        return;
    }
    auto* button = findNamed<QAbstractButton>(dialog, answer.button);
    // The dialog stays open after this, so execDialog() goes on with the next queued answer or
    // rejects it.
    if (button == nullptr) {
        missing.append(answer.button);
        return;
    }
    // A disabled button cannot be pressed; the dialog stays open, as it would for a person.
    button->click();
}

} // namespace

SimPrompts::SimPrompts() : m_progressLog(std::make_shared<ProgressLog>()) {}

SimPrompts::~SimPrompts() = default;

int SimPrompts::messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                           MessageIcon icon)
{
    QMutexLocker lock(&m_mutex);
    m_asked.append(AskedMessageBox{text, caption, buttons, icon, promptOwner()});
    // With a single No queued, the first of two YesNo boxes gets No and the second gets Yes.
    if (m_answers.empty())
        return defaultAnswer(buttons);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void SimPrompts::queueAnswer(int answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back(answer);
}

// Above zero at the end of a run, this shows that fewer boxes were asked than answers were queued.
int SimPrompts::queuedAnswerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_answers.size());
}

QList<AskedMessageBox> SimPrompts::askedBoxes() const
{
    QMutexLocker lock(&m_mutex);
    return m_asked;
}

std::unique_ptr<IProgressWindow> SimPrompts::createProgressWindow(const QString& title, const QString& line)
{
    {
        // The flag is read in a scope of its own, so this method never holds both mutexes at once.
        QMutexLocker lock(&m_mutex);
        if (m_failProgressWindows)
            return nullptr;
    }
    QMutexLocker lock(&m_progressLog->mutex);
    m_progressLog->windows.append(ShownProgressWindow{title, line, promptOwner(), false, false});
    // The log is still locked, so the last index belongs to the record just appended: 0 for the
    // first window, 1 for the second.
    return std::make_unique<SimProgressWindow>(m_progressLog, m_progressLog->windows.size() - 1);
}

void SimPrompts::failProgressWindows(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failProgressWindows = fail;
}

QList<ShownProgressWindow> SimPrompts::progressWindows() const
{
    QMutexLocker lock(&m_progressLog->mutex);
    return m_progressLog->windows;
}

int SimPrompts::execDialog(QDialog& dialog)
{
    // Taken before any answer is applied, so the record has the title the dialog came with even if
    // its slots change it.
    AskedDialog asked{dialog.objectName(), dialog.windowTitle(), dialog.parentWidget()};
    // The dialog is never shown, so its visibility cannot tell whether it has ended; the
    // finished() signal does, by filling this.
    std::optional<int> ended;
    const QMetaObject::Connection connection =
        QObject::connect(&dialog, &QDialog::finished, [&ended](int code) { ended = code; });
    // One pass for each answer. If the first presses a button whose slot refuses the entry and the
    // second presses one that rejects, the first pass leaves ended empty, the second sets it to 0,
    // and answersTaken is 2.
    while (!ended) {
        std::optional<DialogAnswer> answer;
        {
            // Released before the answer is applied: a clicked button's slot may ask another
            // prompt of this object, which would deadlock on the mutex. A dialog opened that way
            // takes its answers from this same queue.
            QMutexLocker lock(&m_mutex);
            if (!m_dialogAnswers.empty()) {
                answer = std::move(m_dialogAnswers.front());
                m_dialogAnswers.pop_front();
            }
        }
        if (!answer) {
            dialog.reject();
            // A dialog whose reject() keeps it open still ends here: nothing else would end it.
            if (!ended)
                ended = dialog.result();
            break;
        }
        ++asked.answersTaken;
        applyAnswer(dialog, *answer, asked.missing);
    }
    // The lambda writes to a local of this call, so it must not stay connected to a dialog that
    // lives on.
    QObject::disconnect(connection);
    asked.result = *ended;
    QMutexLocker lock(&m_mutex);
    // Added once the dialog has ended, so a dialog run from within another one's slot is recorded
    // before it.
    m_dialogs.append(asked);
    return asked.result;
}

void SimPrompts::queueDialogAnswer(const DialogAnswer& answer)
{
    QMutexLocker lock(&m_mutex);
    m_dialogAnswers.push_back(answer);
}

int SimPrompts::queuedDialogAnswerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_dialogAnswers.size());
}

QList<AskedDialog> SimPrompts::askedDialogs() const
{
    QMutexLocker lock(&m_mutex);
    return m_dialogs;
}

SaveFileAnswer SimPrompts::askSaveFileName(const SaveFileQuestion& question)
{
    QMutexLocker lock(&m_mutex);
    SaveFileAnswer answer;
    if (!m_saveAnswers.empty()) {
        answer = m_saveAnswers.front();
        m_saveAnswers.pop_front();
    }
    // In the folder "/data", the path "runs/../a.txt" becomes "/data/a.txt"; an absolute path is
    // only cleaned. Other outcomes keep their path untouched.
    if (answer.outcome == SaveFileAnswer::Outcome::Chosen) {
        if (QDir::isRelativePath(answer.path))
            answer.path = QDir(question.folder).filePath(answer.path);
        answer.path = QDir::cleanPath(answer.path);
    }
    m_saveFiles.append({question, promptOwner(), answer});
    return answer;
}

void SimPrompts::queueSaveFileAnswer(const SaveFileAnswer& answer)
{
    QMutexLocker lock(&m_mutex);
    m_saveAnswers.push_back(answer);
}

int SimPrompts::queuedSaveFileAnswerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_saveAnswers.size());
}

QList<AskedSaveFile> SimPrompts::askedSaveFiles() const
{
    QMutexLocker lock(&m_mutex);
    return m_saveFiles;
}

FolderAnswer SimPrompts::askFolder(const FolderQuestion& question)
{
    // Unlike a save answer, a folder answer is not joined to the question's folder or cleaned, so
    // it must be queued as the caller should see it.
    QMutexLocker lock(&m_mutex);
    FolderAnswer answer;
    if (!m_folderAnswers.empty()) {
        answer = m_folderAnswers.front();
        m_folderAnswers.pop_front();
    }
    m_folders.append({question, answer});
    return answer;
}

void SimPrompts::queueFolderAnswer(const FolderAnswer& answer)
{
    QMutexLocker lock(&m_mutex);
    m_folderAnswers.push_back(answer);
}

QList<AskedFolder> SimPrompts::askedFolders() const
{
    QMutexLocker lock(&m_mutex);
    return m_folders;
}

// Has to match the first button of each list in the Qt prompts' standardButtons(), or simulated
// runs would take another default than real ones.
int SimPrompts::defaultAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return MessageAnswer::Ok;
    case MessageButtons::RetryCancel:
        return MessageAnswer::Retry;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Yes;
    case MessageButtons::AbortIgnore:
        return MessageAnswer::Abort;
    }
    return MessageAnswer::Ok;
}

namespace {

// The folder a file question starts in: the start itself when it is a folder, else the folder of
// the file named.
QString startFolder(const QString& start)
{
    const QFileInfo info(start);
    if (start.isEmpty())
        return QDir::currentPath();
    // A path that does not exist counts as a file: "/data/new" starts in "/data".
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

QStringList SimPrompts::takeFileDialogAnswer(AskedFileDialog::Kind kind, const FileDialogQuestion& question)
{
    QMutexLocker lock(&m_mutex);
    QStringList answer;
    if (!m_fileDialogAnswers.empty()) {
        answer = m_fileDialogAnswers.front();
        m_fileDialogAnswers.pop_front();
    }
    // With the start "/data/run.txt", a queued "a.txt" becomes "/data/a.txt"; absolute paths keep
    // their own folder.
    const QDir folder(startFolder(question.start));
    for (QString& path : answer)
        path = QDir::cleanPath(folder.absoluteFilePath(path));
    // Cut before recording, so the log holds the one path that the save question returns.
    if (kind == AskedFileDialog::Kind::Save && answer.size() > 1)
        answer = answer.mid(0, 1);
    m_fileDialogs.append({kind, question, answer});
    return answer;
}

QStringList SimPrompts::askOpenFileNames(const FileDialogQuestion& question)
{
    return takeFileDialogAnswer(AskedFileDialog::Kind::Open, question);
}

QString SimPrompts::askSaveFileNameFromList(const FileDialogQuestion& question)
{
    const QStringList answer = takeFileDialogAnswer(AskedFileDialog::Kind::Save, question);
    return answer.isEmpty() ? QString() : answer.constFirst();
}

void SimPrompts::queueFileDialogAnswer(const QStringList& paths)
{
    QMutexLocker lock(&m_mutex);
    // An empty list still takes a place in the queue: after {} and {"a.txt"}, the first question
    // is cancelled and the second gets a.txt.
    m_fileDialogAnswers.push_back(paths);
}

int SimPrompts::queuedFileDialogAnswerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_fileDialogAnswers.size());
}

QList<AskedFileDialog> SimPrompts::askedFileDialogs() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileDialogs;
}

} // namespace arvella::platform
