/*
 * Keeps the script's named values and answers reads and writes of them as properties. defineNamed
 * enters a value under its lower-cased qualified name and evaluates its text once. From then on
 * getProperty and setProperty look it up under that same key, so the key must be built the same
 * way in all three. Property codes below FirstNamedPropertyCode are passed on to Element.
 */
#include "engine/expressions/ValuesElement.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

namespace arvella {

namespace {

const QLatin1String DefinedTwiceWarning{"The value '%1' is defined more than once."};

} // namespace

// ---- Value -------------------------------------------------------------------------------------

Value::Value(Values* owner) : m_owner(owner) {}

// Defined here, where ExpressionSetting is a complete type: the unique_ptr to it cannot be
// destroyed with the forward declaration in the header.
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
    // A failure is reported through the setting.
    if (!m_setting)
        m_setting = std::make_unique<ExpressionSetting>(m_owner, text);
    else
        m_setting->setText(text);
    return m_setting->evaluate(m_value);
}

bool Value::set(const ExpressionValue& value)
{
    m_value = value;
    return true;
}

// ---- Values ------------------------------------------------------------------------------------

Values::Values() : NamedAttributesElement(QString(), QString(), element::values) {}

Values::~Values() = default;

bool Values::getProperty(Property& property, ExpressionValue& value)
{
    if (property.code() < FirstNamedPropertyCode)
        return Element::getProperty(property, value);
    const auto it = m_values.find(property.qualifiedName().toLower());
    if (it == m_values.end()) {
        // An unknown name still overwrites the caller's value, so nothing from an earlier read is
        // left in it.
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

void Values::defineNamed(const AttributeCommand& command, Property* property)
{
    const QString key = property ? property->qualifiedName().toLower()
                                 : qualifiedPropertyName(*this, command.name, -1).qualified.toLower();
    // A missing property is handled like a duplicate: the warning is given, nothing is entered and
    // the text is not evaluated.
    if (!property || m_values.count(key)) {
        reportWarning(QString(DefinedTwiceWarning).arg(command.name.toLower()));
        return;
    }
    // Entered before it is evaluated: a definition that reads itself finds an empty value.
    Value* value = m_values.emplace(key, std::make_unique<Value>(this)).first->second.get();
    // The result is not checked: a name whose expression fails stays defined, and a later
    // definition of it counts as a duplicate.
    value->setText(command.value);
}

Value* Values::namedValue(const QString& name) const
{
    return findNamed(m_values, name);
}

} // namespace arvella
