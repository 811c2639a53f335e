#pragma once

#include <QtGlobal>

#include <vector>

namespace arvella {

// The running performance statistics of an event: counts of correct and in-window responses,
// latency sum, mean, median, minimum, maximum, standard deviation and variance, percentages and
// streaks over the trials added since the last reset. Every event owns two: the current record,
// which a block clears as it begins, and the total record, which lasts the whole run. Scripts read
// them as the event's properties (StatisticsProperties.h) and combine them over several events
// with the statistics built-ins (StatisticsFunctions.h).
class Statistics
{
public:
    Statistics() = default;
    virtual ~Statistics() = default;
    Statistics(const Statistics&) = default;
    Statistics& operator=(const Statistics&) = default;

    // Every field 0 (doubles 0.0, flags false) and no latencies.
    virtual void reset();

    // Adds one trial's result: whether the response was correct, its latency in ms and whether it
    // fell into the response window.
    void addTrial(bool correct, qint64 latency, bool inWindow);
    // Counts one more run of the event; addTrial does not.
    void addRun() { ++m_runCount; }

    // The median of two middle values: their sum halved, truncated toward zero, plus one when the
    // remainder of the sum divided by 2.0 is at least 0.5 (so 500 and 701 give 601).
    static qint64 middleOf(qint64 lower, qint64 upper);

    double meanLatency() const { return m_meanLatency; }
    qint64 medianLatency() const { return m_medianLatency; }
    qint64 minLatency() const { return m_minLatency; }
    qint64 maxLatency() const { return m_maxLatency; }
    qint64 correctCount() const { return m_correctCount; }
    qint64 inWindowCount() const { return m_inWindowCount; }
    qint64 percentInWindow() const { return m_percentInWindow; }
    qint64 percentCorrect() const { return m_percentCorrect; }
    qint64 latencySum() const { return m_latencySum; }
    quint64 correctStreak() const { return m_correctStreak; }
    quint64 errorStreak() const { return m_errorStreak; }
    quint64 runCount() const { return m_runCount; }
    qint64 trialCount() const { return m_trialCount; }
    quint64 notInWindowStreak() const { return m_notInWindowStreak; }
    quint64 inWindowStreak() const { return m_inWindowStreak; }
    double standardDeviation() const { return m_standardDeviation; }
    double variance() const { return m_variance; }
    bool lastCorrect() const { return m_lastCorrect; }
    bool lastError() const { return m_lastError; }
    bool lastInWindow() const { return m_lastInWindow; }
    qint64 lastLatency() const { return m_lastLatency; }
    // Every latency added, ascending; equal latencies in the order they came.
    const std::vector<qint64>& sortedLatencies() const { return m_sortedLatencies; }

private:
    void updateMedian();
    void updateDeviation();

    double m_meanLatency = 0.0;
    qint64 m_medianLatency = 0;
    qint64 m_minLatency = 0;
    qint64 m_maxLatency = 0;
    qint64 m_correctCount = 0;
    qint64 m_inWindowCount = 0;
    qint64 m_percentInWindow = 0;
    qint64 m_percentCorrect = 0;
    qint64 m_latencySum = 0;
    quint64 m_correctStreak = 0;
    quint64 m_errorStreak = 0;
    quint64 m_runCount = 0;
    qint64 m_trialCount = 0;
    quint64 m_notInWindowStreak = 0;
    quint64 m_inWindowStreak = 0;
    double m_standardDeviation = 0.0;
    double m_variance = 0.0;
    bool m_lastCorrect = false;
    bool m_lastError = false;
    bool m_lastInWindow = false;
    qint64 m_lastLatency = 0;
    std::vector<qint64> m_sortedLatencies;
};

} // namespace arvella
