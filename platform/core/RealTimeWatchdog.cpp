/*
 * Runs a thread that sleeps until it is disarmed or the limit passes, whichever comes first. The
 * mutex guards both flags, so exactly one of the two outcomes is seen by that thread.
 */
#include "platform/core/RealTimeWatchdog.h"

#include "platform/core/ConsoleWriter.h"

#include <cstdlib>

namespace arvella::platform {

RealTimeWatchdog::RealTimeWatchdog(std::chrono::milliseconds limit, QString what)
    : RealTimeWatchdog(limit, std::move(what), [] { std::abort(); })
{
}

RealTimeWatchdog::RealTimeWatchdog(std::chrono::milliseconds limit, QString what, ExpiryAction onExpiry)
    : m_what(std::move(what)), m_onExpiry(std::move(onExpiry))
{
    // Started in the body because watch() uses the other members at once.
    m_thread = std::thread([this, limit] { watch(limit); });
}

RealTimeWatchdog::~RealTimeWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }
    m_disarmed.notify_all();
    // After an expiry this also waits for the expiry action to return.
    m_thread.join();
}

bool RealTimeWatchdog::expired() const
{
    std::lock_guard lock(m_mutex);
    return m_expired;
}

void RealTimeWatchdog::watch(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (m_disarmed.wait_for(lock, limit, [this] { return !m_armed; }))
        return;
    m_expired = true;
    // Released first so that the expiry action can call expired(), which takes the same mutex.
    lock.unlock();
    ConsoleWriter().writeLine(ConsoleColour::BrightRed,
                              QStringLiteral("Arvella watchdog: %1 still running after %2 ms of real time.")
                                  .arg(m_what)
                                  .arg(qint64(limit.count())));
    if (m_onExpiry)
        m_onExpiry();
}

} // namespace arvella::platform
