/*
 * Passes each prompt on to backendPrompts() and returns the answer unchanged. Message boxes alone
 * are first written to the descriptor m_fd, so a caller sees the same results with or without the
 * echo.
 */
#include "editor/app/ConsolePrompts.h"

#include "platform/core/ConsoleWriter.h"
#include "platform/prompts/Prompts.h"

using namespace arvella::platform;

int ConsolePrompts::messageBox(const QString& text, const QString& caption, MessageButtons buttons, MessageIcon icon)
{
    // Errors are written in red, every other icon in yellow.
    const ConsoleColour colour = icon == MessageIcon::Error ? ConsoleColour::BrightRed : ConsoleColour::BrightYellow;
    // Written before the box is shown, because the call below may not return until somebody
    // answers it. Without a caption the text stands alone, with no leading colon.
    ConsoleWriter(m_fd).writeLine(colour, caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
    return backendPrompts().messageBox(text, caption, buttons, icon);
}

std::unique_ptr<IProgressWindow> ConsolePrompts::createProgressWindow(const QString& title, const QString& line)
{
    return backendPrompts().createProgressWindow(title, line);
}

int ConsolePrompts::execDialog(QDialog& dialog)
{
    return backendPrompts().execDialog(dialog);
}

SaveFileAnswer ConsolePrompts::askSaveFileName(const SaveFileQuestion& question)
{
    return backendPrompts().askSaveFileName(question);
}

QStringList ConsolePrompts::askOpenFileNames(const FileDialogQuestion& question)
{
    return backendPrompts().askOpenFileNames(question);
}

QString ConsolePrompts::askSaveFileNameFromList(const FileDialogQuestion& question)
{
    return backendPrompts().askSaveFileNameFromList(question);
}

FolderAnswer ConsolePrompts::askFolder(const FolderQuestion& question)
{
    return backendPrompts().askFolder(question);
}
