/*
 * Shows questions as Qt widget dialogs, after checking that a QApplication exists and that the
 * caller runs on its thread. Where the check fails nothing is shown: the caller gets a none,
 * failed, cancelled, rejected or null answer, and all but the progress window leave a line on the
 * console. Otherwise the dialogs built here take their owner anew on each call, and paths come
 * back passed through QDir::cleanPath. Apart from the progress window, each shown dialog blocks
 * its caller until it is answered.
 */
#include "platform/prompts/QtPrompts.h"

#include "platform/core/ConsoleWriter.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/QtProgressWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

namespace arvella::platform {

namespace {

// The buttons in their order; the first is the default, as the engine's boxes expect.
QList<QMessageBox::StandardButton> standardButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return {QMessageBox::Ok};
    case MessageButtons::OkCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case MessageButtons::RetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    case MessageButtons::YesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case MessageButtons::YesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MessageButtons::AbortIgnore:
        return {QMessageBox::Abort, QMessageBox::Ignore};
    }
    // A value outside the enum ends here with a lone Ok, so the list is never empty and
    // order.first() in messageBox() stays valid.
    return {QMessageBox::Ok};
}

QMessageBox::Icon standardIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

int answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Abort:
        return MessageAnswer::Abort;
    case QMessageBox::Ignore:
        return MessageAnswer::Ignore;
    // QMessageBox::NoButton arrives here, which standardButton() gives when no button was clicked.
    default:
        return MessageAnswer::None;
    }
}

void reportUnshownBox(const QString& reason, const QString& text, const QString& caption)
{
    // The three-argument arg() fills all markers in one pass, so a "%2" inside a script's text is
    // printed as it stands; chained arg() calls would substitute into it.
    ConsoleWriter().writeLine(
        ConsoleColour::BrightYellow,
        QStringLiteral("Arvella: message box not shown (%1): %2: %3").arg(reason, caption, text));
}

// The owner for a window made on the calling thread: a widget of another thread cannot be a parent.
QWidget* usableOwner()
{
    QWidget* owner = promptOwner();
    if (owner != nullptr && owner->thread() != QThread::currentThread())
        return nullptr;
    return owner;
}

// Whether widgets may be made here; reports a dialog that cannot be shown by its caption.
bool canShowDialog(const QString& caption)
{
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication or QGuiApplication, neither of which supports widgets.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application != nullptr && QThread::currentThread() == application->thread())
        return true;
    ConsoleWriter().writeLine(ConsoleColour::BrightYellow,
                              QStringLiteral("Arvella: dialog not shown (no QApplication on this thread): %1").arg(caption));
    return false;
}

// The window that owns a file question: the one the caller names, else the prompts' owner.
QWidget* fileDialogParent(const FileDialogQuestion& question)
{
    // A named parent that is null or lives on another thread does not fail the question: the
    // prompts' owner takes its place, and may be null as well.
    if (question.parent != nullptr && question.parent->thread() == QThread::currentThread())
        return question.parent.data();
    return usableOwner();
}

} // namespace

int QtPrompts::messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                          MessageIcon icon)
{
    // Widgets need the widget application, and only its thread may create them.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // This test has to come before the thread test, which reads application->thread().
    if (application == nullptr) {
        reportUnshownBox(QStringLiteral("no QApplication exists"), text, caption);
        return MessageAnswer::None;
    }
    if (QThread::currentThread() != application->thread()) {
        reportUnshownBox(QStringLiteral("asked outside the application's thread"), text, caption);
        return MessageAnswer::None;
    }

    // Owned by the run window while there is one, so the box opens in front of it, not behind it.
    QWidget* owner = usableOwner();
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    // Texts come from scripts and system messages: never let them be read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(standardIcon(icon));
    box.setWindowModality(Qt::ApplicationModal);
    // The combined flags lose the order, so the list is kept to name the default: YesNoCancel
    // gives Yes, No and Cancel with Yes as order.first(). The default is looked up among the box's
    // buttons, so it can be set only after setStandardButtons().
    const QList<QMessageBox::StandardButton> order = standardButtons(buttons);
    QMessageBox::StandardButtons all;
    for (QMessageBox::StandardButton button : order)
        all |= button;
    box.setStandardButtons(all);
    box.setDefaultButton(order.first());
    // Last: setting up the buttons and icon resets the box's window flags.
    if (owner != nullptr && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Runs a nested event loop, so timers and slots of the application may run before the answer
    // is returned.
    box.exec();
    // A box closed without a button (its escape button is taken then, if it has one) answers None.
    return answerOf(box.standardButton(box.clickedButton()));
}

std::unique_ptr<IProgressWindow> QtPrompts::createProgressWindow(const QString& title, const QString& line)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Null is the only sign of failure here, with no console line, so the result must be tested
    // before start() is called on it. A window that is made stays hidden until start().
    if (application == nullptr || QThread::currentThread() != application->thread())
        return nullptr;
    return std::make_unique<QtProgressWindow>(title, line, usableOwner());
}

