#pragma once

#include "engine/model/Element.h"
#include "engine/model/PropertyBag.h"

#include <QString>

#include <map>
#include <memory>

namespace arvella {

class Property;

// A built-in element whose attribute names are the author's own: each "/name = text" of its
// declarations defines the property element.name (code FirstNamedPropertyCode). The element's own
// properties "name" and "typename" cannot be defined that way.
class NamedAttributesElement : public Element
{
public:
    using Element::Element;

    // ---- Element
    // Hands every command with a name to defineNamed, in script order; a name that an own
    // property of the element holds is refused with an error. The commands are used up.
    bool applyAttributes() override;
    // No attribute of the fixed schema applies.
    bool setAttribute(AttributeCommand& command) override;
    void validate() override;

protected:
    // Defines the command's name. The property is the one added for it, or null when the element
    // already had one of that name.
    virtual void defineNamed(const AttributeCommand& command, Property* property) = 0;

    // The entry of name (any case; the bare name or the qualified one) in a map keyed by lower-cased
    // qualified name, or null.
    template <class T>
    T* findNamed(const std::map<QString, std::unique_ptr<T>>& named, const QString& name) const
    {
        const QString key = name.toLower();
        auto it = named.find(key);
        if (it == named.end())
            it = named.find(qualifiedPropertyName(*this, key, -1).qualified.toLower());
        return it == named.end() ? nullptr : it->second.get();
    }
};

} // namespace arvella
