/*
 * Keeps a virtual time that moves only when a thread drives it, jumping from one queued event to
 * the next. Participant threads count as busy until they block, and blocking queues the event that
 * will wake them. A driver moves on only once no other participant is busy, so the threads woken
 * by one event have blocked again or left before the next event runs. m_mutex guards the queue and
 * both counts, m_changed announces their changes, and event actions run with the mutex released.
 */
#include "platform/core/SimClock.h"

#include "platform/core/WaitSignal.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace arvella::platform {

namespace {

// The clock whose Participant the current thread holds, if any.
thread_local SimClock* t_participantOf = nullptr;

// Compares before adding, so the sum itself never overflows: 5 below the maximum, a duration of 10
// gives the maximum. now must not be negative, or the subtraction would overflow.
qint64 saturatingAdd(qint64 now, qint64 duration)
{
    return duration > std::numeric_limits<qint64>::max() - now ? std::numeric_limits<qint64>::max()
                                                               : now + duration;
}

} // namespace

SimClock::SimClock(qint64 origin) : m_now(origin) {}

SimClock::~SimClock() = default;

qint64 SimClock::counts() const
{
    // Read without the mutex, so event actions and running participants can ask the time while
    // another thread drives.
    return m_now.load(std::memory_order_acquire);
}

qint64 SimClock::frequency() const
{
    return CountsPerSecond;
}

void SimClock::sleepUntil(qint64 target)
{
    // A participant hands its wait to whoever drives the clock; any other thread becomes the
    // driver itself and runs the events on the way.
    if (isParticipantThread()) {
        blockUntil(target);
        return;
    }
    std::unique_lock lock(m_mutex);
    driveTo(lock, target);
}

void SimClock::idleUntil(qint64 deadline, IIdleWake*)
{
    // Returns after the first instant that has events, which may lie before the deadline. wake is
    // not consulted.
    advanceToNextEvent(deadline);
}

void SimClock::idleBetweenPolls(qint64 deadline, IIdleWake*)
{
    advanceToNextEvent(deadline);
}

void SimClock::spinUntil(qint64 target)
{
    sleepUntil(target);
}

bool SimClock::waitForSignal(qint64 deadline, WaitSignal& signal)
{
    if (!isParticipantThread())
        return IClock::waitForSignal(deadline, signal);
    Waiter waiter;
    std::optional<EventId> wakeUp;
    bool blocked = false;
    // Set from another thread: the wake-up goes and the thread is busy again at the current time.
    WaitSignal::WakerId wakerId;
    const bool added = signal.addWaker(
        [this, &waiter, &wakeUp, &blocked] {
            std::lock_guard lock(m_mutex);
            if (waiter.woken)
                return;
            waiter.woken = true;
            // The wake-up refers to a waiter on the blocked thread's stack, so it must leave both
            // maps before that thread returns.
            if (wakeUp) {
                const auto time = m_eventTimes.find(*wakeUp);
                if (time != m_eventTimes.end()) {
                    m_events.erase(EventKey{time->second, *wakeUp});
                    m_eventTimes.erase(time);
                }
            }
            // Gives back the busy share only if the thread had given it up; a signal set before it
            // blocked leaves the count alone.
            if (blocked)
                ++m_busy;
            m_changed.notify_all();
        },
        wakerId);
    if (!added)
        return true;
    {
        std::unique_lock lock(m_mutex);
        // The signal may have been set between addWaker and this lock; then there is nothing to
        // wait for.
        if (!waiter.woken && deadline > m_now.load(std::memory_order_relaxed)) {
            wakeUp = addEvent(deadline, Event{{}, &waiter});
            blocked = true;
            --m_busy;
            m_changed.notify_all();
            m_changed.wait(lock, [&waiter] { return waiter.woken; });
        }
    }
    // The waker captures locals of this call by reference, so it has to be gone before they are.
    signal.removeWaker(wakerId);
    return signal.isSet();
}

namespace {

// Holds a place counted on the clock before the worker runs, so time cannot pass the worker by
// while its thread starts. If the seat is never taken, destroying it gives the place back.
class SimWorkerSeat final : public IClock::WorkerSeat
{
public:
    explicit SimWorkerSeat(SimClock::Reservation reservation) : m_reservation(std::move(reservation)) {}
    std::unique_ptr<WorkerSeat> take() override;

private:
    std::optional<SimClock::Reservation> m_reservation;
};

// Makes the thread that called take() a participant for as long as this object lives. Destroy it
// on that same thread, since the mark is thread-local.
class SimWorkerTaken final : public IClock::WorkerSeat
{
public:
    explicit SimWorkerTaken(SimClock::Reservation reservation) : m_participant(std::move(reservation)) {}
    std::unique_ptr<WorkerSeat> take() override { return nullptr; }

private:
    SimClock::Participant m_participant;
};

std::unique_ptr<IClock::WorkerSeat> SimWorkerSeat::take()
{
    if (!m_reservation)
        return nullptr;
    SimClock::Reservation reservation = std::move(*m_reservation);
    // A moved-from optional still holds a value; without the reset a second take() would pass the
    // check above.
    m_reservation.reset();
    return std::make_unique<SimWorkerTaken>(std::move(reservation));
}

} // namespace

