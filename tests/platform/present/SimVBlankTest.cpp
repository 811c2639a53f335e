#include "platform/core/SimClock.h"
#include "platform/present/SimVBlank.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace arvella::platform;

namespace {

// The ideal instant of blank k in counts, from the rate in Hz, computed in long double: the
// grid must stay within one count of it for any k, so rounded periods never add up to drift.
long double idealTime(qint64 phase, qint64 index, long double hz)
{
    return phase + index * (10'000'000.0L / hz);
}

} // namespace

TEST(SimVBlank, BlanksStayOnTheIdealGridWithoutDrift)
{
    struct Case
    {
        double hz;
        qint64 phase;
    };
    const Case cases[] = {{60.0, 0}, {59.94, 0}, {75.0, 1234}, {144.0, 0}, {100.0, 99}, {1.0, 0}, {500.0, 7}};
    // Up to about 10 days of blanks at 144 Hz.
    const qint64 indexes[] = {0, 1, 2, 3, 59, 60, 61, 1000, 999'999, 123'456'789};
    for (const Case& c : cases) {
        SimClock clock;
        SimVBlank grid(clock, c.hz, c.phase);
        for (qint64 k : indexes) {
            const long double ideal = idealTime(c.phase, k, c.hz);
            const qint64 at = grid.vblankTime(k);
            EXPECT_LE(std::fabs(static_cast<long double>(at) - ideal), 1.0L)
                << c.hz << " Hz, blank " << k;
            // No two blanks share an instant and none comes out of order.
            EXPECT_LT(grid.vblankTime(k), grid.vblankTime(k + 1)) << c.hz << " Hz, blank " << k;
        }
    }
}

TEST(SimVBlank, NextBlankIsStrictlyAfterTheGivenTime)
{
    SimClock clock;
    for (double hz : {60.0, 59.94, 75.0, 144.0}) {
        SimVBlank grid(clock, hz);
        // Times on a blank, just before and just after one, and in between.
        for (qint64 k : {qint64(1), qint64(17), qint64(600), qint64(86'400)}) {
            const qint64 at = grid.vblankTime(k);
            EXPECT_EQ(grid.nextVBlankAfter(at - 1), k) << hz << " Hz";
            EXPECT_EQ(grid.nextVBlankAfter(at), k + 1) << hz << " Hz: a blank that begins now is past";
            EXPECT_EQ(grid.nextVBlankAfter(at + 1), k + 1) << hz << " Hz";
            const qint64 between = (at + grid.vblankTime(k + 1)) / 2;
            EXPECT_EQ(grid.nextVBlankAfter(between), k + 1) << hz << " Hz";
        }
    }
}

TEST(SimVBlank, WaitReturnsExactlyAtTheNextBlank)
{
    SimClock clock(250'000); // between blanks 1 and 2 at 60 Hz
    SimVBlank grid(clock, 60.0);
    EXPECT_EQ(grid.wait(), 2);
    EXPECT_EQ(clock.counts(), grid.vblankTime(2));
    // Standing on a blank, the next wait takes a whole period.
    EXPECT_EQ(grid.wait(), 3);
    EXPECT_EQ(clock.counts(), grid.vblankTime(3));
    EXPECT_NEAR(double(grid.vblankTime(3) - grid.vblankTime(2)), 1e7 / 60.0, 1.0);
}

TEST(SimVBlank, NoRateMeansNoBlank)
{
    SimClock clock(5000);
    for (double hz : {0.0, -60.0, std::nan("")}) {
        SimVBlank grid(clock, hz);
        EXPECT_FALSE(grid.hasVBlank()) << hz;
        EXPECT_EQ(grid.nextVBlankAfter(5000), -1) << hz;
        EXPECT_EQ(grid.wait(), -1) << hz;
        EXPECT_EQ(clock.counts(), 5000) << "a wait without blanks must not move time";
    }
}

TEST(SimVBlank, FractionalRatesAreKeptExactly)
{
    SimClock clock;
    SimVBlank grid(clock, 59.94);
    EXPECT_EQ(grid.refreshMilliHz(), 59'940);
    EXPECT_DOUBLE_EQ(grid.refreshRate(), 59.94);
    // 5994 blanks take exactly 100 seconds.
    EXPECT_EQ(grid.vblankTime(5994), 100 * CountsPerSecond);
}
