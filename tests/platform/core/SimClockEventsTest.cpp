#include "platform/core/MonotonicClock.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace arvella::platform;
using namespace std::chrono_literals;

namespace {

// What ran, and the virtual time it ran at.
struct Firing
{
    int tag;
    qint64 at;
    bool operator==(const Firing&) const = default;
};

} // namespace

TEST(SimClockEvents, AWaitStopsAtEveryEventOnItsWayInOrder)
{
    SimClock clock(100);
    std::vector<Firing> fired;
    auto record = [&](int tag) { return [&fired, &clock, tag] { fired.push_back({tag, clock.counts()}); }; };

    clock.schedule(300, record(3));
    clock.schedule(200, record(1));
    clock.schedule(200, record(2)); // same instant: order of scheduling
    clock.schedule(50, record(0));  // already past: runs at the current time
    const SimClock::EventId cancelled = clock.schedule(250, record(99));
    clock.schedule(900, record(9)); // beyond the wait: stays pending
    // An action may schedule more; one inside the wait's range runs in the same wait.
    clock.schedule(220, [&] {
        fired.push_back({4, clock.counts()});
        clock.schedule(260, record(5));
    });
    EXPECT_TRUE(clock.cancel(cancelled));
    EXPECT_FALSE(clock.cancel(cancelled));

    clock.sleepUntil(500);
    const std::vector<Firing> expected{{0, 100}, {1, 200}, {2, 200}, {4, 220}, {5, 260}, {3, 300}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.counts(), 500);
    EXPECT_EQ(clock.pendingEventCount(), 1);
    EXPECT_EQ(clock.nextEventTime(), std::optional<qint64>(900));

    // advance() drives time the same way.
    clock.advance(1000);
    EXPECT_EQ(fired.back(), (Firing{9, 900}));
    EXPECT_EQ(clock.counts(), 1500);
    EXPECT_EQ(clock.nextEventTime(), std::nullopt);
}

TEST(SimClockEvents, TheIdleWaitStopsAtTheNextEventOrItsLimit)
{
    struct Step
    {
        qint64 limit;
        qint64 expectedTime;
        int expectedFired; // total actions run so far
    };
    // Time starts at 20 with an event already due (5), two at 40, and one at 60 that the second
    // event at 40 schedules.
    const Step steps[] = {
        {100, 20, 1}, // the due event runs without moving time
        {100, 40, 3}, // both events at 40 run; time stops there, not at the limit
        {30, 40, 3},  // a limit in the past moves nothing
        {50, 50, 3},  // no event before the limit: time goes to the limit
        {70, 60, 4},  // the event scheduled by an event
        {200, 200, 4},
    };
    SimClock clock(20);
    int fired = 0;
    clock.schedule(5, [&] { ++fired; });
    clock.schedule(40, [&] { ++fired; });
    clock.schedule(40, [&] {
        ++fired;
        clock.schedule(60, [&] { ++fired; });
    });
    for (const Step& step : steps) {
        EXPECT_EQ(clock.advanceToNextEvent(step.limit), step.expectedTime) << "limit " << step.limit;
        EXPECT_EQ(clock.counts(), step.expectedTime);
        EXPECT_EQ(fired, step.expectedFired) << "limit " << step.limit;
    }
}

