/*
 * Turns hot-key ids into stop flags of the run context, or opens the debug window, and answers the
 * other device-input calls with fixed results. It ends nothing itself: a flag only records the
 * request for the code that reads it.
 */
#include "engine/native/host/BasicDeviceInput.h"

#include "engine/host/RunContext.h"
#include "engine/native/window/RunWindow.h"
#include "platform/window/HotKeyFilter.h"

namespace arvella {

BasicDeviceInput::BasicDeviceInput(RunContext& context) : m_context(context) {}

bool BasicDeviceInput::initialize(RunWindow*)
{
    return true;
}

void BasicDeviceInput::flush() {}

bool BasicDeviceInput::handleThreadMessage(quint32, quintptr, qintptr)
{
    return false;
}

// The result says whether the key was consumed; an unknown id sets no flag and gives false.
bool BasicDeviceInput::handleHotKey(quintptr wParam, qintptr)
{
    RunStopFlags& flags = m_context.stopFlags();
    switch (wParam) {
    case platform::HotKeyId::CtrlQ:
        flags.quitRequested = true;
        return true;
    case platform::HotKeyId::QuitCommand:
        flags.quitCommandRequested = true;
        return true;
    case platform::HotKeyId::CtrlB:
        flags.skipBlockRequested = true;
        return true;
    // Acts at once instead of leaving a flag.
    case platform::HotKeyId::CtrlD:
        showDebugWindow();
        return true;
    default:
        return false;
    }
}

} // namespace arvella
