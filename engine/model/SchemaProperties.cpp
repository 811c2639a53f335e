/*
 * Resolves script names to an element's properties and functions through the schema of its type,
 * and stores the property values. The provide methods turn a name into a keyword code, check it
 * against the schema and register the member on the element the first time it is named. The get
 * and set methods start from the code instead and reach m_values only after listsProperty accepts
 * it, so a value is kept per property code and a refused code leaves the map untouched.
 */
#include "engine/model/SchemaProperties.h"

#include "engine/expressions/StatisticsProperties.h"
#include "engine/language/ElementSchema.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/model/Function.h"

#include <memory>

namespace arvella {

namespace {

// The event types: every event keeps response statistics, which expressions of its own (a
// block's or survey's /correcttarget, say) read whether or not its schema lists them.
bool isEventType(ElementTypeCode type)
{
    switch (type) {
    case element::trial:
    case element::namingtrial:
    case element::likert:
    case element::openended:
    case element::surveypage:
    case element::block:
    case element::survey:
    case element::expt:
        return true;
    default:
        return false;
    }
}

bool isStatisticsProperty(PropertyCode code)
{
    for (PropertyCode statistics : statisticsPropertyCodes()) {
        if (statistics == code)
            return true;
    }
    return false;
}

bool listsProperty(ElementTypeCode type, PropertyCode code)
{
    // The range check comes before elementSchema, so a type code such as -1, which an object
    // without an element type answers, lists nothing and picks no schema.
    if (type < 0 || type >= ElementTypeCount)
        return false;
    return elementSchema(type).hasProperty(code) || (isEventType(type) && isStatisticsProperty(code));
}

} // namespace

Function* SchemaProperties::provideFunction(Element& element, const QString& name)
{
    const ElementTypeCode type = element.elementType();
    if (type < 0 || type >= ElementTypeCount)
        return nullptr;
    const FunctionCode code = lookupKeyword(name, FunctionKeywords, FunctionCount);
    if (code < 0)
        return nullptr;
    // The schema's function list has no count: a negative code ends it, and the loop relies on
    // that.
    for (const FunctionCode* listed = elementSchema(type).functions; *listed >= 0; ++listed) {
        if (*listed != code)
            continue;
        // A function registered by an earlier naming is handed out again, so naming it twice adds
        // no second one.
        if (Function* function = element.ownFunction(name))
            return function;
        return element.addFunction(std::make_unique<Function>(&element, code));
    }
    return nullptr;
}

Property* SchemaProperties::provide(Element& element, const QString& name)
{
    const PropertyCode code = lookupKeyword(name, PropertyKeywords, PropertyCount);
    if (code < 0 || !listsProperty(element.elementType(), code))
        return nullptr;
    if (Property* property = element.ownProperty(name))
        return property;
    return element.addProperty(code, false, -1, -1);
}

bool SchemaProperties::get(ElementTypeCode type, PropertyCode code, ExpressionValue& value) const
{
    if (!listsProperty(type, code))
        return false;
    // QMap::value answers a default-constructed value for a code never assigned and inserts
    // nothing.
    value = m_values.value(code);
    return true;
}

bool SchemaProperties::set(ElementTypeCode type, PropertyCode code, const ExpressionValue& value)
{
    if (!listsProperty(type, code))
        return false;
    m_values.insert(code, value);
    return true;
}

} // namespace arvella
