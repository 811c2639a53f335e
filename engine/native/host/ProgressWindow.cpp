/*
 * Owns one window, requested from the platform's prompts only in the constructor, so a failed
 * creation lasts for the object's whole life.
 */
#include "engine/native/host/ProgressWindow.h"

#include "engine/native/host/ErrorReports.h"
#include "platform/prompts/Prompts.h"

#include <QtDebug>

namespace arvella {

ProgressWindow::ProgressWindow(const QString& title, const QString& line) : m_title(title), m_line(line)
{
    m_window = platform::prompts().createProgressWindow(title, line);
    if (!m_window) {
        qWarning("Failed to create ProgressDialog! hr=%08x", quint32(hresult::Fail));
    }
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::start()
{
    if (m_window)
        m_window->start();
}

void ProgressWindow::setProgress(qint32 completed, qint32 total)
{
    m_completed = completed;
    m_total = total;
}

void ProgressWindow::stop()
{
    // Destroying the window is what closes it; afterwards exists() is false and a later start()
    // does nothing.
    m_window.reset();
}

} // namespace arvella
