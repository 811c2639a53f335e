/*
 * Keeps a flag that stays set until reset. One mutex orders set(), the check before waiting and
 * the adding of wakers, so a waiter either sees the flag or gets the wake-up.
 */
#include "platform/core/WaitSignal.h"

#include <chrono>

namespace arvella::platform {

void WaitSignal::set()
{
    std::lock_guard lock(m_mutex);
    m_set = true;
    // Wakers stay in the list, so another set() runs them again.
    for (const Waker& waker : m_wakers)
        waker();
    m_changed.notify_all();
}

void WaitSignal::reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool WaitSignal::isSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool WaitSignal::waitFor(qint64 timeoutNs)
{
    std::unique_lock lock(m_mutex);
    if (timeoutNs > 0 && !m_set)
        m_changed.wait_for(lock, std::chrono::nanoseconds(timeoutNs), [this] { return m_set; });
    return m_set;
}

bool WaitSignal::addWaker(Waker waker, WakerId& id)
{
    std::lock_guard lock(m_mutex);
    if (m_set)
        return false;
    id = m_wakers.insert(m_wakers.end(), std::move(waker));
    return true;
}

void WaitSignal::removeWaker(WakerId id)
{
    std::lock_guard lock(m_mutex);
    m_wakers.erase(id);
}

} // namespace arvella::platform