std::unique_ptr<IClock::WorkerSeat> SimClock::reserveWorker()
{
    return std::make_unique<SimWorkerSeat>(reserveParticipant());
}

namespace {

// A timed call as an event of the clock. On virtual time a worker thread would only wait for
// the instant: the event does what it would do there, without starting a thread or handing the
// run over to one and back.
class SimTimedCall final : public IClock::TimedCall
{
public:
    SimTimedCall(SimClock& clock, qint64 deadline, WaitSignal& signal, std::function<void()> action)
        : m_clock(clock), m_state(std::make_shared<State>(signal, std::move(action)))
    {
        // The event holds its own reference to the state, but signal is only referred to and must
        // outlive the event.
        m_event = clock.schedule(deadline, [state = m_state] {
            if (!state->signal.isSet())
                state->action();
            {
                std::lock_guard lock(state->mutex);
                state->ended = true;
            }
            state->changed.notify_all();
        });
    }
    ~SimTimedCall() override { join(); }

    bool hasEnded() const override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->ended;
    }

    void join() override
    {
        std::unique_lock lock(m_state->mutex);
        // An event not run yet is taken out; one that has begun is waited for.
        if (!m_state->ended && m_state->signal.isSet() && m_clock.cancel(m_event))
            m_state->ended = true;
        m_state->changed.wait(lock, [this] { return m_state->ended; });
    }

private:
    // Shared with the event, which may run on another thread.
    struct State
    {
        State(WaitSignal& stop, std::function<void()> call) : signal(stop), action(std::move(call)) {}
        WaitSignal& signal;
        std::function<void()> action;
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
    };

    SimClock& m_clock;
    std::shared_ptr<State> m_state;
    SimClock::EventId m_event = 0;
};

} // namespace

std::unique_ptr<IClock::TimedCall> SimClock::callAt(qint64 deadline, WaitSignal& signal, std::function<void()> action)
{
    return std::make_unique<SimTimedCall>(*this, deadline, signal, std::move(action));
}

bool SimClock::canStillWake() const
{
    std::lock_guard lock(m_mutex);
    // With no event queued, a participant that is still running may yet schedule one.
    return !m_events.empty() || m_participants > 0;
}

void SimClock::advance(qint64 duration)
{
    if (duration <= 0)
        return;
    std::unique_lock lock(m_mutex);
    // The target is taken under the lock, so racing advances each add their whole duration.
    driveTo(lock, saturatingAdd(m_now.load(std::memory_order_relaxed), duration));
}

// Only queues the action; it runs on a thread that drives the clock. A time already past is
// allowed: the event runs on the next drive without turning time back.
SimClock::EventId SimClock::schedule(qint64 at, Action action)
{
    std::lock_guard lock(m_mutex);
    return addEvent(at, Event{std::move(action), nullptr});
}

// False also for an event that has begun, as it leaves the queue before its action runs.
bool SimClock::cancel(EventId id)
{
    std::lock_guard lock(m_mutex);
    const auto time = m_eventTimes.find(id);
    if (time == m_eventTimes.end())
        return false;
    const auto event = m_events.find(EventKey{time->second, id});
    // A participant's wake-up cannot be cancelled: its thread would never wake.
    if (event == m_events.end() || event->second.waiter != nullptr)
        return false;
    m_events.erase(event);
    m_eventTimes.erase(time);
    return true;
}

int SimClock::pendingEventCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_events.size());
}

std::optional<qint64> SimClock::nextEventTime() const
{
    std::lock_guard lock(m_mutex);
    if (m_events.empty())
        return std::nullopt;
    return m_events.begin()->first.first;
}

// Runs the events of one instant only. From 100 with events at 200, 200 and 250 and a limit of
// 1000, both events at 200 run, the one at 250 stays queued and 200 is returned. With nothing due
// by the limit, time jumps to the limit.
qint64 SimClock::advanceToNextEvent(qint64 limit)
{
    std::unique_lock lock(m_mutex);
    waitSettled(lock);
    const qint64 now = m_now.load(std::memory_order_relaxed);
    if (!m_events.empty()) {
        const qint64 first = m_events.begin()->first.first;
        if (first <= now || first <= limit) {
            // Overdue events run at the current time, even when limit is already past.
            const qint64 instant = std::max(first, now);
            // The queue is looked at afresh each round, so an event added for this instant by one
            // of the actions runs too.
            while (!m_events.empty() && m_events.begin()->first.first <= instant)
                runFirstEvent(lock);
            return m_now.load(std::memory_order_relaxed);
        }
    }
    if (now < limit)
        setNow(limit);
    return m_now.load(std::memory_order_relaxed);
}

