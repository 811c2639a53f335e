/*
 * Answers the statistics properties of an event from two records, the current one and the total
 * one. statisticsPropertyValue handles the last trial and the streaks itself. A total property is
 * translated to its current counterpart and then read from the total record, while the remaining
 * codes are read from the current record; both paths share recordValue, so a current property and
 * its total are computed alike. The code list feeds registration on a property bag and is separate
 * from the switches that supply the values.
 */
#include "engine/expressions/StatisticsProperties.h"

#include "engine/expressions/Statistics.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/PropertyBag.h"

namespace arvella {

namespace {

// Registration and lookup are not linked: a code added here also needs a case in
// statisticsPropertyValue, recordValue or currentCounterpart, or reading it returns false. The
// keyword order has to be kept, as statisticsPropertyCodes promises it to callers.
constexpr PropertyCode StatisticsPropertyCodes[] = {
    prop::correct,
    prop::correctcount,
    prop::correctstreak,
    prop::count,
    prop::error,
    prop::errorcount,
    prop::errorstreak,
    prop::inwindow,
    prop::inwindowcount,
    prop::inwindowstreak,
    prop::latency,
    prop::maxlatency,
    prop::meanlatency,
    prop::medianlatency,
    prop::minlatency,
    prop::notinwindow,
    prop::notinwindowcount,
    prop::notinwindowstreak,
    prop::numcorrect,
    prop::numinwindow,
    prop::percentcorrect,
    prop::percentinwindow,
    prop::sdlatency,
    prop::sumlatency,
    prop::totalcorrectcount,
    prop::totalcount,
    prop::totalerrorcount,
    prop::totalinwindowcount,
    prop::totalmaxlatency,
    prop::totalmeanlatency,
    prop::totalmedianlatency,
    prop::totalminlatency,
    prop::totalnotinwindowcount,
    prop::totalnumcorrect,
    prop::totalnuminwindow,
    prop::totalpercentcorrect,
    prop::totalpercentinwindow,
    prop::totalsdlatency,
    prop::totalsumlatency,
    prop::totaltrialcount,
    prop::totalvarlatency,
    prop::trialcount,
    prop::varlatency,
};

// The record-level values that the current and the total properties share.
bool recordValue(PropertyCode code, const Statistics& record, ExpressionValue& value)
{
    // Takes only current codes; a total code must go through currentCounterpart first. The default
    // branch leaves value untouched.
    switch (code) {
    // Two keywords for the same number, as with inwindowcount and numinwindow below.
    case prop::correctcount:
    case prop::numcorrect:
        value.setInt64(record.correctCount());
        return true;
    case prop::errorcount:
        // Derived rather than stored: 20 trials with 17 correct give 3 errors. notinwindowcount is
        // derived the same way, so each pair adds up to trialcount.
        value.setInt64(record.trialCount() - record.correctCount());
        return true;
    case prop::inwindowcount:
    case prop::numinwindow:
        value.setInt64(record.inWindowCount());
        return true;
    case prop::notinwindowcount:
        value.setInt64(record.trialCount() - record.inWindowCount());
        return true;
    case prop::trialcount:
        value.setInt64(record.trialCount());
        return true;
    case prop::count:
        // Counts runs, not trials; trialcount is the number that weighs means and variances in
        // StatisticsFunctions.cpp.
        value.setInt64(qint64(record.runCount()));
        return true;
    case prop::sumlatency:
        value.setInt64(record.latencySum());
        return true;
    case prop::meanlatency:
        value.setDouble(record.meanLatency());
        return true;
    case prop::sdlatency:
        value.setDouble(record.standardDeviation());
        return true;
    case prop::varlatency:
        value.setDouble(record.variance());
        return true;
    case prop::medianlatency:
        value.setInt64(record.medianLatency());
        return true;
    // Minimum and maximum are integers as properties, whereas the functions of the same names
    // combine them as doubles.
    case prop::minlatency:
        value.setInt64(record.minLatency());
        return true;
    case prop::maxlatency:
        value.setInt64(record.maxLatency());
        return true;
    // Percentages are handed out as whole numbers, so a weighted mean over several events works
    // with the whole percentages and not with the underlying counts.
    case prop::percentcorrect:
        value.setInt64(record.percentCorrect());
        return true;
    case prop::percentinwindow:
        value.setInt64(record.percentInWindow());
        return true;
    default:
        return false;
    }
}

// The total property's counterpart among the current ones (totalmeanlatency: meanlatency), or -1.
PropertyCode currentCounterpart(PropertyCode totalCode)
{
    // Works only on codes that have both forms. The streaks and the last-trial properties have no
    // total form and give -1, as do the current codes themselves. The caller tests for >= 0, so -1
    // can't be confused with a counterpart.
    switch (totalCode) {
    case prop::totalcorrectcount: return prop::correctcount;
    case prop::totalnumcorrect: return prop::numcorrect;
    case prop::totalerrorcount: return prop::errorcount;
    case prop::totalinwindowcount: return prop::inwindowcount;
    case prop::totalnuminwindow: return prop::numinwindow;
    case prop::totalnotinwindowcount: return prop::notinwindowcount;
    case prop::totaltrialcount: return prop::trialcount;
    case prop::totalcount: return prop::count;
    case prop::totalsumlatency: return prop::sumlatency;
    case prop::totalmeanlatency: return prop::meanlatency;
    case prop::totalsdlatency: return prop::sdlatency;
    case prop::totalvarlatency: return prop::varlatency;
    case prop::totalmedianlatency: return prop::medianlatency;
    case prop::totalminlatency: return prop::minlatency;
    case prop::totalmaxlatency: return prop::maxlatency;
    case prop::totalpercentcorrect: return prop::percentcorrect;
    case prop::totalpercentinwindow: return prop::percentinwindow;
    default: return -1;
    }
}

} // namespace

std::span<const PropertyCode> statisticsPropertyCodes()
{
    return StatisticsPropertyCodes;
}

// The literals mark each property as read-only and without an index; defaultCode is repeated with
// every registration.
void addStatisticsProperties(PropertyBag& bag, PropertyCode defaultCode)
{
    for (PropertyCode code : StatisticsPropertyCodes)
        bag.addProperty(code, true, -1, defaultCode);
}

// Each code is tried in three steps: last trial or streak, then total counterpart, then current
// record.
bool statisticsPropertyValue(PropertyCode code, const Statistics& current, const Statistics& total,
                             ExpressionValue& value)
{
    // The last trial, from the current record.
    switch (code) {
    case prop::correct:
        value.setBool(current.lastCorrect());
        return true;
    case prop::error:
        value.setBool(current.lastError());
        return true;
    case prop::inwindow:
        value.setBool(current.lastInWindow());
        return true;
    case prop::notinwindow:
        // Needs at least one trial: a record without trials has no last trial that could have
        // missed the window, so it must not answer true merely because lastInWindow() is false.
        value.setBool(current.trialCount() > 0 && !current.lastInWindow());
        return true;
    case prop::latency:
        value.setInt64(current.lastLatency());
        return true;
    // The streaks run over the whole run, from the total record.
    case prop::correctstreak:
        value.setInt64(qint64(total.correctStreak()));
        return true;
    case prop::errorstreak:
        value.setInt64(qint64(total.errorStreak()));
        return true;
    case prop::inwindowstreak:
        value.setInt64(qint64(total.inWindowStreak()));
        return true;
    case prop::notinwindowstreak:
        value.setInt64(qint64(total.notInWindowStreak()));
        return true;
    default:
        break;
    }
    // totalmeanlatency, for example, becomes meanlatency here and is then read from the total
    // record, giving total.meanLatency().
    const PropertyCode counterpart = currentCounterpart(code);
    if (counterpart >= 0)
        return recordValue(counterpart, total, value);
    // Codes that are no statistics property end here too, and recordValue returns false for them.
    return recordValue(code, current, value);
}

} // namespace arvella
