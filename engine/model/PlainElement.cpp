#include "engine/model/PlainElement.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/model/AttributeCommand.h"

namespace arvella {

PlainElement::~PlainElement() = default;

bool PlainElement::setAttribute(AttributeCommand& command)
{
    if (!findScalarAttributeRule(elementType(), command.code))
        return Element::setAttribute(command);
    ScalarAttributeValue value;
    return parseScalarAttribute(command.code, command.value, value) >= 0;
}

} // namespace arvella
