#pragma once

#include "engine/language/KeywordLookup.h"

namespace arvella {

class ExpressionSetting;
class ResponseWindow;

// The response-window setting that a window property (windowcenter, windowwidth, windowonset,
// windowoffset, ...) names, which the elements owning a response read and write as their own
// properties; null for any other property. (Reading windowcenter gives the window's current
// centre, not this setting: its owners answer that themselves.)
ExpressionSetting* responseWindowSetting(ResponseWindow& window, PropertyCode code);

} // namespace arvella
