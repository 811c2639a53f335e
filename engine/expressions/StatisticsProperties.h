#pragma once

#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordLookup.h"

#include <span>

namespace arvella {

class PropertyBag;
class Statistics;

// The statistics properties every event answers from its two records: the last trial's result,
// the counts, latencies and percentages of the current record (correct, latency, trialcount,
// meanlatency...), the streaks and the total* properties of the total record. Read-only.

// Their codes, in keyword order.
std::span<const PropertyCode> statisticsPropertyCodes();

// Registers the statistics properties on the bag: read-only, without index. defaultCode is the
// bag's default property (-1 for none).
void addStatisticsProperties(PropertyBag& bag, PropertyCode defaultCode = -1);

// Fills value for a statistics property: integers, but doubles for the mean, standard deviation
// and variance; last correct, error and in-window flags as 1 or 0. False, and value untouched,
// for any other code.
bool statisticsPropertyValue(PropertyCode code, const Statistics& current, const Statistics& total,
                             ExpressionValue& value);

} // namespace arvella
