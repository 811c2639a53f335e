#pragma once

#include "engine/stimuli/SystemBeepBase.h"

namespace arvella {

// The system beep as a run sounds it: start hands the evaluated frequency and duration to the
// run's beep player (BeepPlayerBase), to be heard from its frame's onset, and returns at once, so
// the next frame is not delayed by the tone. Without a beep player (a script checked, not run)
// nothing sounds.
class SystemBeep : public SystemBeepBase
{
public:
    using SystemBeepBase::SystemBeepBase;

    bool start() override;
};

} // namespace arvella
