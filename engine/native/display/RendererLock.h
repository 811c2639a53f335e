#pragma once

#include <mutex>

namespace arvella {

// The renderer's lock: recursive, and a thread that finds it taken waits on the clock
// (platform::clock) in 0.1 ms steps rather than in the mutex. A thread that presents under the
// lock (an animation's frame thread) waits there for a vertical blank; on virtual time that blank
// comes only while every other thread of the run waits on the clock too, so a bare mutex would
// stop the clock for good. Uncontended, it is the mutex alone. A BasicLockable.
class RendererLock
{
public:
    void lock();
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

} // namespace arvella
