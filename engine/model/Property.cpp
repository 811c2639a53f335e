#include "engine/model/Property.h"

#include "engine/model/Element.h"
#include "engine/model/PropertyBag.h"

namespace arvella {

Property::Property(PropertyBag* owner, PropertyCode code, bool readOnly, int index)
    : Property(owner, code, readOnly, index, qualifiedPropertyName(*owner, propertyKeyword(code), index))
{
}

Property::Property(PropertyBag* owner, PropertyCode code, bool readOnly, int index,
                   const QualifiedName& names)
    : m_code(code), m_index(index), m_owner(owner), m_qualifiedName(names.qualified),
      m_name(names.simple), m_readOnly(readOnly)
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

void Property::attributeMessagesToThis()
{
    if (m_owner->isElement())
        static_cast<Element*>(m_owner)->setCurrentAttribute(m_name);
}

const ExpressionValue& Property::value()
{
    // Messages about the read are attributed to the property.
    attributeMessagesToThis();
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
    // Messages about the write are attributed to the property written, not to one read before.
    attributeMessagesToThis();
    if (m_readOnly) {
        m_owner->reportError(
            QStringLiteral("Unable to set the value of readonly property '%1' on element '%2'.")
                .arg(m_name, m_owner->qualifiedName()));
    } else if (!m_owner->setProperty(*this, value)) {
        // The owner may have read other properties meanwhile.
        attributeMessagesToThis();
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