void SimClock::settle()
{
    std::unique_lock lock(m_mutex);
    waitSettled(lock);
}

int SimClock::participantCount() const
{
    std::lock_guard lock(m_mutex);
    return m_participants;
}

// Empties the source, so only the last holder gives the place back.
SimClock::Reservation::Reservation(Reservation&& other) noexcept
    : m_clock(std::exchange(other.m_clock, nullptr))
{
}

SimClock::Reservation::~Reservation()
{
    if (m_clock != nullptr)
        m_clock->removeParticipant();
}

SimClock::Reservation SimClock::reserveParticipant()
{
    addParticipant();
    return Reservation(*this);
}

SimClock::Participant::Participant(SimClock& clock) : m_clock(clock), m_previous(t_participantOf)
{
    clock.addParticipant();
    t_participantOf = &clock;
}

// Takes over the place counted by reserveParticipant() without counting again. The reservation
// must not be empty; clearing its pointer keeps its destructor from releasing the place.
SimClock::Participant::Participant(Reservation reservation)
    : m_clock(*std::exchange(reservation.m_clock, nullptr)), m_previous(t_participantOf)
{
    t_participantOf = &m_clock;
}

SimClock::Participant::~Participant()
{
    // Restoring the previous clock lets participants nest on one thread, provided they end in
    // reverse order.
    t_participantOf = m_previous;
    m_clock.removeParticipant();
}

void SimClock::addParticipant()
{
    std::lock_guard lock(m_mutex);
    ++m_participants;
    ++m_busy;
}

void SimClock::removeParticipant()
{
    {
        std::lock_guard lock(m_mutex);
        --m_participants;
        --m_busy;
    }
    // One busy thread fewer may be what a driver in waitSettled() is waiting for.
    m_changed.notify_all();
}

bool SimClock::isParticipantThread() const
{
    return t_participantOf == this;
}

void SimClock::waitSettled(std::unique_lock<std::mutex>& lock)
{
    // A participant driving time itself (advance) is busy, but must not wait for itself.
    const int ownShare = isParticipantThread() ? 1 : 0;
    m_changed.wait(lock, [this, ownShare] { return m_busy <= ownShare; });
}

// Needs the lock held and a queue that is not empty. The event is taken out first, so neither
// cancel() nor another driver can reach it while its action runs unlocked.
void SimClock::runFirstEvent(std::unique_lock<std::mutex>& lock)
{
    auto node = m_events.extract(m_events.begin());
    m_eventTimes.erase(node.key().second);
    if (node.key().first > m_now.load(std::memory_order_relaxed))
        setNow(node.key().first);
    Event& event = node.mapped();
    if (event.waiter != nullptr) {
        event.waiter->woken = true;
        // Counted here on behalf of the woken thread; if it did so itself, waitSettled() below
        // could find the clock idle before that thread had run.
        ++m_busy;
        m_changed.notify_all();
    }
    if (event.action) {
        // Actions may call schedule(), cancel() or advance(), which lock this mutex.
        lock.unlock();
        event.action();
        lock.lock();
    }
    waitSettled(lock);
}

// From 50 to 200 with events at 100 and 300, runs the first, leaves the second and ends at 200. An
// event at 150 added by the first runs as well.
void SimClock::driveTo(std::unique_lock<std::mutex>& lock, qint64 target)
{
    for (;;) {
        waitSettled(lock);
        if (m_events.empty() || m_events.begin()->first.first > target)
            break;
        runFirstEvent(lock);
    }
    // Only ever forward: of two waiters racing, the later target wins.
    if (m_now.load(std::memory_order_relaxed) < target)
        setNow(target);
}

void SimClock::blockUntil(qint64 target)
{
    std::unique_lock lock(m_mutex);
    if (target <= m_now.load(std::memory_order_relaxed))
        return;
    Waiter waiter;
    addEvent(target, Event{{}, &waiter});
    // Done under the same lock as addEvent(), so a driver that sees this thread idle also sees its
    // wake-up. runFirstEvent() restores the count.
    --m_busy;
    m_changed.notify_all();
    m_changed.wait(lock, [&waiter] { return waiter.woken; });
}

SimClock::EventId SimClock::addEvent(qint64 at, Event event)
{
    // Rising ids make events of equal time run in the order they were added.
    const EventId id = m_nextId++;
    m_events.emplace(EventKey{at, id}, std::move(event));
    m_eventTimes.emplace(id, at);
    return id;
}

void SimClock::setNow(qint64 now)
{
    m_now.store(now, std::memory_order_release);
}

} // namespace arvella::platform
