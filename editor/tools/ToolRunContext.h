#pragma once

#include "engine/host/RunContext.h"

// The run context of a device tool: the tools drive the engine's device objects outside any run,
// so while a tool exists its context stands in for the missing script's (RunContext::setStandIn),
// and what the devices report reaches the message panel through the host's notify callback. The
// callback is the one of the stand-in found when the tool opened (a test's capturing context),
// else the engine host's. Not a simulated run. Tools nest (a dialog opened over another): each
// puts back the stand-in it found. GUI thread.
class ToolRunContext final : public arvella::RunContext
{
public:
    ToolRunContext();
    ~ToolRunContext();
    ToolRunContext(const ToolRunContext&) = delete;
    ToolRunContext& operator=(const ToolRunContext&) = delete;

private:
    arvella::RunContext* m_previous;
};
