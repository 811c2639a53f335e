#pragma once

// Prompts that let a test see each dialog as it is run (its fields, parent and attributes),
// then have SimPrompts answer it; everything else goes straight to SimPrompts.

#include "platform/prompts/SimPrompts.h"

#include <functional>

namespace arvella::testsupport {

class WatchingPrompts final : public platform::IPrompts
{
public:
    explicit WatchingPrompts(platform::SimPrompts& answering) : m_answering(answering) {}

    // Called with every dialog before it is answered.
    std::function<void(QDialog&)> onDialog;

    int messageBox(const QString& text, const QString& caption, platform::MessageButtons buttons,
                   platform::MessageIcon icon) override
    {
        return m_answering.messageBox(text, caption, buttons, icon);
    }
    std::unique_ptr<platform::IProgressWindow> createProgressWindow(const QString& title, const QString& line) override
    {
        return m_answering.createProgressWindow(title, line);
    }
    int execDialog(QDialog& dialog) override
    {
        if (onDialog)
            onDialog(dialog);
        return m_answering.execDialog(dialog);
    }
    platform::SaveFileAnswer askSaveFileName(const platform::SaveFileQuestion& question) override
    {
        return m_answering.askSaveFileName(question);
    }
    QStringList askOpenFileNames(const platform::FileDialogQuestion& question) override
    {
        return m_answering.askOpenFileNames(question);
    }
    QString askSaveFileNameFromList(const platform::FileDialogQuestion& question) override
    {
        return m_answering.askSaveFileNameFromList(question);
    }

private:
    platform::SimPrompts& m_answering;
};

} // namespace arvella::testsupport
