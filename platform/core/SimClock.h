#pragma once

#include "platform/core/IClock.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace arvella::platform {

// Simulated performance counter: virtual time at the real counter's rate that moves only when
// someone waits on it. A wait jumps straight to its target, so a ten-minute run takes no real
// time and every reading is reproducible. A loop that only polls counts() never sees time pass:
// waits must go through sleepUntil() or sleepFor().
//
// Scheduled events. Simulated devices register the instants at which something happens (an
// input, a monkey response, an audio buffer end, a gaze sample, a vblank). A wait that passes
// such an instant stops there first: time is set to the event's instant, its action runs (on the
// waiting thread, outside the clock's lock), and the wait goes on. Events due at one instant run
// in the order they were scheduled. The run thread's idle wait (idleUntil, advanceToNextEvent)
// stops at the first event instead of going on, so the run sees each input at its own time.
//
// Worker threads on virtual time. A thread that holds a Participant is a real thread whose
// sleepUntil() blocks until someone else's wait drives virtual time to its target; it registers
// a wake-up there, so the driver stops at that instant too. Before moving time, every wait first
// lets all woken participants finish what they do at the current instant (until each blocks in
// the clock again or leaves), so what they post is seen at the virtual time they posted it,
// however the operating system schedules them. A participant that blocks on anything but the
// clock while the driver waits for it stalls the driver: keep a RealTimeWatchdog in tests.
//
// Threads without a Participant keep the plain behaviour: their waits drive time themselves.
// Safe to use from several threads: time only moves forward, to the latest target any waiter
// asked for.
class SimClock final : public IClock
{
public:
    using EventId = quint64;
    using Action = std::function<void()>;

    explicit SimClock(qint64 origin = 0);
    ~SimClock() override;
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    qint64 counts() const override;
    qint64 frequency() const override;
    // Jumps virtual time to target through every event due on the way; a target in the past
    // leaves time where it is (events already due still run). On a participant thread: blocks
    // until virtual time reaches target.
    void sleepUntil(qint64 target) override;
    // The run thread's idle wait is advanceToNextEvent(deadline): the next event is what arrives,
    // so wake is never waited on.
    void idleUntil(qint64 deadline, IIdleWake* wake) override;
    // The same: virtual time has no late wake-ups to make up for.
    void idleBetweenPolls(qint64 deadline, IIdleWake* wake) override;
    // A busy wait takes no real time either: sleepUntil(target).
    void spinUntil(qint64 target) override;
    // On a participant thread: blocks until virtual time reaches deadline (a wake-up there, as
    // sleepUntil) or until the signal is set, from any thread; a set signal takes the wake-up
    // out again, so the driver no longer stops at it. Elsewhere the default wait.
    bool waitForSignal(qint64 deadline, WaitSignal& signal) override;
    // A Reservation, and a Participant of it on the worker thread.
    std::unique_ptr<WorkerSeat> reserveWorker() override;
    // No thread: an event at deadline whose action runs the call unless the signal is set by then.
    // A join with the signal set cancels the event; else it waits until another thread's wait has
    // run it.
    std::unique_ptr<TimedCall> callAt(qint64 deadline, WaitSignal& signal, std::function<void()> action) override;
    // True while an event is pending or a participant thread (reserved, busy or blocked) exists.
    bool canStillWake() const override;

    // Moves virtual time on by duration counts without anyone waiting (tests and drivers of
    // simulated runs), through the events due on the way, from any thread. A negative duration
    // does nothing; time stops at the end of the range.
    void advance(qint64 duration);

    // ---- Scheduled events
    // Schedules action (may be empty: a bare wake-up) at the virtual instant at. An instant in the
    // past is due at once: it runs at the current time in the next wait. An action must not wait
    // on this clock; it may schedule and cancel events and post messages.
    EventId schedule(qint64 at, Action action = {});
    // Removes an event that has not run; false when it ran already or never existed.
    bool cancel(EventId id);
    // Events scheduled and not yet run, participants' wake-ups included.
    int pendingEventCount() const;
    // The earliest pending instant, if any.
    std::optional<qint64> nextEventTime() const;

    // The run thread's idle wait: moves time to the earlier of the next event and limit, runs the
    // events due at that instant one at a time (letting woken participants finish after each),
    // and returns the time reached. Events already due run without moving time.
    qint64 advanceToNextEvent(qint64 limit);

    // Waits (in real time) until no participant thread is busy at the current instant.
    void settle();

    // A participant counted by the clock before its thread runs: the thread that starts a worker
    // reserves, hands the reservation to the worker, and the worker adopts it in a Participant.
    // Without this, a wait made right after starting the worker could move time before the worker
    // becomes a participant. A reservation dropped unadopted is given back.
    class Reservation
    {
    public:
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&&) = delete;
        ~Reservation();

    private:
        friend class SimClock;
        explicit Reservation(SimClock& clock) : m_clock(&clock) {}
        SimClock* m_clock;
    };
    Reservation reserveParticipant();

    // Marks the constructing thread as a worker on this clock's virtual time until destroyed.
    // Create and destroy it on the worker thread itself; a thread takes part in one clock at most.
    class Participant
    {
    public:
        // Counts the thread from now on.
        explicit Participant(SimClock& clock);
        // Counts the thread from when the reservation was made.
        explicit Participant(Reservation reservation);
        ~Participant();
        Participant(const Participant&) = delete;
        Participant& operator=(const Participant&) = delete;

    private:
        SimClock& m_clock;
        SimClock* m_previous;
    };

    // Threads currently holding a Participant of this clock.
    int participantCount() const;

private:
    struct Waiter
    {
        bool woken = false;
    };
    struct Event
    {
        Action action;
        Waiter* waiter = nullptr; // a blocked participant's wake-up
    };
    using EventKey = std::pair<qint64, EventId>; // instant, then order of scheduling

    bool isParticipantThread() const;
    void addParticipant();
    void removeParticipant();
    // Waits until no participant other than the calling one is busy.
    void waitSettled(std::unique_lock<std::mutex>& lock);
    // Runs the earliest event (the lock is released around its action) and lets the
    // participants it woke finish. Time becomes the event's instant unless already later.
    void runFirstEvent(std::unique_lock<std::mutex>& lock);
    // The driving wait: runs every event due up to target, then moves time there.
    void driveTo(std::unique_lock<std::mutex>& lock, qint64 target);
    // The blocking wait of participant threads.
    void blockUntil(qint64 target);
    EventId addEvent(qint64 at, Event event);
    void setNow(qint64 now);

    std::atomic<qint64> m_now;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<EventKey, Event> m_events;
    std::map<EventId, qint64> m_eventTimes;
    EventId m_nextId = 1;
    int m_participants = 0;
    int m_busy = 0; // participants not blocked in the clock
};

} // namespace arvella::platform
