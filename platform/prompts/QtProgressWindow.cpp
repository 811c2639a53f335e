#include "platform/prompts/QtProgressWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>

namespace arvella::platform {

QtProgressWindow::QtProgressWindow(const QString& title, const QString& line, QWidget* owner)
{
    // A title bar without a close button: the window closes when the run has stored its results.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (owner != nullptr && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    m_dialog = new QProgressDialog(owner, flags);
    m_dialog->setWindowTitle(title);
    // The line is plain text, never rich text.
    auto* label = new QLabel(m_dialog);
    label->setTextFormat(Qt::PlainText);
    label->setText(line);
    m_dialog->setLabel(label);
    m_dialog->setCancelButton(nullptr);
    m_dialog->setRange(0, 0); // busy: no progress and no time estimate
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::NonModal);
    // QProgressDialog shows itself after a delay of its own; reset() stops that: only start() shows it.
    m_dialog->reset();
    m_dialog->hide();
}

QtProgressWindow::~QtProgressWindow()
{
    delete m_dialog.data();
}

bool QtProgressWindow::start()
{
    if (m_dialog.isNull())
        return false;
    m_dialog->show();
    // The headless platforms have no stacking and complain on every raise.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        m_dialog->raise();
    // The run goes on storing its data without returning to an event loop: let the window map
    // and paint now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return m_dialog->isVisible();
}

} // namespace arvella::platform
