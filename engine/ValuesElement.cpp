#include "engine/ValuesElement.h"

#include "engine/ExpressionSetting.h"
#include "engine/KeywordCodes.h"
#include "engine/Property.h"
#include "engine/Script.h"

namespace arvella {

namespace {

// A declared name that the element's own properties (name, typename) already hold would make the
// declaration unreachable and its reads answer the element's name instead.
const QLatin1String ReservedNameError{"The name '%1' is reserved for a property of the element."};
const QLatin1String DefinedTwiceWarning{"The value '%1' is defined more than once."};

} // namespace

// ---- Value -------------------------------------------------------------------------------------

Value::Value(Values* owner) : m_owner(owner) {}

Value::~Value() = default;

QString Value::toString()
{
    return valueToString(m_value);
}

double Value::toDouble()
{
    return m_value.toDouble();
}

bool Value::setDouble(double number)
{
    m_value.setDouble(number);
    return true;
}

bool Value::setText(const QString& text)
{
    // The setting is only needed for this one evaluation; a failure is reported through it.
    ExpressionSetting setting(m_owner, text);
    return setting.evaluate(m_value);
}

bool Value::set(const ExpressionValue& value)
{
    m_value = value;
    return true;
}

// ---- Values ------------------------------------------------------------------------------------

Values::Values() : Element(QString(), QString(), element::values) {}

Values::~Values() = default;

bool Values::getProperty(Property& property, ExpressionValue& value)
{
    if (property.code() < FirstNamedPropertyCode)
        return Element::getProperty(property, value);
    const auto it = m_values.find(property.qualifiedName().toLower());
    if (it == m_values.end()) {
        value.setString(QString());
        return false;
    }
    value = it->second->value();
    return true;
}

bool Values::setProperty(Property& property, const ExpressionValue& value)
{
    if (property.code() < FirstNamedPropertyCode)
        return Element::setProperty(property, value);
    const auto it = m_values.find(property.qualifiedName().toLower());
    if (it == m_values.end())
        return false;
    // Stored as it is: an assigned text stays a text and is never read as an expression.
    return it->second->set(value);
}

bool Values::applyAttributes()
{
    for (const AttributeCommand& command : attributeCommandList()) {
        if (command.name.isEmpty())
            continue;
        setCurrentAttribute(command.name);
        const Property* own = ownProperty(command.name);
        if (own && own->code() < FirstNamedPropertyCode) {
            reportError(QString(ReservedNameError).arg(command.name));
            continue;
        }
        Property* property = addNamedProperty(command.name, FirstNamedPropertyCode);
        const QString key = property ? property->qualifiedName().toLower()
                                     : qualifiedPropertyName(*this, command.name, -1).qualified.toLower();
        if (!property || m_values.count(key)) {
            reportWarning(QString(DefinedTwiceWarning).arg(command.name.toLower()));
            continue;
        }
        // Entered before it is evaluated: a definition that reads itself finds an empty value.
        Value* value = m_values.emplace(key, std::make_unique<Value>(this)).first->second.get();
        value->setText(command.value);
    }
    attributeCommandList().clear();
    setCurrentAttribute(QString());
    Script::pumpMessage();
    return true;
}

bool Values::setAttribute(AttributeCommand&)
{
    return false;
}

void Values::validate() {}

Value* Values::namedValue(const QString& name) const
{
    QString key = name.toLower();
    auto it = m_values.find(key);
    if (it == m_values.end())
        it = m_values.find(qualifiedPropertyName(*this, key, -1).qualified.toLower());
    return it == m_values.end() ? nullptr : it->second.get();
}

} // namespace arvella
