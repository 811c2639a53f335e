#pragma once

namespace arvella {

class Script;

// Registers the script's built-in functions in its function registry, in this order: the script
// methods script.abort and script.debugbreak (the latter without a callback: its calls go to
// Script::callFunction), then the 99 global built-ins under their bare keywords (mathematics,
// control, text, evaluate, the inline selectors, the statistics, item editing), each bound to its
// callback; random and replace share the replace callback. Script::create calls it for every new
// script.
void registerBuiltInFunctions(Script& script);

} // namespace arvella
