#pragma once

#include <QtGlobal>

namespace arvella {

// The run's stopwatch as elements read it: milliseconds on the performance counter since the run
// began. The run manager installs its stopwatch in the run's context for the length of a run
// (RunContext::setRunClock); outside a run there is none and elements start at time 0.
class RunClock
{
public:
    virtual ~RunClock();
    virtual qint64 elapsedMs() = 0;
};

} // namespace arvella
