#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>

namespace arvella::platform {

// A manual-reset signal that a worker thread waits on together with a deadline of the clock
// (IClock::waitForSignal): the stop event of a thread that sleeps until it is due, unless it is
// stopped first. Set stays set until reset. Safe to use from any thread.
class WaitSignal
{
public:
    using Waker = std::function<void()>;
    using WakerId = std::list<Waker>::iterator;

    WaitSignal() = default;
    WaitSignal(const WaitSignal&) = delete;
    WaitSignal& operator=(const WaitSignal&) = delete;

    // Sets the signal and wakes every waiter.
    void set();
    void reset();
    bool isSet() const;

    // Blocks for at most timeoutNs nanoseconds of real time or until the signal is set; whether
    // it is set.
    bool waitFor(qint64 timeoutNs);

    // Clocks that keep their own waiters: waker runs (on the setting thread, under the signal's
    // lock) when the signal is set; it may take other locks but must not call into the signal.
    // Returns the waker's id, or nothing when the signal is set already (the waker is not kept).
    bool addWaker(Waker waker, WakerId& id);
    // Takes the waker out; once it returns the waker is not running and never runs again.
    void removeWaker(WakerId id);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<Waker> m_wakers;
    bool m_set = false;
};

} // namespace arvella::platform
