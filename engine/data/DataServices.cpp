/*
 * Asks an element at run time for its separate DataServices base.
 */
#include "engine/data/DataServices.h"

#include "engine/model/Element.h"

namespace arvella {

DataServices* DataServices::of(Element* element)
{
    return dynamic_cast<DataServices*>(element);
}

} // namespace arvella
