#pragma once

#include "engine/model/Element.h"
#include "engine/model/PlainAttributes.h"
#include "engine/model/SchemaProperties.h"

#include <QString>

#include <memory>

namespace arvella {

// An element of a type whose own class is not part of the engine yet: the factory creates it for
// the type so that its definition parses, its attributes are read by their parsers (with every
// message those give, PlainAttributes) and it validates against the schema; it does nothing else.
class PlainElement : public Element
{
public:
    using Element::Element;
    ~PlainElement() override;

    // Reads the attribute with the parser its type uses; the ones its type has none for go to
    // Element, which reports them.
    bool setAttribute(AttributeCommand& command) override;
    // Every property and function of the type's schema (SchemaProperties; each is registered when
    // it is first named): expressions that name them compile; a property keeps what is assigned
    // to it. The classes of the types register their own instead.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    Property* propertyOnDemand(const QString& name) override;
    Function* functionOnDemand(const QString& name) override;
    // The groups of /subjects and /groupassignment for the types that take them (expt, batch);
    // null for the others.
    SubjectGroups* subjectGroups() override;

    const PlainAttributes& attributes() const { return m_attributes; }
    PlainAttributes& attributes() { return m_attributes; }

private:
    PlainAttributes m_attributes;
    SchemaProperties m_schemaProperties;
};

// The element the factory makes for a declared element of a type that Script does not make
// itself: a Picture, Shape, Text, Clock, Sound, Port or XIDStimulus for those types, the SystemBeep
// for systembeep, a Stimulus for the other stimulus types (html, video), a Response for response,
// an Item for item, a TcpIpListener for tcpiplistener, a PlainElement for every other type. Its
// properties are registered (makeElement); it is in the current script's maps but not owned by it:
// the caller hands it to Script::adoptElement. Null for a type out of range.
std::unique_ptr<Element> createPlainElement(ElementTypeCode type, const QString& name);

} // namespace arvella
