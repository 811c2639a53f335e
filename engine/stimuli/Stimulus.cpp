#include "engine/stimuli/Stimulus.h"

#include "engine/language/KeywordTables.h"
#include "engine/model/PlainAttributes.h"
#include "engine/model/Property.h"

namespace arvella {

Stimulus::Stimulus(const QString& name, const QString& baseText, ElementTypeCode type)
    : Element(name, baseText, type), m_attributes(std::make_unique<PlainAttributes>())
{
}

Stimulus::Stimulus(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : Element(owner, text, creationKind, type), m_attributes(std::make_unique<PlainAttributes>())
{
}

Stimulus::~Stimulus() = default;

bool Stimulus::isStimulus() const
{
    return true;
}

bool Stimulus::setAttribute(AttributeCommand& command)
{
    switch (m_attributes->apply(*this, command)) {
    case PlainAttributes::Outcome::Applied:
        return true;
    case PlainAttributes::Outcome::Refused:
        return false;
    case PlainAttributes::Outcome::NotHandled:
        break;
    }
    return Element::setAttribute(command);
}

bool Stimulus::draw()
{
    return true;
}

bool Stimulus::start()
{
    return true;
}

bool Stimulus::erase()
{
    return true;
}

bool Stimulus::isPlaying() const
{
    return false;
}

void Stimulus::addOnset(qint64) {}

void Stimulus::clearItems() {}

void Stimulus::resetSelection() {}

void Stimulus::removeItem(int) {}

void Stimulus::insertItemText(int, const QString&) {}

bool Stimulus::setItemText(int, const QString&)
{
    return false;
}

int Stimulus::itemCount() const
{
    return 0;
}

bool Stimulus::item(int, QString&) const
{
    return false;
}

bool Stimulus::isVisual() const
{
    return isVisualStimulusType(elementType());
}

Stimulus* Stimulus::fromElement(Element* element)
{
    if (!element || !element->isStimulus())
        return nullptr;
    return dynamic_cast<Stimulus*>(element);
}

void Stimulus::registerProperties()
{
    Element::registerProperties();
    SchemaProperties::registerOn(*this);
}

bool Stimulus::getProperty(Property& property, ExpressionValue& value)
{
    return Element::getProperty(property, value) || m_schemaProperties.get(elementType(), property.code(), value);
}

bool Stimulus::setProperty(Property& property, const ExpressionValue& value)
{
    return Element::setProperty(property, value) || m_schemaProperties.set(elementType(), property.code(), value);
}

} // namespace arvella
