/*
 * Answers questions about one element type by linear scans of its table row: a stored count bounds
 * the attribute scan, a -1 terminator ends the property and function scans. elementSchema picks
 * the row by direct index.
 */
#include "engine/language/ElementSchema.h"

#include <QtGlobal>

namespace arvella {

int ElementSchema::appliedFirstCount() const
{
    int count = 0;
    // The bound ends the scan on a full list: trial fills all seven slots and leaves no null
    // entry.
    while (count < MaxAppliedFirst && appliedFirst[count])
        ++count;
    return count;
}

bool ElementSchema::acceptsAttribute(AttributeCode code) const
{
    return attribute(code) != nullptr;
}

const AttributeInfo* ElementSchema::attribute(AttributeCode code) const
{
    for (int i = 0; i < attributeCount; ++i) {
        if (attributes[i]->code == code)
            return attributes[i];
    }
    return nullptr;
}

bool ElementSchema::hasProperty(PropertyCode code) const
{
    for (int i = 0; i <= MaxProperties && properties[i] != -1; ++i) {
        if (properties[i] == code)
            return true;
    }
    return false;
}

bool ElementSchema::hasFunction(FunctionCode code) const
{
    for (int i = 0; i <= MaxFunctions && functions[i] != -1; ++i) {
        if (functions[i] == code)
            return true;
    }
    return false;
}

const ElementSchema& elementSchema(ElementTypeCode type)
{
    Q_ASSERT(type >= 0 && type < ElementTypeCount);
    return ElementSchemas[type];
}

} // namespace arvella
