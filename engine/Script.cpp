/*
 * Keeps a pointer to the latest script constructed; a destructor clears it only while it still
 * points to that script.
 */
#include "engine/Script.h"

namespace arvella {

namespace {
Script* g_currentScript = nullptr;
}

Script::Script()
{
    g_currentScript = this;
}

Script::~Script()
{
    if (g_currentScript == this)
        g_currentScript = nullptr;
}

Script* Script::current()
{
    return g_currentScript;
}

} // namespace arvella
