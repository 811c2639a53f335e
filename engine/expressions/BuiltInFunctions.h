#pragma once

namespace arvella {

class Script;

// Registers the script's built-in functions in its function registry: the script methods
// script.abort and script.debugbreak, then the global built-ins under their bare keywords.
void registerBuiltInFunctions(Script& script);

} // namespace arvella
