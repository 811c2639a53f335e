#include "editor/tools/ToolRunContext.h"

#include "engine/native/host/EngineHost.h"

ToolRunContext::ToolRunContext() : m_previous(arvella::RunContext::standIn())
{
    const arvella::RunContext& source = m_previous != nullptr ? *m_previous : arvella::hostRunContext();
    setNotifyCallback(source.notifyCallback());
    setMessageLog(source.messageLog());
    setSimulatedRunQuery([] { return false; });
    arvella::RunContext::setStandIn(this);
}

ToolRunContext::~ToolRunContext()
{
    arvella::RunContext::setStandIn(m_previous);
}
