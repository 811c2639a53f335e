/*
 * Folds trials one at a time into running figures. addTrial updates the count, the sum and the
 * sorted latencies first, derives the mean, percentages and extremes from them, and then has the
 * median and deviation recomputed. The deviation reads the mean, so the mean must be set before
 * it. Each call walks all latencies kept, so its cost grows with the number of trials.
 */
#include "engine/expressions/Statistics.h"

#include <algorithm>
#include <cmath>

namespace arvella {

void Statistics::reset()
{
    *this = Statistics();
}

void Statistics::addTrial(bool correct, qint64 latency, bool inWindow)
{
    // Count the trial and file its latency behind any equal ones.
    ++m_trialCount;
    m_lastLatency = latency;
    const auto position =
        std::upper_bound(m_sortedLatencies.begin(), m_sortedLatencies.end(), latency);
    m_sortedLatencies.insert(position, latency);

    m_latencySum += latency;
    m_correctCount += correct ? 1 : 0;
    m_inWindowCount += inWindow ? 1 : 0;

    m_meanLatency = double(m_latencySum) / double(m_trialCount);
    // Integer division drops the fraction: 2 correct of 3 gives 66. The count was raised above, so
    // it is not 0.
    m_percentCorrect = m_correctCount * 100 / m_trialCount;
    m_percentInWindow = m_inWindowCount * 100 / m_trialCount;

    m_minLatency = m_sortedLatencies.front();
    m_maxLatency = m_sortedLatencies[size_t(m_trialCount - 1)];

    m_lastInWindow = inWindow;
    m_lastCorrect = correct;
    m_lastError = !correct;

    m_correctStreak = correct ? m_correctStreak + 1 : 0;
    m_errorStreak = correct ? 0 : m_errorStreak + 1;
    m_inWindowStreak = inWindow ? m_inWindowStreak + 1 : 0;
    m_notInWindowStreak = inWindow ? 0 : m_notInWindowStreak + 1;

    updateMedian();
    updateDeviation();
}

qint64 Statistics::middleOf(qint64 lower, qint64 upper)
{
    const qint64 sum = lower + upper;
    qint64 middle = sum / 2;
    // The remainder has the sign of the sum, so an odd negative sum is not raised: -3 gives -1.
    if (std::fmod(double(sum), 2.0) >= 0.5)
        ++middle;
    return middle;
}

void Statistics::updateMedian()
{
    const size_t n = m_sortedLatencies.size();
    if (n == 0) {
        m_medianLatency = 0;
        return;
    }
    if (n % 2 == 1)
        m_medianLatency = m_sortedLatencies[n / 2];
    else
        m_medianLatency = middleOf(m_sortedLatencies[n / 2 - 1], m_sortedLatencies[n / 2]);
}

void Statistics::updateDeviation()
{
    const size_t n = m_sortedLatencies.size();
    if (n <= 1) {
        m_variance = 0.0;
        m_standardDeviation = 0.0;
        return;
    }
    double squares = 0.0;
    for (qint64 latency : m_sortedLatencies) {
        const double deviation = double(latency) - m_meanLatency;
        squares += deviation * deviation;
    }
    // Divides by n - 1, the sample variance: 400 and 600 give 20000 / 1, a deviation of about
    // 141.4.
    m_variance = squares / double(n - 1);
    m_standardDeviation = std::sqrt(m_variance);
}

} // namespace arvella
