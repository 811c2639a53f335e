/*
 * Finds an element's run services by dynamic cast; null or an element without them yields null.
 */
#include "engine/flow/EventServices.h"

#include "engine/model/Element.h"

namespace arvella {

EventServices* EventServices::of(Element* element)
{
    return dynamic_cast<EventServices*>(element);
}

ExptServices* ExptServices::of(Element* element)
{
    return dynamic_cast<ExptServices*>(element);
}

} // namespace arvella
