#pragma once

#include "platform/prompts/IPrompts.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

// The window that asks the participant to wait while a run stores its results: a title, one
// line, a busy indicator and no buttons, made through the platform's prompts (nothing is shown in
// simulated runs). When it cannot be made, "Failed to create ProgressDialog! hr=%08x" goes out as a
// Qt warning and the run goes on without it. GUI thread.
class ProgressWindow
{
public:
    ProgressWindow(const QString& title, const QString& line);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // True when the window was made.
    bool exists() const { return bool(m_window); }
    // Shows the window; call only when it exists.
    void start();
    // Records how far storing has come (completed of total steps); the window shows a busy
    // indicator, so this is only kept for whoever asks.
    void setProgress(qint32 completed, qint32 total);
    qint32 completedSteps() const { return m_completed; }
    qint32 totalSteps() const { return m_total; }
    // Closes the window; nothing when it does not exist.
    void stop();

private:
    std::unique_ptr<platform::IProgressWindow> m_window;
    QString m_title;
    QString m_line;
    qint32 m_completed = 0;
    qint32 m_total = 0;
};

} // namespace arvella
