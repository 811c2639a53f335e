#include "engine/native/display/RunWindowDisplay.h"

namespace arvella {

namespace {

RunWindowDisplay* g_display = nullptr;

} // namespace

RunWindowDisplay::~RunWindowDisplay()
{
    // A display that goes away unregisters itself, so no pointer to it is left behind.
    if (g_display == this)
        g_display = nullptr;
}

RunWindowDisplay* runWindowDisplay()
{
    return g_display;
}

void setRunWindowDisplay(RunWindowDisplay* display)
{
    g_display = display;
}

} // namespace arvella
