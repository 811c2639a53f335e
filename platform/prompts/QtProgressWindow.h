#pragma once

#include "platform/prompts/IPrompts.h"

#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace arvella::platform {

// The real progress window: a modeless Qt progress dialog with a busy bar, the title and one plain
// text line, and neither a cancel button nor a close button. Made on the GUI thread; the dialog
// belongs to owner when one is given (and then stays on top as its owner does), else to this
// object. Destroying the object closes the dialog.
class QtProgressWindow final : public IProgressWindow
{
public:
    QtProgressWindow(const QString& title, const QString& line, QWidget* owner);
    ~QtProgressWindow() override;

    bool start() override;

    // The dialog, for tests; null once its owner destroyed it.
    QProgressDialog* dialog() const { return m_dialog.data(); }

private:
    // Observing: the owner may delete the dialog first, with itself.
    QPointer<QProgressDialog> m_dialog;
};

} // namespace arvella::platform
