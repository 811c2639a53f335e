#include "engine/model/NamedAttributesElement.h"

#include "engine/host/RunContext.h"
#include "engine/language/KeywordLookup.h"
#include "engine/model/Property.h"

namespace arvella {

namespace {

// A declared name that the element's own properties (name, typename) already hold would make the
// declaration unreachable and its reads answer the element's name instead.
const QLatin1String ReservedNameError{"The name '%1' is reserved for a property of the element."};

} // namespace

bool NamedAttributesElement::applyAttributes()
{
    for (const AttributeCommand& command : attributeCommandList()) {
        if (command.name.isEmpty())
            continue;
        setCurrentAttribute(command.name);
        const Property* own = ownProperty(command.name);
        if (own && own->code() < FirstNamedPropertyCode) {
            reportError(QString(ReservedNameError).arg(command.name));
            continue;
        }
        defineNamed(command, addNamedProperty(command.name, FirstNamedPropertyCode));
    }
    attributeCommandList().clear();
    setCurrentAttribute(QString());
    if (const RunContext* context = RunContext::current())
        context->pumpMessage();
    return true;
}

bool NamedAttributesElement::setAttribute(AttributeCommand&)
{
    return false;
}

void NamedAttributesElement::validate() {}

} // namespace arvella
