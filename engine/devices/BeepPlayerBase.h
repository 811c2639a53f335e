#pragma once

#include <QtGlobal>

namespace arvella {

// What sounds the system beep of a run: a tone of a frequency and a duration, started without
// waiting for it, so that a trial's frames go on while it sounds. The run manager makes the run's
// player and installs it in the run context; engine/native implements it.
class BeepPlayerBase
{
public:
    virtual ~BeepPlayerBase() = default;

    // Starts the tone and returns at once; failures are reported on the run thread later. The tone
    // is heard from the performance counter's instant at (its frame's onset) when that is still to
    // come, else at once.
    virtual void beep(quint32 frequency, quint32 durationMs, qint64 at = -1) = 0;
};

} // namespace arvella
