#include "engine/ExpressionsElement.h"

#include "engine/ExpressionNode.h"
#include "engine/ExpressionSetting.h"
#include "engine/KeywordCodes.h"
#include "engine/Property.h"
#include "engine/Script.h"

namespace arvella {

namespace {

// A declared name that the element's own properties (name, typename) already hold would make the
// declaration unreachable and its reads answer the element's name instead.
const QLatin1String ReservedNameError{"The name '%1' is reserved for a property of the element."};

} // namespace

Expressions::Expressions() : Element(QString(), QString(), element::expressions) {}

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

bool Expressions::applyAttributes()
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
        // A name defined twice keeps its first definition.
        Property* property = addNamedProperty(command.name, FirstNamedPropertyCode);
        if (!property)
            continue;
        const QString key = property->qualifiedName().toLower();
        if (m_expressions.count(key))
            continue;
        m_expressions.emplace(key, std::make_unique<ExpressionSetting>(this, command.value));
    }
    attributeCommandList().clear();
    setCurrentAttribute(QString());
    Script::pumpMessage();
    return true;
}

bool Expressions::setAttribute(AttributeCommand&)
{
    return false;
}

void Expressions::validate() {}

ExpressionSetting* Expressions::expression(const QString& name) const
{
    QString key = name.toLower();
    auto it = m_expressions.find(key);
    if (it == m_expressions.end())
        it = m_expressions.find(qualifiedPropertyName(*this, key, -1).qualified.toLower());
    return it == m_expressions.end() ? nullptr : it->second.get();
}

} // namespace arvella
