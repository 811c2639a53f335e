#pragma once

#include "engine/language/KeywordLookup.h"

namespace arvella {

// One accepted attribute of an element type. The required flag only counts when the record stands
// in the type's applied-first list; obsolete attributes are left out of completion and answered
// with a warning by the element classes that still see them.
struct AttributeInfo
{
    AttributeCode code;
    bool required;
    bool obsolete;
};

struct ElementSchema
{
    static constexpr int MaxAppliedFirst = 7;
    static constexpr int MaxAttributes = 50;
    static constexpr int MaxProperties = 81;
    static constexpr int MaxFunctions = 10;

    ElementTypeCode type;
    bool requiresName;
    int attributeCount;
    // Applied before all other attributes, in this order; null entries after the last.
    const AttributeInfo* appliedFirst[MaxAppliedFirst];
    const AttributeInfo* attributes[MaxAttributes];
    // Both lists end with -1.
    PropertyCode properties[MaxProperties + 1];
    FunctionCode functions[MaxFunctions + 1];

    int appliedFirstCount() const;
    bool acceptsAttribute(AttributeCode code) const;
    // The record of an accepted attribute, or null.
    const AttributeInfo* attribute(AttributeCode code) const;
    bool hasProperty(PropertyCode code) const;
    bool hasFunction(FunctionCode code) const;
};

extern const ElementSchema ElementSchemas[ElementTypeCount];

// The schema of a type; the type must be 0 to 49.
const ElementSchema& elementSchema(ElementTypeCode type);

} // namespace arvella
