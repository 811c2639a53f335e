/*
 * Defines the interface's destructor out of line, which gives its vtable one home.
 */
#include "engine/native/display/RunWindowDisplay.h"

namespace arvella {

RunWindowDisplay::~RunWindowDisplay() = default;

} // namespace arvella
