#include "engine/expressions/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace arvella;

namespace {

// The generator's definition written the plain way, with 128-bit products instead of Schrage's
// decomposition: s = a * s mod m per state, z = s1 + s2 - m1 folded into 1 .. m1 - 1.
struct ReferenceGenerator
{
    __int128 s1;
    __int128 s2;

    qint64 next()
    {
        s1 = (40014 * s1) % 2147483563;
        s2 = (40692 * s2) % 2147483399;
        __int128 z = s1 + s2 - 2147483563;
        if (z < 1)
            z += 2147483562;
        return qint64(z);
    }
};

TEST(RandomGenerator, KnownFirstDrawsFromStatesOneOne)
{
    RandomGenerator generator(1, 1);
    EXPECT_EQ(generator.uniform(), 3.7581195679680275e-05);
    EXPECT_EQ(generator.state1(), 40014);
    EXPECT_EQ(generator.state2(), 40692);
    EXPECT_EQ(generator.uniform(), 0.5166398086186422);
    EXPECT_EQ(generator.uniform(), 0.6064374542549176);
}

TEST(RandomGenerator, MatchesThePlainDefinitionOverLongRuns)
{
    // Start states across the whole range, seeds included, plus the largest legal states.
    const qint64 starts[][2] = {{1, 1}, {32766, 12345}, {1700000000, 4000000}, {2147483562, 2147483398}};
    for (const auto& start : starts) {
        RandomGenerator generator(start[0], start[1]);
        ReferenceGenerator reference{start[0], start[1]};
        for (int i = 0; i < 20000; ++i) {
            const qint64 z = reference.next();
            ASSERT_EQ(generator.uniform(), double(z) * (1.0 / 2147483563.0)) << start[0] << " draw " << i;
            ASSERT_GT(z, 0);
        }
        EXPECT_EQ(generator.state1(), qint64(reference.s1));
        EXPECT_EQ(generator.state2(), qint64(reference.s2));
    }
}

TEST(RandomGenerator, ZeroStatesBecomeOne)
{
    // Two zero states would give the same negative draw for ever and make normal() loop.
    struct Case
    {
        qint64 state1;
        qint64 state2;
        qint64 expected1;
        qint64 expected2;
    };
    const Case cases[] = {{0, 0, 1, 1}, {0, 7, 1, 7}, {7, 0, 7, 1}, {5, 6, 5, 6}};
    for (const Case& c : cases) {
        RandomGenerator constructed(c.state1, c.state2);
        EXPECT_EQ(constructed.state1(), c.expected1);
        EXPECT_EQ(constructed.state2(), c.expected2);
        RandomGenerator reset(9, 9);
        reset.setStatesForTesting(c.state1, c.state2);
        EXPECT_EQ(reset.state1(), c.expected1);
        EXPECT_EQ(reset.state2(), c.expected2);
    }
    EXPECT_EQ(RandomGenerator(0, 0).uniform(), 3.7581195679680275e-05);
    EXPECT_EQ(RandomGenerator(0, 0).normal(10, 2), RandomGenerator(1, 1).normal(10, 2));
}

TEST(RandomGenerator, InstancesAreSeededFromTheSeedGenerator)
{
    setSeedGeneratorStatesForTesting(1, 1);
    ReferenceGenerator seeds{1, 1};
    const auto seed = [&] { return qint64(double(seeds.next()) * (1.0 / 2147483563.0) * 32767.0); };

    const RandomGenerator first;
    const qint64 first1 = seed();
    const qint64 first2 = seed();
    EXPECT_EQ(first.state1(), first1 == 0 ? 1 : first1);
    EXPECT_EQ(first.state2(), first2 == 0 ? 1 : first2);

    // The next instance continues the seed sequence, so it draws differently.
    RandomGenerator second;
    EXPECT_EQ(second.state1(), seed());
    EXPECT_EQ(second.state2(), seed());
    RandomGenerator firstCopy = first;
    EXPECT_NE(firstCopy.uniform(), second.uniform());

    // seedGenerator itself: the first draw from states (1, 1).
    setSeedGeneratorStatesForTesting(0, 1);
    EXPECT_EQ(seedGenerator(), 80705.0 * (1.0 / 2147483563.0) * 32767.0);
    for (int i = 0; i < 1000; ++i) {
        const double s = seedGenerator();
        EXPECT_GT(s, 0.0);
        EXPECT_LT(s, 32767.0);
    }
}

TEST(RandomGenerator, RandomIndex)
{
    // From states (1, 1) the draws are 0.0000376, 0.5166 and 0.6064.
    struct Case
    {
        qint32 n;
        qint64 expected[3];
    };
    const Case cases[] = {
        {10, {0, 5, 6}},
        {2, {0, 1, 1}},
        {0, {0, 0, 0}},
        {32767, {1, 16929, 19871}},
        {40000, {1, 16929, 19871}},
    };
    for (const Case& c : cases) {
        RandomGenerator generator(1, 1);
        for (qint64 expected : c.expected)
            EXPECT_EQ(randomIndex(generator, c.n), expected) << c.n;
    }

    // n = 1 gives 0 and 1 about equally often; a count above 32767 never exceeds it.
    RandomGenerator generator(12345, 678);
    int ones = 0;
    qint64 largest = 0;
    for (int i = 0; i < 20000; ++i) {
        const qint64 bit = randomIndex(generator, 1);
        ASSERT_TRUE(bit == 0 || bit == 1);
        ones += int(bit);
        largest = std::max(largest, randomIndex(generator, 40000));
    }
    EXPECT_NEAR(ones, 10000, 500);
    EXPECT_LE(largest, 32767);
    EXPECT_GT(largest, 32700);
}

TEST(RandomGenerator, Normal)
{
    RandomGenerator generator(4242, 77);
    EXPECT_EQ(generator.normal(10, 0), 10.0);

    // The first deviate from states (1, 1): the first pair lies outside the unit circle and is
    // drawn again, so four draws are used.
    RandomGenerator known(1, 1);
    RandomGenerator draws(1, 1);
    double u[4];
    for (double& x : u)
        x = draws.uniform();
    const double v1 = 2 * u[2] - 1;
    const double v2 = 2 * u[3] - 1;
    const double s = v2 * v2 + v1 * v1;
    ASSERT_GE((2 * u[1] - 1) * (2 * u[1] - 1) + (2 * u[0] - 1) * (2 * u[0] - 1), 1.0);
    ASSERT_LT(s, 1.0);
    EXPECT_EQ(known.normal(100, 15), 100.0 + 15.0 * v1 * std::sqrt(-2.0 * std::log(s) / s));
    EXPECT_EQ(known.state1(), draws.state1());

    // Mean and spread over many draws.
    double sum = 0;
    double squares = 0;
    constexpr int Count = 20000;
    for (int i = 0; i < Count; ++i) {
        const double x = generator.normal(100, 15);
        sum += x;
        squares += x * x;
    }
    const double mean = sum / Count;
    EXPECT_NEAR(mean, 100.0, 0.5);
    EXPECT_NEAR(std::sqrt(squares / Count - mean * mean), 15.0, 0.5);
}

} // namespace
