#pragma once

#include "platform/prompts/IPrompts.h"

namespace arvella::platform {

// Real prompts: Qt Widgets dialogs. A box is application-modal, has no owner window and runs its
// own event loop until answered. It needs a QApplication and the thread that owns it; called
// without either, it reports the box on stderr instead and answers MessageAnswer::None.
class QtPrompts final : public IPrompts
{
public:
    int messageBox(const QString& text, const QString& caption, MessageButtons buttons,
                   MessageIcon icon) override;
};

} // namespace arvella::platform
