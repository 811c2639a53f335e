#pragma once

#include "platform/prompts/IPrompts.h"

namespace arvella::platform {

// Real prompts: Qt Widgets dialogs. A box is application-modal, belongs to promptOwner() when
// there is one (and then stays on top as its owner does) and runs its own event loop until
// answered. It needs a QApplication and the thread that owns it; called without either, it reports
// the box on stderr instead and answers MessageAnswer::None, and no progress window is made.
class QtPrompts final : public IPrompts
{
public:
    int messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                   MessageIcon icon) override;
    std::unique_ptr<IProgressWindow> createProgressWindow(const QString& title, const QString& line) override;
    // QDialog::exec; without a QApplication on the calling thread the dialog is rejected unseen.
    int execDialog(QDialog& dialog) override;
    // A QFileDialog in save mode, owned by promptOwner(), resizable, asking before it replaces a
    // file. Without a QApplication on the calling thread it Fails with DialogFailure.
    SaveFileAnswer askSaveFileName(const SaveFileQuestion& question) override;
    // Qt's own open and save dialogs, owned by the question's window (else promptOwner()); a save
    // asks before it replaces a file. Without a QApplication on the calling thread nothing is
    // shown and the question counts as cancelled.
    QStringList askOpenFileNames(const FileDialogQuestion& question) override;
    QString askSaveFileNameFromList(const FileDialogQuestion& question) override;
    FolderAnswer askFolder(const FolderQuestion& question) override;
};

} // namespace arvella::platform
