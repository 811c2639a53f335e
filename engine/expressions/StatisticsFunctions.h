#pragma once

#include "engine/language/KeywordLookup.h"
#include "engine/model/Function.h"

namespace arvella {

// The callback of a statistics built-in (correctcount .. varlatency, selectedcount and
// unselectedcount included), or null for any other function code.
FunctionCallback statisticsFunctionCallback(FunctionCode code);

} // namespace arvella
