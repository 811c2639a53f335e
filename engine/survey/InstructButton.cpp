#include "engine/survey/InstructButton.h"

#include "engine/host/RunContext.h"
#include "platform/window/RunMessage.h"
#include "platform/window/VirtualKeys.h"

namespace arvella {

namespace RunMessageId = platform::RunMessageId;

void InstructButton::onClicked()
{
    if (exists())
        postClick(m_context, RunMessageId::InstructButton, quint64(controlId()));
}

bool InstructButton::onKey(const platform::RunMessage& message)
{
    // While the run is stopping, whatever reaches the button acts as a click first, so a page
    // waiting for it ends at once; the message then gets its usual processing.
    if (m_context.stopFlags().anyRequested()) {
        postClick(m_context, RunMessageId::InstructButton, quint64(controlId()));
        return false;
    }
    if (message.id == RunMessageId::KeyDown && message.wParam == platform::virtualKeyOfQtKey(Qt::Key_Escape)) {
        if (RunControls* controls = m_context.runControls())
            controls->focusRunWindow();
        return true;
    }
    if (message.id == RunMessageId::HotKey) {
        const RunContext::HotKeyHandler& handler = m_context.hotKeyHandler();
        if (handler && handler(message.wParam, message.lParam))
            postClick(m_context, RunMessageId::InstructButton, quint64(controlId()));
    }
    return false;
}

} // namespace arvella
