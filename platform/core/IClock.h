#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella::platform {

class WaitSignal;

// Every clock of the engine counts in units of 100 ns: 10,000,000 counts per second, the rate of
// the usual Windows performance counter. The engine's "counts * 1000 / frequency" in 64-bit
// integers then stays clear of overflow for about 29 years of uptime.
inline constexpr qint64 CountsPerSecond = 10'000'000;

// What ends an idle wait early: the run thread's message queue wakes its waiter when a message is
// posted. Only the real clock blocks in it; a simulated clock knows from its own schedule when
// something arrives.
class IIdleWake
{
public:
    virtual ~IIdleWake() = default;

    // Blocks the calling thread for at most timeoutNs nanoseconds of real time. True when woken
    // (the waiter has something to do); false when the time ran out, or early without cause:
    // callers read the clock again and decide whether to wait on. A timeout of 0 or less only
    // tells whether the waiter would be woken at once.
    virtual bool waitForWake(qint64 timeoutNs) = 0;
};

// The performance counter: a monotonic count and its rate, and the only way to wait. Waiting
// through the clock (never sleep() or a timer on real time) is what lets simulated runs move
// virtual time instead of stalling.
class IClock
{
public:
    virtual ~IClock() = default;

    // Counts since the clock's origin; never decreases.
    virtual qint64 counts() const = 0;
    // Counts per second.
    virtual qint64 frequency() const = 0;
    // Returns once counts() has reached target; at once when it already has.
    virtual void sleepUntil(qint64 target) = 0;

    // The run thread's idle wait: returns once counts() has reached deadline, or earlier when
    // something for the run arrives: wake reports a wake on the real clock, the next scheduled
    // event on a simulated one. A deadline already reached waits nothing (a simulated clock still
    // runs the events due by now). Callers loop: handle what arrived, then wait again. A null wake
    // makes it a plain wait for the deadline.
    // The default waits with sleepUntil(deadline), right for any clock whose waits move time.
    virtual void idleUntil(qint64 deadline, IIdleWake* wake);

    // The idle wait between two looks at devices that do not wake the run thread (the ports, the
    // game controller, the kernel's keyboards): like idleUntil, but the deadline only bounds how
    // long the waiter goes without looking again, it is no instant to meet. So the real clock
    // blocks in wake up to the deadline and spins nothing, and may return a little after it (by
    // the timer slack and a woken thread's scheduling latency); whatever wakes it meanwhile is
    // handled at once, where idleUntil's last stretch, spun to end on time, leaves it for the
    // deadline. The default is idleUntil.
    virtual void idleBetweenPolls(qint64 deadline, IIdleWake* wake);

    // Returns once counts() has reached target without giving up the processor: the busy wait of
    // the run thread where a sleep's wake-up latency would cost precision. The default waits with
    // sleepUntil(target), right for any clock whose waits move time.
    virtual void spinUntil(qint64 target);

    // The wait of a worker thread that may be stopped: returns once counts() has reached deadline
    // or signal is set, whichever comes first; true when the signal is set. The default waits
    // through sleepUntil in steps of a millisecond and looks at the signal between them.
    virtual bool waitForSignal(qint64 deadline, WaitSignal& signal);

    // A place for a worker thread among the clock's waiters, taken on the thread that starts the
    // worker (so that no wait made after the start can run ahead of it) and held by the worker
    // while it runs (WorkerSeat::take on the worker thread; the seat is given up when the taken
    // object is destroyed, on the worker thread). Clocks whose waits need no such bookkeeping
    // (the default) answer null, and the worker needs nothing.
    class WorkerSeat
    {
    public:
        virtual ~WorkerSeat() = default;
        // Called once, on the worker thread: the returned object marks the thread as the clock's
        // worker until it is destroyed there.
        virtual std::unique_ptr<WorkerSeat> take() = 0;
    };
    virtual std::unique_ptr<WorkerSeat> reserveWorker();

    // A call of an action at one instant of the clock, unless its stop signal comes first: the
    // work of a worker that only waits for its moment (the monkey's responder). Destroying it
    // joins it.
    class TimedCall
    {
    public:
        virtual ~TimedCall() = default;
        // True once the action has run, or the signal stopped it (then it never runs).
        virtual bool hasEnded() const = 0;
        // Returns once the call has ended: at once when the signal is set and the action has not
        // begun; else when the action has run, which may take waits of other threads.
        virtual void join() = 0;
    };
    // Calls action once counts() reaches deadline (at once for a deadline reached), unless signal
    // is set before: the action then never runs. The default runs it on a thread of its own that
    // takes a worker seat and waits with waitForSignal; a clock of virtual time may run it as an
    // event of its own instead, on the thread whose wait reaches the instant. The action may post
    // messages but must not wait on the clock.
    virtual std::unique_ptr<TimedCall> callAt(qint64 deadline, WaitSignal& signal, std::function<void()> action);

    // Whether anything may still happen on this clock's time that could end a wait with no
    // deadline of its own (a response without a time-out). The real clock: always, the world goes
    // on (the default). A simulated clock: only while an event is scheduled or a worker thread takes
    // part in its time; without either such a wait would move virtual time on for ever.
    virtual bool canStillWake() const;

    // Waits duration counts from now (a negative duration waits nothing). A target past the end
    // of the 64-bit range is held at its end instead of wrapping into the past.
    void sleepFor(qint64 duration);
};

} // namespace arvella::platform
