#include "engine/host/OpenEndedWait.h"

#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/core/PerformanceCounter.h"

namespace arvella {

namespace {

// Steps in a row with nothing scheduled and nothing waiting before the wait counts as stalled.
constexpr int QuietStepsToStall = 3;

} // namespace

const char* const OpenEndedWait::StalledText =
    "The run waits for input that nothing can give: on the simulated platform no input, time-out or "
    "timer is scheduled to end this wait. The run is stopped.";

OpenEndedWait::OpenEndedWait(RunContext* context) : m_context(context)
{
}

void OpenEndedWait::reset()
{
    m_quietSteps = 0;
    m_reported = false;
}

bool OpenEndedWait::nothingCanEnd()
{
    RunContext* context = m_context != nullptr ? m_context : RunContext::current();
    if (m_reported)
        return true;
    // Ask the clock first: a worker posts its message before it leaves the clock, so once the
    // clock has no worker left, what it posted is already in the queue.
    if (platform::clock().canStillWake() || (context != nullptr && context->hasPendingMessages())) {
        m_quietSteps = 0;
        return false;
    }
    if (++m_quietSteps < QuietStepsToStall)
        return false;
    m_reported = true;
    notifyExecutionError(QString::fromLatin1(StalledText));
    if (context != nullptr)
        context->stopFlags().quitRequested = true;
    return true;
}

} // namespace arvella
