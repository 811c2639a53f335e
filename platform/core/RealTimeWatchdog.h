#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace arvella::platform {

// Guards a test (or any stretch of simulated run) against hanging on real time. Virtual time makes
// waits free, so a mistake there shows up as a stall rather than as slowness: a participant that
// never blocks in the clock, a wait nobody drives. When the guarded scope is still running after
// limit of real time, the watchdog reports what it guarded on stderr and runs its expiry action,
// by default ending the process with abort(), so the test fails with a message instead of hanging
// until the test runner's own timeout. Leaving the scope (the destructor) disarms it.
//
// This is the one wait in the program that is meant to be on real time.
class RealTimeWatchdog
{
public:
    using ExpiryAction = std::function<void()>;

    RealTimeWatchdog(std::chrono::milliseconds limit, QString what);
    // With an expiry action of the caller's instead of abort(); it runs on the watchdog's thread.
    RealTimeWatchdog(std::chrono::milliseconds limit, QString what, ExpiryAction onExpiry);
    ~RealTimeWatchdog();
    RealTimeWatchdog(const RealTimeWatchdog&) = delete;
    RealTimeWatchdog& operator=(const RealTimeWatchdog&) = delete;

    // True once the limit passed while armed.
    bool expired() const;

private:
    void watch(std::chrono::milliseconds limit);

    QString m_what;
    ExpiryAction m_onExpiry;
    mutable std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_armed = true;
    bool m_expired = false;
    std::thread m_thread;
};

} // namespace arvella::platform