TEST(SimClockEvents, AParticipantSleepsOnVirtualTimeAndIsSeenAtEachInstant)
{
    RealTimeWatchdog watchdog(60s, QStringLiteral("participant on the simulated clock"));
    SimClock clock;
    constexpr int Steps = 200;
    constexpr qint64 Stride = 10'000; // 1 ms
    std::mutex mutex;
    std::vector<qint64> seen;

    std::thread worker([&, reservation = clock.reserveParticipant()]() mutable {
        SimClock::Participant participant(std::move(reservation));
        for (int k = 1; k <= Steps; ++k) {
            clock.sleepFor(Stride); // blocks until the driver gets there
            std::lock_guard lock(mutex);
            seen.push_back(clock.counts());
        }
    });

    // The driver stops at each of the worker's wake-ups and sees what it did there.
    for (int k = 1; k <= Steps; ++k) {
        ASSERT_EQ(clock.advanceToNextEvent(qint64(Steps + 1) * Stride), k * Stride);
        std::lock_guard lock(mutex);
        ASSERT_EQ(int(seen.size()), k) << "the worker's step " << k << " was not finished";
        EXPECT_EQ(seen.back(), k * Stride);
    }
    worker.join();
    EXPECT_EQ(clock.participantCount(), 0);
    // With the worker gone nothing holds time back.
    EXPECT_EQ(clock.advanceToNextEvent(qint64(Steps + 1) * Stride), qint64(Steps + 1) * Stride);
}

TEST(SimClockEvents, ADrivingWaitPassesEveryParticipantWakeUpOnItsWay)
{
    RealTimeWatchdog watchdog(60s, QStringLiteral("two participants under one driving wait"));
    SimClock clock;
    std::mutex mutex;
    std::vector<Firing> seen;
    auto work = [&](SimClock::Reservation reservation, int tag, qint64 stride, int steps) {
        SimClock::Participant participant(std::move(reservation));
        for (int k = 1; k <= steps; ++k) {
            clock.sleepUntil(k * stride);
            std::lock_guard lock(mutex);
            seen.push_back({tag, clock.counts()});
        }
    };
    // Reserved before the threads start, so the driver waits for both from the first instant.
    std::thread first(work, clock.reserveParticipant(), 1, 30, 10);
    std::thread second(work, clock.reserveParticipant(), 2, 70, 4);

    clock.sleepUntil(1000);
    first.join();
    second.join();
    EXPECT_EQ(clock.counts(), 1000);
    // Each saw its own instants, and the instants of both come in time order.
    ASSERT_EQ(seen.size(), 14u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1].at, seen[i].at) << i;
    for (const Firing& firing : seen)
        EXPECT_EQ(firing.at % (firing.tag == 1 ? 30 : 70), 0) << firing.tag << " at " << firing.at;
}

// A wait with no deadline of its own can end only by an event or a worker; without either the
// simulated clock says so, where the real one never does.
TEST(SimClockEvents, NothingCanWakeAWaitOnceNoEventAndNoWorkerIsLeft)
{
    SimClock clock;
    EXPECT_FALSE(clock.canStillWake());
    const SimClock::EventId event = clock.schedule(50);
    EXPECT_TRUE(clock.canStillWake()) << "a pending event";
    clock.advanceToNextEvent(100);
    EXPECT_FALSE(clock.canStillWake()) << "the event ran";
    clock.cancel(event);

    std::optional<SimClock::Reservation> reserved(clock.reserveParticipant());
    EXPECT_TRUE(clock.canStillWake()) << "a worker about to start";
    reserved.reset();
    EXPECT_FALSE(clock.canStillWake()) << "the reservation was given back";
    clock.cancel(clock.schedule(500));
    EXPECT_FALSE(clock.canStillWake()) << "a cancelled event";

    EXPECT_TRUE(MonotonicClock().canStillWake());
}

TEST(RealTimeWatchdog, FiresOnlyWhenItsScopeOutlivesTheLimit)
{
    std::promise<void> expired;
    {
        RealTimeWatchdog watchdog(20ms, QStringLiteral("a stall on purpose"), [&] { expired.set_value(); });
        // Blocks until the watchdog's action runs: a stall it must catch.
        expired.get_future().wait();
        EXPECT_TRUE(watchdog.expired());
    }
    std::atomic<bool> fired{false};
    {
        RealTimeWatchdog watchdog(60s, QStringLiteral("a quick scope"), [&] { fired = true; });
    }
    EXPECT_FALSE(fired.load()) << "a disarmed watchdog never fires";
}
