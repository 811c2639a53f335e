#pragma once

#include <QtGlobal>

namespace arvella {

// The monkey's response latency distribution (/latencydistribution). Kind is a code of
// DistributionKeywords (engine/attributes/KeywordAttributes.h). The fields are not limited; a number missing
// from the script text reads as -1.
struct LatencyDistribution
{
    qint32 kind = -1;
    // The constant latency, or the mean of the normal distribution.
    qint32 constantOrMean = 0;
    qint32 standardDeviation = 0;
    qint32 uniformMinimum = 0;
    qint32 uniformMaximum = 0;
};

} // namespace arvella
