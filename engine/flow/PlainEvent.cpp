/*
 * Stands in for a block or expt by adopting the events of its list; running it reports success at
 * once.
 */
#include "engine/flow/PlainEvent.h"

#include "engine/attributes/EventList.h"
#include "engine/language/KeywordCodes.h"

namespace arvella {

PlainEvent::~PlainEvent() = default;

bool PlainEvent::run(qint32, qint32)
{
    // TODO(flow): blocks and expts run their lists once their classes exist.
    return true;
}

void PlainEvent::validate()
{
    Event::validate();
    // An expt lists blocks; other element types are looked up by their trials.
    const AttributeCode listCode = elementType() == element::expt ? AttributeCode(attr::blocks)
                                                                  : AttributeCode(attr::trials);
    const PlainAttributeValue* list = plainAttributes().value(listCode);
    if (!list || !list->events)
        return;
    for (Element* member : list->events->members()) {
        addMember(member);
        // Members that are not events still become members but get no parent here.
        if (auto* event = dynamic_cast<Event*>(member))
            event->setParent(this);
    }
}

} // namespace arvella
