/*
 * Ties a script property to the bag that owns it. The constructors fix its qualified and simple
 * names, and from then on reads and writes are passed to the owner's getProperty and setProperty.
 * The conversions and referencedValue go through value(), so each of them asks the owner again.
 * While the owner works, a scope guard makes its messages carry the property's name.
 */
#include "engine/model/Property.h"

#include "engine/model/Element.h"
#include "engine/model/PropertyBag.h"

namespace arvella {

// The owner is dereferenced to form the names, so it must not be null. Index 3 of keyword item on
// counter c1 gives the qualified name counter.c1.item.3 and the simple name item.3.
Property::Property(PropertyBag* owner, PropertyCode code, bool readOnly, int index)
    : m_code(code), m_index(index), m_owner(owner), m_readOnly(readOnly)
{
    const QualifiedName names = qualifiedPropertyName(*owner, propertyKeyword(code), index);
    m_qualifiedName = names.qualified;
    m_name = names.simple;
}

// For a bag that needed the names already to build the registry key, so they are not formed a
// second time.
Property::Property(PropertyBag* owner, PropertyCode code, bool readOnly, int index, const QualifiedName& names)
    : m_code(code), m_index(index), m_owner(owner), m_qualifiedName(names.qualified), m_name(names.simple),
      m_readOnly(readOnly)
{
}

Property::Property(PropertyBag* owner, const QString& name, PropertyCode code)
    : m_code(code), m_index(-1), m_owner(owner), m_readOnly(false)
{
    const QualifiedName names = qualifiedPropertyName(*owner, name, -1);
    m_qualifiedName = names.qualified;
    m_name = names.simple;
}

Property::~Property() = default;

qint64 Property::toInteger()
{
    return value().toInteger();
}

QString Property::toString()
{
    return value().toString();
}

double Property::toDouble()
{
    return value().toDouble();
}

namespace {

// While it lives, the messages of the property's owner name the property (elements only);
// afterwards they name what they named before (the value being defined that read this one, say).
class MessagesNameProperty
{
public:
    // A bag that is not an element leaves m_element null, and then neither end of the guard does
    // anything.
    MessagesNameProperty(PropertyBag* owner, const QString& name)
        : m_element(owner->isElement() ? static_cast<Element*>(owner) : nullptr)
    {
        if (m_element == nullptr)
            return;
        // Kept as a copy so that nested reads unwind: if reading one property reads a second, the
        // first one's name is back once the second read ends.
        m_before = m_element->currentAttribute();
        m_element->setCurrentAttribute(name);
    }
    ~MessagesNameProperty()
    {
        if (m_element != nullptr)
            m_element->setCurrentAttribute(m_before);
    }
    MessagesNameProperty(const MessagesNameProperty&) = delete;
    MessagesNameProperty& operator=(const MessagesNameProperty&) = delete;

private:
    Element* m_element;
    QString m_before;
};

} // namespace

const ExpressionValue& Property::value()
{
    // Must stand before getProperty and live past the report, so that messages from both name this
    // property. The reference returned is to m_value, which the next read overwrites; a caller
    // that needs the value longer should copy it, as referencedValue does.
    const MessagesNameProperty naming(m_owner, m_name);
    if (!m_owner->getProperty(*this, m_value)) {
        m_owner->reportIssue(
            QStringLiteral("Failed to get the value of property '%1' on element '%2'.")
                .arg(m_name, m_owner->qualifiedName()));
    }
    return m_value;
}

ExpressionValue Property::referencedValue()
{
    return value();
}

bool Property::setValue(const ExpressionValue& value)
{
    // A refused write names the property written, not one read before it.
    const MessagesNameProperty naming(m_owner, m_name);
    // Tested first, so the owner's setProperty is not called for a read-only property. This method
    // does not store the value in m_value itself; the next value() fetches what the owner made of
    // it.
    if (m_readOnly) {
        m_owner->reportError(
            QStringLiteral("Unable to set the value of readonly property '%1' on element '%2'.")
                .arg(m_name, m_owner->qualifiedName()));
    } else if (!m_owner->setProperty(*this, value)) {
        m_owner->reportError(
            QStringLiteral("Failed to set the value of property '%1' on element '%2'.")
                .arg(m_name, m_owner->qualifiedName()));
    }
    return true;
}

QString Property::qualifiedName() const
{
    return m_qualifiedName;
}

QString Property::name() const
{
    return m_name;
}

void Property::setIndex(int index)
{
    m_index = index;
}

} // namespace arvella
