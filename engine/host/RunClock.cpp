#include "engine/host/RunClock.h"

namespace arvella {

RunClock::~RunClock() = default;

} // namespace arvella
