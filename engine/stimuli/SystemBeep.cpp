#include "engine/stimuli/SystemBeep.h"

#include "engine/devices/BeepPlayerBase.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"

namespace arvella {

bool SystemBeep::start()
{
    // Unsigned, as the tone takes them: a negative duration is a very long one.
    const quint32 duration = quint32(m_duration->evaluateInteger());
    const quint32 frequency = quint32(m_frequency->evaluateInteger());
    const RunContext* context = RunContext::current();
    const GraphicsBase* display = GraphicsBase::current();
    if (BeepPlayerBase* player = context != nullptr ? context->beepPlayer() : nullptr)
        player->beep(frequency, duration, display != nullptr ? display->latestFrameOnset() : -1);
    return true;
}

} // namespace arvella
