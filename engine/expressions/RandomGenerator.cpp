#include "engine/expressions/RandomGenerator.h"

#include "engine/host/NumberFormat.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace arvella {

namespace {

constexpr qint64 Modulus1 = 2147483563;
constexpr qint64 Multiplier1 = 40014;
constexpr qint64 Quotient1 = 53668;  // Modulus1 div Multiplier1 (Schrage)
constexpr qint64 Remainder1 = 12211; // Modulus1 mod Multiplier1
constexpr qint64 Modulus2 = 2147483399;
constexpr qint64 Multiplier2 = 40692;
constexpr qint64 Quotient2 = 52774;
constexpr qint64 Remainder2 = 3791;

constexpr double UniformFactor = 1.0 / 2147483563.0;
constexpr qint32 MaxIndexRange = 32767;

// A zero state stays zero for ever; with both zero every draw is the same negative number and the
// polar method never finds a point inside the circle.
qint64 nonZero(qint64 seed)
{
    return seed == 0 ? 1 : seed;
}

// Advances both states (Schrage's method keeps the products inside 64 bits) and combines them.
qint64 advance(qint64& s1, qint64& s2)
{
    s1 = Multiplier1 * (s1 % Quotient1) - Remainder1 * (s1 / Quotient1);
    if (s1 < 0)
        s1 += Modulus1;
    s2 = Multiplier2 * (s2 % Quotient2) - Remainder2 * (s2 / Quotient2);
    if (s2 < 0)
        s2 += Modulus2;

    qint64 z = s1 + s2 - 2147483563;
    if (z < 1)
        z += 2147483562;
    return z;
}

struct SeedGenerator
{
    std::mutex mutex;
    qint64 state1;
    qint64 state2;

    SeedGenerator()
    {
        const auto sinceBoot = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        state1 = nonZero(qint64(std::time(nullptr)));
        // The tick count is an unsigned 32-bit number of milliseconds.
        state2 = nonZero(qint64(quint32(quint64(sinceBoot.count()))));
    }
};

SeedGenerator& seeds()
{
    static SeedGenerator generator;
    return generator;
}

// The seed generator takes the clock at program start rather than when the first instance is made.
[[maybe_unused]] const bool g_seedsTaken = (seeds(), true);

} // namespace

RandomGenerator::RandomGenerator()
{
    m_state1 = nonZero(qint64(seedGenerator()));
    m_state2 = nonZero(qint64(seedGenerator()));
}

RandomGenerator::RandomGenerator(qint64 state1, qint64 state2)
    : m_state1(nonZero(state1))
    , m_state2(nonZero(state2))
{
}

RandomGenerator::~RandomGenerator() = default;

double RandomGenerator::uniform()
{
    return double(advance(m_state1, m_state2)) * UniformFactor;
}

double RandomGenerator::normal(qint64 mean, qint64 standardDeviation)
{
    double v1 = 0.0;
    double s = 0.0;
    do {
        v1 = 2.0 * uniform() - 1.0;
        const double v2 = 2.0 * uniform() - 1.0;
        s = v2 * v2 + v1 * v1;
    } while (s >= 1.0);
    // Only the first of the polar method's two deviates is used.
    return double(mean) + double(standardDeviation) * v1 * std::sqrt(-2.0 * std::log(s) / s);
}

void RandomGenerator::setStatesForTesting(qint64 state1, qint64 state2)
{
    m_state1 = nonZero(state1);
    m_state2 = nonZero(state2);
}

qint64 randomIndex(RandomGenerator& generator, qint32 n)
{
    const double u = generator.uniform();
    const qint32 k = n >= MaxIndexRange ? MaxIndexRange : n;
    return roundHalfUp(u * double(k));
}

double seedGenerator()
{
    SeedGenerator& generator = seeds();
    const std::lock_guard lock(generator.mutex);
    const qint64 z = advance(generator.state1, generator.state2);
    return double(z) * UniformFactor * 32767.0;
}

void setSeedGeneratorStatesForTesting(qint64 state1, qint64 state2)
{
    SeedGenerator& generator = seeds();
    const std::lock_guard lock(generator.mutex);
    generator.state1 = nonZero(state1);
    generator.state2 = nonZero(state2);
}

} // namespace arvella
