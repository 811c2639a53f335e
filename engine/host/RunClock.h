#pragma once

#include <QtGlobal>

namespace arvella {

// The run's stopwatch as elements read it: milliseconds on the performance counter since the run
// began. The run manager installs its stopwatch for the length of a run; outside a run there is
// none and elements start at time 0.
class RunClock
{
public:
    virtual ~RunClock();
    virtual qint64 elapsedMs() = 0;
};

// The installed run clock (observing), or null. One thread builds and runs scripts.
RunClock* runClock();
// Installs clock (null removes it) and returns the one installed before.
RunClock* setRunClock(RunClock* clock);

} // namespace arvella