int QtPrompts::execDialog(QDialog& dialog)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    const bool usable = application != nullptr && QThread::currentThread() == application->thread();
    if (!usable) {
        // Only the title: a dialog's fields may hold a password.
        ConsoleWriter().writeLine(ConsoleColour::BrightYellow,
                                  QStringLiteral("Arvella: dialog not shown (no QApplication on this thread): %1")
                                      .arg(dialog.windowTitle()));
        // The dialog's own reject() runs, so whatever it does on a cancel still happens. Its
        // result is read back afterwards instead of being assumed, which also covers a dialog that
        // overrides reject().
        dialog.reject();
        return dialog.result();
    }
    // The dialog keeps the parent and window flags its maker gave it; the prompts' owner is not
    // applied.
    return dialog.exec();
}

SaveFileAnswer QtPrompts::askSaveFileName(const SaveFileQuestion& question)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        ConsoleWriter().writeLine(ConsoleColour::BrightYellow,
                                  QStringLiteral("Arvella: dialog not shown (no QApplication on this thread): %1")
                                      .arg(question.title));
        // Failed, not Cancelled, lets the caller tell a dialog that could not open from one that a
        // person closed. The last field carries a code only here; the other returns set it to 0.
        return {SaveFileAnswer::Outcome::Failed, QString(), SaveFileAnswer::DialogFailure};
    }

    QWidget* owner = usableOwner();
    QFileDialog dialog(owner, question.title, question.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setSizeGripEnabled(true);
    // For example, the description "Text" with the patterns *.txt and *.log gives "Text (*.txt
    // *.log)". Without patterns the dialog keeps Qt's default filter.
    if (!question.filterPatterns.isEmpty()) {
        // The description is shown; the patterns in the last parentheses are what Qt matches.
        dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(question.filterDescription,
                                                           question.filterPatterns.join(QLatin1Char(' '))));
    }
    // Qt adds this to a name typed without a suffix: with "txt", "report" comes back as
    // "report.txt".
    if (!question.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(question.defaultSuffix);
    if (!question.fileName.isEmpty())
        dialog.selectFile(question.fileName);
    // Without the flag this modal dialog could open behind an owner that stays on top and block
    // the program unseen. It is set before exec() because changing window flags hides a window
    // that is already shown.
    if (owner != nullptr && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // An accepted dialog without a file counts as a cancel too, which keeps constFirst() below
    // from reading an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {SaveFileAnswer::Outcome::Cancelled, QString(), 0};
    return {SaveFileAnswer::Outcome::Chosen, QDir::cleanPath(dialog.selectedFiles().constFirst()), 0};
}

QStringList QtPrompts::askOpenFileNames(const FileDialogQuestion& question)
{
    if (!canShowDialog(question.caption))
        return {};
    // ReadOnly restricts what can be changed from within the dialog, such as creating folders; it
    // does not affect how the chosen files are opened later.
    const QFileDialog::Options options = question.readOnly ? QFileDialog::ReadOnly : QFileDialog::Options();
    // A cancel gives an empty list, which the loop below passes through untouched, so the caller
    // sees the same result as when no dialog could be shown.
    QStringList paths = QFileDialog::getOpenFileNames(fileDialogParent(question), question.caption, question.start,
                                                      question.filters, nullptr, options);
    for (QString& path : paths)
        path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return paths;
}

QString QtPrompts::askSaveFileNameFromList(const FileDialogQuestion& question)
{
    if (!canShowDialog(question.caption))
        return {};
    const QString path = QFileDialog::getSaveFileName(fileDialogParent(question), question.caption, question.start,
                                                      question.filters);
    // An empty path means the dialog was cancelled and is handed back empty, without any path
    // handling.
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

FolderAnswer QtPrompts::askFolder(const FolderQuestion& question)
{
    // Unlike the two questions above, this one tells its caller whether the dialog could not be
    // shown (Failed) or was closed without a choice (Cancelled).
    if (!canShowDialog(question.title))
        return {FolderAnswer::Outcome::Failed, QString()};
    const QString folder = QFileDialog::getExistingDirectory(usableOwner(), question.title, question.folder,
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return {FolderAnswer::Outcome::Cancelled, QString()};
    // cleanPath() also drops a trailing slash: "/data/runs/" comes back as "/data/runs".
    return {FolderAnswer::Outcome::Chosen, QDir::cleanPath(folder)};
}

} // namespace arvella::platform
