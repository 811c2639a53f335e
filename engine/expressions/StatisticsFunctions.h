#pragma once

#include "engine/language/KeywordLookup.h"
#include "engine/model/Function.h"

namespace arvella {

// The statistics built-ins combine one statistics property over the elements they are given
// (meanlatency(block.a, block.b)). Each reads the property of its own name (the total* ones the
// total property) from every argument that is an element registering it; any other argument
// contributes nothing. Without arguments a call fails with 17 (wrong number of arguments).
//
//   sum (integer)          correctcount, correctstreak, count, errorcount, errorstreak,
//                          inwindowcount, inwindowstreak, notinwindowcount, notinwindowstreak,
//                          selectedcount, sumlatency, trialcount, unselectedcount,
//                          totalcorrectcount, totalcount, totalerrorcount, totalinwindowcount,
//                          totalnotinwindowcount, totalnumcorrect, totalsumlatency,
//                          totaltrialcount
//   maximum (double)       maxlatency, totalmaxlatency: from 0, every value not smaller
//   minimum (double)       minlatency, totalminlatency: the smallest value other than 0; 0 when
//                          every value is 0
//   weighted mean (double) meanlatency, percentcorrect, percentinwindow by trialcount;
//                          totalmeanlatency, totalpercentcorrect, totalpercentinwindow by
//                          totaltrialcount: sum(value * count) / sum(count), or the plain sum of
//                          products when the counts add up to 0 or less
//   pooled variance, sd    varlatency, sdlatency from varlatency and trialcount; totalvarlatency,
//   (double)               totalsdlatency from totalvarlatency and totaltrialcount: over the
//                          elements with trials, sum((n - 1) * var) / (sum(n) - 1), 0 for fewer
//                          than two trials; the sd is its square root
//   median (integer)       medianlatency by trialcount, totalmedianlatency by totaltrialcount:
//                          one element gives its own median; several give the median of their
//                          trials pooled as if every trial of an element lay at that element's
//                          median (the count-weighted median of the medians, the two middle ones
//                          combined as a record's median combines them); when no element has
//                          trials, the plain median of the medians

// The callback of a statistics built-in (correctcount .. varlatency, selectedcount and
// unselectedcount included), or null for any other function code.
FunctionCallback statisticsFunctionCallback(FunctionCode code);

} // namespace arvella
