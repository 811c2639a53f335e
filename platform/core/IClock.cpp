/*
 * Supplies the default waits of a clock, which all come down to the subclass's sleepUntil(), and a
 * timed call that waits on a thread of its own.
 */
#include "platform/core/IClock.h"

#include "platform/core/WaitSignal.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

namespace arvella::platform {

void IClock::idleUntil(qint64 deadline, IIdleWake*)
{
    sleepUntil(deadline);
}

void IClock::idleBetweenPolls(qint64 deadline, IIdleWake* wake)
{
    idleUntil(deadline, wake);
}

void IClock::spinUntil(qint64 target)
{
    sleepUntil(target);
}

bool IClock::waitForSignal(qint64 deadline, WaitSignal& signal)
{
    // A step is 10,000 counts: with 25,000 left, the sleeps cover 10,000, 10,000 and 5,000, with a
    // look at the signal before each.
    constexpr qint64 Step = CountsPerSecond / 1000;
    for (qint64 now = counts(); now < deadline; now = counts()) {
        if (signal.isSet())
            return true;
        sleepUntil(deadline - now > Step ? now + Step : deadline);
    }
    // Catches a signal set during the last sleep, or one already set when the deadline had passed
    // on entry.
    return signal.isSet();
}

std::unique_ptr<IClock::WorkerSeat> IClock::reserveWorker()
{
    return nullptr;
}

namespace {

// The call on a thread of its own, waiting on the clock as any worker does.
class ThreadTimedCall final : public IClock::TimedCall
{
public:
    ThreadTimedCall(IClock& clock, qint64 deadline, WaitSignal& signal, std::function<void()> action)
    {
        std::unique_ptr<IClock::WorkerSeat> seat = clock.reserveWorker();
        m_thread = std::thread([this, &clock, deadline, &signal, seat = std::move(seat),
                                action = std::move(action)]() mutable {
            // Held to the end of the thread function, so the seat is given up only after the
            // action has run.
            const std::unique_ptr<IClock::WorkerSeat> taken = seat ? seat->take() : nullptr;
            if (!clock.waitForSignal(deadline, signal))
                action();
            m_ended = true;
        });
    }
    // The thread uses this object, the clock and the signal by reference, so all three must
    // outlive it.
    ~ThreadTimedCall() override { join(); }

    bool hasEnded() const override { return m_ended.load(); }
    void join() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

} // namespace

std::unique_ptr<IClock::TimedCall> IClock::callAt(qint64 deadline, WaitSignal& signal, std::function<void()> action)
{
    return std::make_unique<ThreadTimedCall>(*this, deadline, signal, std::move(action));
}

bool IClock::canStillWake() const
{
    return true;
}

void IClock::sleepFor(qint64 duration)
{
    const qint64 now = counts();
    duration = std::max<qint64>(duration, 0);
    // Subtracts because now + duration is the sum that could overflow: with now at 100, any
    // duration above max - 100 gives max.
    const qint64 target = duration > std::numeric_limits<qint64>::max() - now
                              ? std::numeric_limits<qint64>::max()
                              : now + duration;
    sleepUntil(target);
}

} // namespace arvella::platform
