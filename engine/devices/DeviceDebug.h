#pragma once

#include "engine/host/Logger.h"

#include <QString>

namespace arvella {

// A diagnostic line of a device that the participant need not see (a probe, a skipped byte, a
// refused command): the engine's log takes it while debug logging is on (DEBUGARVELLALOG, which
// also copies it to stderr); otherwise it goes nowhere.
inline void deviceDebug(const QString& text)
{
    if (Logger* logger = Logger::instance(); logger != nullptr && logger->debugLogging())
        logger->log(text);
}

} // namespace arvella
