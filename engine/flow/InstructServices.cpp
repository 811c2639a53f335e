/*
 * Finds the page-showing interface of a script element by run-time cast.
 */
#include "engine/flow/InstructServices.h"

#include "engine/model/Element.h"

namespace arvella {

InstructServices* InstructServices::of(Element* element)
{
    return dynamic_cast<InstructServices*>(element);
}

} // namespace arvella
