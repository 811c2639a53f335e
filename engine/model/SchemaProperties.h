#pragma once

#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordLookup.h"

#include <QMap>
#include <QString>

namespace arvella {

class Element;
class Function;
class Property;

// The script properties and functions of an element whose own class is not part of the engine
// yet (a plain element, the stimulus and response bases): every property and function its type's
// schema lists exists, so that expressions naming them compile and the build reports nothing the
// finished class would not. A property holds what was last assigned to it (the empty value until
// then); an event type also has the response statistics every event keeps; a function answers 3
// ("Item not found."), as the base of every bag does. The element classes that come later register
// their properties with their own access and meaning.
class SchemaProperties
{
public:
    // The properties and functions are many and most scripts name few of them: each is registered
    // on the element when it is first named.
    //
    // The element's function of the simple name (any case) when its type's schema lists it,
    // registered now if it was not yet; null for a name the schema does not list.
    static Function* provideFunction(Element& element, const QString& name);
    // The element's property of the simple name (any case) when its type's schema lists it,
    // registered now (writable) if it was not yet; null for a name the schema does not list.
    static Property* provide(Element& element, const QString& name);

    // The value of a schema property of the element's type: true with the value last assigned,
    // or the empty value; false for a code the schema does not list.
    bool get(ElementTypeCode type, PropertyCode code, ExpressionValue& value) const;
    // Keeps the value for a schema property; false for a code the schema does not list.
    bool set(ElementTypeCode type, PropertyCode code, const ExpressionValue& value);

private:
    QMap<PropertyCode, ExpressionValue> m_values;
};

} // namespace arvella
