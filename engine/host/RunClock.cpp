#include "engine/host/RunClock.h"

namespace arvella {

namespace {
RunClock* g_runClock = nullptr;
}

RunClock::~RunClock() = default;

RunClock* runClock()
{
    return g_runClock;
}

RunClock* setRunClock(RunClock* clock)
{
    RunClock* previous = g_runClock;
    g_runClock = clock;
    return previous;
}

} // namespace arvella
