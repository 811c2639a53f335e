#pragma once

#include "platform/prompts/IPrompts.h"

// The prompts of a command-line run: every box goes to the process's own prompts as before, and
// its caption and text are also written to the console, so that a run that ends because of a box
// ("An Arvella Experiment is already running") says why where it was started, also when nobody
// is there to read the box (a simulated prompt answers it at once). Dialogs are not echoed: their
// fields may hold a password.
class ConsolePrompts final : public arvella::platform::IPrompts
{
public:
    explicit ConsolePrompts(int fd = 2) : m_fd(fd) {}

    int messageBox(const QString& text, const QString& caption, arvella::platform::MessageButtons buttons,
                   arvella::platform::MessageIcon icon) override;
    std::unique_ptr<arvella::platform::IProgressWindow> createProgressWindow(const QString& title,
                                                                             const QString& line) override;
    int execDialog(QDialog& dialog) override;
    arvella::platform::SaveFileAnswer askSaveFileName(const arvella::platform::SaveFileQuestion& question) override;
    QStringList askOpenFileNames(const arvella::platform::FileDialogQuestion& question) override;
    QString askSaveFileNameFromList(const arvella::platform::FileDialogQuestion& question) override;
    arvella::platform::FolderAnswer askFolder(const arvella::platform::FolderQuestion& question) override;

private:
    int m_fd;
};
