/*
 * Finds the page-settings interface of a script element by run-time cast.
 */
#include "engine/flow/InstructSettings.h"

#include "engine/model/Element.h"

namespace arvella {

InstructSettings* InstructSettings::of(Element* element)
{
    return dynamic_cast<InstructSettings*>(element);
}

} // namespace arvella
