#include "engine/expressions/BuiltInFunctions.h"

#include "engine/expressions/SelectorFunctions.h"

namespace arvella {

void registerBuiltInFunctions(Script& script)
{
    registerSelectorFunctions(script);
}

} // namespace arvella
