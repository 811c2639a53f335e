#include "engine/expressions/ExpressionsElement.h"

#include "engine/expressions/ExpressionNode.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

namespace arvella {

Expressions::Expressions() : NamedAttributesElement(QString(), QString(), element::expressions) {}

Expressions::~Expressions() = default;

bool Expressions::getProperty(Property& property, ExpressionValue& value)
{
    if (property.code() < FirstNamedPropertyCode)
        return Element::getProperty(property, value);
    const auto it = m_expressions.find(property.qualifiedName().toLower());
    if (it == m_expressions.end()) {
        value.setString(QString());
        return false;
    }
    // Compiled on first use; a failure is reported by the setting.
    ExpressionSetting* setting = it->second.get();
    if (setting->evaluate(value))
        return true;
    // An evaluation that went too deep (an expression that reads itself) is given up at every
    // level and reported once by the outermost setting; the levels in between must not each
    // report a failed read as well.
    return setting->lastError() == exprerr::Invalid && evaluationDepth() > 0;
}

bool Expressions::setProperty(Property& property, const ExpressionValue& value)
{
    if (property.code() < FirstNamedPropertyCode)
        return Element::setProperty(property, value);
    const auto it = m_expressions.find(property.qualifiedName().toLower());
    if (it == m_expressions.end())
        return false;
    // From now on the expression is this constant.
    return it->second->setValue(value);
}

void Expressions::defineNamed(const AttributeCommand& command, Property* property)
{
    // A name defined twice keeps its first definition.
    if (!property)
        return;
    const QString key = property->qualifiedName().toLower();
    if (m_expressions.count(key))
        return;
    m_expressions.emplace(key, std::make_unique<ExpressionSetting>(this, command.value));
}

ExpressionSetting* Expressions::expression(const QString& name) const
{
    return findNamed(m_expressions, name);
}

} // namespace arvella
