#pragma once

#include <QtGlobal>

namespace arvella {

// Combined multiplicative congruential generator (moduli 2147483563 and 2147483399, multipliers
// 40014 and 40692). Every random choice of a run (counter and list selection, group assignment,
// option order, simulated responses) draws from one of these; the `rand` built-in does not.
// Instances are plain members of their owners and are seeded from one process-wide seed generator
// of the same kind, so two instances made one after the other draw different sequences.
class RandomGenerator
{
public:
    // Seeds both states from two successive seedGenerator() draws, truncated (0 to 32766).
    RandomGenerator();
    // Explicit states, for reproducible draws; a state of 0 becomes 1 as with seeded instances.
    RandomGenerator(qint64 state1, qint64 state2);
    RandomGenerator(const RandomGenerator&) = default;
    RandomGenerator& operator=(const RandomGenerator&) = default;
    virtual ~RandomGenerator();

    // Advances both states; a double in (0, 1).
    double uniform();
    // One normal deviate by the polar method: mean + sd * v1 * sqrt(-2 ln s / s). sd 0 gives
    // exactly the mean.
    double normal(qint64 mean, qint64 standardDeviation);

    qint64 state1() const { return m_state1; }
    qint64 state2() const { return m_state2; }
    // Replaces both states (0 becomes 1). Tests use it to reproduce known sequences.
    void setStatesForTesting(qint64 state1, qint64 state2);

private:
    qint64 m_state1 = 1;
    qint64 m_state2 = 1;
};

// uniform() * k rounded half up, k = n but at most 32767: 0 to k inclusive, both ends half as
// likely as the inner values. Callers that need an index below n reduce it themselves.
qint64 randomIndex(RandomGenerator& generator, qint32 n);

// Advances the process-wide seed generator; a double in (0, 32767). Its states start from the
// calendar time in seconds and the milliseconds since the system started. Thread-safe.
double seedGenerator();

// Replaces the seed generator's states (0 becomes 1), so that tests get known instance seeds.
void setSeedGeneratorStatesForTesting(qint64 state1, qint64 state2);

} // namespace arvella
